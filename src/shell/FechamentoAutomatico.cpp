/*
 * Closes the program once a day at a set minute, and keeps the settings that arm this consistent.
 * Two signals from the settings drive the checks: one after loading, which fills in a default
 * time, and one on each change of the switch, which refuses to arm with an empty field. The
 * exchange tick then polls the clock against the two fields. All state lives in the shared
 * settings object, so a correction made here is written back there and may raise the change signal
 * again.
 */
#include "shell/FechamentoAutomatico.h"

#include "data/ParametrosComportamento.h"
#include "shell/MensagemSistema.h"
#include "util/Leitura.h"

TFechamentoAutomatico::TFechamentoAutomatico(ParametrosComportamento& parametros, TMensagemSistema& mensagens,
                                             Acoes acoes, Relogio relogio, QObject* parent)
    : QObject(parent), parametros_(parametros), mensagens_(mensagens), acoes_(std::move(acoes)),
      relogio_(std::move(relogio)) {
    connect(&parametros_, &ParametrosComportamento::encerramentoAutomaticoAlterado, this,
            &TFechamentoAutomatico::validaArmamento);
    connect(&parametros_, &ParametrosComportamento::carregado, this,
            &TFechamentoAutomatico::ParametrizarFecharAutomatico);
}

void TFechamentoAutomatico::FechaAplicacao() {
    if (!parametros_.encerramentoAutomatico()) {
        return;
    }
    const QString desejada = parametros_.HoraEnc() + QLatin1Char(':') + parametros_.MinutoEnc();
    const QString atual = relogio_().toString(QStringLiteral("HH:mm"));
    // Equal for the whole minute: with "23" and "59", a tick ending at 23:59:40 still matches. The
    // exchange goes off before the closing sequence starts.
    if (desejada == atual) {
        acoes_.desligaTroca();
        acoes_.fechaJanela();
    }
}

void TFechamentoAutomatico::ParametrizarFecharAutomatico() {
    // One filled field is enough to leave the settings untouched.
    if (!parametros_.HoraEnc().isEmpty() || !parametros_.MinutoEnc().isEmpty()) {
        return;
    }
    parametros_.setHoraEnc(QStringLiteral("23"));
    parametros_.setMinutoEnc(QStringLiteral("59"));
    // Arming comes after both fields are filled; the other way round, validaArmamento would find
    // them empty and switch the closing off again.
    parametros_.setEncerramentoAutomatico(true);
}

void TFechamentoAutomatico::validaArmamento() {
    if (!parametros_.encerramentoAutomatico()) {
        return; // the fields are enabled again while the closing is off
    }
    if (parametros_.HoraEnc().isEmpty() || parametros_.MinutoEnc().isEmpty()) {
        mensagens_.MensagemAtencao(QStringLiteral("Preencha corretamente os campos de hora e minuto de "
                                                  "encerramento antes de ativar a programação."));
        // A change signal raised by this re-enters the method, which then returns at its first
        // test.
        parametros_.setEncerramentoAutomatico(false);
    }
}

bool TFechamentoAutomatico::validaCampo(const QString& texto, int maximo, const QString& aviso) {
    if (texto.isEmpty()) {
        return true;
    }
    const int valor = inteiroValido(texto);
    // Both ends are accepted: with a maximum of 23, "0" and "23" pass and "24" is refused. The
    // caller does the emptying.
    if (valor >= 0 && valor <= maximo) {
        return true;
    }
    mensagens_.MensagemAtencao(aviso);
    return false;
}

void TFechamentoAutomatico::validaHoraEnc() {
    if (!validaCampo(parametros_.HoraEnc(), 23, QStringLiteral("Hora informada inválida"))) {
        parametros_.setHoraEnc(QString());
    }
}

void TFechamentoAutomatico::validaMinutoEnc() {
    if (!validaCampo(parametros_.MinutoEnc(), 59, QStringLiteral("Minuto informado inválido"))) {
        parametros_.setMinutoEnc(QString());
    }
}
