/*
 * Resets the per-file part of the tick's state to default values, so that an amount, status or
 * password result of one request file cannot reach the next one's reply.
 */
#include "exchange/EstadoTroca.h"

void EstadoTroca::LimpaVariaveis() {
    DadosConsultaCliente& d = dados;
    d.MensagStatus.clear();
    d.MensagAniv.clear();
    d.StatusPDV.clear();
    d.CNPJCPFCliChSat.clear();
    d.EmpresaTrab.clear();
    d.Mensagem.clear();
    d.Cidade.clear();
    d.SiglaUF.clear();
    d.Cep.clear();
    d.NumPDV = 0;
    d.DtaNascimento = DateTime();
    d.venda = Currency();
    d.limite = Currency();
    d.saldodisp = Currency();
    d.credito = Currency();
    d.debito = Currency();
    d.CodRetorno = 0;
    d.TipoStatus = 0;
    d.TipoCliente = 0;
    d.FlgConfirmStatus = false;
    d.FlgClienteFidelidade = false;

    // narq is left alone, so the name of the claimed file survives this call.
    Senha.clear();
    FlgConfirmSenha = false;
    vErroConexBD.clear();
}
