#pragma once

#include <QString>
#include <cstdint>

// The password check of a record-05 line and its reply.
class ISenhaCliente {
public:
    virtual ~ISenhaCliente() = default;
    // Reads the password record from `linha`, decodes the password and checks it: CodRetorno 0
    // when it matches, 1 when not; FlgConfirmSenha true once the check ran to its end. Database
    // failures pass to the caller.
    virtual void ProcessaSenhaClienteRecebidaPDV(const QString& linha, QString& seq, QString& CNPJCPFCli,
                                                 QString& Senha, std::int32_t& CLoja, bool& FlgConfirmSenha,
                                                 std::int16_t& CodRetorno) = 0;
    // Replaces Mensagem with the password reply and sets MensagStatus, NomeCli and StatusPDV for
    // the register.
    virtual void ProcessaSenhaClienteRetornoPDV(const QString& linha, const QString& seq,
                                                const QString& CNPJCPFCli, const QString& Senha,
                                                QString& Mensagem, QString& MensagStatus, QString& NomeCli,
                                                QString& StatusPDV, std::int32_t CLoja, bool FlgConfirmSenha,
                                                std::int16_t CodRetorno) = 0;
};
