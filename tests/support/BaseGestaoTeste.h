#pragma once

#include "support/FirebirdTeste.h"
#include "support/SconfTeste.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace db {
class Conexao;
}
class TDM;

// Back-office databases for tests, built from the project's db/firebird scripts with the embedded
// Firebird engine.

enum class ConteudoBase {
    Esquema, // tables and procedure only
    Demo,    // plus the demo data of db/firebird/demo.sql
};

// Builds a database file with db/firebird/create-database.sh. Raises std::runtime_error with the
// script's output when it fails.
void criaBaseGestao(const QString& arquivo, ConteudoBase conteudo);

// A database of its own for one test: a copy, in a temporary folder removed with the object, of a
// database built once per test process.
class BaseGestaoTeste {
public:
    explicit BaseGestaoTeste(ConteudoBase conteudo = ConteudoBase::Demo);

    const QString& caminho() const { return caminho_; } // the .fdb file
    QString pasta() const { return pasta_.path(); }     // free for the test's other files

    // Runs SQL with isql-fb and commits. The embedded engine lets one process hold a database, so
    // this works only while no connection of the test process has it open. Raises
    // std::runtime_error with isql's output on failure.
    void executaSql(const QString& sql) const;

    // The installation file of this database: a local Firebird installation
    // (SconfTeste::firebirdLocal) whose database is this file and whose exchange folders are
    // pasta()/manda and pasta()/recebe, both created.
    SconfTeste sconf() const;
    // A data module set up and connected through `sconf`, written as pasta()/bin/sconf.xml (the
    // executable folder the module is given; its environment is empty). Raises std::runtime_error
    // with Conectar's message when the connection fails.
    std::unique_ptr<TDM> conectaDM() const;
    std::unique_ptr<TDM> conectaDM(const SconfTeste& sconf) const;

private:
    QTemporaryDir pasta_;
    QString caminho_;
};

// Runs one statement on an open connection (committed at once).
void executaSql(db::Conexao& conexao, const QString& sql);

// Sets `conexao` up for the embedded database file `arquivo` (driver "fB", SYSDBA) and opens it.
void abreBaseEmbutida(db::Conexao& conexao, const QString& arquivo);

// Adds `quantas` consultations (up to 10 000) of store 1 + (i mod 5) to TAB_QUELVANO, one second
// apart from the start of `dia`, straight into the table.
void preencheRegistroDoDia(db::Conexao& conexao, const QDate& dia, int quantas);

// A database on the test server: a copy of the per-process model in the server's data folder,
// owned by the `firebird` user; removed with the object.
class BaseServidorTeste {
public:
    BaseServidorTeste(const teste::ServidorTeste& servidor, ConteudoBase conteudo = ConteudoBase::Demo);
    ~BaseServidorTeste();
    BaseServidorTeste(const BaseServidorTeste&) = delete;
    BaseServidorTeste& operator=(const BaseServidorTeste&) = delete;

    const QString& caminho() const { return caminho_; } // path on the server's machine
    QString database() const { return database_; }      // "host/port:path"

private:
    QString caminho_;
    QString database_;
};
