#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Debian's Prometheus node exporter run by a test: on loopback, on a port of its own, with only
// its text-file collector, reading a folder of the test's own. Ended with the object.
class ExportadorTeste {
public:
    // The program, or empty text when the machine does not have it.
    static QString programa();

    ExportadorTeste();
    ~ExportadorTeste();
    ExportadorTeste(const ExportadorTeste&) = delete;
    ExportadorTeste& operator=(const ExportadorTeste&) = delete;

    // Starts it and waits until it answers; false (with the reason in `erro`) when it does not.
    bool inicia(QString& erro);
    // The folder it reads: a service under test writes its .prom file here.
    QString pasta() const { return pasta_.path(); }
    // GET /metrics over HTTP: each sample as "name{labels}" (as the exporter writes it) -> value.
    // Empty when the scrape failed.
    QMap<QString, QString> coleta(QString* texto = nullptr);

private:
    QTemporaryDir pasta_;
    QProcess processo_;
    int porta_ = 0;
};
