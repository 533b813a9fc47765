#include "shell/ExecucaoHeadless.h"

#include "monitor/LogAplicacao.h"
#include "platform/AvisoServico.h"
#include "platform/InstanciaUnica.h"
#include "platform/PastaEstado.h"
#include "platform/PulsoServico.h"
#include "platform/SinaisTermino.h"
#include "platform/VersaoExe.h"
#include "shell/Encerramento.h"
#include "shell/EscritaMetricas.h"
#include "shell/Inicializacao.h"
#include "shell/Jornal.h"
#include "shell/JornalRespostas.h"
#include "shell/LinhaComando.h"
#include "shell/MensagemConsole.h"
#include "shell/ServicoQuelvano.h"
#include "shell/StatusServico.h"
#include "util/MetricasServico.h"

#include <QCoreApplication>
#include <QDateTime>

int ExecutaHeadless(int argc, char* argv[], bool depuracao, const QString& aNomeMarca) {
    TMensagemConsole mensagens;
    // Before the mark, which lives in the state folder when one is chosen.
    if (QString erro; !VerificaPastaEstado(erro)) {
        mensagens.MensagemErro(erro);
        return 1;
    }
    QString erroMarca;
    if (MarcaInstanciaOcupada(aNomeMarca, erroMarca)) {
        mensagens.MensagemInformacao(TextosInicio::OutraInstancia);
        return 1;
    }
    if (!erroMarca.isEmpty()) {
        // Running without the mark could put two copies over the same folders.
        mensagens.MensagemErro(erroMarca);
        return 1;
    }

    QCoreApplication app(argc, argv);
    MetricasServico& metricas = MetricasServico::doProcesso();
    metricas.defineInicio(QDateTime::currentMSecsSinceEpoch(), BuscaVersaoExe());
    TServicoQuelvano servico(mensagens);
    // The error list holds what needs someone: its entries are the journal's errors.
    QObject::connect(&servico.errosDepuracao, &TErrosDepuracao::erroGravado,
                     [](const QString& entrada) { EscreveJornal(PrioridadeJornal::Erro, entrada); });
    // A failure that recurs on every tick: a reminder a minute with its count, not a line a tick.
    QObject::connect(&servico.errosDepuracao, &TErrosDepuracao::erroRepetido,
                     [](const QString& lembrete) { EscreveJornal(PrioridadeJornal::Erro, lembrete); });
    if (depuracao) {
        QObject::connect(&servico.errosDepuracao, &TErrosDepuracao::linhaDepuracaoGravada,
                         [](const QString& linha) { EscreveRastro(linha); });
    }
    auto atencao = [](const QString& aviso) { EscreveJornal(PrioridadeJornal::Atencao, aviso); };

    // Headless, the journal is the day's view: one line per reply.
    QObject::connect(&servico.troca, &TrocaPDV::respostaPublicada, [](const RespostaPublicada& resposta) {
        EscreveJornal(PrioridadeJornal::Informacao, LinhaJornalResposta(resposta));
    });

    TLogAplicacao log(servico.dm);
    if (ExecutaInicializacao(servico, mensagens, log).encerrar) {
        return 1;
    }

    // The figures for the chain's monitoring, in a file a node exporter serves; written once more at
    // closing, so the last answers are in it.
    TEscritaMetricas escritaMetricas(metricas, TEscritaMetricas::CaminhoConfigurado([](const QString& nome) {
                                         const QByteArray variavel = nome.toLocal8Bit();
                                         return qEnvironmentVariableIsSet(variavel.constData())
                                                    ? qEnvironmentVariable(variavel.constData())
                                                    : QString();
                                     }));
    QObject::connect(&escritaMetricas, &TEscritaMetricas::falhou, atencao);

    // Returns only when this process was not among those ended, or when logging or saving failed
    // (then the error list has the reason and the program stays up, as the window stays open).
    TEncerramento encerramento(servico, log);
    auto fecha = [&encerramento, &escritaMetricas, atencao] {
        if (const QString erro = AvisaServicoEncerrando(); !erro.isEmpty()) {
            atencao(erro);
        }
        escritaMetricas.grava();
        if (encerramento.FormClose()) {
            QCoreApplication::exit(0);
        }
    };
    QObject::connect(&servico, &TServicoQuelvano::fechamentoSolicitado, &app, fecha, Qt::QueuedConnection);

    TSinaisTermino sinais;
    QString erroSinais;
    if (!sinais.instala(erroSinais)) {
        EscreveJornal(PrioridadeJornal::Erro,
                      QStringLiteral("Não foi possível tratar SIGTERM/SIGINT: ") + erroSinais);
        return 1;
    }
    QObject::connect(&sinais, &TSinaisTermino::recebido, &app, fecha);

    // The start-up has switched debug mode off; the option takes effect from here on.
    if (depuracao) {
        servico.errosDepuracao.setModoDepuracao(true);
    }
    // A service has no switch to click.
    servico.errosDepuracao.executaProtegido([&servico] { servico.setTsPrincipal(true); });
    // The status line from here on, the first one with READY=1.
    TStatusServico status(servico);
    QObject::connect(&status, &TStatusServico::falhou, atencao);
    if (const QString erro = status.avisaPronto(); !erro.isEmpty()) {
        atencao(erro);
    }
    // From here on the event loop proves it turns, while the manager's watchdog asks for it.
    TPulsoServico pulso;
    QObject::connect(&pulso, &TPulsoServico::falhou, atencao);
    pulso.inicia();
    escritaMetricas.inicia();
    return app.exec();
}

QString NomeMarcaServico(const QString& aNomeExecutavel) {
    if (aNomeExecutavel.size() > 1 && aNomeExecutavel.endsWith(QLatin1Char('d'))) {
        return aNomeExecutavel.chopped(1);
    }
    return aNomeExecutavel;
}
