#pragma once

#include "monitor/OcorrenciasErro.h"
#include "platform/db/TabelaMemoria.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// The error list and the developer trace: two in-memory records of what happens while the system
// runs, lost when the process ends. The error list is the only place where the exchange's failures
// and unhandled failures become visible; the trace is written only while debug mode is on.
//
// The rows of the error list live in the data module's `MTabErro` (column DES_ERRO, 160 wide); the
// trace lines, the debug mode and the trace view's enabled state live here. The window and the
// headless front end follow the records through the signals.
//
// A service runs for months: the error list keeps the LimiteEntradas most recent entries, and a
// message that is already in it (a failure that recurs on every tick) is counted on its entry
// instead of being added again. Whoever follows the list (the journal) hears of such a repeat at
// most once a minute per entry, with the count.
class TErrosDepuracao : public QObject {
    Q_OBJECT

public:
    using Relogio = std::function<QDateTime()>;

    // Entries kept; the oldest go first.
    static constexpr int LimiteEntradas = 5000;
    // Least time between two reminders of the same repeated entry.
    static constexpr int IntervaloLembreteSegundos = 60;

    explicit TErrosDepuracao(db::TabelaMemoria& aMTabErro, QObject* parent = nullptr);

    // Source of the time stamps; the local clock unless a test fixes it.
    void defineRelogio(Relogio aRelogio);

    // Appends "<date time> - <DesErro>", the whole cut to 160 characters; the new row becomes the
    // current one. When the list holds an entry of the same message, that entry counts one more
    // occurrence instead. A failure while adding abandons the entry silently: the caller goes on.
    void GravaMTabErro(const QString& DesErro);
    // How many times the message of row `linha` of the error list was written (0: no such row).
    int ocorrencias(int linha) const;
    // Appends "<date time> || <pValor>" to the trace while debug mode is on (enabling the trace
    // view if it was disabled); otherwise nothing. Never raises, like GravaMTabErro.
    void PR_ModoDepuracao(const QString& pValor);
    // A failure that no other code handled: one entry "Exceção não tratada em bloco protegido: " +
    // mensagem, nothing shown.
    void appevPrincipalException(const QString& mensagem);
    // Runs `acao` as the message loop runs a handler: a failure that leaves it becomes the
    // unhandled-failure entry instead of ending the program.
    void executaProtegido(const std::function<void()>& acao);

    // The debug-mode check box; it starts off at every start-up and is never saved. Changing it
    // runs the check box's rule: the trace view is enabled exactly while it is on; lines stay.
    bool modoDepuracao() const { return modoDepuracao_; }
    void setModoDepuracao(bool pLigado);
    bool depuracaoHabilitada() const { return depuracaoHabilitada_; }
    const QStringList& linhasDepuracao() const { return linhasDepuracao_; }
    // Empties the trace, whatever the debug mode (the trace view's clear button).
    void limpaDepuracao();

    db::TabelaMemoria& MTabErro() { return mTabErro_; }
    const db::TabelaMemoria& MTabErro() const { return mTabErro_; }

signals:
    void erroGravado(const QString& entrada);
    // A message written again while its entry is in the list, at most once a minute per entry:
    // "<date time> - <message> (<n> ocorrências desde <date time of the entry>)".
    void erroRepetido(const QString& lembrete);
    void linhaDepuracaoGravada(const QString& linha);
    void depuracaoLimpa();
    void modoDepuracaoAlterado(bool ligado);
    void depuracaoHabilitadaAlterada(bool habilitada);

private:
    void habilitaDepuracao(bool pHabilitada);

    db::TabelaMemoria& mTabErro_;
    Relogio relogio_;
    OcorrenciasErro ocorrencias_{LimiteEntradas}; // one per row of mTabErro_
    bool modoDepuracao_ = false;
    bool depuracaoHabilitada_ = false;
    QStringList linhasDepuracao_;
};
