// The service program tells its service manager (NOTIFY_SOCKET, as systemd gives a Type=notify
// unit) when the start-up is over and when the closing begins: READY=1 only once the connection is
// open, the folders are checked and the exchange is on; never from a start-up that asks the
// program to end; STOPPING=1 when SIGTERM starts the closing sequence.

#include "support/HeadlessTeste.h"
#include "support/SocketNotificacao.h"

#include <QDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString Pronto = QStringLiteral("READY=1");
const QString Encerrando = QStringLiteral("STOPPING=1");

ProcessoHeadless servicoNotificando(const InstalacaoHeadless& inst, const SocketNotificacao& socket,
                                    const QStringList& argumentos = {QStringLiteral("--headless")}) {
    return ProcessoHeadless(inst.exe, inst.argumentos(argumentos), inst.ambiente() << socket.variavel());
}

class ServicoNotificacao : public TesteHeadless {};
INSTANCIA_PROGRAMAS_HEADLESS(ServicoNotificacao);

TEST_P(ServicoNotificacao, ReadyOnceAtWorkAndStoppingWhenSigtermStartsTheClosing) {
    InstalacaoHeadless inst(GetParam());
    const bool servidor = inst.usaServidor();
    inst.gravaSconf();
    SocketNotificacao socket;
    ProcessoHeadless servico = servicoNotificando(inst, socket);
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(socket.espera(Pronto)) << servico.relato().toStdString();
    if (servidor) {
        // On a server the log can be read while the service runs: the start-up had logged its
        // "Abertura" through the open connection before saying it was ready.
        EXPECT_EQ(inst.descricoesLog(), QStringList{QStringLiteral("Abertura")});
    }
    // At work: a request is answered without any further notice to the manager.
    inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.001")); }))
        << servico.relato().toStdString();
    EXPECT_EQ(socket.recebidas().count(Pronto), 1);
    EXPECT_FALSE(socket.recebidas().contains(Encerrando));

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
    EXPECT_TRUE(servico.linhasErro().isEmpty()) << servico.relato().toStdString();
    const QStringList recebidas = socket.recebidas();
    ASSERT_TRUE(recebidas.contains(Encerrando)) << recebidas.join(u'|').toStdString();
    EXPECT_LT(recebidas.indexOf(Pronto), recebidas.indexOf(Encerrando));
    EXPECT_EQ(inst.descricoesLog(), (QStringList{QStringLiteral("Abertura"), QStringLiteral("Fechamento")}));
}

TEST_P(ServicoNotificacao, AStartUpThatAsksTheProgramToEndIsNeverReady) {
    struct Caso {
        const char* nome;
        std::function<void(InstalacaoHeadless&)> prepara;
    };
    const Caso casos[] = {
        {"database missing",
         [](InstalacaoHeadless& i) {
             i.sconf.campos[5] = QDir(i.base.pasta()).filePath(QStringLiteral("NAO-EXISTE.FDB"));
             i.gravaSconf();
         }},
        {"receive folder missing",
         [](InstalacaoHeadless& i) {
             i.gravaSconf();
             QDir(i.recebe).removeRecursively();
         }},
        {"installation file missing", [](InstalacaoHeadless&) {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        InstalacaoHeadless inst(GetParam());
        c.prepara(inst);
        SocketNotificacao socket;
        ProcessoHeadless servico = servicoNotificando(inst, socket);
        ASSERT_TRUE(servico.inicia());
        ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
        EXPECT_EQ(servico.codigoSaida(), 1) << servico.relato().toStdString();
        EXPECT_FALSE(servico.caixas().isEmpty()) << servico.relato().toStdString();
        EXPECT_FALSE(socket.recebidas().contains(Pronto)) << socket.recebidas().join(u'|').toStdString();
    }
}

TEST_P(ServicoNotificacao, ASecondCopyIsNeverReady) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    SocketNotificacao primeiroSocket;
    ProcessoHeadless primeiro = servicoNotificando(inst, primeiroSocket);
    ASSERT_TRUE(primeiro.inicia());
    ASSERT_TRUE(primeiroSocket.espera(Pronto)) << primeiro.relato().toStdString();

    SocketNotificacao segundoSocket;
    ProcessoHeadless segundo = servicoNotificando(inst, segundoSocket);
    ASSERT_TRUE(segundo.inicia());
    ASSERT_TRUE(segundo.esperaFim()) << segundo.relato().toStdString();
    EXPECT_EQ(segundo.codigoSaida(), 1);
    EXPECT_TRUE(segundoSocket.recebidas().isEmpty()) << segundoSocket.recebidas().join(u'|').toStdString();

    primeiro.sinal(SIGTERM);
    ASSERT_TRUE(primeiro.esperaFim()) << primeiro.relato().toStdString();
    EXPECT_EQ(primeiro.codigoSaida(), 0);
}

TEST_P(ServicoNotificacao, ASocketNobodyListensOnDoesNotStopTheService) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    const QString semOuvinte = QDir(inst.base.pasta()).filePath(QStringLiteral("ninguem"));
    ProcessoHeadless servico(inst.exe, inst.argumentos({QStringLiteral("--headless")}),
                             inst.ambiente() << QStringLiteral("NOTIFY_SOCKET=") + semOuvinte);
    ASSERT_TRUE(servico.inicia());
    inst.deixaPedido(QStringLiteral("RETAG.002"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.002")); }))
        << servico.relato().toStdString();
    // The failed notice is said on standard error, where the journal would keep it.
    EXPECT_TRUE(servico.erros().contains(QStringLiteral("READY=1"))) << servico.relato().toStdString();
    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
}

} // namespace
