#pragma once

#include "platform/db/Valor.h"
#include "util/DateTime.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace db {
class Consulta;
}

// The consultation history of the tab "Quelvano": loading the register TAB_QUELVANO of one day
// through QryQuelvanoGST, and everything the grid decides about a cell, as data. The window only
// paints what these helpers say and follows the row set through the signals; the register appends
// to the very row set loaded here.
class THistoricoConsultas : public QObject {
    Q_OBJECT
public:
    explicit THistoricoConsultas(db::Consulta& aQryQuelvanoGST, QObject* parent = nullptr);

    // Reloads QryQuelvanoGST with the consultations from DtaInicio to DtaTermino, both taken as
    // dates without time and both included, newest first; with CodLoja not 0 the local filter
    // "COD_LOJA = n" narrows the rows fetched. Rows are fetched on demand, so opening the view of a
    // busy day reads one row, not the day. A failure passes on and leaves the row set closed.
    void ConsultaQuelvano(quint16 CodLoja, DateTime DtaInicio, DateTime DtaTermino);

    db::Consulta& QryQuelvanoGST() { return qry_; }

signals:
    // Around every reload of the row set: a view stops showing it at the first and takes the new
    // rows at the second, which comes after a failed reload too (the row set then closed).
    void recargaIniciada();
    void recargaConcluida();

private:
    db::Consulta& qry_;
};

// Display text of a CHEQSAT value: "OUT" and "OFF" are shown; "CCF", "NC" and empty show no text
// (the grid draws an icon for them instead).
QString QryQuelvanoGSTCHEQSATGetText(const QString& valor);

// A colour as red, green and blue.
struct CorRGB {
    quint8 r = 0;
    quint8 g = 0;
    quint8 b = 0;
    constexpr bool operator==(const CorRGB&) const = default;
};

namespace cores {
constexpr CorRGB Preto{0, 0, 0};
constexpr CorRGB Vermelho{255, 0, 0};
constexpr CorRGB Azul{0, 0, 255};
constexpr CorRGB Marrom{128, 0, 0};
constexpr CorRGB Verde{0, 128, 0};
constexpr CorRGB Ambar{236, 192, 89}; // background of the selected cell
} // namespace cores

// Pictures of the window's picture list drawn in the grid.
namespace icones {
constexpr int Nenhum = 0;
constexpr int CaraTriste = 11; // red unhappy face
constexpr int CaraFeliz = 12;  // light-blue smiling face
constexpr int Traco = 13;      // short dash
} // namespace icones

// How one cell of DBGridQuelvano looks. Unset colours keep what the grid prepared for the cell
// (its normal font colour and background, or the highlight colours of the selected cell).
struct AparenciaCelula {
    enum class Alinhamento { Esquerda, Centro, Direita };

    QString texto; // the display text
    Alinhamento alinhamento = Alinhamento::Esquerda;
    std::optional<CorRGB> corTexto;
    std::optional<CorRGB> corFundo;
    bool sublinhado = false;
    int icone = icones::Nenhum; // 16 by 16, drawn over the text
    int iconeX = 0;             // from the cell's left edge, in pixels
    int iconeY = 0;             // from the cell's top edge, in pixels

    bool operator==(const AparenciaCelula&) const = default;
};

// The cell of column `campo` (a field name of QryQuelvanoGST) holding `valor`, in a row whose
// NUM_CGC_CPF is `numCgcCpf`. Mensagem_CheqSat and Mensagem_Padrao are the installation's messages
// that colour the MENSAGEM column.
AparenciaCelula DBGridQuelvanoAparenciaCelula(const QString& campo, const db::Valor& valor,
                                              const QString& numCgcCpf, bool selecionada,
                                              const QString& Mensagem_CheqSat,
                                              const QString& Mensagem_Padrao);
