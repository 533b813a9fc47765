/*
 * Runs one SQL statement over a connection and shows its result as a single list of rows with a
 * current position. Rows come from the cursor on demand and stay in memory; rows appended by the
 * caller follow them and reach the database when the updates are applied. Every read of a position
 * first goes through a shared fetch step, and the filter works by keeping two lists of indexes
 * instead of touching the rows. Text, macros and parameters are settled before opening, since the
 * prepared text and its values are taken at that moment. The connection reports back when a
 * transaction ends, so that appended rows and the position can be put right.
 */
#include "platform/db/Consulta.h"

#include "platform/db/Conexao.h"
#include "platform/db/ConversaoValor.h"
#include "platform/db/InsercoesPendentes.h"
#include "platform/db/LinhasBuscadas.h"
#include "platform/db/TextoSql.h"
#include "util/Erro.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace db {

using namespace conversao;

namespace {

using Tipo = ValorLido::Tipo;

} // namespace

// Visible positions run from 0 through visBuscadas and then on through visAcrescentadas. Code that
// changes either list has to bring pos and fimAtingido back in line with total().
struct Consulta::Impl {
    Conexao* conexao = nullptr;
    QString texto;
    QList<CampoDeclarado> declarados;
    // Upper-case name to index in `declarados`; when two fields share a name, the later one wins.
    QHash<QString, qsizetype> declaradoPorNome;
    QHash<QString, Valor> parametros;
    QHash<QString, QString> macros;
    QStringList nomesMacros;
    // Derived from `texto` and `macros`; analisa() must run again after either changes, or the
    // statement would open with stale text.
    textosql::Parametros analise;

    bool aberta = false;
    // Consulted by abre() alone; executa() and aplicaAtualizacoes() use the connection's
    // transaction whatever this says.
    bool transacaoPropria = false;
    bool cursorNaTransacao = false; // the open cursor reads in the connection's transaction
    LinhasBuscadas buscadas;
    InsercoesPendentes acrescentadas;
    // Rows that pass the filter: the fetched ones first, then the appended ones.
    std::vector<size_t> visBuscadas;
    // Indexes into `acrescentadas`, not visible positions.
    std::vector<size_t> visAcrescentadas;
    int pos = -1; // position among the visible rows; -1 without a current row
    // Kept apart from `pos` because moving past the last row leaves that row current.
    bool fimAtingido = true;

    QString filtroTexto;
    std::optional<textosql::Filtro> filtro;
    bool filtrado = false;
    // -1 means that no filter is applied, so passaFiltro() accepts every row.
    int colunaFiltro = -1;

    // Macro names come from the raw text, parameters from the text after substitution, so a
    // macro's text can bring in parameters of its own.
    void analisa() {
        nomesMacros = textosql::nomesMacros(texto);
        analise = textosql::analisaParametros(textosql::substituiMacros(texto, macros));
    }

    // Counts what has been fetched so far; the cursor may still hold more rows.
    int total() const { return static_cast<int>(visBuscadas.size() + visAcrescentadas.size()); }

    // The values of visible row `i`.
    const Linha& visivel(int i) const {
        const auto k = static_cast<size_t>(i);
        // With 3 visible fetched rows, position 4 is visAcrescentadas[1]. The caller guarantees 0
        // <= i < total(); nothing is checked here.
        return k < visBuscadas.size() ? buscadas.linha(visBuscadas[k])
                                      : acrescentadas.valores(visAcrescentadas[k - visBuscadas.size()]);
    }

    // Null when closed or without a current row. The pointer refers into the row stores, so it
    // should not be kept across a fetch, an append or a close.
    const Linha* atual() const {
        if (!aberta || pos < 0 || pos >= total()) {
            return nullptr;
        }
        return &visivel(pos);
    }

    // The name must already be in upper case. The pointer is good until the declared fields are
    // replaced.
    const CampoDeclarado* declarado(const QString& nomeMaiusculo) const {
        const auto it = declaradoPorNome.constFind(nomeMaiusculo);
        return it == declaradoPorNome.constEnd() ? nullptr : &declarados.at(*it);
    }

    ValorLido valorDaLinha(const Linha& linha, int coluna) const {
        const ValorLido& v = linha[static_cast<size_t>(coluna)];
        const CampoDeclarado* campo = declarado(buscadas.colunas().at(coluna));
        return campo != nullptr ? comoDeclarado(v, *campo) : v;
    }

    // The row being filled passes whatever the filter says, until it is posted.
    bool passaFiltro(const Linha& linha, bool emEdicao = false) const {
        if (!filtrado || !filtro || colunaFiltro < 0 || emEdicao) {
            return true;
        }
        return igualAoFiltro(valorDaLinha(linha, colunaFiltro), filtro->valor);
    }

    // The value of a column in the current row, as its declared field delivers it. A closed
    // statement still has its declared fields, without a value.
    ValorLido lidoAtual(const QString& coluna) const {
        if (!aberta && declarado(coluna.toUpper()) != nullptr) {
            return ValorLido{};
        }
        const int c = colunaOuErro(coluna);
        const Linha* linha = atual();
        return linha == nullptr ? ValorLido{} : valorDaLinha(*linha, c);
    }

    int colunaOuErro(const QString& nome) const {
        const int c = buscadas.coluna(nome);
        if (c < 0) {
            throw EBancoDados(QStringLiteral("Campo '%1' não encontrado").arg(nome));
        }
        return c;
    }

    // The column of the filter among the open statement's columns; raises when there is none.
    void resolveFiltro() { colunaFiltro = aberta && filtrado && filtro ? colunaOuErro(filtro->coluna) : -1; }

    // Rebuilds the visible rows after the filter changed.
    void refazVisiveis() {
        // Goes over the rows already in memory, including those an earlier filter hid, so nothing
        // is read again from the cursor. `pos` is left stale: both callers go on to primeiro().
        visBuscadas.clear();
        for (size_t i = 0; i < buscadas.quantidade(); ++i) {
            if (passaFiltro(buscadas.linha(i))) {
                visBuscadas.push_back(i);
            }
        }
        refazAcrescentadas();
    }

    // Leaves `pos` alone; the callers bring it back within total() afterwards.
    void refazAcrescentadas() {
        visAcrescentadas.clear();
        for (size_t i = 0; i < acrescentadas.quantidade(); ++i) {
            const bool emEdicao = acrescentadas.estado(i) == InsercoesPendentes::Estado::Inserindo;
            if (passaFiltro(acrescentadas.valores(i), emEdicao)) {
                visAcrescentadas.push_back(i);
            }
        }
    }

    // Whether a fetched value is the value an appended row holds: as its declared field delivers
    // it, a date-time to the engine's ten-thousandth of a second.
    bool mesmoValor(int coluna, const ValorLido& buscado, const ValorLido& acrescentado) const {
        // setCampo() stored the appended value in its declared form, so the fetched one is
        // converted the same way before comparing.
        const ValorLido v = [&] {
            const CampoDeclarado* campo = declarado(buscadas.colunas().at(coluna));
            return campo != nullptr ? comoDeclarado(buscado, *campo) : buscado;
        }();
        if (v.tipo == Tipo::DataHora && acrescentado.tipo == Tipo::DataHora) {
            constexpr double DecimosMilesimosPorDia = 864000000.0;
            // Days become whole ten-thousandths of a second: 0.5 day is 432000000 on both sides.
            // Rounding keeps tiny differences between the doubles from making equal instants
            // differ.
            return std::llround(v.dataHora.days() * DecimosMilesimosPorDia) ==
                   std::llround(acrescentado.dataHora.days() * DecimosMilesimosPorDia);
        }
        return iguais(v, acrescentado);
    }

    // Fetches one more row from the cursor; false when there is none. The cursor reads committed
    // rows, so a row this statement appended and wrote after it opened may come up again: it is
    // shown once, where it was appended.
    bool buscaUma() {
        if (!buscadas.buscaUma()) {
            return false;
        }
        if (acrescentadas.quantidade() > 0 &&
            acrescentadas.reencontrada(
                buscadas.linha(buscadas.quantidade() - 1),
                [this](int c, const ValorLido& b, const ValorLido& a) { return mesmoValor(c, b, a); })) {
            // Dropped before its index enters visBuscadas, so no visible position ever refers to
            // it.
            buscadas.descartaUltima();
            // True tells that the cursor advanced, not that a visible row was gained; garante()
            // checks the list size again after each call.
            return true;
        }
        if (passaFiltro(buscadas.linha(buscadas.quantidade() - 1))) {
            // A fetched row goes before the appended ones, so a current appended row moves down.
            if (pos >= static_cast<int>(visBuscadas.size())) {
                // Tested before the push below, while the list still has its old size: with 2
                // visible fetched rows, position 2 is the first appended row and becomes 3. A
                // `pos` of -1 stays as it is.
                ++pos;
            }
            visBuscadas.push_back(buscadas.quantidade() - 1);
        }
        return true;
    }

    // Fetches until the visible row `i` exists among the fetched rows, or the cursor ends. A failed
    // fetch closes the statement: its cursor is gone and the rows read so far are not all rows.
    void garante(int i, Consulta& consulta) {
        // Appended rows do not count towards `i`, so asking for a position among them reads the
        // cursor to its end. naSessao() is inside the try so that the connection hears of the
        // failure before the statement closes.
        try {
            naSessao([&] {
                while (static_cast<int>(visBuscadas.size()) <= i && buscaUma()) {
                }
            });
        } catch (...) {
            // Closing also discards the appended rows, so a caller that catches the exception
            // finds the statement closed.
            consulta.fecha();
            throw;
        }
    }

    // Runs a call that reaches the session; its failure goes to the connection too, which then
    // knows whether the session is lost.
    template <typename F>
    void naSessao(F&& f) {
        try {
            f();
        } catch (const EBancoDados& e) {
            // Other exception types pass through without reaching the connection.
            if (conexao != nullptr) {
                conexao->notificaFalha(e);
            }
            throw;
        }
    }

    void exigeAberta(const char* operacao) const {
        if (!aberta) {
            throw EBancoDados(QStringLiteral("Operação não permitida com a consulta fechada: %1")
                                  .arg(QLatin1String(operacao)));
        }
    }

    // One value for each occurrence, in text order: a text using A, B and A again yields three
    // values, the first and third equal. A parameter that was not set contributes a default Valor.
    std::vector<Valor> valoresParametros() const {
        std::vector<Valor> valores;
        valores.reserve(static_cast<size_t>(analise.ocorrencias.size()));
        for (const QString& nome : analise.ocorrencias) {
            valores.push_back(parametros.value(nome));
        }
        return valores;
    }

    Transacao* transacaoDaConexao() const { return conexao != nullptr ? conexao->transacao() : nullptr; }

    // Raises once desligaConexao() has run, which is how a later abre() or executa() on a detached
    // statement fails.
    Sessao& sessao() {
        if (conexao == nullptr) {
            throw EBancoDados(QStringLiteral("Consulta sem conexão com o banco de dados"),
                              EBancoDados::Tipo::Conexao);
        }
        return conexao->sessao();
    }
};

Consulta::Consulta(Conexao& conexao) : d(std::make_unique<Impl>()) {
    d->conexao = &conexao;
    conexao.registra(this);
}

// Closes first, while the connection is still there. After desligaConexao() there is nothing to
// unregister from.
Consulta::~Consulta() {
    fecha();
    if (d->conexao != nullptr) {
        d->conexao->desregistra(this);
    }
}

void Consulta::desligaConexao() {
    fecha();
    d->conexao = nullptr;
}

void Consulta::setTexto(const QStringList& linhas) {
    setTexto(linhas.join(u'\n'));
}

// Closes an open statement, because its rows belong to the old text.
void Consulta::setTexto(const QString& texto) {
    fecha();
    d->texto = texto;
    // This first pass supplies the name lists that the two loops prune against.
    d->analisa();
    // Values of parameters and macros that the new text no longer has are dropped.
    for (auto it = d->parametros.begin(); it != d->parametros.end();) {
        it = d->analise.nomes.contains(it.key()) ? std::next(it) : d->parametros.erase(it);
    }
    for (auto it = d->macros.begin(); it != d->macros.end();) {
        it = d->nomesMacros.contains(it.key()) ? std::next(it) : d->macros.erase(it);
    }
    // Repeated because `macros` may have lost entries since the first pass.
    d->analisa();
}

QString Consulta::texto() const {
    return d->texto;
}

// The name index holds positions in this list, so both are replaced together.
void Consulta::setCamposDeclarados(const QList<CampoDeclarado>& campos) {
    d->declarados = campos;
    d->declaradoPorNome.clear();
    for (qsizetype i = 0; i < campos.size(); ++i) {
        d->declaradoPorNome.insert(campos.at(i).nome.toUpper(), i);
    }
}

const QList<CampoDeclarado>& Consulta::camposDeclarados() const {
    return d->declarados;
}

QStringList Consulta::nomesParametros() const {
    return d->analise.nomes;
}

void Consulta::setParametro(const QString& nome, const Valor& valor) {
    const QString chave = nome.toUpper();
    // The names come from the text after macro substitution: a parameter brought in by a macro can
    // be set only once that macro has its text.
    if (!d->analise.nomes.contains(chave)) {
        throw EBancoDados(QStringLiteral("Parâmetro '%1' não encontrado").arg(nome));
    }
    d->parametros.insert(chave, valor);
}

Valor Consulta::parametro(const QString& nome) const {
    const QString chave = nome.toUpper();
    if (!d->analise.nomes.contains(chave)) {
        throw EBancoDados(QStringLiteral("Parâmetro '%1' não encontrado").arg(nome));
    }
    // A known parameter without a value gives a default Valor, not an error.
    return d->parametros.value(chave);
}

void Consulta::setMacro(const QString& nome, const QString& texto) {
    const QString chave = nome.toUpper();
    if (!d->nomesMacros.contains(chave)) {
        throw EBancoDados(QStringLiteral("Macro '%1' não encontrada").arg(nome));
    }
    d->macros.insert(chave, texto);
    // Renews the prepared text for the next open; a cursor already open goes on with the old one.
    // Values of parameters that drop out here stay stored and count again if the name returns.
    d->analisa();
}

QString Consulta::textoPreparado() const {
    return d->analise.textoPosicional;
}

void Consulta::abre() {
    if (d->aberta) {
        return;
    }
    d->naSessao([&] {
        // With transacaoPropria the cursor is opened on the session even while the connection has
        // a transaction.
        Transacao* transacao = d->transacaoPropria ? nullptr : d->transacaoDaConexao();
        const std::vector<Valor> valores = d->valoresParametros();
        d->buscadas.abre(transacao != nullptr ? transacao->abreCursor(d->analise.textoPosicional, valores)
                                              : d->sessao().abreCursor(d->analise.textoPosicional, valores),
                         d->declarados);
        d->cursorNaTransacao = transacao != nullptr;
    });
    d->acrescentadas.inicia(d->buscadas.colunas(), d->declarados);
    // Must precede resolveFiltro(), which looks up the filter column only on an open statement.
    d->aberta = true;
    try {
        d->resolveFiltro();
    } catch (...) {
        fecha();
        throw;
    }
    // Reads up to the first row that passes the filter, so a selective filter may read many rows
    // here, or all of them.
    d->garante(0, *this);
    d->pos = d->total() > 0 ? 0 : -1;
    d->fimAtingido = d->total() == 0;
}

// Leaves any open rows and the position of this object untouched.
void Consulta::executa() {
    d->naSessao([&] {
        if (Transacao* transacao = d->transacaoDaConexao()) {
            transacao->executa(d->analise.textoPosicional, d->valoresParametros());
        } else {
            d->sessao().executa(d->analise.textoPosicional, d->valoresParametros());
        }
    });
}

// Text, parameters, macros and filter survive, so a reopened statement applies them again. It may
// be called on a closed statement, as the destructor and setTexto() do.
void Consulta::fecha() {
    d->aberta = false;
    d->cursorNaTransacao = false;
    d->buscadas.fecha();
    d->acrescentadas.limpa();
    d->visBuscadas.clear();
    d->visAcrescentadas.clear();
    d->colunaFiltro = -1;
    d->pos = -1;
    d->fimAtingido = true;
}

bool Consulta::aberta() const {
    return d->aberta;
}

bool Consulta::vazia() {
    if (!d->aberta) {
        return true;
    }
    // May read from the cursor, and so may raise and close the statement.
    d->garante(0, *this);
    return d->total() == 0;
}

bool Consulta::eof() {
    // Does not fetch: it reports what the last move found. After two rows, the second proximo()
    // finds no third one and turns this true.
    return !d->aberta || d->fimAtingido;
}

void Consulta::primeiro() {
    d->exigeAberta("primeiro");
    // A row still being filled is posted before the position leaves it; proximo(), localiza() and
    // acrescenta() do the same.
    if (d->acrescentadas.inserindo()) {
        grava();
    }
    d->garante(0, *this);
    d->pos = d->total() > 0 ? 0 : -1;
    d->fimAtingido = d->total() == 0;
}

void Consulta::proximo() {
    d->exigeAberta("próximo");
    if (d->acrescentadas.inserindo()) {
        grava();
    }
    if (d->pos < 0) {
        d->fimAtingido = true;
        return;
    }
    d->garante(d->pos + 1, *this);
    // `pos` is read again because garante() may have moved it. With 2 visible fetched rows and pos
    // 2, an appended row, two more visible fetched rows take pos to 4, and the next candidate is
    // 5.
    if (d->pos + 1 < d->total()) {
        ++d->pos;
        d->fimAtingido = false;
    } else {
        d->fimAtingido = true; // the last row stays the current one
    }
}

bool Consulta::campoNulo(const QString& coluna) {
    if (!d->aberta && d->declarado(coluna.toUpper()) != nullptr) {
        return true;
    }
    const int c = d->colunaOuErro(coluna);
    const Linha* linha = d->atual();
    // Looks at the stored value itself, without the conversion to the declared field.
    return linha == nullptr || (*linha)[static_cast<size_t>(c)].tipo == Tipo::Nulo;
}

std::int64_t Consulta::campoInteiro(const QString& coluna) {
    return comoInteiro(d->lidoAtual(coluna), coluna);
}

QString Consulta::campoTexto(const QString& coluna) {
    return textoDe(d->lidoAtual(coluna));
}

Currency Consulta::campoMoeda(const QString& coluna) {
    return comoMoeda(d->lidoAtual(coluna), coluna);
}

double Consulta::campoFloat(const QString& coluna) {
    return comoReal(d->lidoAtual(coluna), coluna);
}

DateTime Consulta::campoDataHora(const QString& coluna) {
    return comoDataHora(d->lidoAtual(coluna), coluna);
}

// Searches the visible rows from the first, whatever the current position, and stops at the first
// match. A miss keeps the current row, but by then the whole cursor has been read into memory.
bool Consulta::localiza(const QString& coluna, const Valor& valor) {
    d->exigeAberta("localiza");
    if (d->acrescentadas.inserindo()) {
        grava();
    }
    const int c = d->colunaOuErro(coluna);
    const ValorLido procurado = deValor(valor);
    for (int i = 0;; ++i) {
        d->garante(i, *this);
        if (i >= d->total()) {
            return false;
        }
        // Both sides are compared as values, the row's one in the form its declared field
        // delivers.
        if (iguais(d->valorDaLinha(d->visivel(i), c), procurado)) {
            d->pos = i;
            d->fimAtingido = false;
            return true;
        }
    }
}

void Consulta::setFiltro(const QString& expressao) {
    std::optional<textosql::Filtro> novo;
    if (!expressao.trimmed().isEmpty()) {
        // Parsed into a local first, so an exception here leaves the current filter as it was. A
        // blank expression means no filter.
        novo = textosql::analisaFiltro(expressao);
    }
    if (d->aberta && d->filtrado && novo) {
        d->colunaOuErro(novo->coluna); // an unknown column leaves the current filter in place
    }
    d->filtroTexto = expressao;
    d->filtro = std::move(novo);
    // While filtering is off the expression is just stored; its column is looked up when filtering
    // is turned on or the statement opens.
    if (d->aberta && d->filtrado) {
        d->resolveFiltro();
        d->refazVisiveis();
        primeiro();
    }
}

void Consulta::setFiltrado(bool ativo) {
    if (d->filtrado == ativo) {
        return;
    }
    d->filtrado = ativo;
    if (d->aberta) {
        try {
            d->resolveFiltro();
        } catch (...) {
            // An unknown column leaves filtering off and the visible rows unchanged.
            d->filtrado = false;
            throw;
        }
        d->refazVisiveis();
        primeiro();
    }
}

bool Consulta::filtrado() const {
    return d->filtrado;
}

void Consulta::setTabelaAtualizacao(const QString& tabela) {
    d->acrescentadas.setTabela(tabela);
}

void Consulta::acrescenta() {
    d->exigeAberta("acrescenta");
    if (d->acrescentadas.inserindo()) {
        grava();
    }
    d->acrescentadas.acrescenta();
    // Shown without consulting the filter, since the row is still empty. It goes last even if the
    // cursor has more rows; those will be inserted before it.
    d->visAcrescentadas.push_back(d->acrescentadas.quantidade() - 1);
    d->pos = d->total() - 1;
    d->fimAtingido = false;
}

void Consulta::setCampo(const QString& coluna, const Valor& valor) {
    if (!d->aberta || !d->acrescentadas.inserindo()) {
        throw EBancoDados(QStringLiteral("A consulta não está em modo de inserção (campo %1)").arg(coluna));
    }
    const int c = d->colunaOuErro(coluna);
    ValorLido v = deValor(valor);
    // Converted on entry, so that the row later compares equal to the same row coming back from
    // the cursor.
    if (const CampoDeclarado* campo = d->declarado(d->buscadas.colunas().at(c))) {
        v = comoDeclarado(v, *campo);
    }
    d->acrescentadas.define(c, std::move(v));
}

// Ends the filling of the row in memory; the database is not reached until aplicaAtualizacoes().
void Consulta::grava() {
    if (!d->aberta || !d->acrescentadas.inserindo()) {
        throw EBancoDados(QStringLiteral("A consulta não está em modo de inserção"));
    }
    d->acrescentadas.grava();
    // A posted row that the filter excludes leaves the visible rows.
    if (!d->passaFiltro(d->acrescentadas.valores(d->acrescentadas.quantidade() - 1))) {
        // The row just posted is the last appended one, because acrescenta() posts any earlier one
        // first. With 3 fetched rows and this one at position 3, hiding it leaves total() at 3 and
        // `pos` goes to 2; with no rows left it becomes -1.
        d->refazAcrescentadas();
        if (d->pos >= d->total()) {
            d->pos = d->total() - 1;
        }
        d->fimAtingido = d->total() == 0;
    }
}

void Consulta::aplicaAtualizacoes() {
    if (d->acrescentadas.inserindo()) {
        grava();
    }
    d->naSessao([&] {
        Transacao* transacao = d->transacaoDaConexao();
        // The flag passed to aplica() is true here, where the outcome is still open and arrives
        // later through transacaoEncerrada(), and false when the session runs the statements
        // directly.
        if (transacao != nullptr) {
            d->acrescentadas.aplica(
                [transacao](const QString& sql, const std::vector<Valor>& valores) {
                    transacao->executa(sql, valores);
                },
                true);
        } else {
            Sessao& sessao = d->sessao();
            d->acrescentadas.aplica(
                [&sessao](const QString& sql, const std::vector<Valor>& valores) {
                    sessao.executa(sql, valores);
                },
                false);
        }
    });
}

void Consulta::setTransacaoPropria(bool propria) {
    d->transacaoPropria = propria;
}

bool Consulta::transacaoPropria() const {
    return d->transacaoPropria;
}

void Consulta::fechaCursorDaTransacao() {
    // A cursor with rows still to read cannot outlive its transaction, so the statement closes.
    // One read to its end keeps its rows in memory and stays open.
    if (d->aberta && d->cursorNaTransacao && !d->buscadas.esgotadas()) {
        fecha();
    }
    d->cursorNaTransacao = false;
}

void Consulta::transacaoEncerrada(bool confirmada) {
    if (confirmada) {
        d->acrescentadas.transacaoConfirmada();
        return;
    }
    // Taken before the rebuild, which changes the sizes that `pos` is measured against.
    const bool atualEraAcrescentada = d->pos >= static_cast<int>(d->visBuscadas.size());
    d->acrescentadas.transacaoDesfeita();
    if (d->aberta) {
        d->refazAcrescentadas();
        // Even a `pos` still in range may now mean a different appended row, so the position goes
        // to the last visible row.
        if (atualEraAcrescentada || d->pos >= d->total()) {
            d->pos = d->total() - 1;
        }
        d->fimAtingido = d->total() == 0;
    }
}

void Consulta::cancelaAtualizacoes() {
    if (!d->aberta) {
        return;
    }
    const bool atualEraAcrescentada = d->pos >= static_cast<int>(d->visBuscadas.size());
    // The fetched rows and the cursor are not touched; the statement stays open.
    d->acrescentadas.cancela();
    d->refazAcrescentadas();
    if (atualEraAcrescentada || d->pos >= d->total()) {
        d->pos = d->total() - 1;
    }
    d->fimAtingido = d->total() == 0;
}

int Consulta::atualizacoesPendentes() const {
    return d->acrescentadas.pendentes();
}

// Rows fetched so far that pass the filter plus the visible appended ones, not the size of the
// whole result.
int Consulta::linhasCarregadas() const {
    return d->aberta ? d->total() : 0;
}

int Consulta::linhasAcrescentadas() const {
    return d->aberta ? static_cast<int>(d->visAcrescentadas.size()) : 0;
}

// Includes the rows that the filter hides.
int Consulta::linhasEmMemoria() const {
    return static_cast<int>(d->buscadas.quantidade() + d->acrescentadas.quantidade());
}

bool Consulta::carregaMais(int quantas) {
    if (!d->aberta) {
        return false;
    }
    // With 50 visible fetched rows and `quantas` 20 the target is 70, so position 69 is requested.
    // Zero or a negative number fetches nothing and just tells whether the cursor may have more.
    const int alvo = static_cast<int>(d->visBuscadas.size()) + std::max(quantas, 0);
    d->garante(alvo - 1, *this);
    return !d->buscadas.esgotadas();
}

QStringList Consulta::colunas() const {
    if (d->aberta) {
        return d->buscadas.colunas();
    }
    // Closed, it answers with the declared names, so callers can lay out columns before opening.
    QStringList nomes;
    for (const CampoDeclarado& campo : std::as_const(d->declarados)) {
        nomes.append(campo.nome.toUpper());
    }
    return nomes;
}

// `linha` is a zero-based visible position. Nothing is fetched and the current row does not move;
// rows further on have to be loaded first, for instance with carregaMais().
Valor Consulta::valor(int linha, const QString& coluna) const {
    if (!d->aberta || linha < 0 || linha >= d->total()) {
        throw EBancoDados(QStringLiteral("Linha %1 fora das linhas carregadas").arg(linha));
    }
    const int c = d->colunaOuErro(coluna);
    return paraValor(d->valorDaLinha(d->visivel(linha), c));
}

} // namespace db
