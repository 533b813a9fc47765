#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace db {

// Page 0 of a Jet database file: what the header says about the file and its database password.
// Only Jet 4 files (Access 2000 to 2003, 4096-byte pages) are accepted.
class CabecalhoJet {
public:
    static constexpr int TamanhoPagina = 4096;
    static constexpr int TamanhoCabecalho = 0x98;
    static constexpr std::uint32_t VersaoJet4 = 0x01;

    enum class Situacao {
        Valido,
        NaoAccess,          // no Jet/ACE signature
        VersaoNaoSuportada, // Jet 3, ACE (.accdb) or unknown
        Danificado,         // the masked part of the header does not decode to a usable date
    };

    // Reads the first TamanhoCabecalho bytes of `pagina0` (fewer make the file "not Access").
    explicit CabecalhoJet(const QByteArray& pagina0);

    Situacao situacao() const { return situacao_; }
    std::uint32_t versao() const { return versao_; }
    bool temSenha() const;
    // The database password compared exactly (case matters), as Jet does when opening the file. A
    // file without a password accepts any candidate. Only meaningful when situacao() is Valido.
    bool senhaConfere(const QString& candidata) const;

private:
    Situacao situacao_ = Situacao::NaoAccess;
    std::uint32_t versao_ = 0;
    QByteArray senhaUcs2_; // 40 bytes, UCS-2LE, zero-padded; all zero when there is none
};

// A read-only connection to a Microsoft Access (Jet 4) database file, driver "MSacc", with the
// parameters "Database" (the file) and "Password" (the database password). Rows are read with
// mdbtools' libmdb, which ignores the database password: the connection checks it itself from
// page 0 before the file is handed to the library, and so refuses a file it cannot vouch for.
// Every failure raises EBancoDados with a message naming the file (never the password). The
// library's own complaints on standard error are kept out of the program's output.
class ConexaoAccess {
public:
    static constexpr const char* DriverMSacc = "MSacc";
    // The engine code (EBancoDados::codigoMotor) of a file that cannot be reached now: missing,
    // unreadable, or held exclusively by another program. A share not mounted yet, or a file
    // being replaced, is there at a later attempt; every other refusal is about the file itself.
    static constexpr std::int64_t CodigoArquivoInacessivel = 1;

    ConexaoAccess();
    ~ConexaoAccess();
    ConexaoAccess(const ConexaoAccess&) = delete;
    ConexaoAccess& operator=(const ConexaoAccess&) = delete;

    // Takes effect at the next open.
    void setDriverName(const QString& nome);
    QString driverName() const;
    void limpaParametros();
    void setParametro(const QString& nome, const QString& valor); // names without regard to case
    QString parametro(const QString& nome) const;

    // Checks the file (present, readable, not locked by another process, whole pages, Jet 4
    // signature and version, password) and opens it. Nothing happens when already open.
    void abre();
    void fecha();
    bool aberta() const;

    // Number of rows of `tabela` whose column `coluna` holds exactly one of `valores` (names
    // without regard to case). Raises when the table or column is missing, or when the rows read
    // do not add up to the table's own row count (a damaged or truncated file).
    std::int64_t contaLinhas(const QString& tabela, const QString& coluna, const QStringList& valores);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace db
