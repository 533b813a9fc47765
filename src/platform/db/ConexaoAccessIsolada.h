#pragma once

#include "platform/db/ParametrosConexao.h"
#include "util/Erro.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <sys/types.h>

class QProcess;

namespace db {

// The Access connection of AccessMdb.h, read in a process of its own: the registry reader
// quelvano-ccf, started on the first open and kept for the lookups that follow. The Access library
// can crash on a damaged page; here that ends the reader, never the caller. A reader that dies,
// answers something that is not a reply or does not answer within the time allowed is killed, the
// call fails with EBancoDados as any failure of the file does, and the next call starts a fresh
// reader (opening the file again in it). Failures the reader reports (missing file, wrong password,
// damaged header, missing table...) come back with the connection's own messages.
//
// The password goes to the reader through its standard input; the reader's environment is the
// caller's without Quelvano's own variables (QUELVANO_*, where the secrets live).
class ConexaoAccessIsolada {
public:
    static constexpr const char* NomePrograma = "quelvano-ccf";
    // The engine code (EBancoDados::codigoMotor) of the reader's own failures: it could not start,
    // ended, did not answer in time, or answered something that is not a reply.
    static constexpr std::int64_t CodigoLeitorFalhou = 2;

    // Whether a failure of this connection may not be met again later: the file could not be
    // reached (ConexaoAccess::CodigoArquivoInacessivel) or the reader failed. A file that is not an
    // Access file, a wrong password or a missing table stays as it is until someone mends it.
    static bool falhaPassageira(const EBancoDados& e);
    // Time a reader has to start and to answer one request.
    static constexpr int PrazoPadraoMs = 5000;

    ConexaoAccessIsolada();
    ~ConexaoAccessIsolada();
    ConexaoAccessIsolada(const ConexaoAccessIsolada&) = delete;
    ConexaoAccessIsolada& operator=(const ConexaoAccessIsolada&) = delete;

    // The reader program: quelvano-ccf in the running executable's folder, unless the process
    // names another one (the tests, whose programs live elsewhere). Taken at each start.
    static QString ProgramaPadrao();
    static void setProgramaPadrao(const QString& programa);
    // This connection's own reader program, instead of the default one.
    void setPrograma(const QString& programa);
    void setPrazoMs(int prazoMs);

    // As ConexaoAccess: take effect at the next open.
    void setDriverName(const QString& nome);
    QString driverName() const;
    void limpaParametros();
    void setParametro(const QString& nome, const QString& valor); // names without regard to case
    QString parametro(const QString& nome) const;

    // Opens the file in the reader, starting one when none runs. Nothing happens when already open.
    void abre();
    // Ends the reader (it closes the file).
    void fecha() noexcept;
    bool aberta() const { return aberta_; }

    // As ConexaoAccess::contaLinhas, answered by the reader.
    std::int64_t contaLinhas(const QString& tabela, const QString& coluna, const QStringList& valores);

    // The running reader's process id, 0 when none runs.
    pid_t pidLeitor() const;

private:
    void iniciaLeitor();
    void abreNoLeitor();
    QStringList pede(const QStringList& pedido);
    [[noreturn]] void falhaLeitor(const QString& motivo);
    void encerraLeitor() noexcept;
    bool leitorAtivo();
    QString arquivo() const;

    QString programa_;
    int prazoMs_ = PrazoPadraoMs;
    ParametrosConexao parametros_;
    std::unique_ptr<QProcess> leitor_;
    QByteArray recebidos_;
    bool aberta_ = false;
    bool arquivoNoLeitor_ = false; // the running reader has the file open
};

} // namespace db
