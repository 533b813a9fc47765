#include "shell/gui/ModelosGrade.h"

#include "data/ParametrosSCONF.h"
#include "monitor/TextoValor.h"
#include "platform/db/Consulta.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/gui/IconesGrade.h"
#include "util/FormatoBR.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <algorithm>
#include <utility>

namespace {

// Rows asked for at a time as the grid scrolls.
constexpr int LoteLinhas = 100;

QColor paraQColor(const CorRGB& c) {
    return QColor(c.r, c.g, c.b);
}

Qt::Alignment alinhamento(AparenciaCelula::Alinhamento a) {
    switch (a) {
    case AparenciaCelula::Alinhamento::Centro:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case AparenciaCelula::Alinhamento::Direita:
        return Qt::AlignRight | Qt::AlignVCenter;
    case AparenciaCelula::Alinhamento::Esquerda:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

// ModeloConsulta

ModeloConsulta::ModeloConsulta(db::Consulta& consulta, QList<ColunaGrade> colunas, Texto texto, Ordem ordem,
                               QObject* parent)
    : QAbstractTableModel(parent), consulta_(consulta), colunas_(std::move(colunas)),
      texto_(std::move(texto)), ordem_(ordem) {}

int ModeloConsulta::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : acrescentadas_ + buscadas_;
}

int ModeloConsulta::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(colunas_.size());
}

int ModeloConsulta::acrescentadasNaConsulta() const {
    return ordem_ == Ordem::NovasPrimeiro ? consulta_.linhasAcrescentadas() : 0;
}

int ModeloConsulta::linhaNaConsulta(int linha) const {
    if (linha < acrescentadas_) {
        // The appended rows follow the fetched ones in the statement, oldest first; the count of
        // fetched rows is the statement's present one, which may be ahead of the model's.
        const int buscadasAgora = consulta_.linhasCarregadas() - consulta_.linhasAcrescentadas();
        return buscadasAgora + (acrescentadas_ - 1 - linha);
    }
    return linha - acrescentadas_;
}

db::Valor ModeloConsulta::valor(int linha, const QString& campo) const {
    if (linha < 0 || linha >= rowCount()) {
        return {};
    }
    const int naConsulta = linhaNaConsulta(linha);
    if (naConsulta < 0 || naConsulta >= consulta_.linhasCarregadas()) {
        return {};
    }
    try {
        return consulta_.valor(naConsulta, campo);
    } catch (...) {
        return {};
    }
}

QVariant ModeloConsulta::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || papel != Qt::DisplayRole || indice.column() >= colunas_.size()) {
        return {};
    }
    const QString& campo = colunas_.at(indice.column()).campo;
    return texto_(campo, valor(indice.row(), campo));
}

QVariant ModeloConsulta::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (papel == Qt::DisplayRole && orientacao == Qt::Vertical) {
        return QString(); // the row indicator column carries no numbers
    }
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < colunas_.size()) {
        return colunas_.at(secao).titulo;
    }
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}

bool ModeloConsulta::canFetchMore(const QModelIndex& pai) const {
    return !pai.isValid() && !recarregando_ && !esgotada_ && consulta_.aberta();
}

void ModeloConsulta::fetchMore(const QModelIndex& pai) {
    if (!canFetchMore(pai)) {
        return;
    }
    try {
        esgotada_ = !consulta_.carregaMais(LoteLinhas);
    } catch (...) {
        // The row set broke (connection lost): stop asking; the next reload starts afresh.
        esgotada_ = true;
    }
    sincroniza();
}

void ModeloConsulta::inicioRecarga() {
    if (!recarregando_) {
        recarregando_ = true;
        beginResetModel();
    }
}

void ModeloConsulta::fimRecarga() {
    if (recarregando_) {
        acrescentadas_ = acrescentadasNaConsulta();
        buscadas_ = consulta_.linhasCarregadas() - acrescentadas_;
        esgotada_ = false;
        recarregando_ = false;
        endResetModel();
    }
}

void ModeloConsulta::sincroniza() {
    if (recarregando_) {
        return;
    }
    const int acrescentadas = acrescentadasNaConsulta();
    const int buscadas = consulta_.linhasCarregadas() - acrescentadas;
    if (acrescentadas < acrescentadas_ || buscadas < buscadas_) {
        // Closed or reloaded behind the model's back, or an appended row withdrawn.
        beginResetModel();
        acrescentadas_ = acrescentadas;
        buscadas_ = buscadas;
        esgotada_ = false;
        endResetModel();
        return;
    }
    if (acrescentadas > acrescentadas_) {
        beginInsertRows({}, 0, acrescentadas - acrescentadas_ - 1);
        acrescentadas_ = acrescentadas;
        endInsertRows();
    }
    if (buscadas > buscadas_) {
        beginInsertRows({}, acrescentadas_ + buscadas_, acrescentadas_ + buscadas - 1);
        buscadas_ = buscadas;
        endInsertRows();
    }
}

// ModeloErros

ModeloErros::ModeloErros(const db::TabelaMemoria& tabela, QObject* parent)
    : QAbstractTableModel(parent), tabela_(tabela), linhas_(tabela.quantidade()),
      descartadas_(tabela.descartadas()) {}

int ModeloErros::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : linhas_;
}

int ModeloErros::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : 1;
}

QVariant ModeloErros::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || papel != Qt::DisplayRole) {
        return {};
    }
    return tabela_.valor(indice.row(), QStringLiteral("DES_ERRO"));
}

QVariant ModeloErros::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (papel == Qt::DisplayRole && orientacao == Qt::Vertical) {
        return QString();
    }
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao == 0) {
        return QStringLiteral("Descrição Erro");
    }
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}

void ModeloErros::sincroniza() {
    const qint64 saidas = tabela_.descartadas() - descartadas_;
    descartadas_ = tabela_.descartadas();
    if (saidas > 0 && linhas_ > 0) {
        const int n = static_cast<int>(std::min<qint64>(saidas, linhas_));
        beginRemoveRows({}, 0, n - 1);
        linhas_ -= n;
        endRemoveRows();
    }
    const int atual = tabela_.quantidade();
    if (atual > linhas_) {
        beginInsertRows({}, linhas_, atual - 1);
        linhas_ = atual;
        endInsertRows();
    }
}

// DelegadoHistorico

DelegadoHistorico::DelegadoHistorico(const ModeloConsulta& modelo, const ParametrosSCONF& parametros,
                                     QObject* parent)
    : QStyledItemDelegate(parent), modelo_(modelo), parametros_(parametros) {}

AparenciaCelula DelegadoHistorico::aparencia(const QModelIndex& indice, bool selecionada) const {
    const QString& campo = modelo_.colunas().at(indice.column()).campo;
    const db::Valor v = modelo_.valor(indice.row(), campo);
    const db::Valor cgcCpf = modelo_.valor(indice.row(), QStringLiteral("NUM_CGC_CPF"));
    const auto* texto = std::get_if<QString>(&cgcCpf);
    return DBGridQuelvanoAparenciaCelula(campo, v, texto ? *texto : QString(), selecionada,
                                         parametros_.Mensagem_CheqSat, parametros_.Mensagem_Padrao);
}

void DelegadoHistorico::paint(QPainter* painter, const QStyleOptionViewItem& opcao,
                              const QModelIndex& indice) const {
    const bool selecionada = opcao.state.testFlag(QStyle::State_Selected);
    const AparenciaCelula a = aparencia(indice, selecionada);
    const QPalette& paleta = opcao.palette;

    // What the grid prepares for the cell: its normal font and colours, or the highlight ones.
    QColor fundo = paleta.color(selecionada ? QPalette::Highlight : QPalette::Base);
    QColor corTexto = paleta.color(selecionada ? QPalette::HighlightedText : QPalette::Text);
    if (a.corFundo) {
        fundo = paraQColor(*a.corFundo);
    }
    if (a.corTexto) {
        corTexto = paraQColor(*a.corTexto);
    }
    QFont fonte = opcao.font;
    fonte.setUnderline(a.sublinhado);

    painter->save();
    painter->setClipRect(opcao.rect);
    painter->fillRect(opcao.rect, fundo);
    painter->setFont(fonte);
    painter->setPen(corTexto);
    painter->drawText(opcao.rect.adjusted(2, 0, -2, 0), static_cast<int>(alinhamento(a.alinhamento)),
                      a.texto);
    if (a.icone != icones::Nenhum) {
        const QPixmap figura = iconeGrade(a.icone);
        if (!figura.isNull()) {
            painter->drawPixmap(opcao.rect.left() + a.iconeX, opcao.rect.top() + a.iconeY, figura);
        }
    }
    painter->restore();
}

namespace {

// A capital X is about as wide as the average capital letter: the register's texts are mostly in
// capitals.
QString texto(int caracteres) {
    return QString(caracteres, u'X');
}

// A free text (a name, a message) starts as wide as its first characters, so that the columns up
// to "Mensagem" fit the grid (a message gets room for "CONSULTAR CHEQUES"); a longer value is cut,
// shows whole in its tooltip, and the operator can widen the column by dragging the edge of its
// title (or fit it to the rows shown with a double click there).
QString textoLivre(int caracteres, int iniciais) {
    return texto(std::min(caracteres, iniciais));
}

// Digits have one width in the grid's fonts.
QString digitos(int quantos) {
    return QString(quantos, u'9');
}

} // namespace

QList<ColunaGrade> colunasHistorico() {
    // Texts as wide as their columns in TAB_QUELVANO (free texts: their first characters); a store
    // or terminal number has up to five digits, an amount up to millions.
    const QString data = dataHoraBR(QDateTime(QDate(2088, 8, 28), QTime(20, 58, 58)));
    const QString valor = formatoMoedaBR(-9999999.99);
    // The status column's face, 16 pixels at 1 from the cell's left edge, beside its text.
    constexpr int IconeStatus = 1 + 16;
    return {
        {QStringLiteral("COD_LOJA"), QStringLiteral("Loja"), 30, digitos(5), 0},
        {QStringLiteral("NUM_PDV"), QStringLiteral("PDV"), 36, digitos(5), 0},
        {QStringLiteral("DTA_CONSULTA"), QStringLiteral("DTA_CONSULTA"), 56, data, 0},
        {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("CNPJ/CPF"), 0, digitos(19), 0},
        {QStringLiteral("DES_CLIENTE"), QStringLiteral("Cliente"), 64, textoLivre(50, 16), 0},
        {QStringLiteral("STATUS"), QStringLiteral("Status"), 45, texto(13), IconeStatus},
        // Only OUT and OFF are written; the face, drawn instead of a text, ends at 31 pixels.
        {QStringLiteral("CHEQSAT"), QStringLiteral("Cheque"), 44, QStringLiteral("OFF"), 0},
        {QStringLiteral("MENSAGEM"), QStringLiteral("Mensagem"), 64, textoLivre(50, 18), 0},
        {QStringLiteral("FINALIZADORA"), QStringLiteral("Finalizadora"), 64, texto(13), 0},
        {QStringLiteral("VAL_LIMITE"), QStringLiteral("Limite"), 0, valor, 0},
        {QStringLiteral("VAL_VENDA"), QStringLiteral("Compra"), 0, valor, 0},
        {QStringLiteral("VAL_SALDO_ANT"), QStringLiteral("Saldo Ant"), 0, valor, 0},
        {QStringLiteral("VAL_SALDO_POST"), QStringLiteral("Saldo Post"), 0, valor, 0},
        {QStringLiteral("OPERADOR_CX"), QStringLiteral("Operador CX"), 64, textoLivre(35, 16), 0},
        {QStringLiteral("FISCAL_CX"), QStringLiteral("Fiscal CX"), 64, textoLivre(35, 16), 0},
    };
}

void aplicaLarguras(QTableView* grade, const QList<ColunaGrade>& colunas) {
    const QFontMetrics medidas(grade->font());
    // The cell's text keeps 2 pixels from each side, and the grid line takes one.
    constexpr int MargensCelula = 2 + 2 + 1;
    for (int i = 0; i < colunas.size(); ++i) {
        const ColunaGrade& c = colunas.at(i);
        int largura = std::max(c.largura, grade->horizontalHeader()->sectionSizeHint(i));
        if (!c.amostra.isEmpty()) {
            largura = std::max(largura, medidas.horizontalAdvance(c.amostra) + MargensCelula + c.espacoIcone);
        }
        if (largura > 0) {
            grade->setColumnWidth(i, largura);
        }
    }
}

QList<ColunaGrade> colunasLog() {
    return {
        {QStringLiteral("DTA_LOG"), QStringLiteral("Data"), 120,
         dataHoraBR(QDateTime(QDate(2088, 8, 28), QTime(20, 58, 58))), 0},
        {QStringLiteral("COD_LOJA"), QStringLiteral("Loja"), 0, QString(), 0},
        {QStringLiteral("DES_LOG"), QStringLiteral("Descrição "), 500, QString(), 0},
    };
}

QString textoCampoLog(const QString&, const db::Valor& valor) {
    return TextoDoValor(valor);
}
