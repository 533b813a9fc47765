#pragma once

#include "data/DadosConexao.h"
#include "data/PacoteDadosXML.h"
#include "data/ParametrosSCONF.h"
#include "data/UUtilidades.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/TabelaMemoria.h"

#include <QString>

// The data module: the back-office connection, every statement the system runs on it, the
// installation file's dataset and values, and the in-memory error list. One instance lives as long
// as the process; everything runs on the event-loop thread.
class TDM {
public:
    // `ambiente` says where sconf.xml is looked for and where the key and PATH are read from.
    explicit TDM(AmbienteSistema ambiente = AmbienteSistema::doProcesso());
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // pAlimentaParametros true: LeInstalacaoEAbre; false: MantemOuReabre. Returns true when the
    // connection is open at the end; otherwise false with the failure's message in `erro` (left
    // untouched on success). Nothing is raised. `sessaoMantida`, when given, tells whether the
    // session open before the call is still the one open (false after a re-open, failed or not,
    // and after a set-up).
    bool Conectar(QString& erro, bool pAlimentaParametros, bool* sessaoMantida = nullptr);
    // Once, at start-up: reads sconf.xml into Parametros and DadosConexao(), sets the back-office
    // connection up from them and opens it; PathBdGestao then holds the "Database" parameter used.
    bool LeInstalacaoEAbre(QString& erro);
    // Keeps the session while it serves (asking the engine for it) and re-opens the connection
    // with the settings it has only when it does not (the engine no longer answers for it, a
    // statement on it failed with a connection failure, or another file now stands at the
    // database's path), see db::Conexao::mantemOuReabre. A re-open closes every statement.
    bool MantemOuReabre(QString& erro, bool* sessaoMantida = nullptr);

    // Conectar before a request file: the session kept while it serves or re-opened as with
    // pAlimentaParametros false, and the file's transaction begun in it; the begin is what asks the
    // engine for the session, so a kept session costs no check of its own. Every statement of the
    // file then runs in that transaction (the history's and the log's cursors read in their own),
    // which ConfirmaArquivo commits and DesfazArquivo rolls back. False with the failure's message in
    // `erro` when no transaction could be begun; `sessaoMantida` as in Conectar.
    bool IniciaArquivo(QString& erro, bool* sessaoMantida = nullptr);
    // Commits the file's transaction; raises EBancoDados when that fails (then nothing of the file
    // was written).
    void ConfirmaArquivo();
    // Rolls it back, if one is open; never raises.
    void DesfazArquivo() noexcept;

    // The reading phase of Conectar alone. Stops at the first failure with its message; the steps
    // before it keep the values they set.
    bool LeParametrosSCONF(QString& erro);
    // The connection values the reading left (all empty, Tipo 0, before any reading).
    const TDadosConexao& DadosConexao() const { return dadosConexao_; }

    // Sets the text of QryAtualizaLimiteCestaWeb for the database type (Parametros.BD_RTG), as the
    // assessment does before each use; the statement is closed first.
    void AjustaQryAtualizaLimiteCestaWeb();

    ParametrosSCONF Parametros;
    QString PathBdGestao; // "Database" of the open connection, shown in edtPathBdGestao

    db::Conexao FCnxGestao; // declared before the statements, so it outlives them

    db::Consulta QryLoja;
    db::Consulta QryConsCli;
    db::Consulta QryEntidade;
    db::Consulta QryAtualizaLimiteCestaWeb;
    db::Consulta QryConsStatus;
    db::Consulta QryDescConvenio;
    db::Consulta QryConsLNegra;
    db::Consulta qrVerificaCliInativo;
    db::Consulta QryVerificaSenha;
    db::Consulta QryQuelvanoGST;
    db::Consulta QryLogAplicacao;
    db::Consulta QryInsereLog;
    // The cheque registry connection (FCnxCheqSat, an Access file) and its statement QryCCF join
    // these when the registry link is built.

    db::TabelaMemoria MTabErro; // the error list: DES_ERRO, 160 characters

    PacoteDadosXML CdsSCONF; // sconf.xml, open only while it is read

    // The environment the installation is read with (the process's own outside tests).
    const AmbienteSistema& ambiente() const { return ambiente_; }

private:
    void AjustaTextosPorTipoBanco(bool oracle);
    void ConfiguraEAbreConexao();

    AmbienteSistema ambiente_;
    TDadosConexao dadosConexao_;
};
