// The quelvano executable: the main window when a display is at hand, else (or with --headless)
// the headless front end: the same start-up as the window, then the exchange switched on, until
// SIGTERM, SIGINT or the automatic closing runs the closing sequence.
//
//   quelvano [--headless] [--debug]   run (debug mode on: trace lines on standard output)
//   quelvano --version | --help       print the version, or the usage, and end

#include "monitor/LogAplicacao.h"
#include "platform/AvisoServico.h"
#include "platform/InstanciaUnica.h"
#include "platform/PastaEstado.h"
#include "platform/SinaisTermino.h"
#include "platform/VersaoExe.h"
#include "shell/Encerramento.h"
#include "shell/Inicializacao.h"
#include "shell/MensagemConsole.h"
#include "shell/ServicoQuelvano.h"
#include "shell/gui/ExecucaoJanela.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// A reader of the output that has gone (a pipe into a log tool that stopped) must not end the
// program halfway through a request file: the write fails instead and the line is lost.
void ignoraLeitorAusente() {
    struct sigaction acao {};
    acao.sa_handler = SIG_IGN;
    sigemptyset(&acao.sa_mask);
    ::sigaction(SIGPIPE, &acao, nullptr);
}

void escreveLinha(std::FILE* destino, const QString& texto) {
    const QByteArray linha = (texto + QLatin1Char('\n')).toUtf8();
    std::fwrite(linha.constData(), 1, static_cast<std::size_t>(linha.size()), destino);
    std::fflush(destino);
}

const char* const Ajuda = R"(Uso: quelvano [--headless] [--debug] | --version | --help

Responde aos pedidos dos PDVs a partir do banco da retaguarda. Com uma tela à mão mostra a janela;
sem tela, ou com --headless, roda como serviço até receber SIGTERM ou SIGINT (ou até o
encerramento automático), que executam o fechamento.

  --headless   sem janela: caixas e ocorrências na saída de erros
  --debug      liga o modo depuração: o rastro na saída padrão
  --version    mostra a versão
  --help       mostra este uso

Ambiente: QUELVANO_STATE_DIR (pasta de QUELVANO.ini e da marca de instância única; sem ela, a pasta
do executável), QUELVANO_SCONF_KEY, QUELVANO_PINPAD_ALPHABET, QUELVANO_CHEQSAT_PASSWORD; sconf.xml
fica ao lado do executável ou na pasta do Marvion no PATH.

Saída: 0 fechamento normal; 1 a inicialização pediu o fim, outra instância roda ou a pasta de
estado é inutilizável; 2 uso incorreto.
)";

struct Opcoes {
    bool ajuda = false;
    bool versao = false;
    bool depuracao = false;
    bool headless = false;
    QString invalida;
};

Opcoes leOpcoes(int argc, char* argv[]) {
    Opcoes o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            o.ajuda = true;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            o.versao = true;
        } else if (std::strcmp(argv[i], "--debug") == 0) {
            o.depuracao = true;
        } else if (std::strcmp(argv[i], "--headless") == 0) {
            o.headless = true;
        } else {
            o.invalida = QString::fromLocal8Bit(argv[i]);
        }
    }
    return o;
}

} // namespace

int main(int argc, char* argv[]) {
    ignoraLeitorAusente();
    const Opcoes opcoes = leOpcoes(argc, argv);
    if (!opcoes.invalida.isEmpty()) {
        escreveLinha(stderr, QStringLiteral("Opção desconhecida: ") + opcoes.invalida);
        escreveLinha(stderr, QStringLiteral("Uso: quelvano [--headless] [--debug] | --version | --help"));
        return 2;
    }
    if (opcoes.ajuda) {
        std::fputs(Ajuda, stdout);
        return 0;
    }
    if (opcoes.versao) {
        escreveLinha(stdout, QStringLiteral("Quelvano ") + BuscaVersaoExe());
        return 0;
    }

    // Without --headless and with a display at hand, the program runs its window.
    if (!opcoes.headless && JanelaDisponivel()) {
        return ExecutaJanela(argc, argv, opcoes.depuracao);
    }

    MensagemConsole mensagens;
    // Before the mark, which lives in the state folder when one is chosen.
    if (QString erro; !VerificaPastaEstado(erro)) {
        mensagens.MensagemErro(erro);
        return 1;
    }
    if (ProgramaEstaRodando(QStringLiteral("TFrmPrincipal"))) {
        mensagens.MensagemInformacao(TextosInicio::OutraInstancia);
        return 1;
    }

    QCoreApplication app(argc, argv);
    TServicoQuelvano servico(mensagens);
    QObject::connect(&servico.errosDepuracao, &TErrosDepuracao::erroGravado,
                     [](const QString& entrada) { escreveLinha(stderr, entrada); });
    if (opcoes.depuracao) {
        QObject::connect(&servico.errosDepuracao, &TErrosDepuracao::linhaDepuracaoGravada,
                         [](const QString& linha) { escreveLinha(stdout, linha); });
    }

    TLogAplicacao log(servico.dm);
    if (ExecutaInicializacao(servico, mensagens, log).encerrar) {
        return 1;
    }

    // Returns only when this process was not among those ended, or when logging or saving failed
    // (then the error list has the reason and the program stays up, as the window stays open).
    TEncerramento encerramento(servico, log);
    auto fecha = [&encerramento] {
        if (const QString erro = AvisaServicoEncerrando(); !erro.isEmpty()) {
            escreveLinha(stderr, erro);
        }
        if (encerramento.FormClose()) {
            QCoreApplication::exit(0);
        }
    };
    QObject::connect(&servico, &TServicoQuelvano::fechamentoSolicitado, &app, fecha, Qt::QueuedConnection);

    TSinaisTermino sinais;
    QString erroSinais;
    if (!sinais.instala(erroSinais)) {
        escreveLinha(stderr, QStringLiteral("Não foi possível tratar SIGTERM/SIGINT: ") + erroSinais);
        return 1;
    }
    QObject::connect(&sinais, &TSinaisTermino::recebido, &app, fecha);

    // The start-up has switched debug mode off; the option takes effect from here on.
    if (opcoes.depuracao) {
        servico.errosDepuracao.setModoDepuracao(true);
    }
    // A service has no switch to click.
    servico.errosDepuracao.executaProtegido([&servico] { servico.setTsPrincipal(true); });
    if (const QString erro = AvisaServicoPronto(); !erro.isEmpty()) {
        escreveLinha(stderr, erro);
    }
    return app.exec();
}
