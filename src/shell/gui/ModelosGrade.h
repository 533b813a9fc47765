#pragma once

#include "monitor/HistoricoConsultas.h"
#include "platform/db/Valor.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>
#include <functional>

class QTableView;

namespace db {
class Consulta;
class TabelaMemoria;
} // namespace db
struct ParametrosSCONF;

// A grid column: the field shown, its title, its least width in pixels (0: none), the widest text
// it shows (a value as wide as its field) and the room its cells keep beside the text for an icon.
struct ColunaGrade {
    QString campo;
    QString titulo;
    int largura = 0;
    QString amostra;
    int espacoIcone = 0;
};

// The rows of a statement as a read-only table. Rows are fetched on demand, as the grid scrolls;
// the statement can be reloaded (wrap the reload in inicioRecarga/fimRecarga), closed behind the
// model's back (a re-open of the connection before a request file) or grow (the register appends
// to the history): `sincroniza` brings the model in line with the statement. The window calls
// these as the engine's signals tell it what happened.
//
// With `NovasPrimeiro`, for a statement that lists its rows newest first, a row the program
// appends (always newer than the rows fetched) is shown above them, the newest on top, so the
// rows keep the statement's order; fetched rows keep coming at the bottom.
class ModeloConsulta : public QAbstractTableModel {
    Q_OBJECT
public:
    using Texto = std::function<QString(const QString& campo, const db::Valor& valor)>;
    enum class Ordem { ComoCarregadas, NovasPrimeiro };

    ModeloConsulta(db::Consulta& consulta, QList<ColunaGrade> colunas, Texto texto,
                   Ordem ordem = Ordem::ComoCarregadas, QObject* parent = nullptr);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    bool canFetchMore(const QModelIndex& pai) const override;
    void fetchMore(const QModelIndex& pai) override;

    const QList<ColunaGrade>& colunas() const { return colunas_; }
    // The value of a field of a row of the model; empty when the row is no longer there.
    db::Valor valor(int linha, const QString& campo) const;

    void inicioRecarga();
    void fimRecarga();
    void sincroniza();

private:
    // The statement's row shown as row `linha`.
    int linhaNaConsulta(int linha) const;
    int acrescentadasNaConsulta() const;

    db::Consulta& consulta_;
    QList<ColunaGrade> colunas_;
    Texto texto_;
    Ordem ordem_;
    int buscadas_ = 0;      // fetched rows shown
    int acrescentadas_ = 0; // appended rows shown above them (NovasPrimeiro only)
    bool esgotada_ = false;
    bool recarregando_ = false;
};

// The error list MTabErro: one column DES_ERRO titled "Descrição Erro", rows in the order added.
class ModeloErros : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloErros(const db::TabelaMemoria& tabela, QObject* parent = nullptr);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

    // New rows of the table become rows of the model, and the oldest rows the table let go leave it.
    void sincroniza();

private:
    const db::TabelaMemoria& tabela_;
    int linhas_ = 0;
    qint64 descartadas_ = 0;
};

// Paints the cells of DBGridQuelvano exactly as DBGridQuelvanoAparenciaCelula says: background,
// text (colour, underline, alignment), then the icon over it.
class DelegadoHistorico : public QStyledItemDelegate {
    Q_OBJECT
public:
    DelegadoHistorico(const ModeloConsulta& modelo, const ParametrosSCONF& parametros,
                      QObject* parent = nullptr);

    AparenciaCelula aparencia(const QModelIndex& indice, bool selecionada) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& opcao,
               const QModelIndex& indice) const override;

private:
    const ModeloConsulta& modelo_;
    const ParametrosSCONF& parametros_;
};

// The history grid's columns, in their order, with their titles and widths.
QList<ColunaGrade> colunasHistorico();
// Sizes the grid's columns so that each shows its title and its widest text whole, in the grid's
// fonts, never narrower than the column's least width; the operator can still resize them.
void aplicaLarguras(QTableView* grade, const QList<ColunaGrade>& colunas);
// The log view's columns.
QList<ColunaGrade> colunasLog();
// Display text of a log field: dates and times the Brazilian way.
QString textoCampoLog(const QString& campo, const db::Valor& valor);
