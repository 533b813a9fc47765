/*
 * Keeps appended rows in one list and moves each through three states: acrescenta opens a row,
 * define fills it, grava makes it pending and aplica sends it as an INSERT. Filling and posting
 * both act on the last row of the list, so acrescenta has to come first. Applied rows stay in the
 * list, where transacaoDesfeita can still remove them and reencontrada can match them against
 * fetched rows.
 */
#include "platform/db/InsercoesPendentes.h"

#include "platform/db/ConversaoValor.h"
#include "util/Erro.h"

#include <QRegularExpression>
#include <utility>

namespace db {

namespace {

bool identificadorSimples(const QString& nome) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(nome).hasMatch();
}

// A column name as the INSERT writes it: quoted when it is not a plain identifier.
QString identificadorSql(const QString& coluna) {
    if (identificadorSimples(coluna)) {
        return coluna;
    }
    QString q = coluna;
    // An inner quote is doubled so that it cannot end the name early: a"b is written as "a""b".
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

// The update table goes into the statement's text as it is, so it must be a table name and nothing
// more: a plain identifier, optionally after a schema.
bool tabelaValida(const QString& tabela) {
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return re.match(tabela).hasMatch();
}

} // namespace

void InsercoesPendentes::inicia(const QStringList& colunas, const QList<CampoDeclarado>& declarados) {
    colunas_ = colunas;
    declarados_ = declarados;
    linhas_.clear();
}

void InsercoesPendentes::limpa() {
    colunas_.clear();
    declarados_.clear();
    linhas_.clear();
}

void InsercoesPendentes::acrescenta() {
    Acrescentada linha;
    linha.valores.assign(static_cast<size_t>(colunas_.size()), ValorLido{});
    // This mark tells a column that was set to null, which is sent, from one that was never set,
    // which is left out of the INSERT.
    linha.definidos.assign(static_cast<size_t>(colunas_.size()), false);
    linhas_.push_back(std::move(linha));
}

// Neither the row nor the index is checked here: a row must exist, and coluna must be a position
// in the list given to inicia.
void InsercoesPendentes::define(int coluna, ValorLido valor) {
    Acrescentada& linha = linhas_.back();
    linha.valores[static_cast<size_t>(coluna)] = std::move(valor);
    linha.definidos[static_cast<size_t>(coluna)] = true;
}

void InsercoesPendentes::grava() {
    Acrescentada& linha = linhas_.back();
    for (const CampoDeclarado& campo : std::as_const(declarados_)) {
        if (!campo.obrigatorio) {
            continue;
        }
        // The columns are held in upper case, hence the conversion. A declared field that is not
        // among them gives -1 and is not checked.
        const qsizetype c = colunas_.indexOf(campo.nome.toUpper());
        // The value is tested, not the mark, so a required field explicitly set to null is refused
        // too.
        if (c >= 0 && linha.valores[static_cast<size_t>(c)].tipo == ValorLido::Tipo::Nulo) {
            throw EBancoDados(QStringLiteral("Campo '%1' deve ter um valor").arg(campo.nome));
        }
    }
    linha.estado = Estado::Pendente;
}

void InsercoesPendentes::aplica(const Executa& executa, bool emTransacao) {
    // The table name is checked only when a row is waiting, so applying an empty list succeeds
    // without an update table.
    if (pendentes() > 0 && !tabelaValida(tabela_)) {
        throw EBancoDados(
            QStringLiteral("Tabela de atualização inválida ou não definida: \"%1\"").arg(tabela_));
    }
    for (Acrescentada& linha : linhas_) {
        if (linha.estado != Estado::Pendente) {
            continue;
        }
        QStringList nomes;
        QStringList marcas;
        std::vector<Valor> valores;
        for (size_t c = 0; c < linha.valores.size(); ++c) {
            if (linha.definidos[c]) {
                nomes.append(identificadorSql(colunas_.at(static_cast<qsizetype>(c))));
                marcas.append(QStringLiteral("?"));
                valores.push_back(conversao::paraValor(linha.valores[c]));
            }
        }
        // With A and B set and table T, the text is INSERT INTO T (A, B) VALUES (?, ?). A row with
        // no column set takes the DEFAULT VALUES form, since an empty column list is not valid
        // SQL.
        const QString sql = nomes.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tabela_)
                                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                  .arg(tabela_, nomes.join(QStringLiteral(", ")),
                                                       marcas.join(QStringLiteral(", ")));
        // The state changes only after this call returns; if it throws, this row and the later
        // ones are still pending and a new aplica starts from here.
        executa(sql, valores);
        // Written: from now on the row is an ordinary row and is never sent again.
        linha.estado = Estado::Aplicada;
        linha.naTransacao = emTransacao;
    }
}

void InsercoesPendentes::transacaoConfirmada() {
    for (Acrescentada& linha : linhas_) {
        linha.naTransacao = false;
    }
}

void InsercoesPendentes::transacaoDesfeita() {
    // Rows applied outside a transaction, or in one already confirmed, have the mark off and
    // survive.
    std::erase_if(linhas_, [](const Acrescentada& linha) { return linha.naTransacao; });
}

void InsercoesPendentes::cancela() {
    std::vector<Acrescentada> ficam;
    for (Acrescentada& linha : linhas_) {
        // The row still being filled is dropped along with the pending ones.
        if (linha.estado == Estado::Aplicada) {
            ficam.push_back(std::move(linha));
        }
    }
    linhas_ = std::move(ficam);
}

int InsercoesPendentes::pendentes() const {
    int n = 0;
    for (const Acrescentada& linha : linhas_) {
        if (linha.estado == Estado::Pendente) {
            ++n;
        }
    }
    return n;
}

bool InsercoesPendentes::reencontrada(
    const Linha& buscada,
    const std::function<bool(int coluna, const ValorLido& buscado, const ValorLido& acrescentado)>& igual) {
    for (Acrescentada& linha : linhas_) {
        if (linha.estado != Estado::Aplicada || linha.reencontrada) {
            continue;
        }
        bool mesma = true;
        for (size_t c = 0; mesma && c < linha.valores.size() && c < buscada.size(); ++c) {
            // Columns that were never set are not compared, because the INSERT did not send a
            // value for them.
            mesma = !linha.definidos[c] || igual(static_cast<int>(c), buscada[c], linha.valores[c]);
        }
        if (mesma) {
            // One fetched row uses up one applied row, so two identical appended rows account for
            // two identical fetched rows and not for a third.
            linha.reencontrada = true;
            return true;
        }
    }
    return false;
}

} // namespace db
