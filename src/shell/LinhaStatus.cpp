/*
 * Composes one status sentence from a snapshot of facts and a date given by the caller, so the
 * same input gives the same text and no clock is read here. The fragments are joined in a fixed
 * order: exchange, answers, database, cheque registry. Each fragment carries its own separators,
 * so a change to one must keep the "; " that the next relies on.
 */
#include "shell/LinhaStatus.h"

#include "util/FormatoBR.h"

namespace {

// The caller gives both lead-ins because the preposition changes with the case: ", a última às "
// precedes a bare time, ", a última em " a date and time.
QString momento(const QDateTime& m, const QDate& hoje, const QString& doDia, const QString& deOutroDia) {
    if (m.date() == hoje) {
        return doDia + horaLongaBR(m.time());
    }
    return deOutroDia + dataCurtaBR(m.date()) + u' ' + horaLongaBR(m.time());
}

QString situacaoCheques(FatosStatus::Cheques cheques) {
    switch (cheques) {
    case FatosStatus::Cheques::Desligado:
        return QStringLiteral("CheqSAT desligado");
    case FatosStatus::Cheques::Conectado:
        return QStringLiteral("CheqSAT conectado");
    case FatosStatus::Cheques::ForaDoAr:
        return QStringLiteral("CheqSAT fora do ar");
    // Leaves the switch for the final return, which also covers a value outside the enumeration.
    case FatosStatus::Cheques::SemConexao:
        break;
    }
    return QStringLiteral("CheqSAT sem conexão");
}

} // namespace

QString LinhaStatus(const FatosStatus& f, const QDate& hoje) {
    QString linha = f.trocaAtiva ? QStringLiteral("Troca ativada; ") : QStringLiteral("Troca desativada; ");
    linha += f.respostasHoje == 0   ? QStringLiteral("nenhuma resposta hoje")
             : f.respostasHoje == 1 ? QStringLiteral("1 resposta hoje")
                                    : QStringLiteral("%1 respostas hoje").arg(f.respostasHoje);
    if (f.ultimaResposta.isValid()) {
        linha += momento(f.ultimaResposta, hoje, QStringLiteral(", a última às "),
                         QStringLiteral(", a última em "));
    }
    if (!f.reconectandoDesde.isValid()) {
        linha += QStringLiteral("; banco conectado; ");
    } else {
        linha += momento(f.reconectandoDesde, hoje, QStringLiteral("; banco reconectando desde "),
                         QStringLiteral("; banco reconectando desde "));
        // Without a line break, section yields the whole text; a blank first line leaves out the
        // error part altogether.
        const QString erro = f.ultimoErroConexao.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (!erro.isEmpty()) {
            linha += QStringLiteral(", último erro: ") + erro.left(LimiteErroStatus);
        }
        linha += QStringLiteral("; ");
    }
    return linha + situacaoCheques(f.cheques);
}
