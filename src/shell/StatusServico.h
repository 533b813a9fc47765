#pragma once

#include "shell/LinhaStatus.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>

class TServicoQuelvano;

// The service's live status line (sd_notify STATUS=, shown by `systemctl status`): whether the
// exchange is on, the answers of today and the last one, the database's state and the cheque
// registry's. Looked at once a second and sent only when it changed, so the manager hears at most
// one line a second, and none while nothing changes.
class TStatusServico : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervaloMs = 1000;

    // `servico` must outlive this object.
    explicit TStatusServico(TServicoQuelvano& servico, QObject* parent = nullptr);

    // Tells the manager that the service is ready (READY=1), with the line as it stands, and looks
    // at it again every IntervaloMs from then on. The reason when READY=1 could not be sent.
    QString avisaPronto();
    // The line as it stands.
    QString linha() const;

signals:
    // The first line that could not be sent; later ones are not told.
    void falhou(const QString& erro);

private:
    void atualiza();

    TServicoQuelvano& servico_;
    QTimer timer_;
    QString enviada_;
    bool falhaInformada_ = false;
    QDate diaRespostas_;
    int respostasHoje_ = 0;
    QDateTime ultimaResposta_;
};
