#pragma once

#include <QString>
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

// A failure of the database layer; the message is the driver's or server's own text.
class EBancoDados : public EQuelvano {
public:
    using EQuelvano::EQuelvano;
};

// An input/output failure on a file or folder; the message is the platform's text.
class EArquivo : public EQuelvano {
public:
    using EQuelvano::EQuelvano;
};
