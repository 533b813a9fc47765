/*
 * Opens Access 2000-2003 files through libmdb and counts the rows of a table whose column equals
 * one of several values. Opening first checks the file without the library: access, lock, size,
 * header, version and password, in an order that gives the most telling message. Only then does
 * libmdb open it and read the catalogue, and the handle is stored once all that has worked, so a
 * failed opening leaves the connection closed. Counting needs that handle and compares the rows it
 * reads with the table's own row count. Failures found here are thrown as EBancoDados.
 */
#include "platform/db/AccessMdb.h"

#include "platform/db/ParametrosConexao.h"
#include "util/Erro.h"

#include <QFile>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mdbtools.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace db {

namespace {

// Page 0 layout of a Jet 4 file.
constexpr int InicioMascara = 0x18; // 128 bytes masked with RC4
constexpr int TamanhoMascara = 128;
// Lies before the masked area, which covers bytes 0x18 to 0x97, so the version can be read without
// un-masking. The password and the date lie inside that area.
constexpr int PosVersao = 0x14; // 32-bit little-endian version
constexpr int PosSenha = 0x42;  // 40 bytes: password in UCS-2LE, XOR the date mask
constexpr int TamanhoSenha = 40;
constexpr int PosDataCriacao = 0x72; // 8-byte little-endian double, days since 1899-12-30
constexpr std::array<unsigned char, 4> ChaveMascara = {0xC7, 0xDA, 0x39, 0x6B};
constexpr std::array<unsigned char, 4> MarcaPagina0 = {0x00, 0x01, 0x00, 0x00};

// Built from the highest byte down, so the result does not depend on the byte order of the
// machine: 01 00 00 00 gives 1. The caller must make sure that four bytes exist from pos on.
std::uint32_t leU32(const QByteArray& b, int pos) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b.at(pos + i));
    }
    return v;
}

// RC4 applied in place: the same operation masks and un-masks.
void rc4(const unsigned char* chave, std::size_t tamanhoChave, unsigned char* dados, std::size_t tamanho) {
    std::array<unsigned char, 256> s{};
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<unsigned char>(i);
    }
    // The key shuffles the table and is repeated to cover all 256 steps, so a key of 4 bytes is
    // used 64 times over. It must not be empty, because its length is a divisor.
    std::size_t j = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        j = (j + s[i] + chave[i % tamanhoChave]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::size_t a = 0;
    std::size_t b = 0;
    for (std::size_t k = 0; k < tamanho; ++k) {
        a = (a + 1) & 0xFF;
        b = (b + s[a]) & 0xFF;
        std::swap(s[a], s[b]);
        dados[k] ^= s[(s[a] + s[b]) & 0xFF];
    }
}

// Reads at fixed offsets without a length check; the caller tests the size first.
bool temAssinatura(const QByteArray& p) {
    for (std::size_t i = 0; i < MarcaPagina0.size(); ++i) {
        if (static_cast<unsigned char>(p.at(static_cast<qsizetype>(i))) != MarcaPagina0[i]) {
            return false;
        }
    }
    const QByteArray nome = p.mid(4, 16);
    // The explicit length keeps the final zero byte. Taken from the literal alone, the text would
    // have 15 bytes and never equal the 16-byte slice. An ACE name passes here and is left for the
    // version check to judge.
    return nome == QByteArray("Standard Jet DB\0", 16) || nome == QByteArray("Standard ACE DB\0", 16);
}

// libmdb reports damaged files on standard error; the program reports them in its own words.
// Everything runs on one thread, so redirecting the descriptor for the length of a call is safe.
class SilenciaStderr {
public:
    SilenciaStderr() {
        // Sends out text buffered earlier while the descriptor still points to the real standard
        // error. The flush in the destructor does the reverse, discarding what the library left in
        // the buffer before the descriptor is restored.
        std::fflush(stderr);
        salvo_ = ::dup(STDERR_FILENO);
        const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Redirects only when there is a saved copy to go back to; otherwise standard error stays
        // as it is.
        if (salvo_ >= 0 && nulo >= 0) {
            ::dup2(nulo, STDERR_FILENO);
        }
        if (nulo >= 0) {
            ::close(nulo);
        }
    }
    ~SilenciaStderr() {
        std::fflush(stderr);
        if (salvo_ >= 0) {
            ::dup2(salvo_, STDERR_FILENO);
            ::close(salvo_);
        }
    }
    SilenciaStderr(const SilenciaStderr&) = delete;
    SilenciaStderr& operator=(const SilenciaStderr&) = delete;

private:
    int salvo_ = -1;
};

// Owns a descriptor and closes it on every way out, which the many throws in verificaArquivo
// depend on. A negative value is accepted and not closed.
class Descritor {
public:
    explicit Descritor(int fd) : fd_(fd) {}
    ~Descritor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

QString textoErro(int codigo) {
    return QString::fromLocal8Bit(std::strerror(codigo));
}

// Everything the connection can tell about the file before libmdb reads it.
void verificaArquivo(const QString& arquivo, const QString& senha) {
    const QByteArray nome = QFile::encodeName(arquivo);
    const Descritor fd(::open(nome.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.fd() < 0) {
        // Saved at once, because building the messages may change errno.
        const int e = errno;
        // ENOTDIR means that a part of the path is a file and not a folder; for the user that is
        // also a file not found.
        if (e == ENOENT || e == ENOTDIR) {
            throw EBancoDados(
                QStringLiteral("Arquivo do banco de dados Access não encontrado: %1").arg(arquivo),
                EBancoDados::Tipo::Conexao, ConexaoAccess::CodigoArquivoInacessivel);
        }
        throw EBancoDados(QStringLiteral("Não foi possível abrir o arquivo do banco de dados Access %1: %2")
                              .arg(arquivo, textoErro(e)),
                          EBancoDados::Tipo::Conexao, ConexaoAccess::CodigoArquivoInacessivel);
    }
    struct stat st {};
    if (::fstat(fd.fd(), &st) != 0) {
        throw EBancoDados(QStringLiteral("Não foi possível abrir o arquivo do banco de dados Access %1: %2")
                              .arg(arquivo, textoErro(errno)),
                          EBancoDados::Tipo::Conexao, ConexaoAccess::CodigoArquivoInacessivel);
    }
    if (!S_ISREG(st.st_mode)) {
        // Thrown without CodigoArquivoInacessivel, as are the errors below for an empty file, a
        // bad header, a bad size and a wrong password: the file was reached but cannot be used.
        // Failures to open, lock or read it carry the code.
        throw EBancoDados(QStringLiteral("%1 não é um arquivo de banco de dados Access").arg(arquivo),
                          EBancoDados::Tipo::Conexao);
    }
    // A program that holds the file exclusively (rewriting it) keeps readers out, as the
    // database engine's exclusive mode does. A file system without locks lets everyone in.
    if (::flock(fd.fd(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        // The shared lock only tests for an exclusive holder and ends with the descriptor when
        // this function returns.
        throw EBancoDados(
            QStringLiteral("O arquivo do banco de dados Access %1 está bloqueado por outro processo")
                .arg(arquivo),
            EBancoDados::Tipo::Conexao, ConexaoAccess::CodigoArquivoInacessivel);
    }
    if (st.st_size == 0) {
        throw EBancoDados(
            QStringLiteral("O arquivo %1 está vazio: não é um banco de dados Access").arg(arquivo),
            EBancoDados::Tipo::Conexao);
    }

    QByteArray pagina0(CabecalhoJet::TamanhoCabecalho, '\0');
    qsizetype lidos = 0;
    // pread may deliver less than asked, so reading goes on from where it stopped. Zero means the
    // end of the file: a short file then leaves pagina0 below the header size, and CabecalhoJet
    // reports it as not an Access file.
    while (lidos < pagina0.size()) {
        const ssize_t n =
            ::pread(fd.fd(), pagina0.data() + lidos, static_cast<std::size_t>(pagina0.size() - lidos),
                    static_cast<off_t>(lidos));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EBancoDados(QStringLiteral("Não foi possível ler o arquivo do banco de dados Access %1: %2")
                                  .arg(arquivo, textoErro(errno)),
                              EBancoDados::Tipo::Conexao, ConexaoAccess::CodigoArquivoInacessivel);
        }
        if (n == 0) {
            break;
        }
        lidos += n;
    }
    pagina0.truncate(lidos);

    const CabecalhoJet cabecalho(pagina0);
    switch (cabecalho.situacao()) {
    case CabecalhoJet::Situacao::Valido:
        break;
    case CabecalhoJet::Situacao::NaoAccess:
        throw EBancoDados(QStringLiteral("O arquivo %1 não é um banco de dados Access").arg(arquivo),
                          EBancoDados::Tipo::Conexao);
    case CabecalhoJet::Situacao::VersaoNaoSuportada:
        throw EBancoDados(QStringLiteral("Formato de banco de dados Access não suportado em %1 (versão %2; "
                                         "aceita-se o formato Access 2000-2003)")
                              .arg(arquivo)
                              .arg(cabecalho.versao()),
                          EBancoDados::Tipo::Conexao);
    case CabecalhoJet::Situacao::Danificado:
        throw EBancoDados(QStringLiteral("O arquivo %1 está danificado: cabeçalho ilegível").arg(arquivo),
                          EBancoDados::Tipo::Conexao);
    }
    // Tested after the header, so that a file of another kind is named as such and not called
    // truncated. Even one byte beyond a whole number of pages is refused.
    if (st.st_size % CabecalhoJet::TamanhoPagina != 0) {
        throw EBancoDados(
            QStringLiteral("O arquivo %1 está truncado ou danificado (%2 bytes não formam páginas "
                           "inteiras)")
                .arg(arquivo)
                .arg(st.st_size),
            EBancoDados::Tipo::Conexao);
    }
    // Comes last because senhaConfere accepts nothing unless the header was found valid.
    if (!cabecalho.senhaConfere(senha)) {
        throw EBancoDados(QStringLiteral("Senha inválida para o banco de dados Access %1").arg(arquivo),
                          EBancoDados::Tipo::Conexao);
    }
}

QString arquivoDanificado(const QString& arquivo) {
    return QStringLiteral("O arquivo %1 está danificado ou truncado").arg(arquivo);
}

} // namespace

// ---------------------------------------------------------------------------------------------

CabecalhoJet::CabecalhoJet(const QByteArray& pagina0) {
    // The size is tested first, since the signature check and all the reads below use fixed
    // offsets.
    if (pagina0.size() < TamanhoCabecalho || !temAssinatura(pagina0)) {
        situacao_ = Situacao::NaoAccess;
        return;
    }
    versao_ = leU32(pagina0, PosVersao);
    // The offsets used from here on hold for Jet 4 only. versao_ stays set, so the caller can name
    // the version it refused.
    if (versao_ != VersaoJet4) {
        situacao_ = Situacao::VersaoNaoSuportada;
        return;
    }

    // Un-masks a copy; the bytes of the caller stay as they were read.
    QByteArray h = pagina0.left(TamanhoCabecalho);
    rc4(ChaveMascara.data(), ChaveMascara.size(), reinterpret_cast<unsigned char*>(h.data()) + InicioMascara,
        TamanhoMascara);

    std::uint64_t bits = 0;
    // Puts the eight little-endian bytes into one integer, whose bits are then taken as a double.
    for (int i = 7; i >= 0; --i) {
        bits = (bits << 8) | static_cast<unsigned char>(h.at(PosDataCriacao + i));
    }
    const double data = std::trunc(std::bit_cast<double>(bits));
    // The time of day has been cut off. A value that is not finite or does not fit 32 bits cannot
    // be converted to an integer with a defined result, so it is reported as damage.
    if (!std::isfinite(data) || data < std::numeric_limits<std::int32_t>::min() ||
        data > std::numeric_limits<std::int32_t>::max()) {
        situacao_ = Situacao::Danificado;
        return;
    }
    // Goes through the signed type because dates before 1899-12-30 are negative, and a negative
    // double has no defined conversion straight to unsigned.
    const auto mascara = static_cast<std::uint32_t>(static_cast<std::int32_t>(data));

    senhaUcs2_ = h.mid(PosSenha, TamanhoSenha);
    for (int i = 0; i < TamanhoSenha; ++i) {
        // Takes the four mask bytes in turn, lowest first. For 2000-01-01 the day number is 36526,
        // or 0x8EAE, so the mask repeats AE 8E 00 00, and a password beginning with "a" (61 00) is
        // stored as CF 8E.
        const auto m = static_cast<unsigned char>((mascara >> (8 * (i % 4))) & 0xFF);
        senhaUcs2_[i] = static_cast<char>(static_cast<unsigned char>(senhaUcs2_.at(i)) ^ m);
    }
    situacao_ = Situacao::Valido;
}

bool CabecalhoJet::temSenha() const {
    for (const char c : senhaUcs2_) {
        if (c != '\0') {
            return true;
        }
    }
    return false;
}

bool CabecalhoJet::senhaConfere(const QString& candidata) const {
    // The password field is filled only for a valid header; without this test an unread header
    // would look like a file with no password.
    if (situacao_ != Situacao::Valido) {
        return false;
    }
    if (!temSenha()) {
        // A file without a password accepts whatever candidate is given, a non-empty one included.
        return true;
    }
    // The field holds 20 UTF-16 units. A longer candidate cannot match and would write past the
    // end of the buffer below.
    if (candidata.size() * 2 > TamanhoSenha) {
        return false;
    }
    // Padded with zeros to the full field, so the comparison covers the length as well: "ab"
    // becomes 61 00 62 00 and 36 zeros, which differs from a stored "abc".
    QByteArray ucs2(TamanhoSenha, '\0');
    for (qsizetype i = 0; i < candidata.size(); ++i) {
        const char16_t u = candidata.at(i).unicode();
        ucs2[2 * i] = static_cast<char>(u & 0xFF);
        ucs2[2 * i + 1] = static_cast<char>((u >> 8) & 0xFF);
    }
    return ucs2 == senhaUcs2_;
}

// ---------------------------------------------------------------------------------------------

struct ConexaoAccess::Impl {
    ParametrosConexao parametros;
    // Null while the connection is closed; abre() sets it and fecha() closes and clears it.
    MdbHandle* mdb = nullptr;
    QString arquivo; // of the open connection, for messages
};

ConexaoAccess::ConexaoAccess() : d(std::make_unique<Impl>()) {}

ConexaoAccess::~ConexaoAccess() {
    fecha();
}

void ConexaoAccess::setDriverName(const QString& nome) {
    d->parametros.setDriverName(nome);
}

QString ConexaoAccess::driverName() const {
    return d->parametros.driverName();
}

void ConexaoAccess::limpaParametros() {
    d->parametros.limpa();
}

void ConexaoAccess::setParametro(const QString& nome, const QString& valor) {
    d->parametros.define(nome, valor);
}

QString ConexaoAccess::parametro(const QString& nome) const {
    return d->parametros.valor(nome);
}

void ConexaoAccess::abre() {
    // An open connection is kept even when the parameters have changed since; they take effect
    // only after fecha().
    if (d->mdb) {
        return;
    }
    const QString driver = driverName().trimmed();
    if (driver.compare(QLatin1String(DriverMSacc), Qt::CaseInsensitive) != 0) {
        if (driver.isEmpty()) {
            throw EBancoDados(QStringLiteral("Driver de banco de dados não informado (DriverID vazio)"),
                              EBancoDados::Tipo::Conexao);
        }
        throw EBancoDados(
            QStringLiteral("Driver de banco de dados não suportado: \"%1\" (a conexão Access aceita MSacc)")
                .arg(driver),
            EBancoDados::Tipo::Conexao);
    }
    const QString arquivo = parametro(QStringLiteral("Database"));
    // Only this test ignores spaces; the path itself is used exactly as given.
    if (arquivo.trimmed().isEmpty()) {
        throw EBancoDados(QStringLiteral("Arquivo do banco de dados Access não informado"),
                          EBancoDados::Tipo::Conexao);
    }
    verificaArquivo(arquivo, parametro(QStringLiteral("Password")));

    // Silences the library until the function is left, by return or by exception.
    const SilenciaStderr silencio;
    MdbHandle* mdb = mdb_open(QFile::encodeName(arquivo).constData(), MDB_NOFLAGS);
    if (!mdb) {
        throw EBancoDados(QStringLiteral("Não foi possível abrir o banco de dados Access %1").arg(arquivo),
                          EBancoDados::Tipo::Conexao);
    }
    // The catalogue is where a damaged file shows first.
    if (!mdb_read_catalog(mdb, MDB_TABLE) || mdb->num_catalog == 0) {
        // The handle does not belong to the object yet, so it must be closed here before the
        // exception leaves.
        mdb_close(mdb);
        throw EBancoDados(arquivoDanificado(arquivo) + QStringLiteral(": catálogo ilegível"),
                          EBancoDados::Tipo::Conexao);
    }
    d->mdb = mdb;
    d->arquivo = arquivo;
}

void ConexaoAccess::fecha() {
    if (d->mdb) {
        const SilenciaStderr silencio;
        mdb_close(d->mdb);
        d->mdb = nullptr;
    }
}

bool ConexaoAccess::aberta() const {
    return d->mdb != nullptr;
}

std::int64_t ConexaoAccess::contaLinhas(const QString& tabela, const QString& coluna,
                                        const QStringList& valores) {
    if (!d->mdb) {
        throw EBancoDados(QStringLiteral("Conexão com o banco de dados Access não está aberta"),
                          EBancoDados::Tipo::Conexao);
    }
    const SilenciaStderr silencio;

    QByteArray nomeTabela = tabela.toUtf8();
    MdbTableDef* t = mdb_read_table_by_name(d->mdb, nomeTabela.data(), MDB_TABLE);
    if (!t) {
        throw EBancoDados(
            QStringLiteral("Tabela %1 não encontrada no banco de dados Access %2").arg(tabela, d->arquivo));
    }
    // Frees the table definition on every exit, exceptions included. It is declared after silencio
    // and so destroyed before it, while standard error is still muted.
    struct Libera {
        MdbTableDef* t;
        ~Libera() { mdb_free_tabledef(t); }
    } libera{t};

    if (!mdb_read_columns(t)) {
        throw EBancoDados(arquivoDanificado(d->arquivo) +
                          QStringLiteral(": colunas da tabela %1 ilegíveis").arg(tabela));
    }
    // The first column whose name matches wins, with letter case ignored. The index counts from 0,
    // and -1 means not found.
    int indice = -1;
    for (unsigned int i = 0; i < t->num_cols; ++i) {
        const auto* c = static_cast<const MdbColumn*>(g_ptr_array_index(t->columns, i));
        if (QString::fromUtf8(c->name).compare(coluna, Qt::CaseInsensitive) == 0) {
            indice = static_cast<int>(i);
            break;
        }
    }
    if (indice < 0) {
        throw EBancoDados(QStringLiteral("Coluna %1 não encontrada na tabela %2 do banco de dados Access %3")
                              .arg(coluna, tabela, d->arquivo));
    }

    // Converted once, before the rows are read. Unlike the column name, values are compared byte
    // for byte, so letter case and trailing spaces count.
    std::vector<QByteArray> procurados;
    procurados.reserve(static_cast<std::size_t>(valores.size()));
    for (const QString& v : valores) {
        procurados.push_back(v.toUtf8());
    }

    // The library writes at most bind_size bytes, its terminating zero included.
    std::vector<char> valor(std::max<std::size_t>(d->mdb->bind_size, MDB_BIND_SIZE) + 1, '\0');
    int tamanho = 0;
    // libmdb numbers columns from 1, hence the added one. It keeps the address and writes each
    // fetched row there, so valor must not be resized or freed during the loop.
    mdb_bind_column(t, indice + 1, valor.data(), &tamanho);
    mdb_rewind_table(t);

    // The table definition keeps its own row count; rows that cannot be reached (pages cut off
    // the end of the file, a damaged chain) make the two differ, and a count over them would
    // silently miss entries.
    const std::int64_t esperadas = t->num_rows;
    std::int64_t linhas = 0;
    std::int64_t iguais = 0;
    while (mdb_fetch_row(t)) {
        // Stops a damaged chain from being followed without end, and still leaves the two counts
        // different: with 3 rows expected, the loop ends at 4 and the check below throws.
        if (++linhas > esperadas) {
            break;
        }
        // Guarantees an end for the text, which is read up to its first zero byte.
        valor.back() = '\0';
        const QByteArray lido(valor.data());
        for (const QByteArray& p : procurados) {
            if (lido == p) {
                ++iguais;
                // A row counts once, even when the same value was asked for twice.
                break;
            }
        }
    }
    // Too few rows are refused like too many, even when matches were already found, so a count is
    // returned only for a table read in full.
    if (linhas != esperadas) {
        throw EBancoDados(arquivoDanificado(d->arquivo) +
                          QStringLiteral(": a tabela %1 registra %2 linhas e %3 puderam ser lidas")
                              .arg(tabela)
                              .arg(esperadas)
                              .arg(linhas));
    }
    return iguais;
}

} // namespace db
