#pragma once

#include "support/BaseGestaoTeste.h"
#include "support/SconfTeste.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

// Runs `condicao` every few milliseconds, processing events in between, until it holds or
// `prazoMs` has passed; returns its last result.
bool esperaAte(const std::function<bool()>& condicao, int prazoMs = 15000);

// A consultation request line (record 01) of the demo customer 52998224725 at store 1, as a
// terminal writes it.
QString linhaClienteDemo(const QString& seq = QStringLiteral("000001"));

// The two programs that run the headless front end: `quelvano --headless` and the service program
// `quelvanod`, which is always headless and has no --headless option.
enum class ProgramaHeadless { Quelvano, Quelvanod };

// The headless process tests run over both programs: a suite derives from TesteHeadless, its tests
// are TEST_P with InstalacaoHeadless(GetParam()), and INSTANCIA_PROGRAMAS_HEADLESS(suite) runs each
// test once per program ("/quelvano", "/quelvanod").
class TesteHeadless : public ::testing::TestWithParam<ProgramaHeadless> {};
std::string NomeProgramaHeadless(const ::testing::TestParamInfo<ProgramaHeadless>& info);
void PrintTo(ProgramaHeadless programa, std::ostream* os);
#define INSTANCIA_PROGRAMAS_HEADLESS(suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Programas, suite,                                                               \
                             ::testing::Values(ProgramaHeadless::Quelvano, ProgramaHeadless::Quelvanod),     \
                             NomeProgramaHeadless)

// A whole installation of the headless program in temporary folders, to be run as a separate
// process: the built executable copied under a unique file name, sconf.xml beside the copy, the
// two exchange folders and a database of its own with the demo data.
//
// The copy's unique name matters: the closing sequence ends every process of the executable's file
// name, and the single-instance mark is named after it. Never run the built file itself.
class InstalacaoHeadless {
public:
    explicit InstalacaoHeadless(ProgramaHeadless programa = ProgramaHeadless::Quelvano);

    ProgramaHeadless programa;
    BaseGestaoTeste base;
    QString pastaExe; // the copy's folder: sconf.xml and QUELVANO.ini
    QString nomeExe;  // "qvtest-" and 8 hexadecimal digits; the service program's copy ends in "d"
    QString exe;      // the copy's full path

    // The name of the single-instance mark the copy takes: the window program's file name, which
    // for the service program's copy is its own without the final "d".
    QString nomeMarca() const;

    // The other program copied beside this one under its sibling name (the service program's name
    // is the window program's with a final "d"); its path. Both then share the folders, the
    // installation file and the single-instance marks.
    QString copiaOutroPrograma() const;
    // The arguments of a run of this installation's program, written as for `quelvano`: the
    // service program is headless without being told, so "--headless" is left out for it.
    QStringList argumentos(const QStringList& deQuelvano) const;
    QString manda;  // "PDV Manda"
    QString recebe; // "PDV Recebe"
    // The installation file written by gravaSconf: the demo database, the two folders, a 100 ms
    // exchange interval.
    SconfTeste sconf;

    // Moves the database to the test server: a copy of the demo database there, named over TCP in
    // the installation file. False (nothing changed) when there is no test server.
    bool usaServidor();
    // The server database shut down at once (every session dropped, none accepted) and back on line.
    void tiraBancoDoAr() const;
    void voltaBancoAoAr() const;

    void gravaSconf() const;
    QString sconfXml() const;
    QString caminhoIni() const;
    // Writes QUELVANO.ini with section COMPORTAMENTO holding `chaves` (key -> value).
    void gravaIni(const QMap<QString, QString>& chaves) const;

    // A request file left by a terminal in the send folder (lines in the terminals' code page).
    void deixaPedido(const QString& nome, const QStringList& linhas) const;
    QByteArray conteudo(const QString& pasta, const QString& nome) const; // empty when missing
    bool existe(const QString& pasta, const QString& nome) const;
    QStringList arquivos(const QString& pasta) const; // file names, sorted

    // Read through a connection of the test process: for an embedded database only once no service
    // holds it.
    QStringList descricoesLog() const;    // DES_LOG in NUM_REGISTRO order
    QList<QStringList> linhasLog() const; // COD_LOJA, DES_LOG, CAMINHO_MANDA, CAMINHO_RECEBE
    int linhasRegistro() const;           // rows of TAB_QUELVANO
    // A data module connected to the installation's database, for a test's own statements.
    std::unique_ptr<TDM> conectaBanco() const;
    // FINALIZADORA, VAL_VENDA (general number format) and MENSAGEM of each row of TAB_QUELVANO.
    QList<QStringList> registro() const;

    // The environment of the service: no PATH entry names the back-office suite, the
    // single-instance marks live in a folder of this installation, and no metrics file is written.
    QStringList ambiente() const;

private:
    QTemporaryDir marcas_;
    std::optional<teste::ServidorTeste> servidor_;
    std::unique_ptr<BaseServidorTeste> baseServidor_;
    SconfTeste sconfBanco_; // the database's own settings, whatever a test does to `sconf`
};

// One run of the headless program. Standard output and standard error are collected as they come.
// The destructor ends a process still running with SIGKILL.
class ProcessoHeadless {
public:
    // The installation's program with `argumentos` as InstalacaoHeadless::argumentos gives them.
    ProcessoHeadless(const InstalacaoHeadless& instalacao, const QStringList& argumentos);
    ProcessoHeadless(const QString& programa, const QStringList& argumentos, const QStringList& ambiente);
    ~ProcessoHeadless();
    ProcessoHeadless(const ProcessoHeadless&) = delete;
    ProcessoHeadless& operator=(const ProcessoHeadless&) = delete;

    bool inicia(int prazoMs = 10000);
    // Started with --debug: waits for the first trace line of an active tick, so the exchange is
    // on and the signals are handled.
    bool esperaAtivo(int prazoMs = 20000);
    bool esperaFim(int prazoMs = 20000);
    bool esperaErro(const QString& trecho, int prazoMs = 15000); // standard error comes to hold it

    void sinal(int numero); // e.g. SIGTERM
    bool rodando() const;
    qint64 pid() const;

    QString saida(); // standard output so far
    QString erros(); // standard error so far
    // Standard error lines so far, the journal's informational ones aside, without their priority.
    QStringList linhasErro();
    QStringList linhasJornal();              // informational journal lines so far ("<6>" taken off)
    QStringList linhasPrioridade(int nivel); // lines of standard error with priority "<nivel>", taken off
    QStringList caixas();             // stderr lines of message boxes ("Quelvano - ...", "Informação: ...")
    QString relato();                 // both outputs, for failure messages
    int codigoSaida() const;          // valid once ended normally
    bool terminouNormalmente() const; // exited (was not killed by a signal)

private:
    void coleta();

    QProcess processo_;
    QByteArray saida_;
    QByteArray erros_;
};

// A copy of /bin/sleep under `nome` in `pasta`, run for a minute: a stranger process whose
// executable has a chosen file name. With `pastaEstado`, it runs over that state folder
// (QUELVANO_STATE_DIR), as a leftover of that installation would.
std::unique_ptr<QProcess> iniciaAuxiliar(const QString& pasta, const QString& nome,
                                         const QString& pastaEstado = QString());
