#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real temporary folder, removed with its content at the end of the test. Reads and writes go
// through Qt, independently of the file services under test.
class TempFolder {
public:
    TempFolder();

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const;

    // Writes the file and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;
    // Creates a sub-folder and returns its path.
    QString mkdir(const QString& name) const;
    // Names of every entry (files, folders, links), sorted.
    QStringList names() const;

private:
    QTemporaryDir dir_;
};
