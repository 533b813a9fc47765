#include "platform/db/Consulta.h"

#include "platform/db/Conexao.h"
#include "platform/db/TextoSql.h"
#include "util/Erro.h"
#include "util/FormatoBR.h"
#include "util/Leitura.h"
#include "util/xProcs.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace db {

namespace {

__extension__ typedef __int128 Int128;

using Tipo = ValorLido::Tipo;
using TipoCampo = CampoDeclarado::Tipo;

Int128 potencia10(int n) {
    Int128 p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

// value * 10^-escala, rounded half away from zero to a whole number.
std::int64_t arredondaDecimal(std::int64_t valor, int escala) {
    if (escala <= 0) {
        return valor;
    }
    const Int128 divisor = potencia10(escala);
    Int128 magnitude = valor;
    const bool negativo = magnitude < 0;
    if (negativo) {
        magnitude = -magnitude;
    }
    Int128 q = magnitude / divisor;
    if ((magnitude % divisor) * 2 >= divisor) {
        ++q;
    }
    return static_cast<std::int64_t>(negativo ? -q : q);
}

std::int64_t arredondaReal(double valor, const QString& coluna) {
    const double r = std::round(valor);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) {
        throw EBancoDados(QStringLiteral("Valor do campo %1 fora do intervalo de um inteiro").arg(coluna));
    }
    return static_cast<std::int64_t>(r);
}

double realDeDecimal(std::int64_t valor, int escala) {
    return static_cast<double>(static_cast<long double>(valor) /
                               static_cast<long double>(potencia10(escala)));
}

// The exact decimal written the Brazilian way: decimal comma only when there is a fraction, no
// trailing zeros, no thousands separator.
QString textoDecimal(std::int64_t valor, int escala) {
    const bool negativo = valor < 0;
    // The magnitude as unsigned, so that the most negative value is safe.
    const auto magnitude =
        negativo ? std::uint64_t(0) - static_cast<std::uint64_t>(valor) : static_cast<std::uint64_t>(valor);
    QString digitos = QString::number(magnitude);
    if (escala > 0) {
        while (digitos.size() <= escala) {
            digitos.prepend(u'0');
        }
        QString inteiro = digitos.left(digitos.size() - escala);
        QString fracao = digitos.right(escala);
        while (!fracao.isEmpty() && fracao.endsWith(u'0')) {
            fracao.chop(1);
        }
        digitos = fracao.isEmpty() ? inteiro : inteiro + u',' + fracao;
    }
    if (negativo && digitos != QLatin1String("0")) {
        digitos.prepend(u'-');
    }
    return digitos;
}

QString textoDataHora(const DateTime& valor) {
    const double dias = valor.days();
    const double fracao = std::fabs(dias - std::trunc(dias));
    if (fracao == 0.0) {
        return dataCurtaBR(valor.date());
    }
    return dataHoraBR(valor.toQDateTime());
}

QString textoDe(const ValorLido& v) {
    switch (v.tipo) {
    case Tipo::Nulo:
        return QString();
    case Tipo::Inteiro:
        return QString::number(v.inteiro);
    case Tipo::Decimal:
        return textoDecimal(v.inteiro, v.escala);
    case Tipo::Float:
        return formatoGeral(v.real);
    case Tipo::Texto:
        return v.texto;
    case Tipo::DataHora:
        return textoDataHora(v.dataHora);
    }
    return QString();
}

std::optional<std::int64_t> inteiroDeTexto(const QString& texto) {
    bool ok = false;
    const qlonglong n = texto.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

std::optional<double> realDeTexto(const QString& texto) {
    QString t = texto.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double r = t.toDouble(&ok);
    return ok ? std::optional<double>(r) : std::nullopt;
}

std::optional<DateTime> dataHoraDeTexto(const QString& texto) {
    const QString t = texto.trimmed();
    for (const char* formato :
         {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(formato));
        if (dt.isValid()) {
            return DateTime::fromQDateTime(dt);
        }
    }
    for (const char* formato : {"dd/MM/yyyy", "yyyy-MM-dd"}) {
        const QDate data = QDate::fromString(t, QString::fromLatin1(formato));
        if (data.isValid()) {
            return DateTime::fromQDate(data);
        }
    }
    return std::nullopt;
}

[[noreturn]] void naoConverte(const ValorLido& v, const QString& coluna, const char* tipo) {
    throw EBancoDados(QStringLiteral("'%1' não é um valor %2 válido (campo %3)")
                          .arg(textoDe(v), QLatin1String(tipo), coluna));
}

std::int64_t comoInteiro(const ValorLido& v, const QString& coluna) {
    switch (v.tipo) {
    case Tipo::Nulo:
        return 0;
    case Tipo::Inteiro:
        return v.inteiro;
    case Tipo::Decimal:
        return arredondaDecimal(v.inteiro, v.escala);
    case Tipo::Float:
        return arredondaReal(v.real, coluna);
    case Tipo::Texto:
        if (auto n = inteiroDeTexto(v.texto)) {
            return *n;
        }
        naoConverte(v, coluna, "inteiro");
    case Tipo::DataHora:
        return static_cast<std::int64_t>(std::trunc(v.dataHora.days()));
    }
    return 0;
}

double comoReal(const ValorLido& v, const QString& coluna) {
    switch (v.tipo) {
    case Tipo::Nulo:
        return 0.0;
    case Tipo::Inteiro:
        return static_cast<double>(v.inteiro);
    case Tipo::Decimal:
        return realDeDecimal(v.inteiro, v.escala);
    case Tipo::Float:
        return v.real;
    case Tipo::Texto:
        if (auto r = realDeTexto(v.texto)) {
            return *r;
        }
        naoConverte(v, coluna, "numérico");
    case Tipo::DataHora:
        return v.dataHora.days();
    }
    return 0.0;
}

Currency comoMoeda(const ValorLido& v, const QString& coluna) {
    try {
        switch (v.tipo) {
        case Tipo::Nulo:
            return Currency();
        case Tipo::Inteiro:
            return Currency::fromUnits(v.inteiro);
        case Tipo::Decimal:
            return Currency::fromScaled(v.inteiro, v.escala);
        case Tipo::Float:
            return Currency::fromDouble(v.real);
        case Tipo::Texto: {
            QString t = v.texto.trimmed();
            t.replace(u'.', u',');
            if (auto m = leNumero(t)) {
                return *m;
            }
            naoConverte(v, coluna, "monetário");
        }
        case Tipo::DataHora:
            return Currency::fromDouble(v.dataHora.days());
        }
    } catch (const EConversao& e) {
        throw EBancoDados(QStringLiteral("%1 (campo %2)").arg(e.mensagem(), coluna));
    }
    return Currency();
}

DateTime comoDataHora(const ValorLido& v, const QString& coluna) {
    switch (v.tipo) {
    case Tipo::Nulo:
        return DateTime();
    case Tipo::DataHora:
        return v.dataHora;
    case Tipo::Texto:
        if (auto dt = dataHoraDeTexto(v.texto)) {
            return *dt;
        }
        naoConverte(v, coluna, "de data e hora");
    default:
        return DateTime::fromDays(comoReal(v, coluna));
    }
}

ValorLido texto(QString t) {
    ValorLido r;
    r.tipo = Tipo::Texto;
    r.texto = std::move(t);
    return r;
}

ValorLido inteiro(std::int64_t n) {
    ValorLido r;
    r.tipo = Tipo::Inteiro;
    r.inteiro = n;
    return r;
}

// A value delivered as the declared field's type. Numbers keep their exactness unless the field is
// a whole number; texts are cut to the field's width.
ValorLido comoDeclarado(const ValorLido& v, const CampoDeclarado& campo) {
    if (v.tipo == Tipo::Nulo) {
        return v;
    }
    switch (campo.tipo) {
    case TipoCampo::Inteiro:
    case TipoCampo::InteiroCurto:
        return v.tipo == Tipo::Inteiro ? v : inteiro(comoInteiro(v, campo.nome));
    case TipoCampo::Texto:
    case TipoCampo::TextoFixo:
        if (v.tipo == Tipo::Texto && (campo.largura <= 0 || v.texto.size() <= campo.largura)) {
            return v;
        }
        return texto(cortaNaLargura(textoDe(v), campo.largura));
    case TipoCampo::Float:
        if (v.tipo == Tipo::Texto || v.tipo == Tipo::DataHora) {
            ValorLido r;
            r.tipo = Tipo::Float;
            r.real = comoReal(v, campo.nome);
            return r;
        }
        return v;
    case TipoCampo::Moeda:
        if (v.tipo == Tipo::Inteiro || v.tipo == Tipo::Decimal) {
            return v;
        } else {
            ValorLido r;
            r.tipo = Tipo::Decimal;
            r.escala = 4;
            r.inteiro = comoMoeda(v, campo.nome).raw();
            return r;
        }
    case TipoCampo::DataHora:
        if (v.tipo == Tipo::DataHora) {
            return v;
        } else {
            ValorLido r;
            r.tipo = Tipo::DataHora;
            r.dataHora = comoDataHora(v, campo.nome);
            return r;
        }
    }
    return v;
}

ValorLido deValor(const Valor& valor) {
    ValorLido r;
    if (const auto* n = std::get_if<std::int64_t>(&valor)) {
        r.tipo = Tipo::Inteiro;
        r.inteiro = *n;
    } else if (const auto* t = std::get_if<QString>(&valor)) {
        r.tipo = Tipo::Texto;
        r.texto = *t;
    } else if (const auto* m = std::get_if<Currency>(&valor)) {
        r.tipo = Tipo::Decimal;
        r.inteiro = m->raw();
        r.escala = 4;
    } else if (const auto* real = std::get_if<double>(&valor)) {
        r.tipo = Tipo::Float;
        r.real = *real;
    } else if (const auto* dh = std::get_if<DateTime>(&valor)) {
        r.tipo = Tipo::DataHora;
        r.dataHora = *dh;
    }
    return r;
}

Valor paraValor(const ValorLido& v) {
    switch (v.tipo) {
    case Tipo::Nulo:
        return std::monostate();
    case Tipo::Inteiro:
        return v.inteiro;
    case Tipo::Decimal:
        if (v.escala <= 4) {
            try {
                return Currency::fromScaled(v.inteiro, v.escala);
            } catch (const EConversao&) {
                // beyond the range of money: the nearest real number stands in
            }
        }
        return realDeDecimal(v.inteiro, v.escala);
    case Tipo::Float:
        return v.real;
    case Tipo::Texto:
        return v.texto;
    case Tipo::DataHora:
        return v.dataHora;
    }
    return std::monostate();
}

// Exact comparison of two scaled whole numbers.
bool decimaisIguais(std::int64_t a, int escalaA, std::int64_t b, int escalaB) {
    const int escala = std::max(escalaA, escalaB);
    return Int128(a) * potencia10(escala - escalaA) == Int128(b) * potencia10(escala - escalaB);
}

bool numerico(const ValorLido& v) {
    return v.tipo == Tipo::Inteiro || v.tipo == Tipo::Decimal || v.tipo == Tipo::Float;
}

// Whether a stored value equals a searched one: numbers by value (exactly for whole numbers and
// decimals), texts exactly, dates by instant; across kinds, by the value's text.
bool iguais(const ValorLido& linha, const ValorLido& procurado) {
    if (linha.tipo == Tipo::Nulo || procurado.tipo == Tipo::Nulo) {
        return linha.tipo == procurado.tipo;
    }
    if (numerico(linha) && numerico(procurado)) {
        if (linha.tipo == Tipo::Float || procurado.tipo == Tipo::Float) {
            return comoReal(linha, QString()) == comoReal(procurado, QString());
        }
        const int ea = linha.tipo == Tipo::Decimal ? linha.escala : 0;
        const int eb = procurado.tipo == Tipo::Decimal ? procurado.escala : 0;
        return decimaisIguais(linha.inteiro, ea, procurado.inteiro, eb);
    }
    if (linha.tipo == Tipo::DataHora && procurado.tipo == Tipo::DataHora) {
        return linha.dataHora == procurado.dataHora;
    }
    return textoDe(linha) == textoDe(procurado);
}

bool identificadorSimples(const QString& nome) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(nome).hasMatch();
}

QString identificadorSql(const QString& coluna) {
    if (identificadorSimples(coluna)) {
        return coluna;
    }
    QString q = coluna;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

enum class EstadoLinha { Buscada, Inserindo, Pendente, Aplicada };

struct LinhaRS {
    Linha valores;
    std::vector<bool> definidos; // appended rows: the columns set
    EstadoLinha estado = EstadoLinha::Buscada;
};

} // namespace

struct Consulta::Impl {
    Conexao* conexao = nullptr;
    QString texto;
    QList<CampoDeclarado> declarados;
    QHash<QString, qsizetype> declaradoPorNome;
    QHash<QString, Valor> parametros;
    QHash<QString, QString> macros;
    QStringList nomesMacros;
    textosql::Parametros analise;

    bool aberta = false;
    std::unique_ptr<Cursor> cursor; // null once every row was fetched
    QStringList colunas;
    QHash<QString, int> indiceColuna;
    std::vector<LinhaRS> buscadas;
    std::vector<LinhaRS> acrescentadas;
    // Rows that pass the filter: the fetched ones first, then the appended ones.
    std::vector<size_t> visBuscadas;
    std::vector<size_t> visAcrescentadas;
    int pos = -1; // position among the visible rows; -1 without a current row
    bool fimAtingido = true;

    QString filtroTexto;
    std::optional<textosql::Filtro> filtro;
    bool filtrado = false;
    int colunaFiltro = -1;

    QString tabelaAtualizacao;
    bool inserindo = false; // the last appended row is being filled

    void analisa() {
        nomesMacros = textosql::nomesMacros(texto);
        analise = textosql::analisaParametros(textosql::substituiMacros(texto, macros));
    }

    int total() const { return static_cast<int>(visBuscadas.size() + visAcrescentadas.size()); }

    LinhaRS& visivel(int i) {
        const auto k = static_cast<size_t>(i);
        return k < visBuscadas.size() ? buscadas[visBuscadas[k]]
                                      : acrescentadas[visAcrescentadas[k - visBuscadas.size()]];
    }

    LinhaRS* atual() {
        if (!aberta || pos < 0 || pos >= total()) {
            return nullptr;
        }
        return &visivel(pos);
    }

    const CampoDeclarado* declarado(const QString& nomeMaiusculo) const {
        const auto it = declaradoPorNome.constFind(nomeMaiusculo);
        return it == declaradoPorNome.constEnd() ? nullptr : &declarados.at(*it);
    }

    ValorLido valorDaLinha(const LinhaRS& linha, int coluna) const {
        const ValorLido& v = linha.valores[static_cast<size_t>(coluna)];
        const CampoDeclarado* campo = declarado(colunas.at(coluna));
        return campo != nullptr ? comoDeclarado(v, *campo) : v;
    }

    bool passaFiltro(const LinhaRS& linha) const {
        if (!filtrado || !filtro || colunaFiltro < 0 || linha.estado == EstadoLinha::Inserindo) {
            return true;
        }
        const ValorLido v = valorDaLinha(linha, colunaFiltro);
        if (v.tipo == Tipo::Nulo) {
            return false;
        }
        if (const auto* n = std::get_if<std::int64_t>(&filtro->valor)) {
            if (v.tipo == Tipo::Inteiro || v.tipo == Tipo::Decimal) {
                return decimaisIguais(v.inteiro, v.tipo == Tipo::Decimal ? v.escala : 0, *n, 0);
            }
            if (v.tipo == Tipo::Float) {
                return v.real == static_cast<double>(*n);
            }
            return textoDe(v).trimmed() == QString::number(*n);
        }
        return textoDe(v) == std::get<QString>(filtro->valor);
    }

    // The value of a column in the current row, as its declared field delivers it. A closed
    // statement still has its declared fields, without a value.
    ValorLido lidoAtual(const QString& coluna) {
        if (!aberta && declarado(coluna.toUpper()) != nullptr) {
            return ValorLido{};
        }
        const int c = colunaOuErro(coluna);
        const LinhaRS* linha = atual();
        return linha == nullptr ? ValorLido{} : valorDaLinha(*linha, c);
    }

    int colunaOuErro(const QString& nome) const {
        const auto it = indiceColuna.constFind(nome.toUpper());
        if (it == indiceColuna.constEnd()) {
            throw EBancoDados(QStringLiteral("Campo '%1' não encontrado").arg(nome));
        }
        return *it;
    }

    // The column of the filter among the open statement's columns; raises when there is none.
    void resolveFiltro() { colunaFiltro = aberta && filtrado && filtro ? colunaOuErro(filtro->coluna) : -1; }

    // Rebuilds the visible rows after the filter changed.
    void refazVisiveis() {
        visBuscadas.clear();
        visAcrescentadas.clear();
        for (size_t i = 0; i < buscadas.size(); ++i) {
            if (passaFiltro(buscadas[i])) {
                visBuscadas.push_back(i);
            }
        }
        refazAcrescentadas();
    }

    void refazAcrescentadas() {
        visAcrescentadas.clear();
        for (size_t i = 0; i < acrescentadas.size(); ++i) {
            if (passaFiltro(acrescentadas[i])) {
                visAcrescentadas.push_back(i);
            }
        }
    }

    // Fetches one more row from the cursor; false when there is none.
    bool buscaUma() {
        if (!cursor) {
            return false;
        }
        LinhaRS linha;
        if (!cursor->proxima(linha.valores)) {
            cursor.reset();
            return false;
        }
        linha.valores.resize(static_cast<size_t>(colunas.size())); // declared fields beyond the select
        buscadas.push_back(std::move(linha));
        if (passaFiltro(buscadas.back())) {
            // A fetched row goes before the appended ones, so a current appended row moves down.
            if (pos >= static_cast<int>(visBuscadas.size())) {
                ++pos;
            }
            visBuscadas.push_back(buscadas.size() - 1);
        }
        return true;
    }

    // Fetches until the visible row `i` exists among the fetched rows, or the cursor ends.
    void garante(int i) {
        while (static_cast<int>(visBuscadas.size()) <= i && buscaUma()) {
        }
    }

    void exigeAberta(const char* operacao) const {
        if (!aberta) {
            throw EBancoDados(QStringLiteral("Operação não permitida com a consulta fechada: %1")
                                  .arg(QLatin1String(operacao)));
        }
    }

    std::vector<Valor> valoresParametros() const {
        std::vector<Valor> valores;
        valores.reserve(static_cast<size_t>(analise.ocorrencias.size()));
        for (const QString& nome : analise.ocorrencias) {
            valores.push_back(parametros.value(nome));
        }
        return valores;
    }

    Sessao& sessao() {
        if (conexao == nullptr) {
            throw EBancoDados(QStringLiteral("Consulta sem conexão com o banco de dados"));
        }
        return conexao->sessao();
    }
};

Consulta::Consulta(Conexao& conexao) : d(std::make_unique<Impl>()) {
    d->conexao = &conexao;
    conexao.registra(this);
}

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

void Consulta::setTexto(const QString& texto) {
    fecha();
    d->texto = texto;
    d->analisa();
    // Values of parameters and macros that the new text no longer has are dropped.
    for (auto it = d->parametros.begin(); it != d->parametros.end();) {
        it = d->analise.nomes.contains(it.key()) ? std::next(it) : d->parametros.erase(it);
    }
    for (auto it = d->macros.begin(); it != d->macros.end();) {
        it = d->nomesMacros.contains(it.key()) ? std::next(it) : d->macros.erase(it);
    }
    d->analisa();
}

QString Consulta::texto() const {
    return d->texto;
}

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
    return d->parametros.value(chave);
}

void Consulta::setMacro(const QString& nome, const QString& texto) {
    const QString chave = nome.toUpper();
    if (!d->nomesMacros.contains(chave)) {
        throw EBancoDados(QStringLiteral("Macro '%1' não encontrada").arg(nome));
    }
    d->macros.insert(chave, texto);
    d->analisa();
}

QString Consulta::textoPreparado() const {
    return d->analise.textoPosicional;
}

void Consulta::abre() {
    if (d->aberta) {
        return;
    }
    Sessao& sessao = d->sessao();
    std::unique_ptr<Cursor> cursor = sessao.abreCursor(d->analise.textoPosicional, d->valoresParametros());
    d->colunas = cursor->colunas();
    // Declared fields that the select does not deliver are kept beside its columns.
    for (const CampoDeclarado& campo : std::as_const(d->declarados)) {
        if (!d->colunas.contains(campo.nome.toUpper())) {
            d->colunas.append(campo.nome.toUpper());
        }
    }
    d->indiceColuna.clear();
    for (qsizetype i = 0; i < d->colunas.size(); ++i) {
        if (!d->indiceColuna.contains(d->colunas.at(i))) {
            d->indiceColuna.insert(d->colunas.at(i), static_cast<int>(i));
        }
    }
    d->cursor = std::move(cursor);
    d->aberta = true;
    try {
        d->resolveFiltro();
        d->garante(0);
    } catch (...) {
        fecha();
        throw;
    }
    d->pos = d->total() > 0 ? 0 : -1;
    d->fimAtingido = d->total() == 0;
}

void Consulta::executa() {
    d->sessao().executa(d->analise.textoPosicional, d->valoresParametros());
}

void Consulta::fecha() {
    d->cursor.reset();
    d->aberta = false;
    d->inserindo = false;
    d->buscadas.clear();
    d->acrescentadas.clear();
    d->visBuscadas.clear();
    d->visAcrescentadas.clear();
    d->colunas.clear();
    d->indiceColuna.clear();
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
    d->garante(0);
    return d->total() == 0;
}

bool Consulta::eof() {
    return !d->aberta || d->fimAtingido;
}

void Consulta::primeiro() {
    d->exigeAberta("primeiro");
    if (d->inserindo) {
        grava();
    }
    d->garante(0);
    d->pos = d->total() > 0 ? 0 : -1;
    d->fimAtingido = d->total() == 0;
}

void Consulta::proximo() {
    d->exigeAberta("próximo");
    if (d->inserindo) {
        grava();
    }
    if (d->pos < 0) {
        d->fimAtingido = true;
        return;
    }
    d->garante(d->pos + 1);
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
    const LinhaRS* linha = d->atual();
    return linha == nullptr || linha->valores[static_cast<size_t>(c)].tipo == Tipo::Nulo;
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

bool Consulta::localiza(const QString& coluna, const Valor& valor) {
    d->exigeAberta("localiza");
    if (d->inserindo) {
        grava();
    }
    const int c = d->colunaOuErro(coluna);
    const ValorLido procurado = deValor(valor);
    for (int i = 0;; ++i) {
        d->garante(i);
        if (i >= d->total()) {
            return false;
        }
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
        novo = textosql::analisaFiltro(expressao);
    }
    if (d->aberta && d->filtrado && novo) {
        d->colunaOuErro(novo->coluna); // an unknown column leaves the current filter in place
    }
    d->filtroTexto = expressao;
    d->filtro = std::move(novo);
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
    d->tabelaAtualizacao = tabela;
}

void Consulta::acrescenta() {
    d->exigeAberta("acrescenta");
    if (d->inserindo) {
        grava();
    }
    LinhaRS linha;
    linha.valores.assign(static_cast<size_t>(d->colunas.size()), ValorLido{});
    linha.definidos.assign(static_cast<size_t>(d->colunas.size()), false);
    linha.estado = EstadoLinha::Inserindo;
    d->acrescentadas.push_back(std::move(linha));
    d->visAcrescentadas.push_back(d->acrescentadas.size() - 1);
    d->inserindo = true;
    d->pos = d->total() - 1;
    d->fimAtingido = false;
}

void Consulta::setCampo(const QString& coluna, const Valor& valor) {
    if (!d->aberta || !d->inserindo) {
        throw EBancoDados(QStringLiteral("A consulta não está em modo de inserção (campo %1)").arg(coluna));
    }
    const int c = d->colunaOuErro(coluna);
    LinhaRS& linha = d->acrescentadas.back();
    ValorLido v = deValor(valor);
    if (const CampoDeclarado* campo = d->declarado(d->colunas.at(c))) {
        v = comoDeclarado(v, *campo);
    }
    linha.valores[static_cast<size_t>(c)] = std::move(v);
    linha.definidos[static_cast<size_t>(c)] = true;
}

void Consulta::grava() {
    if (!d->aberta || !d->inserindo) {
        throw EBancoDados(QStringLiteral("A consulta não está em modo de inserção"));
    }
    LinhaRS& linha = d->acrescentadas.back();
    for (const CampoDeclarado& campo : std::as_const(d->declarados)) {
        if (!campo.obrigatorio) {
            continue;
        }
        const auto it = d->indiceColuna.constFind(campo.nome.toUpper());
        if (it != d->indiceColuna.constEnd() && linha.valores[static_cast<size_t>(*it)].tipo == Tipo::Nulo) {
            throw EBancoDados(QStringLiteral("Campo '%1' deve ter um valor").arg(campo.nome));
        }
    }
    linha.estado = EstadoLinha::Pendente;
    d->inserindo = false;
    // A posted row that the filter excludes leaves the visible rows.
    if (!d->passaFiltro(linha)) {
        d->refazAcrescentadas();
        if (d->pos >= d->total()) {
            d->pos = d->total() - 1;
        }
        d->fimAtingido = d->total() == 0;
    }
}

void Consulta::aplicaAtualizacoes() {
    if (d->inserindo) {
        grava();
    }
    for (LinhaRS& linha : d->acrescentadas) {
        if (linha.estado != EstadoLinha::Pendente) {
            continue;
        }
        static const QRegularExpression tabelaValida(
            QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
        if (!tabelaValida.match(d->tabelaAtualizacao).hasMatch()) {
            throw EBancoDados(QStringLiteral("Tabela de atualização inválida ou não definida: \"%1\"")
                                  .arg(d->tabelaAtualizacao));
        }
        QStringList nomes;
        QStringList marcas;
        std::vector<Valor> valores;
        for (size_t c = 0; c < linha.valores.size(); ++c) {
            if (linha.definidos[c]) {
                nomes.append(identificadorSql(d->colunas.at(static_cast<qsizetype>(c))));
                marcas.append(QStringLiteral("?"));
                valores.push_back(paraValor(linha.valores[c]));
            }
        }
        const QString sql = nomes.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(d->tabelaAtualizacao)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(d->tabelaAtualizacao, nomes.join(QStringLiteral(", ")),
                                           marcas.join(QStringLiteral(", ")));
        d->sessao().executa(sql, valores);
        // Written and committed: from now on the row is an ordinary row and is never sent again.
        linha.estado = EstadoLinha::Aplicada;
    }
}

void Consulta::cancelaAtualizacoes() {
    if (!d->aberta) {
        return;
    }
    const bool atualEraAcrescentada = d->pos >= static_cast<int>(d->visBuscadas.size());
    std::vector<LinhaRS> ficam;
    for (LinhaRS& linha : d->acrescentadas) {
        if (linha.estado == EstadoLinha::Aplicada) {
            ficam.push_back(std::move(linha));
        }
    }
    d->acrescentadas = std::move(ficam);
    d->inserindo = false;
    d->refazAcrescentadas();
    if (atualEraAcrescentada || d->pos >= d->total()) {
        d->pos = d->total() - 1;
    }
    d->fimAtingido = d->total() == 0;
}

int Consulta::atualizacoesPendentes() const {
    int n = 0;
    for (const LinhaRS& linha : d->acrescentadas) {
        if (linha.estado == EstadoLinha::Pendente) {
            ++n;
        }
    }
    return n;
}

int Consulta::linhasCarregadas() const {
    return d->aberta ? d->total() : 0;
}

bool Consulta::carregaMais(int quantas) {
    if (!d->aberta) {
        return false;
    }
    const int alvo = static_cast<int>(d->visBuscadas.size()) + std::max(quantas, 0);
    d->garante(alvo - 1);
    return d->cursor != nullptr;
}

QStringList Consulta::colunas() const {
    if (d->aberta) {
        return d->colunas;
    }
    QStringList nomes;
    for (const CampoDeclarado& campo : std::as_const(d->declarados)) {
        nomes.append(campo.nome.toUpper());
    }
    return nomes;
}

Valor Consulta::valor(int linha, const QString& coluna) const {
    if (!d->aberta || linha < 0 || linha >= d->total()) {
        throw EBancoDados(QStringLiteral("Linha %1 fora das linhas carregadas").arg(linha));
    }
    const int c = d->colunaOuErro(coluna);
    return paraValor(d->valorDaLinha(d->visivel(linha), c));
}

} // namespace db
