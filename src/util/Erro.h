#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

// Base of every failure the system raises. The message is the text that reaches the error list
// or a message box, so it is kept as Unicode beside the std::exception text.
class EQuelvano : public std::runtime_error {
public:
    explicit EQuelvano(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}
    const QString& mensagem() const noexcept { return mensagem_; }

private:
    QString mensagem_;
};

// A text that is not the number that was asked for.
class EConversao : public EQuelvano {
public:
    using EQuelvano::EQuelvano;
};

// A failure of the database layer; the message is the driver's or server's own text. The kind
// says which step failed; the engine's code which failure the engine reported (for Firebird the
// first error code of its status vector, e.g. 335544721 for a network failure), 0 when the failure
// is the layer's own, so that callers and tests need not match the server's wording.
class EBancoDados : public EQuelvano {
public:
    enum class Tipo {
        Conexao,   // loading the client library, opening or reaching a connection
        Comando,   // preparing, opening, executing or fetching a statement, or misusing one
        Transacao, // starting, committing or rolling back a transaction
        Conversao, // a value that does not convert between the system's types and the engine's
    };

    explicit EBancoDados(const QString& mensagem, Tipo tipo = Tipo::Comando, std::int64_t codigoMotor = 0)
        : EQuelvano(mensagem), tipo_(tipo), codigoMotor_(codigoMotor) {}
    Tipo tipo() const noexcept { return tipo_; }
    std::int64_t codigoMotor() const noexcept { return codigoMotor_; }

private:
    Tipo tipo_;
    std::int64_t codigoMotor_;
};

// An input/output failure on a file or folder; the message is the platform's text.
class EArquivo : public EQuelvano {
public:
    using EQuelvano::EQuelvano;
};
