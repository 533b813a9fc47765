#pragma once

#include "exchange/IFechamento.h"

#include <QObject>
#include <QString>
#include <QTime>
#include <functional>

class ParametrosComportamento;
class TMensagemSistema;

// The daily automatic closing: the closing time is the text of the hour and minute fields
// (HoraEnc, MinutoEnc), armed by the switch encerramentoAutomatico, and checked at the end of
// every exchange tick. The switch rule and the default run as reactions to the settings, so the
// window and the headless mode behave alike.
class TFechamentoAutomatico : public QObject, public IFechamento {
    Q_OBJECT
public:
    struct Acoes {
        std::function<void()> desligaTroca; // the activation switch goes off
        std::function<void()> fechaJanela;  // runs the closing sequence
    };
    using Relogio = std::function<QTime()>;

    TFechamentoAutomatico(ParametrosComportamento& parametros, TMensagemSistema& mensagens, Acoes acoes,
                          Relogio relogio = &QTime::currentTime, QObject* parent = nullptr);

    // At the end of a tick: when armed and the current "hh:mm" equals HoraEnc + ":" + MinutoEnc
    // (compared as texts, so "7" and "5" never match "07:05"), switch the exchange off and close.
    void FechaAplicacao() override;
    // After the settings are loaded: with both fields empty, 23:59 and armed.
    void ParametrizarFecharAutomatico();
    // The switch changed state: arming with an empty field is refused with a warning.
    void validaArmamento();
    // The hour or the minute is taken (the window: the focus left its field): an empty one is
    // accepted; a number out of range is refused with a warning and emptied. Text that is not a
    // whole number raises EConversao (only pasting can put it there).
    void validaHoraEnc();
    void validaMinutoEnc();

private:
    bool validaCampo(const QString& texto, int maximo, const QString& aviso);

    ParametrosComportamento& parametros_;
    TMensagemSistema& mensagens_;
    Acoes acoes_;
    Relogio relogio_;
};
