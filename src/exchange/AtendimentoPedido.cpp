/*
 * Runs the lines of one request through the consultation and password steps, which share the
 * record held in EstadoTroca. Within a line the receive step goes first, because the return step
 * answers from what that record then holds. Nothing here resets the record between lines, so a
 * field that a line does not set keeps its earlier value.
 */
#include "exchange/AtendimentoPedido.h"

#include "exchange/EstadoTroca.h"
#include "exchange/IConsultaCliente.h"
#include "exchange/IMonitor.h"
#include "exchange/IRetornoConsulta.h"
#include "exchange/ISenhaCliente.h"
#include "exchange/LeituraPedido.h"
#include "util/xProcs.h"

AtendimentoPedido::AtendimentoPedido(IConsultaCliente& consulta, IRetornoConsulta& retorno,
                                     ISenhaCliente& senha, IMonitor& monitor)
    : consulta_(consulta), retorno_(retorno), senha_(senha), monitor_(monitor) {}

QString AtendimentoPedido::atende(const QByteArray& conteudo, EstadoTroca& estado, QString& registroEmCurso) {
    QString registro;
    DadosConsultaCliente& r = estado.dados;
    for (const QString& linha : LinhasDoPedido(conteudo)) {
        r.linha = linha;
        const TipoLinhaPedido tipo = classificaLinha(r.linha);
        // Set before the steps run, so that an exception leaves the code of the failing line; an
        // ignored line keeps the previous code.
        if (tipo != TipoLinhaPedido::Ignorada) {
            registroEmCurso = strCopy(r.linha, 10, 2);
        }
        switch (tipo) {
        case TipoLinhaPedido::Consulta:
            monitor_.PR_ModoDepuracao(QStringLiteral("Entrada - ") + r.linha);
            consulta_.ProcessaConsultaClienteRecebidaPDV(r);
            if (!retorno_.PodeRetornarMensagem(r.CLoja, r.MensagStatus)) {
                // ComporRetornoConsulta turns ABORTADO into StatusPDV "XX", unless TipoEntid is 9,
                // which decides later. With both amounts zeroed, saldodisp - venda is 0, not
                // negative, so the refusal is not replaced by status 51.
                r.NomeCli = r.MensagStatus;
                r.CNPJCPFCli = QStringLiteral("ABORTADO");
                r.CNPJCPFCliCheq.clear();
                r.limite = Currency();
                r.venda = Currency();
                r.saldodisp = Currency();
            }
            retorno_.ProcessaConsultaClienteRetornoPDV(r);
            registro = strCopy(r.linha, 10, 2);
            break;
        case TipoLinhaPedido::Senha:
            senha_.ProcessaSenhaClienteRecebidaPDV(r.linha, r.seq, r.CNPJCPFCli, estado.Senha, r.CLoja,
                                                   estado.FlgConfirmSenha, r.CodRetorno);
            senha_.ProcessaSenhaClienteRetornoPDV(r.linha, r.seq, r.CNPJCPFCli, estado.Senha, r.Mensagem,
                                                  r.MensagStatus, r.NomeCli, r.StatusPDV, r.CLoja,
                                                  estado.FlgConfirmSenha, r.CodRetorno);
            registro = strCopy(r.linha, 10, 2);
            break;
        case TipoLinhaPedido::Ignorada:
            break;
        }
    }
    return registro;
}
