/*
 * Loads the consultation rows for a range of dates and works out how each grid cell looks. A
 * reload closes the query, sets its dates and store filter, reopens it and brackets the work with
 * two signals. The appearance function is separate and keeps no state: it builds text, alignment,
 * colours and icon from the cell's value, its row's document number and the configured messages.
 * Small helpers sort columns into money or numeric and read the value variant.
 */
#include "monitor/HistoricoConsultas.h"

#include "monitor/TextoValor.h"
#include "platform/db/Consulta.h"
#include "util/FormatoBR.h"

namespace {

bool campoMoeda(const QString& campo) {
    return campo == QLatin1String("VAL_LIMITE") || campo == QLatin1String("VAL_VENDA") ||
           campo == QLatin1String("VAL_SALDO_ANT") || campo == QLatin1String("VAL_SALDO_POST");
}

bool campoNumerico(const QString& campo) {
    return campoMoeda(campo) || campo == QLatin1String("COD_LOJA") || campo == QLatin1String("NUM_PDV");
}

// Empty for a null or text value, which callers must tell apart from zero: a money cell then shows
// no text instead of a zero amount.
std::optional<double> numeroDoValor(const db::Valor& valor) {
    if (const auto* m = std::get_if<Currency>(&valor)) {
        return m->toDouble();
    }
    if (const auto* r = std::get_if<double>(&valor)) {
        return *r;
    }
    if (const auto* n = std::get_if<std::int64_t>(&valor)) {
        return static_cast<double>(*n);
    }
    return std::nullopt;
}

// Currency is compared in its own type, without a detour through double. Zero is not below zero,
// and a value that holds no number counts as not negative.
bool abaixoDeZero(const db::Valor& valor) {
    if (const auto* m = std::get_if<Currency>(&valor)) {
        return *m < Currency();
    }
    const std::optional<double> n = numeroDoValor(valor);
    return n && *n < 0.0;
}

QString textoExibido(const QString& campo, const db::Valor& valor) {
    if (campo == QLatin1String("CHEQSAT")) {
        return QryQuelvanoGSTCHEQSATGetText(TextoDoValor(valor));
    }
    if (campoMoeda(campo)) {
        const std::optional<double> n = numeroDoValor(valor);
        return n ? formatoMoedaBR(*n) : QString();
    }
    return TextoDoValor(valor);
}

// True for an empty text too, since the loop then finds nothing to reject; the CHEQSAT column
// relies on this to draw its dash. Other white space, such as a tab, gives false.
bool somenteEspacos(const QString& texto) {
    for (const QChar c : texto) {
        if (c != u' ') {
            return false;
        }
    }
    return true;
}

// The colour of a message: each test that holds overrides the ones before it.
std::optional<CorRGB> corDaMensagem(const QString& mensagem, const QString& Mensagem_CheqSat,
                                    const QString& Mensagem_Padrao) {
    // Stays unset when no test holds, which leaves the grid's own font colour. The order matters:
    // if Mensagem_CheqSat were "CPF INVALIDO", that message would turn brown and then red, and
    // green if it also began with Mensagem_Padrao.
    std::optional<CorRGB> cor;
    if (mensagem == QLatin1String("LIMITE EXCEDIDO")) {
        cor = cores::Preto;
    }
    if (mensagem == QLatin1String("NAO CADASTRADO")) {
        cor = cores::Azul;
    }
    if (mensagem == QLatin1String("CPF INVALIDO")) {
        cor = cores::Marrom;
    }
    if (mensagem == Mensagem_CheqSat) {
        cor = cores::Vermelho;
    }
    // An empty Mensagem_Padrao begins every message.
    if (mensagem.left(Mensagem_Padrao.size()) == Mensagem_Padrao) {
        cor = cores::Verde;
    }
    return cor;
}

} // namespace

THistoricoConsultas::THistoricoConsultas(db::Consulta& aQryQuelvanoGST, QObject* parent)
    : QObject(parent), qry_(aQryQuelvanoGST) {}

void THistoricoConsultas::ConsultaQuelvano(quint16 CodLoja, DateTime DtaInicio, DateTime DtaTermino) {
    // Sent before the query closes, so a view can let go of the rows while they still exist.
    emit recargaIniciada();
    try {
        qry_.fecha();
        // Both limits lose their time of day, so 14:30 on a day selects the same rows as 00:00 on
        // it.
        qry_.setParametro(QStringLiteral("DTA_INICIO"), DtaInicio.dateOnly());
        qry_.setParametro(QStringLiteral("DTA_TERMINO"), DtaTermino.dateOnly());
        // The filter narrows the fetched rows only; the statement always reads every store.
        qry_.setFiltrado(false);
        // Store 0 stands for all stores; the filter was switched off above, so one from an earlier
        // call does not linger.
        if (CodLoja != 0) {
            qry_.setFiltro(QStringLiteral("COD_LOJA = ") + QString::number(CodLoja));
            qry_.setFiltrado(true);
        }
        // Opening fetches the first row only; the grid asks for more as it scrolls.
        qry_.abre();
        qry_.primeiro();
    } catch (...) {
        // The views take the row set as the failure left it (closed).
        emit recargaConcluida();
        // Rethrown only after the closing signal, so the views are released even though the caller
        // still gets the failure.
        throw;
    }
    emit recargaConcluida();
}

QString QryQuelvanoGSTCHEQSATGetText(const QString& valor) {
    if (valor == QLatin1String("OUT") || valor == QLatin1String("OFF")) {
        return valor;
    }
    return QString();
}

// Text, alignment and selection are settled first, then the column's own branch may override them.
// No branch touches the background, so a selected cell stays amber whatever its text colour.
AparenciaCelula DBGridQuelvanoAparenciaCelula(const QString& campo, const db::Valor& valor,
                                              const QString& numCgcCpf, bool selecionada,
                                              const QString& Mensagem_CheqSat,
                                              const QString& Mensagem_Padrao) {
    AparenciaCelula a;
    a.texto = textoExibido(campo, valor);
    if (campoNumerico(campo)) {
        a.alinhamento = AparenciaCelula::Alinhamento::Direita;
    }
    if (selecionada) {
        a.corFundo = cores::Ambar;
    }

    if (campo == QLatin1String("CHEQSAT")) {
        // Tests the raw value, not a.texto: the display text is already blank for "CCF", which
        // would then be taken for an empty cell and get the dash.
        const QString cheqSat = TextoDoValor(valor);
        a.alinhamento = AparenciaCelula::Alinhamento::Centro;
        if (cheqSat == QLatin1String("OUT")) {
            a.sublinhado = true;
            a.corTexto = cores::Vermelho;
        } else if (cheqSat == QLatin1String("OFF")) {
            a.sublinhado = true;
            a.corTexto = cores::Azul;
        }
        if (somenteEspacos(cheqSat)) {
            a.icone = icones::Traco;
        } else if (cheqSat == QLatin1String("CCF")) {
            a.icone = icones::CaraTriste;
        }
        // "OUT", "OFF" and "NC" reach here without an icon and keep the offsets at zero.
        if (a.icone != icones::Nenhum) {
            a.iconeX = 15;
            a.iconeY = 2;
        }
    } else if (campo == QLatin1String("VAL_SALDO_POST")) {
        if (abaixoDeZero(valor)) {
            a.corTexto = cores::Vermelho;
        }
    } else if (campo == QLatin1String("MENSAGEM")) {
        a.corTexto = corDaMensagem(TextoDoValor(valor), Mensagem_CheqSat, Mensagem_Padrao);
    } else if (campo == QLatin1String("STATUS")) {
        a.alinhamento = AparenciaCelula::Alinhamento::Direita;
        // The smiling face is drawn over the unhappy one, so it is the one that shows.
        const bool abortado = numCgcCpf == QLatin1String("ABORTADO");
        // This column always gets a face: "NC" gives the smiling one unless the row's document
        // number is "ABORTADO"; every other status, an empty one included, gives the unhappy one.
        a.icone =
            !abortado && TextoDoValor(valor) == QLatin1String("NC") ? icones::CaraFeliz : icones::CaraTriste;
        a.iconeX = 1;
        a.iconeY = 2;
    }
    return a;
}
