#include "platform/db/FirebirdDriver.h"

#include "platform/db/LimitesBanco.h"
#include "platform/db/SocketsTcp.h"
#include "platform/db/VigiaChamadas.h"
#include "util/Erro.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <atomic>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <firebird/Interface.h>
#include <limits>
#include <utility>

namespace db {

namespace {

namespace fb = Firebird;

using ObtemMaster = fb::IMaster* (*)();

constexpr unsigned DialetoSql = 3;
constexpr unsigned CharsetOctets = 1;
constexpr unsigned CharsetUtf8 = 4;
// Days between 17 November 1858 (day 0 of the server's dates) and 30 December 1899.
constexpr int DiasAte1899 = 15018;
// Units of the server's time of day (1/10000 s) in a day.
constexpr std::int64_t FracoesPorDia = 864000000;
// Seconds a write waits for a row locked by another transaction before it fails.
constexpr int EsperaBloqueio = 10;
// Statements an attachment keeps prepared at most: more than the program's own few texts.
constexpr qsizetype MaxPreparados = 64;

// One loaded client library. Loaded libraries stay loaded for the life of the process: the client
// keeps threads and exit handlers of its own, and unloading it under them is not safe.
struct Cliente {
    QString arquivo;
    fb::IMaster* master = nullptr;
    fb::IProvider* provedor = nullptr;
    fb::IUtil* util = nullptr;
};

// A status object for one call sequence, disposed on every path.
class Estado {
public:
    explicit Estado(const Cliente& cliente) : bruto_(cliente.master->getStatus()), wrapper_(bruto_) {}
    ~Estado() { bruto_->dispose(); }
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;
    fb::ThrowStatusWrapper* ptr() { return &wrapper_; }

private:
    fb::IStatus* bruto_;
    fb::ThrowStatusWrapper wrapper_;
};

QString textoDoStatus(const Cliente& cliente, fb::IStatus* status) {
    char buffer[8192];
    const unsigned n = cliente.util->formatStatus(buffer, sizeof buffer, status);
    return QString::fromUtf8(buffer, static_cast<qsizetype>(std::min<unsigned>(n, sizeof buffer))).trimmed();
}

// The first error code of a status vector (isc_arg_gds entries); 0 when it has none.
std::int64_t primeiroCodigo(fb::IStatus* status) {
    const intptr_t* v = status->getErrors();
    while (v != nullptr && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds) {
            return v[1];
        }
        v += v[0] == isc_arg_cstring ? 3 : 2; // a counted string takes its length and its pointer
    }
    return 0;
}

// The failure of a call that the watchdog cut short: the session is lost, whatever the client
// made of it.
EBancoDados semResposta(std::chrono::milliseconds limite) {
    return EBancoDados(QStringLiteral("O banco de dados não respondeu em %1 s; a sessão foi encerrada")
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(limite).count()),
                       EBancoDados::Tipo::Conexao);
}

EBancoDados falhaDoMotor(const Cliente& cliente, EBancoDados::Tipo tipo, const fb::FbException& e) {
    if (const auto limite = GuardaChamada::esgotadaNaThread()) {
        return semResposta(*limite);
    }
    return EBancoDados(textoDoStatus(cliente, e.getStatus()), tipo, primeiroCodigo(e.getStatus()));
}

// Runs `f`, turning a failure reported by the client into EBancoDados of the given kind, with the
// server's text and code.
template <typename F>
auto protegido(const Cliente& cliente, EBancoDados::Tipo tipo, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const fb::FbException& e) {
        throw falhaDoMotor(cliente, tipo, e);
    }
}

using TipoFalha = EBancoDados::Tipo;

// Releases a reference-counted client object when it goes out of scope.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { reset(); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T* release() { return std::exchange(p_, nullptr); }
    void reset(T* p = nullptr) {
        if (p_ != nullptr) {
            p_->release();
        }
        p_ = p;
    }

private:
    T* p_ = nullptr;
};

// ---- client library ----

// The client libraries stay loaded for the life of the process, and so do their entries: the table
// is never destroyed, so each entry stays reachable (not a leak) and nothing is torn down while
// the process ends with the client's threads still running.
QHash<QString, Cliente*>& clientesCarregados() {
    static auto* clientes = new QHash<QString, Cliente*>;
    return *clientes;
}

// Loads `arquivo` and finds its master interface; empty optional-like result (nullptr) with the
// loader's text in `erro` when it is not a loadable Firebird client.
Cliente* carrega(const QString& arquivo, QString& erro) {
    auto& clientes = clientesCarregados();
    if (Cliente* c = clientes.value(arquivo)) {
        return c;
    }
    const QByteArray nome = QFile::encodeName(arquivo);
    dlerror();
    void* handle = dlopen(nome.constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* texto = dlerror();
        erro = texto != nullptr ? QString::fromLocal8Bit(texto) : arquivo;
        return nullptr;
    }
    dlerror();
    void* simbolo = dlsym(handle, "fb_get_master_interface");
    if (simbolo == nullptr) {
        const char* texto = dlerror();
        erro = texto != nullptr ? QString::fromLocal8Bit(texto) : arquivo;
        dlclose(handle);
        return nullptr;
    }
    ObtemMaster obtem = nullptr;
    static_assert(sizeof obtem == sizeof simbolo);
    std::memcpy(&obtem, &simbolo, sizeof obtem);
    auto* c = new Cliente;
    c->arquivo = arquivo;
    c->master = obtem();
    c->provedor = c->master->getDispatcher();
    c->util = c->master->getUtilInterface();
    clientes.insert(arquivo, c);
    return c;
}

// ---- values ----

QByteArray utf8Limitado(const QString& texto) {
    QByteArray bytes = texto.toUtf8();
    if (bytes.size() > 32765) {
        throw EBancoDados(QStringLiteral("Texto de parâmetro longo demais (%1 bytes)").arg(bytes.size()),
                          TipoFalha::Conversao);
    }
    return bytes;
}

void paraTimestamp(const DateTime& valor, ISC_TIMESTAMP& ts) {
    const double dias = valor.days();
    double inteiro = std::trunc(dias);
    std::int64_t fracoes = std::llround(std::fabs(dias - inteiro) * static_cast<double>(FracoesPorDia));
    if (fracoes >= FracoesPorDia) {
        fracoes -= FracoesPorDia;
        inteiro += 1.0;
    }
    ts.timestamp_date = static_cast<ISC_DATE>(static_cast<std::int64_t>(inteiro) + DiasAte1899);
    ts.timestamp_time = static_cast<ISC_TIME>(fracoes);
}

DateTime deTimestamp(ISC_DATE data, ISC_TIME hora) {
    const double dia = static_cast<double>(static_cast<std::int64_t>(data) - DiasAte1899);
    const double fracao = static_cast<double>(hora) / static_cast<double>(FracoesPorDia);
    // Before 30 December 1899 the day counts down while the time of day still counts up.
    return DateTime::fromDays(dia >= 0 ? dia + fracao : dia - fracao);
}

QString textoColuna(const char* dados, unsigned tamanho, unsigned charset) {
    if (charset == CharsetOctets) {
        return QString::fromLatin1(dados, static_cast<qsizetype>(tamanho));
    }
    return QString::fromUtf8(dados, static_cast<qsizetype>(tamanho));
}

QString semBrancosFinais(QString texto) {
    qsizetype fim = texto.size();
    while (fim > 0 && texto.at(fim - 1) == u' ') {
        --fim;
    }
    texto.truncate(fim);
    return texto;
}

template <typename T>
T le(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void escreve(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// ---- attachment ----

// The attachment, shared by the session and the cursors opened on it: it is detached when the
// last of them is gone, so a cursor never outlives its attachment.
struct Anexo {
    Cliente* cliente = nullptr;
    fb::IAttachment* att = nullptr;
    LimitesBanco limites;
    // Set by the watchdog once it closed the session's client side.
    std::shared_ptr<std::atomic<bool>> abortado = std::make_shared<std::atomic<bool>>(false);
    // Statements prepared on this attachment and not in use now, by text: the program runs the same
    // few texts over and over, and a statement prepared once spares the engine's compiling and, on a
    // server, one exchange per use. One in use is taken out, so a text in use twice at once gets a
    // second statement of its own.
    QHash<QByteArray, fb::IStatement*> preparados;

    ~Anexo() {
        if (att == nullptr) {
            return;
        }
        // The watchdog may still be closing the session as the detach returns: this reference
        // keeps the object until the watch is over.
        att->addRef();
        {
            GuardaChamada guarda = vigia(false);
            liberaPreparados();
            Estado st(*cliente);
            try {
                att->detach(st.ptr()); // releases on success
            } catch (const fb::FbException&) {
                att->release(); // a lost connection cannot detach; free the object all the same
            }
        }
        att->release();
    }

    // Watches one call on this session, for as long as it lives: past the call limit the watchdog
    // closes the session's client side (the client's cancel operation with its abort option, made
    // for a call blocked in another thread) and the blocked call fails as a lost session. A session
    // closed so fails every later call at once (unless `exigeViva` is false: ending it).
    GuardaChamada vigia(bool exigeViva = true) const {
        if (exigeViva && abortado->load()) {
            throw semResposta(limites.chamada);
        }
        return GuardaChamada(limites.chamada, [c = cliente, a = att, abortado = abortado] {
            abortado->store(true);
            Estado st(*c);
            try {
                a->cancelOperation(st.ptr(), fb_cancel_abort);
            } catch (const fb::FbException&) {
                // Already closed: the blocked call returns by itself.
            }
        });
    }

    // Frees a statement; one whose connection is lost cannot be freed on the engine's side, and its
    // object is released all the same.
    void libera(fb::IStatement* stmt) const {
        Estado st(*cliente);
        try {
            stmt->free(st.ptr()); // releases on success
        } catch (const fb::FbException&) {
            stmt->release();
        }
    }

    void liberaPreparados() {
        for (fb::IStatement* stmt : std::as_const(preparados)) {
            libera(stmt);
        }
        preparados.clear();
    }

    // A statement for `texto`: one kept from an earlier use, else prepared now in `tra`.
    fb::IStatement* prepara(fb::ITransaction* tra, const QByteArray& texto) {
        if (fb::IStatement* guardado = preparados.take(texto)) {
            return guardado;
        }
        Estado st(*cliente);
        return protegido(*cliente, TipoFalha::Comando, [&] {
            return att->prepare(st.ptr(), tra, 0, texto.constData(), DialetoSql,
                                fb::IStatement::PREPARE_PREFETCH_METADATA);
        });
    }

    // Takes a statement back after a use that went well: kept for the next use of its text when
    // it reads or changes rows (not a definition, whose objects it would keep in use) and the
    // attachment keeps fewer than MaxPreparados; freed otherwise.
    void devolve(const QByteArray& texto, fb::IStatement* stmt) {
        if (preparados.size() < MaxPreparados && !preparados.contains(texto) && reutilizavel(stmt)) {
            preparados.insert(texto, stmt);
        } else {
            libera(stmt);
        }
    }

    bool reutilizavel(fb::IStatement* stmt) const {
        Estado st(*cliente);
        try {
            switch (stmt->getType(st.ptr())) {
            case isc_info_sql_stmt_select:
            case isc_info_sql_stmt_insert:
            case isc_info_sql_stmt_update:
            case isc_info_sql_stmt_delete:
            case isc_info_sql_stmt_exec_procedure:
            case isc_info_sql_stmt_select_for_upd:
                return true;
            default:
                return false;
            }
        } catch (const fb::FbException&) {
            return false;
        }
    }

    Ref<fb::ITransaction> iniciaTransacao(bool somenteLeitura) {
        Estado st(*cliente);
        return protegido(*cliente, TipoFalha::Transacao, [&] {
            fb::IXpbBuilder* tpb = cliente->util->getXpbBuilder(st.ptr(), fb::IXpbBuilder::TPB, nullptr, 0);
            struct Descarta {
                fb::IXpbBuilder* b;
                ~Descarta() { b->dispose(); }
            } descarta{tpb};
            tpb->insertTag(st.ptr(), somenteLeitura ? isc_tpb_read : isc_tpb_write);
            // Read committed: a read-only one is not counted against the engine's garbage collection
            // however long a cursor keeps it (a snapshot would hold back every other program's
            // old record versions on a shared database); reading the last committed version, it
            // never waits on a row another transaction is writing.
            tpb->insertTag(st.ptr(), isc_tpb_read_committed);
            tpb->insertTag(st.ptr(), isc_tpb_rec_version);
            if (!somenteLeitura) {
                tpb->insertTag(st.ptr(), isc_tpb_wait);
                tpb->insertInt(st.ptr(), isc_tpb_lock_timeout, EsperaBloqueio);
            }
            return Ref<fb::ITransaction>(
                att->startTransaction(st.ptr(), tpb->getBufferLength(st.ptr()), tpb->getBuffer(st.ptr())));
        });
    }
};

// Ends a transaction: commits when asked, else rolls back; the object is freed on success. A failed
// commit or rollback raises with the transaction still in `tra`.
void terminaTransacao(Cliente& cliente, Ref<fb::ITransaction>& tra, bool confirma) {
    if (tra.get() == nullptr) {
        return;
    }
    Estado st(cliente);
    protegido(cliente, TipoFalha::Transacao, [&] {
        if (confirma) {
            tra->commit(st.ptr()); // releases on success
        } else {
            tra->rollback(st.ptr());
        }
    });
    tra.release();
}

// Rolls back whatever the transaction did; when even that fails (a lost connection) the object is
// freed and the engine rolls the transaction back on its side.
void desfazSemFalhar(Cliente& cliente, Ref<fb::ITransaction>& tra) {
    try {
        terminaTransacao(cliente, tra, false);
    } catch (const EBancoDados&) {
        tra.reset();
    }
}

// A statement for one use, from the attachment's kept statements or prepared for it. Given back
// to be kept once the use went well (concluido); after a failure it is freed, whatever state the
// failure left it in.
class ComandoPreparado {
public:
    ComandoPreparado(Anexo& anexo, fb::ITransaction* tra, QByteArray texto)
        : anexo_(anexo), texto_(std::move(texto)), stmt_(anexo.prepara(tra, texto_)) {}
    ~ComandoPreparado() {
        if (concluido_) {
            anexo_.devolve(texto_, stmt_);
        } else {
            anexo_.libera(stmt_);
        }
    }
    ComandoPreparado(const ComandoPreparado&) = delete;
    ComandoPreparado& operator=(const ComandoPreparado&) = delete;
    fb::IStatement* operator->() const { return stmt_; }
    fb::IStatement* get() const { return stmt_; }
    void concluido() { concluido_ = true; }

private:
    Anexo& anexo_;
    QByteArray texto_;
    fb::IStatement* stmt_;
    bool concluido_ = false;
};

// The input message: the parameters in the types the values have (text as UTF-8 VARCHAR, whole
// numbers as BIGINT, money as NUMERIC(18,4), real numbers as DOUBLE, date-times as TIMESTAMP). The
// server converts them to the types it described, with its own rules and messages, so a value
// that does not fit fails as the server reports it.
struct MensagemEntrada {
    Ref<fb::IMessageMetadata> meta;
    std::vector<unsigned char> dados;
};

MensagemEntrada montaEntrada(Cliente& cliente, fb::IStatement* stmt, const std::vector<Valor>& parametros) {
    Estado st(cliente);
    MensagemEntrada m;
    std::vector<QByteArray> textos(parametros.size());
    protegido(cliente, TipoFalha::Comando, [&] {
        Ref<fb::IMessageMetadata> descrito(stmt->getInputMetadata(st.ptr()));
        const unsigned n = descrito->getCount(st.ptr());
        if (n != parametros.size()) {
            throw EBancoDados(QStringLiteral("O comando espera %1 parâmetro(s), mas %2 foram informados")
                                  .arg(n)
                                  .arg(parametros.size()),
                              TipoFalha::Comando);
        }
        if (n == 0) {
            m.meta = std::move(descrito);
            return;
        }
        Ref<fb::IMetadataBuilder> b(descrito->getBuilder(st.ptr()));
        for (unsigned i = 0; i < n; ++i) {
            const Valor& v = parametros[i];
            const unsigned tipoDescrito = descrito->getType(st.ptr(), i) & ~1u;
            const bool textoDescrito = tipoDescrito == SQL_TEXT || tipoDescrito == SQL_VARYING;
            if (std::holds_alternative<std::monostate>(v)) {
                continue; // null: the described type stays
            }
            b->setScale(st.ptr(), i, 0);
            if (std::holds_alternative<std::int64_t>(v)) {
                b->setType(st.ptr(), i, SQL_INT64);
                b->setLength(st.ptr(), i, sizeof(ISC_INT64));
            } else if (const auto* texto = std::get_if<QString>(&v)) {
                textos[i] = utf8Limitado(*texto);
                const unsigned charset = textoDescrito && descrito->getCharSet(st.ptr(), i) == CharsetOctets
                                             ? CharsetOctets
                                             : CharsetUtf8;
                b->setType(st.ptr(), i, SQL_VARYING);
                b->setSubType(st.ptr(), i, 0);
                b->setCharSet(st.ptr(), i, charset);
                b->setLength(st.ptr(), i, static_cast<unsigned>(std::max<qsizetype>(textos[i].size(), 1)));
            } else if (std::holds_alternative<Currency>(v)) {
                b->setType(st.ptr(), i, SQL_INT64);
                b->setLength(st.ptr(), i, sizeof(ISC_INT64));
                b->setScale(st.ptr(), i, -4);
            } else if (std::holds_alternative<double>(v)) {
                b->setType(st.ptr(), i, SQL_DOUBLE);
                b->setLength(st.ptr(), i, sizeof(double));
            } else {
                b->setType(st.ptr(), i, SQL_TIMESTAMP);
                b->setLength(st.ptr(), i, sizeof(ISC_TIMESTAMP));
            }
        }
        m.meta.reset(b->getMetadata(st.ptr()));
        m.dados.assign(m.meta->getMessageLength(st.ptr()), 0);
        unsigned char* base = m.dados.data();
        for (unsigned i = 0; i < n; ++i) {
            const Valor& v = parametros[i];
            unsigned char* campo = base + m.meta->getOffset(st.ptr(), i);
            const bool nulo = std::holds_alternative<std::monostate>(v);
            escreve<ISC_SHORT>(base + m.meta->getNullOffset(st.ptr(), i), nulo ? -1 : 0);
            if (nulo) {
                continue;
            }
            if (const auto* inteiro = std::get_if<std::int64_t>(&v)) {
                escreve<ISC_INT64>(campo, *inteiro);
            } else if (std::holds_alternative<QString>(v)) {
                const QByteArray& bytes = textos[i];
                escreve<ISC_USHORT>(campo, static_cast<ISC_USHORT>(bytes.size()));
                std::memcpy(campo + sizeof(ISC_USHORT), bytes.constData(), static_cast<size_t>(bytes.size()));
            } else if (const auto* moeda = std::get_if<Currency>(&v)) {
                escreve<ISC_INT64>(campo, moeda->raw());
            } else if (const auto* real = std::get_if<double>(&v)) {
                escreve<double>(campo, *real);
            } else if (const auto* dataHora = std::get_if<DateTime>(&v)) {
                ISC_TIMESTAMP ts;
                paraTimestamp(*dataHora, ts);
                escreve<ISC_TIMESTAMP>(campo, ts);
            }
        }
    });
    return m;
}

// How one output column is laid out in the message.
struct Coluna {
    unsigned tipo = 0;
    int subtipo = 0;
    int escala = 0;
    unsigned tamanho = 0;
    unsigned charset = 0;
    unsigned deslocamento = 0;
    unsigned deslocamentoNulo = 0;
};

struct MensagemSaida {
    Ref<fb::IMessageMetadata> meta;
    std::vector<Coluna> colunas;
    QStringList nomes;
    std::vector<unsigned char> dados;
};

// The column types a row can be read in (see leLinha). Any other (an array column) makes the
// statement fail as it is opened, whatever its rows hold.
bool tipoSuportado(unsigned tipo) {
    switch (tipo) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_BOOLEAN:
    case SQL_BLOB:
        return true;
    default:
        return false;
    }
}

QString colunaNaoSuportada(unsigned tipo, const QString& coluna) {
    return QStringLiteral("Tipo de coluna não suportado (%1) na coluna %2").arg(tipo).arg(coluna);
}

MensagemSaida montaSaida(Cliente& cliente, fb::IStatement* stmt) {
    Estado st(cliente);
    MensagemSaida m;
    protegido(cliente, TipoFalha::Comando, [&] {
        m.meta.reset(stmt->getOutputMetadata(st.ptr()));
        const unsigned n = m.meta->getCount(st.ptr());
        for (unsigned i = 0; i < n; ++i) {
            Coluna c;
            c.tipo = m.meta->getType(st.ptr(), i) & ~1u;
            c.subtipo = m.meta->getSubType(st.ptr(), i);
            c.escala = m.meta->getScale(st.ptr(), i);
            c.tamanho = m.meta->getLength(st.ptr(), i);
            c.charset = m.meta->getCharSet(st.ptr(), i);
            c.deslocamento = m.meta->getOffset(st.ptr(), i);
            c.deslocamentoNulo = m.meta->getNullOffset(st.ptr(), i);
            m.colunas.push_back(c);
            QString nome = QString::fromUtf8(m.meta->getAlias(st.ptr(), i));
            if (nome.isEmpty()) {
                nome = QString::fromUtf8(m.meta->getField(st.ptr(), i));
            }
            m.nomes.append(nome.toUpper());
            if (!tipoSuportado(c.tipo)) {
                throw EBancoDados(colunaNaoSuportada(c.tipo, m.nomes.last()), TipoFalha::Conversao);
            }
        }
        m.dados.assign(m.meta->getMessageLength(st.ptr()), 0);
    });
    return m;
}

QString leBlob(Cliente& cliente, fb::IAttachment* att, fb::ITransaction* tra, ISC_QUAD id, bool texto) {
    Estado st(cliente);
    return protegido(cliente, TipoFalha::Comando, [&] {
        fb::IBlob* blob = att->openBlob(st.ptr(), tra, &id, 0, nullptr);
        QByteArray bytes;
        try {
            char pedaco[16384];
            for (;;) {
                unsigned lidos = 0;
                const int r = blob->getSegment(st.ptr(), sizeof pedaco, pedaco, &lidos);
                if (r == fb::IStatus::RESULT_NO_DATA) {
                    break;
                }
                bytes.append(pedaco, static_cast<qsizetype>(lidos));
            }
            blob->close(st.ptr()); // releases on success
        } catch (...) {
            blob->release();
            throw;
        }
        return texto ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    });
}

// Reads the row in the output message into `linha`.
void leLinha(Cliente& cliente, fb::IAttachment* att, fb::ITransaction* tra, const MensagemSaida& m,
             Linha& linha) {
    linha.assign(m.colunas.size(), ValorLido{});
    const unsigned char* base = m.dados.data();
    for (size_t i = 0; i < m.colunas.size(); ++i) {
        const Coluna& c = m.colunas[i];
        ValorLido& v = linha[i];
        if (le<ISC_SHORT>(base + c.deslocamentoNulo) != 0) {
            continue;
        }
        const unsigned char* p = base + c.deslocamento;
        auto numero = [&](std::int64_t bruto) {
            v.inteiro = bruto;
            if (c.escala < 0) {
                v.tipo = ValorLido::Tipo::Decimal;
                v.escala = -c.escala;
            } else {
                v.tipo = ValorLido::Tipo::Inteiro;
                for (int k = 0; k < c.escala; ++k) {
                    v.inteiro *= 10;
                }
            }
        };
        switch (c.tipo) {
        case SQL_TEXT:
            // Fixed-width columns come padded with blanks; the padding is not part of the value.
            v.tipo = ValorLido::Tipo::Texto;
            v.texto = semBrancosFinais(textoColuna(reinterpret_cast<const char*>(p), c.tamanho, c.charset));
            break;
        case SQL_VARYING:
            v.tipo = ValorLido::Tipo::Texto;
            v.texto = textoColuna(reinterpret_cast<const char*>(p + sizeof(ISC_USHORT)),
                                  std::min<unsigned>(le<ISC_USHORT>(p), c.tamanho), c.charset);
            break;
        case SQL_SHORT:
            numero(le<ISC_SHORT>(p));
            break;
        case SQL_LONG:
            numero(le<ISC_LONG>(p));
            break;
        case SQL_INT64:
            numero(le<ISC_INT64>(p));
            break;
        case SQL_FLOAT:
            v.tipo = ValorLido::Tipo::Float;
            v.real = static_cast<double>(le<float>(p));
            break;
        case SQL_DOUBLE:
            v.tipo = ValorLido::Tipo::Float;
            v.real = le<double>(p);
            break;
        case SQL_TIMESTAMP: {
            const auto ts = le<ISC_TIMESTAMP>(p);
            v.tipo = ValorLido::Tipo::DataHora;
            v.dataHora = deTimestamp(ts.timestamp_date, ts.timestamp_time);
            break;
        }
        case SQL_TYPE_DATE:
            v.tipo = ValorLido::Tipo::DataHora;
            v.dataHora = deTimestamp(le<ISC_DATE>(p), 0);
            break;
        case SQL_TYPE_TIME:
            v.tipo = ValorLido::Tipo::DataHora;
            v.dataHora =
                DateTime::fromDays(static_cast<double>(le<ISC_TIME>(p)) / static_cast<double>(FracoesPorDia));
            break;
        case SQL_BOOLEAN:
            v.tipo = ValorLido::Tipo::Inteiro;
            v.inteiro = *p != 0 ? 1 : 0;
            break;
        case SQL_BLOB:
            v.tipo = ValorLido::Tipo::Texto;
            v.texto = leBlob(cliente, att, tra, le<ISC_QUAD>(p), c.subtipo == 1);
            break;
        default:
            throw EBancoDados(colunaNaoSuportada(c.tipo, m.nomes.value(static_cast<qsizetype>(i))),
                              TipoFalha::Conversao);
        }
    }
}

// ---- cursor and session ----

// A cursor in a transaction of its own (read-only, ended with the cursor), or in one it is lent,
// which outlives it.
class FirebirdCursor : public Cursor {
public:
    FirebirdCursor(std::shared_ptr<Anexo> anexo, fb::ITransaction* emprestada, const QString& sql,
                   const std::vector<Valor>& parametros)
        : anexo_(std::move(anexo)), cliente_(*anexo_->cliente), emprestada_(emprestada) {
        GuardaChamada guarda = anexo_->vigia();
        if (emprestada_ == nullptr) {
            tra_ = anexo_->iniciaTransacao(true);
        }
        try {
            abre(sql, parametros);
        } catch (...) {
            libera();
            throw;
        }
    }

    ~FirebirdCursor() override {
        GuardaChamada guarda = anexo_->vigia(false);
        libera();
    }

    const QStringList& colunas() const override { return saida_.nomes; }

    bool proxima(Linha& linha) override {
        if (rs_ == nullptr) {
            return false;
        }
        GuardaChamada guarda = anexo_->vigia();
        Estado st(cliente_);
        falhou_ = true; // until the fetch and the reading of the row went well
        const int r = protegido(cliente_, TipoFalha::Comando,
                                [&] { return rs_->fetchNext(st.ptr(), saida_.dados.data()); });
        if (r == fb::IStatus::RESULT_NO_DATA) {
            // Everything read: end the cursor and its transaction now rather than at destruction.
            falhou_ = false;
            libera();
            return false;
        }
        leLinha(cliente_, anexo_->att, transacao(), saida_, linha);
        falhou_ = false;
        return true;
    }

private:
    fb::ITransaction* transacao() const { return emprestada_ != nullptr ? emprestada_ : tra_.get(); }

    void abre(const QString& sql, const std::vector<Valor>& parametros) {
        Estado st(cliente_);
        stmt_ = std::make_unique<ComandoPreparado>(*anexo_, transacao(), sql.toUtf8());
        MensagemEntrada entrada = montaEntrada(cliente_, stmt_->get(), parametros);
        saida_ = montaSaida(cliente_, stmt_->get());
        rs_ = protegido(cliente_, TipoFalha::Comando, [&] {
            return (*stmt_)->openCursor(st.ptr(), transacao(), entrada.meta.get(),
                                        entrada.dados.empty() ? nullptr : entrada.dados.data(),
                                        saida_.meta.get(), 0);
        });
    }

    void libera() {
        // The statement is kept for its next use only when its cursor ended cleanly.
        bool limpo = rs_ != nullptr && !falhou_;
        if (rs_ != nullptr) {
            Estado st(cliente_);
            try {
                rs_->close(st.ptr()); // releases on success
            } catch (const fb::FbException&) {
                rs_->release();
                limpo = false;
            }
            rs_ = nullptr;
        }
        if (stmt_ && limpo) {
            stmt_->concluido();
        }
        stmt_.reset();
        if (tra_.get() == nullptr) {
            return; // a lent transaction goes on
        }
        try {
            terminaTransacao(cliente_, tra_, true);
        } catch (const EBancoDados&) {
            // A read-only transaction has nothing to lose: rolled back, or freed if even that fails.
            desfazSemFalhar(cliente_, tra_);
        }
    }

    std::shared_ptr<Anexo> anexo_;
    Cliente& cliente_;
    fb::ITransaction* emprestada_ = nullptr;
    Ref<fb::ITransaction> tra_; // its own, when none was lent
    std::unique_ptr<ComandoPreparado> stmt_;
    fb::IResultSet* rs_ = nullptr;
    bool falhou_ = false; // a fetch failed: the statement is not kept
    MensagemSaida saida_;
};

// A read-write transaction: read committed, waiting a while for rows locked by another one. Its
// cursors are gone before it ends (the connection closes them first).
class FirebirdTransacao : public Transacao {
public:
    explicit FirebirdTransacao(std::shared_ptr<Anexo> anexo)
        : anexo_(std::move(anexo)), cliente_(*anexo_->cliente) {
        GuardaChamada guarda = anexo_->vigia();
        tra_ = anexo_->iniciaTransacao(false);
    }

    ~FirebirdTransacao() override {
        GuardaChamada guarda = anexo_->vigia(false);
        desfazSemFalhar(cliente_, tra_);
    }

    void executa(const QString& sql, const std::vector<Valor>& parametros) override {
        exigeAtiva();
        GuardaChamada guarda = anexo_->vigia();
        Estado st(cliente_);
        ComandoPreparado stmt(*anexo_, tra_.get(), sql.toUtf8());
        MensagemEntrada entrada = montaEntrada(cliente_, stmt.get(), parametros);
        MensagemSaida saida = montaSaida(cliente_, stmt.get());
        protegido(cliente_, TipoFalha::Comando, [&] {
            stmt->execute(st.ptr(), tra_.get(), entrada.meta.get(),
                          entrada.dados.empty() ? nullptr : entrada.dados.data(), saida.meta.get(),
                          saida.dados.empty() ? nullptr : saida.dados.data());
        });
        stmt.concluido();
    }

    std::unique_ptr<Cursor> abreCursor(const QString& sql, const std::vector<Valor>& parametros) override {
        exigeAtiva();
        return std::make_unique<FirebirdCursor>(anexo_, tra_.get(), sql, parametros);
    }

    void confirma() override {
        exigeAtiva();
        GuardaChamada guarda = anexo_->vigia();
        terminaTransacao(cliente_, tra_, true);
    }

    void desfaz() override {
        exigeAtiva();
        GuardaChamada guarda = anexo_->vigia();
        terminaTransacao(cliente_, tra_, false);
    }

private:
    void exigeAtiva() const {
        if (tra_.get() == nullptr) {
            throw EBancoDados(QStringLiteral("A transação já foi encerrada"), TipoFalha::Transacao);
        }
    }

    std::shared_ptr<Anexo> anexo_;
    Cliente& cliente_;
    Ref<fb::ITransaction> tra_;
};

class FirebirdSessao : public Sessao {
public:
    explicit FirebirdSessao(std::shared_ptr<Anexo> anexo) : anexo_(std::move(anexo)) {}

    std::unique_ptr<Cursor> abreCursor(const QString& sql, const std::vector<Valor>& parametros) override {
        return std::make_unique<FirebirdCursor>(anexo_, nullptr, sql, parametros);
    }

    std::unique_ptr<Transacao> iniciaTransacao() override {
        return std::make_unique<FirebirdTransacao>(anexo_);
    }

    bool viva() override {
        if (anexo_->abortado->load()) {
            return false;
        }
        GuardaChamada guarda = anexo_->vigia();
        Estado st(*anexo_->cliente);
        try {
            anexo_->att->ping(st.ptr());
            return !guarda.esgotou();
        } catch (const fb::FbException&) {
            return false;
        }
    }

    void liberaPreparados() override {
        GuardaChamada guarda = anexo_->vigia();
        anexo_->liberaPreparados();
    }

private:
    std::shared_ptr<Anexo> anexo_;
};

} // namespace

struct FirebirdDriver::Impl {
    QString padrao;
    Cliente* cliente = nullptr;
    LimitesBanco limites = LimitesBanco::doAmbiente();
};

FirebirdDriver::FirebirdDriver(QString bibliotecaPadrao) : d(std::make_unique<Impl>()) {
    d->padrao = std::move(bibliotecaPadrao);
}

FirebirdDriver::~FirebirdDriver() = default;

void FirebirdDriver::carregaBiblioteca(const QString& bibliotecaCliente) {
    QString erro;
    Cliente* c = nullptr;
    // The configured file may be another platform's client (a DLL path); the default stands in.
    if (!bibliotecaCliente.trimmed().isEmpty()) {
        c = carrega(bibliotecaCliente.trimmed(), erro);
    }
    if (c == nullptr) {
        c = carrega(d->padrao, erro);
    }
    if (c == nullptr) {
        throw EBancoDados(erro, TipoFalha::Conexao);
    }
    d->cliente = c;
}

QString FirebirdDriver::arquivoLocal(const QString& database) const {
    // On this platform the client takes what comes before a colon for a host (or a protocol); a
    // name it would still open locally with a colon at its very start or end is not worth telling.
    return database.contains(u':') ? QString() : database;
}

bool FirebirdDriver::sessaoPerdida(std::int64_t codigoMotor) const {
    switch (codigoMotor) {
    case isc_bad_db_handle:
    case isc_shutdown:
    case isc_conn_lost:
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_att_shutdown:
        return true;
    default:
        return false;
    }
}

QString FirebirdDriver::bibliotecaCarregada() const {
    return d->cliente != nullptr ? d->cliente->arquivo : QString();
}

std::unique_ptr<Sessao> FirebirdDriver::conecta(const QString& database, const QString& usuario,
                                                const QString& senha) {
    if (d->cliente == nullptr) {
        carregaBiblioteca(QString());
    }
    Cliente& cliente = *d->cliente;
    Estado st(cliente);
    auto anexo = std::make_shared<Anexo>();
    anexo->cliente = &cliente;
    anexo->limites = d->limites;
    // The client gives up on a server that does not take the connection or answer its first packet
    // within the connect timeout; what comes after that answer (the login, the attach itself) has
    // no limit of the client's. There the watchdog, a second later, shuts down the sockets that
    // this attach opened, and the blocked call fails.
    const SocketsTcp antes = SocketsTcp::abertos();
    GuardaChamada guarda(d->limites.conexao + std::chrono::seconds(1),
                         [antes] { SocketsTcp::abertos().semOsDe(antes).encerra(); });
    anexo->att = protegido(cliente, TipoFalha::Conexao, [&] {
        fb::IXpbBuilder* dpb = cliente.util->getXpbBuilder(st.ptr(), fb::IXpbBuilder::DPB, nullptr, 0);
        struct Descarta {
            fb::IXpbBuilder* b;
            ~Descarta() { b->dispose(); }
        } descarta{dpb};
        dpb->insertString(st.ptr(), isc_dpb_user_name, usuario.toUtf8().constData());
        dpb->insertString(st.ptr(), isc_dpb_password, senha.toUtf8().constData());
        dpb->insertString(st.ptr(), isc_dpb_lc_ctype, "UTF8");
        dpb->insertTag(st.ptr(), isc_dpb_utf8_filename);
        dpb->insertInt(st.ptr(), isc_dpb_connect_timeout, static_cast<int>(d->limites.conexao.count()));
        const QByteArray caminho = database.toUtf8();
        return cliente.provedor->attachDatabase(st.ptr(), caminho.constData(), dpb->getBufferLength(st.ptr()),
                                                dpb->getBuffer(st.ptr()));
    });
    if (guarda.esgotou()) {
        throw semResposta(d->limites.conexao); // opened, but its sockets were shut down meanwhile
    }
    return std::make_unique<FirebirdSessao>(std::move(anexo));
}

} // namespace db
