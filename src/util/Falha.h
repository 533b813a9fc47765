#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <utility>

// Any failure caught by a handler that has to report it, as its kind and its text. Every handler
// that ends a failure (the exchange tick, the start-up, the window's events, the data module's
// Boolean-plus-text routines, the registry reader) reads it here, so the same failure reads the
// same everywhere.
struct Falha {
    enum class Tipo {
        BancoDados,   // EBancoDados
        Arquivo,      // EArquivo
        Conversao,    // EConversao
        Sistema,      // any other EQuelvano
        Biblioteca,   // a std::exception of the standard library or of Qt
        Desconhecida, // anything else: no text of its own
    };

    Tipo tipo = Tipo::Desconhecida;
    // The system's own message; the what() text of a library failure, as UTF-8 (the standard
    // library writes ASCII, and the file names it quotes are in the encoding the platform layer
    // gives them, UTF-8); empty when unknown.
    QString texto;

    // The text, or `seDesconhecida` for a failure that carries none.
    QString textoOu(const QString& seDesconhecida) const {
        return tipo == Tipo::Desconhecida ? seDesconhecida : texto;
    }
};

// The failure `excecao` holds; an empty pointer reads as unknown.
Falha FalhaDe(const std::exception_ptr& excecao) noexcept;

// The failure being handled: only inside a catch block.
inline Falha FalhaAtual() noexcept {
    return FalhaDe(std::current_exception());
}

// Runs `acao`, which must not let a failure escape here: what it raises comes back as a Falha.
template <typename F>
std::optional<Falha> ExecutaProtegido(F&& acao) noexcept {
    try {
        std::forward<F>(acao)();
        return std::nullopt;
    } catch (...) {
        return FalhaAtual();
    }
}
