#pragma once

#include "exchange/ISenhaCliente.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace db {
class Consulta;
}

// The PIN-pad alphabet `Letras` shared with the terminals: 40 characters, from the environment
// variable QUELVANO_PINPAD_ALPHABET when it holds exactly 40 characters, otherwise the default.
// `variavel` gives the value of an environment variable (empty when unset); the process's own
// environment when not given. The value is never logged or shown.
QString LetrasPinPad();
QString LetrasPinPad(const std::function<QString(const QString&)>& variavel);
// True when QUELVANO_PINPAD_ALPHABET is set but has not 40 characters, so that the default stands in.
bool letrasPinPadIlegiveis(const std::function<QString(const QString&)>& variavel);

// Decodes an obscured PIN-pad password: the first character gives the number of digits by its
// column in row 0 of the grid built from `Letras`, and the r-th following character the r-th
// digit by its column in row r. Characters are compared exactly (case matters); a character that
// is not in its row gives no digit. Never fails.
QString DecriptaSenhaCliente(const QString& Senha, const QString& Letras);
QString DecriptaSenhaCliente(const QString& Senha);

// The inverse, for tests and tools: the obscured form of a string of at most 11 decimal digits
// that DecriptaSenhaCliente turns back into the same digits. Raises EConversao when the text is
// not such a string, or when the alphabet cannot express it unambiguously.
QString EncriptaSenhaCliente(const QString& digitos, const QString& Letras);
QString EncriptaSenhaCliente(const QString& digitos);

// The password check of a record-05 line, counted with QryVerificaSenha on the back-office
// connection, and its 17-character reply.
class TSenhaCliente : public ISenhaCliente {
public:
    // `QryVerificaSenha` is the data module's statement; `Letras` the alphabet in use.
    explicit TSenhaCliente(db::Consulta& QryVerificaSenha, QString Letras = LetrasPinPad());

    void ProcessaSenhaClienteRecebidaPDV(const QString& linha, QString& seq, QString& CNPJCPFCli,
                                         QString& Senha, std::int32_t& CLoja, bool& FlgConfirmSenha,
                                         std::int16_t& CodRetorno) override;
    void ProcessaSenhaClienteRetornoPDV(const QString& linha, const QString& seq, const QString& CNPJCPFCli,
                                        const QString& Senha, QString& Mensagem, QString& MensagStatus,
                                        QString& NomeCli, QString& StatusPDV, std::int32_t CLoja,
                                        bool FlgConfirmSenha, std::int16_t CodRetorno) override;

    // The identifier of columns 14-32 as the check uses it: blanks removed at both ends, then
    // normalised to 11 digits (CPF, customer code) or 14 (CNPJ) with leading zeros.
    static QString IdentificadorSenha(const QString& linha);

private:
    // Runs QryVerificaSenha once and gives REG.
    std::int64_t contaClientes(const QString& padrao, std::int64_t idnum, const QString& Senha);

    db::Consulta& qry_;
    QString letras_;
};
