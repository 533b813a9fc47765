// Cost of registering a consultation as the exchange does it: the back-office connection is
// checked before every request file (kept while it serves; a re-open would close the history, and
// the registration would then reload the day's consultations before appending). Measured on an
// embedded database that already holds no row and many rows for today; the two costs must be the
// same, since a reload fetches rows only as they are shown.
//
//   bench_registro [registrations=200] [rows-already-today=10000]
#include "data/DM.h"
#include "data/ParametrosComportamento.h"
#include "exchange/RegistroConsulta.h"
#include "monitor/HistoricoConsultas.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "support/BaseGestaoTeste.h"
#include "util/Erro.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr int Aquecimento = 10;

// One database with its data module, view and register, as the running program holds them.
class Banco {
public:
    Banco(int linhasAntes, const QDate& hoje)
        : linhasAntes_(linhasAntes), historico_(dm_.QryQuelvanoGST), registro_(historico_, parametros_) {
        if (!pasta_.isValid()) {
            throw std::runtime_error("no temporary folder");
        }
        const QString arquivo = pasta_.filePath(QStringLiteral("GESTAO.FDB"));
        criaBaseGestao(arquivo, ConteudoBase::Esquema);
        abreBaseEmbutida(dm_.FCnxGestao, arquivo);
        if (linhasAntes > 0) {
            // From midnight, one second apart: all before the moments registered (from noon on).
            preencheRegistroDoDia(dm_.FCnxGestao, hoje, linhasAntes);
        }
        // Today from noon on, a millisecond apart: every registration is today's newest.
        registro_.defineRelogio([this, hoje] {
            return DateTime::fromQDateTime(QDateTime(hoje, QTime(12, 0)).addMSecs(passo_++));
        });
    }

    // One request file's worth: check the connection, register. Returns the nanoseconds of each.
    std::pair<qint64, qint64> registraUm() {
        QElapsedTimer relogio;
        relogio.start();
        QString erro;
        if (!dm_.Conectar(erro, false)) {
            throw std::runtime_error("connection check failed: " + erro.toStdString());
        }
        const qint64 reabertura = relogio.nsecsElapsed();
        registro_.RegistraDadosProcessados(
            QStringLiteral("52998224725"), QString(), QString(), QStringLiteral("MARIA DA SILVA"), QString(),
            QString(), QStringLiteral("01"), QStringLiteral("OPERADOR"), QStringLiteral("FISCAL"), 1, 1,
            Currency::fromUnits(100), Currency::fromUnits(1000), Currency::fromUnits(500));
        return {reabertura, relogio.nsecsElapsed() - reabertura};
    }

    int linhasAntes() const { return linhasAntes_; }
    int linhasBuscadas() const { return dm_.QryQuelvanoGST.linhasCarregadas(); }

private:
    QTemporaryDir pasta_;
    int linhasAntes_;
    TDM dm_;
    ParametrosComportamento parametros_;
    THistoricoConsultas historico_;
    TRegistroConsulta registro_;
    int passo_ = 0;
};

struct Amostras {
    std::vector<double> reabertura; // ms
    std::vector<double> registro;   // ms

    static double mediana(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    }
    static double media(const std::vector<double>& v) {
        return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    }
};

void imprime(const Banco& b, const Amostras& a) {
    std::printf("rows already today: %6d  registrations: %zu  ms/registration: mean %8.3f  median %8.3f  "
                "(median connection check %.3f + register %.3f)  rows fetched by the view: %d\n",
                b.linhasAntes(), a.registro.size(),
                Amostras::media(a.reabertura) + Amostras::media(a.registro),
                Amostras::mediana(a.reabertura) + Amostras::mediana(a.registro),
                Amostras::mediana(a.reabertura), Amostras::mediana(a.registro), b.linhasBuscadas());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = true;
    const int registros = args.size() > 1 ? args.at(1).toInt(&ok) : 200;
    bool ok2 = true;
    const int linhas = args.size() > 2 ? args.at(2).toInt(&ok2) : 10000;
    if (!ok || !ok2 || registros <= 0 || linhas < 0) {
        std::fprintf(stderr, "usage: bench_registro [registrations=200] [rows-already-today=10000]\n");
        return 2;
    }
    try {
        const QDate hoje = QDate::currentDate();
        Banco vazio(0, hoje);
        Banco cheio(linhas, hoje);
        Amostras amostrasVazio;
        Amostras amostrasCheio;
        // The two databases take turns, so that the machine's load weighs on both alike.
        for (int i = 0; i < Aquecimento + registros; ++i) {
            for (int k = 0; k < 2; ++k) {
                const bool primeiroVazio = (i % 2 == 0) == (k == 0);
                Banco& b = primeiroVazio ? vazio : cheio;
                Amostras& a = primeiroVazio ? amostrasVazio : amostrasCheio;
                const auto [reabertura, registro] = b.registraUm();
                if (i >= Aquecimento) {
                    a.reabertura.push_back(static_cast<double>(reabertura) / 1e6);
                    a.registro.push_back(static_cast<double>(registro) / 1e6);
                }
            }
        }
        imprime(vazio, amostrasVazio);
        imprime(cheio, amostrasCheio);
        std::printf("median register cost, %d rows / empty: %.2f\n", linhas,
                    Amostras::mediana(amostrasCheio.registro) / Amostras::mediana(amostrasVazio.registro));
    } catch (const EQuelvano& e) {
        std::fprintf(stderr, "bench_registro: %s\n", e.mensagem().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_registro: %s\n", e.what());
        return 1;
    }
    return 0;
}
