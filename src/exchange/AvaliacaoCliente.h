#pragma once

#include "exchange/IConsultaCliente.h"
#include "exchange/IRegistroCheques.h"

#include <QString>
#include <cstdint>

class TDM;
class ParametrosComportamento;
class IMonitor;

// The customer assessment of one consultation line (records "01", "02", "03"): reads the request
// fields, finds the customer in up to four lookups, picks the account by the record code and by
// the tender's entity, sets status and balance, handles the customer not found (blacklist,
// invalid identifier, inactive in the store, not registered), checks the bad-cheque registry when
// that integration is chosen, and marks the line as assessed (FlgConfirmStatus).
//
// Only the fields a path sets are written: the others keep what an earlier line or file left,
// which terminals and the register rely on. Nothing is caught here: a database failure passes to
// the exchange with FlgConfirmStatus false, after every statement of the assessment was closed.
// Settings are read when the line is assessed, so a change takes effect at the next line.
class TAvaliacaoCliente : public IConsultaCliente {
public:
    TAvaliacaoCliente(TDM& dm, const ParametrosComportamento& parametros, IMonitor& monitor);

    void ProcessaConsultaClienteRecebidaPDV(DadosConsultaCliente& dados) override;

    // The registry link, or null while none is connected; with the cheque integration chosen and
    // no link, the bad-cheque check is left out and StatusPDVChSat keeps its value.
    void setRegistroCheques(IRegistroCheques* registro) { registroCheques_ = registro; }
    IRegistroCheques* registroCheques() const { return registroCheques_; }

private:
    struct Avaliacao;

    bool EncontraCliente(Avaliacao& a);
    void ConsultaCliente(Avaliacao& a, const QString& padrao, bool porLoja);
    void AtualizaLimiteCestaWeb(std::int64_t codCliente);
    void ClienteEncontrado(Avaliacao& a);
    void EntidadeDecideConta(Avaliacao& a);
    void DescricaoConvenio(Avaliacao& a);
    void ClienteNaoEncontrado(Avaliacao& a);
    void ConsultaRegistroCheques(DadosConsultaCliente& d);
    void rastro(const QString& texto);

    TDM& dm_;
    const ParametrosComportamento& parametros_;
    IMonitor& monitor_;
    IRegistroCheques* registroCheques_ = nullptr;
};
