// The cheque registry lookup through the reader process quelvano-ccf, side by side with the same
// lookup on the Access connection in-process (the floor), on a copy of the registry fixture:
//
//   bench_registro_cheques [lookups]                 default 2000 of each
//   bench_registro_cheques --danificados [copies] [seed]
//       reads that many randomly damaged copies of the registry through the reader (default 300):
//       how many were answered, failed, or cost the reader its life; the caller goes on throughout.
#include "platform/db/AccessMdb.h"
#include "platform/db/ConexaoAccessIsolada.h"
#include "util/Erro.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString Senha = QStringLiteral("Ccf#2026!");
const QString Tabela = QStringLiteral("CCF");
const QString Coluna = QStringLiteral("CGC_CPF_CCF");

QByteArray fixture() {
    QFile f(QStringLiteral(QUELVANO_FIXTURES_DIR "/ccf.mdb"));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fixture ccf.mdb missing\n");
        std::exit(1);
    }
    return f.readAll();
}

// Replaces a file of the same name and returns its path. Leaving the function closes f, which
// flushes it, so that a connection opened afterwards reads the new content.
QString grava(const QTemporaryDir& pasta, const QString& nome, const QByteArray& bytes) {
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(caminho));
        std::exit(1);
    }
    return caminho;
}

// Leaves the connection closed with its new settings; the caller opens it. As a template it takes
// the in-process and the reader connection through the same steps.
template <typename Conexao>
void prepara(Conexao& cnx, const QString& arquivo) {
    cnx.fecha();
    cnx.setDriverName(QString::fromLatin1(db::ConexaoAccess::DriverMSacc));
    cnx.setParametro(QStringLiteral("Database"), arquivo);
    cnx.setParametro(QStringLiteral("Password"), Senha);
}

// Microseconds per lookup, one identifier that is in the registry and one that is not in turn.
template <typename Conexao>
std::vector<double> mede(Conexao& cnx, int consultas) {
    // One lookup carries both spellings: the 11 digits, and the same number padded with zeros to
    // 14.
    const QStringList presente = {QStringLiteral("52998224725"), QStringLiteral("00052998224725")};
    const QStringList ausente = {QStringLiteral("12345678909"), QStringLiteral("00012345678909")};
    std::vector<double> tempos;
    tempos.reserve(static_cast<std::size_t>(consultas));
    for (int i = 0; i < consultas; ++i) {
        QElapsedTimer relogio;
        relogio.start();
        const std::int64_t n = cnx.contaLinhas(Tabela, Coluna, i % 2 == 0 ? presente : ausente);
        // The time is taken before the count is checked, so the check is not measured. Even passes
        // must find 1 row and odd ones 0; a wrong count ends the program, since the time of a
        // wrong answer means nothing.
        tempos.push_back(static_cast<double>(relogio.nsecsElapsed()) / 1000.0);
        if (n != (i % 2 == 0 ? 1 : 0)) {
            std::fprintf(stderr, "wrong count %lld\n", static_cast<long long>(n));
            std::exit(1);
        }
    }
    std::sort(tempos.begin(), tempos.end());
    return tempos;
}

// Needs a sorted, non-empty list: quantil picks by position and t.back() is taken as the maximum.
void imprime(const char* nome, const std::vector<double>& t) {
    double soma = 0;
    for (const double v : t) {
        soma += v;
    }
    // The position is rounded down: with 2000 times, 0.5 * 1999 = 999.5 gives index 999 and 0.99 *
    // 1999 = 1979.01 gives 1979.
    const auto quantil = [&](double q) {
        return t[static_cast<std::size_t>(q * static_cast<double>(t.size() - 1))];
    };
    std::printf("%-12s lookups %6zu  mean %8.1f us  median %8.1f us  p99 %8.1f us  max %8.1f us\n", nome,
                t.size(), soma / static_cast<double>(t.size()), quantil(0.5), quantil(0.99), t.back());
}

int comparacao(int consultas) {
    QTemporaryDir pasta;
    const QString arquivo = grava(pasta, QStringLiteral("ccf.mdb"), fixture());
    db::ConexaoAccess local;
    prepara(local, arquivo);
    local.abre();
    db::ConexaoAccessIsolada isolada;
    prepara(isolada, arquivo);
    QElapsedTimer partida;
    partida.start();
    isolada.abre();
    std::printf("reader started and registry opened in %.1f ms\n",
                static_cast<double>(partida.nsecsElapsed()) / 1e6);
    // Warm both, then measure in alternating rounds so that the machine's noise hits both alike.
    mede(local, 100);
    mede(isolada, 100);
    std::vector<double> tLocal;
    std::vector<double> tIsolada;
    for (int rodada = 0; rodada < 4; ++rodada) {
        // Integer division: 2000 lookups make four rounds of 500, while 10 make four rounds of 2,
        // 8 in all.
        const std::vector<double> a = mede(local, consultas / 4);
        const std::vector<double> b = mede(isolada, consultas / 4);
        tLocal.insert(tLocal.end(), a.begin(), a.end());
        tIsolada.insert(tIsolada.end(), b.begin(), b.end());
    }
    // Each round arrives sorted, but the rounds joined end to end are not, and imprime picks by
    // position.
    std::sort(tLocal.begin(), tLocal.end());
    std::sort(tIsolada.begin(), tIsolada.end());
    imprime("in-process", tLocal);
    imprime("reader", tIsolada);
    return 0;
}

// The seed fixes the sequence of damage for a given fixture, so a run can be repeated. Each pass
// reads one damaged copy and then the sound one through the same connection; a wrong count from
// the sound one stops the run with 1.
int danificados(int copias, quint32 semente) {
    const QByteArray bom = fixture();
    QTemporaryDir pasta;
    const QString sao = grava(pasta, QStringLiteral("sao.mdb"), bom);
    QRandomGenerator aleatorio(semente);
    db::ConexaoAccessIsolada cnx;
    int respostas = 0;
    int respostasDiferentes = 0;
    int falhas = 0;
    int leitoresPerdidos = 0;
    int semResposta = 0;
    QElapsedTimer relogio;
    relogio.start();
    for (int i = 0; i < copias; ++i) {
        QByteArray b = bom;
        // About one copy in ten is cut short instead, to a length from 0 to one byte less than the
        // original.
        if (aleatorio.bounded(10) == 0) {
            b.truncate(aleatorio.bounded(static_cast<int>(bom.size())));
        } else {
            // 1 to 16 bytes changed anywhere past the header that the connection checks itself.
            const int alteracoes = 1 + aleatorio.bounded(16);
            for (int k = 0; k < alteracoes; ++k) {
                const int pos =
                    db::CabecalhoJet::TamanhoCabecalho +
                    aleatorio.bounded(static_cast<int>(bom.size()) - db::CabecalhoJet::TamanhoCabecalho);
                // A position can come up twice and the new value can equal the old, so fewer bytes
                // than alteracoes may really differ.
                b[pos] = static_cast<char>(aleatorio.bounded(256));
            }
        }
        prepara(cnx, grava(pasta, QStringLiteral("danificado.mdb"), b));
        try {
            cnx.abre();
            const std::int64_t n = cnx.contaLinhas(Tabela, Coluna, {QStringLiteral("52998224725")});
            ++respostas;
            // Another count is still an answer, not a failure: the damage may have reached the row
            // looked up while the file stayed readable.
            respostasDiferentes += n != 1 ? 1 : 0;
        } catch (const EBancoDados& e) {
            ++falhas;
            // The kind of failure is told only by the message text, so a change to that wording
            // must be made here too. Both kinds are also counted in falhas.
            if (e.mensagem().contains(QStringLiteral("terminou sem responder"))) {
                ++leitoresPerdidos;
                std::printf("reader lost on copy %d\n", i);
            } else if (e.mensagem().contains(QStringLiteral("não respondeu"))) {
                ++semResposta;
            }
        }
        // The caller goes on: the sound registry is read as before.
        prepara(cnx, sao);
        // Outside the try, so a failure to open the sound file is not counted in falhas but leaves
        // the function as an exception.
        cnx.abre();
        if (cnx.contaLinhas(Tabela, Coluna, {QStringLiteral("52998224725")}) != 1) {
            std::fprintf(stderr, "the sound registry was misread after copy %d\n", i);
            return 1;
        }
    }
    std::printf("%d damaged copies (seed %u) in %.1f s: %d answered (%d with another count than the sound "
                "file's), %d failed (%d readers lost, %d timed out); the caller went on after every one\n",
                copias, semente, static_cast<double>(relogio.elapsed()) / 1000.0, respostas,
                respostasDiferentes, falhas, leitoresPerdidos, semResposta);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    db::ConexaoAccessIsolada::setProgramaPadrao(QStringLiteral(QUELVANO_CCF_EXE));
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == QLatin1String("--danificados")) {
            // Text that is not a number reads as 0, which the max below raises to one copy.
            const int copias = args.size() > 1 ? args.at(1).toInt() : 300;
            const quint32 semente = args.size() > 2 ? args.at(2).toUInt() : 14;
            return danificados(std::max(copias, 1), semente);
        }
        // At least 8 lookups, so that each of the four rounds has 2 or more and imprime gets no
        // empty list. Text that is not a number reads as 0 and so gives 8.
        return comparacao(std::max(args.isEmpty() ? 2000 : args.at(0).toInt(), 8));
    } catch (const EQuelvano& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensagem()));
        return 1;
    }
}
