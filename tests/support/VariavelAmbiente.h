#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

// Sets (or, given nullopt, removes) an environment variable of the test process for one scope,
// and restores what it was when the scope ends.
class VariavelAmbiente {
public:
    VariavelAmbiente(const char* nome, const std::optional<QString>& valor)
        : nome_(nome), antes_(qEnvironmentVariableIsSet(nome) ? std::optional(qgetenv(nome)) : std::nullopt) {
        poe(valor ? std::optional(QFile::encodeName(*valor)) : std::nullopt);
    }
    ~VariavelAmbiente() { poe(antes_); }
    VariavelAmbiente(const VariavelAmbiente&) = delete;
    VariavelAmbiente& operator=(const VariavelAmbiente&) = delete;

private:
    void poe(const std::optional<QByteArray>& valor) const {
        if (valor) {
            qputenv(nome_, *valor);
        } else {
            qunsetenv(nome_);
        }
    }

    const char* nome_;
    std::optional<QByteArray> antes_;
};
