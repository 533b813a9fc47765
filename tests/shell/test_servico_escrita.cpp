// The service is ready only when it can answer. A send or receive folder it cannot create, rename
// and delete a file in (a read-only mount, as systemd's sandbox makes of what ReadWritePaths leaves
// out, or the folder's permissions), or an embedded database it cannot write, refuses the start
// with a message naming the folder, and no READY=1 reaches the service manager. An installation
// file read with another key than it was written with says so, naming the key's variable and
// never its value. Once at work, each published reply is one informational journal line.

#include "shell/Inicializacao.h"
#include "support/HeadlessTeste.h"
#include "support/SocketNotificacao.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Pronto = QStringLiteral("READY=1");
const QString CausaSandbox = QStringLiteral("ReadWritePaths");

bool roda(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// How the service is kept from writing `pasta`: a read-only bind mount in a mount namespace of the
// service's own, or the folder's mode (0555), which root obeys once it has lost CAP_DAC_OVERRIDE.
enum class Bloqueio { SomenteLeitura, SemPermissao };

struct Execucao {
    QString programa;
    QStringList argumentos;
};

// The service `exe` run with `pasta` blocked; empty `programa` when this machine cannot block it so.
Execucao comPastaBloqueada(Bloqueio bloqueio, const QString& pasta, const QString& exe,
                           const QStringList& argumentos) {
    if (bloqueio == Bloqueio::SomenteLeitura) {
        if (!roda(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")})) {
            return {};
        }
        return {QStringLiteral("unshare"),
                QStringList{QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("mount --bind -o ro \"$0\" \"$0\" && exec \"$@\""), pasta, exe} +
                    argumentos};
    }
    if (::chmod(QFile::encodeName(pasta).constData(), 0555) != 0) {
        return {};
    }
    if (::geteuid() != 0) {
        return {exe, argumentos};
    }
    if (!roda(QStringLiteral("setpriv"),
              {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), QStringLiteral("true")})) {
        return {};
    }
    return {QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), QStringLiteral("--"),
                        exe} +
                argumentos};
}

QString escapa(const QString& texto) {
    return QRegularExpression::escape(texto);
}

QStringList provasDeixadas(const QString& pasta) {
    return QDir(pasta).entryList({QStringLiteral(".quelvano-prova*")},
                                 QDir::AllEntries | QDir::Hidden | QDir::System);
}

TEST(ServicoEscrita, AFolderTheServiceCannotWriteRefusesTheStartNamingIt) {
    struct Caso {
        const char* nome;
        Bloqueio bloqueio;
        std::function<QString(InstalacaoHeadless&)> pasta; // the folder blocked, after any set-up
        QString (*mensagem)(const InstalacaoHeadless&);    // a pattern of what the boxes must hold
        bool causaSandbox;                                 // the box names ReadWritePaths
    };
    const Caso casos[] = {
        {"receive folder on a read-only mount", Bloqueio::SomenteLeitura,
         [](InstalacaoHeadless& i) { return i.recebe; },
         [](const InstalacaoHeadless& i) {
             return escapa(QStringLiteral("pasta \"Recebe\" (%1)").arg(i.recebe));
         },
         true},
        {"send folder on a read-only mount", Bloqueio::SomenteLeitura,
         [](InstalacaoHeadless& i) { return i.manda; },
         [](const InstalacaoHeadless& i) {
             return escapa(QStringLiteral("pasta \"Manda\" (%1)").arg(i.manda));
         },
         true},
        {"send folder the service may not write", Bloqueio::SemPermissao,
         [](InstalacaoHeadless& i) { return i.manda; },
         [](const InstalacaoHeadless& i) {
             return escapa(QStringLiteral("pasta \"Manda\" (%1)").arg(i.manda));
         },
         false},
        {"embedded database's folder on a read-only mount", Bloqueio::SomenteLeitura,
         [](InstalacaoHeadless& i) {
             // A folder of its own, as on a server (/srv/quelvano).
             const QString pasta = QDir(i.base.pasta()).filePath(QStringLiteral("banco"));
             const QString banco = QDir(pasta).filePath(QStringLiteral("GESTAO.FDB"));
             if (!QDir().mkpath(pasta) || !QFile::rename(i.base.caminho(), banco)) {
                 throw std::runtime_error("cannot move the database");
             }
             i.sconf.campos[5] = banco;
             return pasta;
         },
         [](const InstalacaoHeadless& i) {
             return escapa(TextosInicio::ErroConexao) + QStringLiteral(".*") +
                    escapa(QStringLiteral("na pasta %1:").arg(QFileInfo(i.sconf.campos[5]).path()));
         },
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        InstalacaoHeadless inst(ProgramaHeadless::Quelvanod);
        // Root without CAP_DAC_OVERRIDE cannot use the embedded engine's files in /tmp/firebird
        // (the Firebird server's group owns them): the database is on the test server.
        if (c.bloqueio == Bloqueio::SemPermissao && ::geteuid() == 0 && !inst.usaServidor()) {
            std::cout << "[ SKIPPED  ] " << c.nome << ": no test server (scripts/firebird-server.sh)\n";
            continue;
        }
        const QString pasta = c.pasta(inst);
        inst.gravaSconf();
        const Execucao execucao = comPastaBloqueada(c.bloqueio, pasta, inst.exe, inst.argumentos({}));
        if (execucao.programa.isEmpty()) {
            GTEST_SKIP() << "this machine cannot make a folder unwritable for a process of its own";
        }
        SocketNotificacao socket;
        ProcessoHeadless servico(execucao.programa, execucao.argumentos,
                                 inst.ambiente() << socket.variavel());
        ASSERT_TRUE(servico.inicia());
        ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
        ::chmod(QFile::encodeName(pasta).constData(), 0755);

        EXPECT_EQ(servico.codigoSaida(), 1) << servico.relato().toStdString();
        EXPECT_FALSE(socket.recebidas().contains(Pronto)) << socket.recebidas().join(u'|').toStdString();
        const QString caixas = servico.caixas().join(u'\n');
        EXPECT_TRUE(QRegularExpression(c.mensagem(inst)).match(caixas).hasMatch())
            << servico.relato().toStdString();
        EXPECT_EQ(caixas.contains(CausaSandbox), c.causaSandbox) << servico.relato().toStdString();
        EXPECT_FALSE(caixas.contains(QStringLiteral("QUELVANO_SCONF_KEY"))) << servico.relato().toStdString();
        EXPECT_TRUE(provasDeixadas(inst.manda).isEmpty());
        EXPECT_TRUE(provasDeixadas(inst.recebe).isEmpty());
    }
}

// Written with one key and read with another, every value comes out garbled; the start-up then
// fails at the database type or the folders, and says the key may be the cause.
TEST(ServicoEscrita, AnInstallationFileReadWithAnotherKeySaysWhichVariableToCheck) {
    struct Caso {
        const char* nome;
        const char* chaveServico; // QUELVANO_SCONF_KEY of the service; the file has the default key
        bool apontaChave;
    };
    const Caso casos[] = {
        {"key set for the service only", "0x4B2A", true},
        {"another key, close to the default", "0x1C47", true},
        {"same key, a missing receive folder", "0x1D47", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        InstalacaoHeadless inst(ProgramaHeadless::Quelvanod);
        inst.gravaSconf();
        if (!c.apontaChave) {
            QDir(inst.recebe).removeRecursively();
        }
        SocketNotificacao socket;
        ProcessoHeadless servico(inst.exe, inst.argumentos({}),
                                 inst.ambiente() << socket.variavel()
                                                 << QStringLiteral("QUELVANO_SCONF_KEY=") +
                                                        QLatin1String(c.chaveServico));
        ASSERT_TRUE(servico.inicia());
        ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
        EXPECT_EQ(servico.codigoSaida(), 1);
        EXPECT_FALSE(socket.recebidas().contains(Pronto));
        const QString relato = servico.relato();
        EXPECT_EQ(
            servico.caixas().contains(QStringLiteral("Quelvano - Erro: ") + TextosInicio::SconfOutraChave),
            c.apontaChave)
            << relato.toStdString();
        // The key is a secret: neither its text nor its value in decimal is ever written.
        const quint16 valor = QString::fromLatin1(c.chaveServico).mid(2).toUShort(nullptr, 16);
        EXPECT_FALSE(relato.contains(QLatin1String(c.chaveServico), Qt::CaseInsensitive))
            << relato.toStdString();
        EXPECT_FALSE(relato.contains(QLatin1String(c.chaveServico + 2), Qt::CaseInsensitive));
        EXPECT_FALSE(relato.contains(QString::number(valor))) << relato.toStdString();
    }
}

// `journalctl -u quelvano --since today` is the day without a desktop: one informational line per
// reply, with what a terminal asked and got, and of the customer the shortened identifier alone.
TEST(ServicoEscrita, EachPublishedReplyIsOneInformationalJournalLine) {
    InstalacaoHeadless inst(ProgramaHeadless::Quelvanod);
    inst.gravaSconf();
    SocketNotificacao socket;
    ProcessoHeadless servico(inst.exe, inst.argumentos({}), inst.ambiente() << socket.variavel());
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(socket.espera(Pronto)) << servico.relato().toStdString();
    // The start-up's probes left nothing behind in the folders the terminals share.
    EXPECT_TRUE(provasDeixadas(inst.manda).isEmpty());
    EXPECT_TRUE(provasDeixadas(inst.recebe).isEmpty());

    CamposConsulta consulta;
    consulta.identificador = QStringLiteral("0000000052998224725");
    consulta.loja = QStringLiteral("0001");
    consulta.pdv = QStringLiteral("007");
    inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaConsulta(consulta)});
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.001")); }))
        << servico.relato().toStdString();
    // A password check with a password that is not the customer's.
    inst.deixaPedido(QStringLiteral("RETAG.002"),
                     {linhaSenha(QStringLiteral("000002"), QStringLiteral("52998224725"),
                                 QStringLiteral("0001"), QStringLiteral("XXXXXXXXXXXX"))});
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.002")); }))
        << servico.relato().toStdString();
    ASSERT_TRUE(esperaAte([&] { return servico.linhasJornal().size() >= 2; }))
        << servico.relato().toStdString();

    const QStringList linhas = servico.linhasJornal();
    ASSERT_EQ(linhas.size(), 2) << servico.relato().toStdString();
    const QString status = deCp1252(inst.conteudo(inst.recebe, QStringLiteral("RETAG.001"))).mid(36, 3);
    const QRegularExpression consultaEsperada(
        QStringLiteral("^Resposta publicada: RETAG\\.001, loja 1, PDV 7, registro 01, status %1, "
                       "cliente 529\\*{6}25, \\d+ ms$")
            .arg(status));
    EXPECT_TRUE(consultaEsperada.match(linhas[0]).hasMatch()) << linhas[0].toStdString();
    const QRegularExpression senhaEsperada(
        QStringLiteral("^Resposta publicada: RETAG\\.002, loja 1, PDV 0, registro 05, status 0001, cliente "
                       "\\d{3}\\*{6}\\d{2}, \\d+ ms$"));
    EXPECT_TRUE(senhaEsperada.match(linhas[1]).hasMatch()) << linhas[1].toStdString();
    // Nothing else of the customer: not the whole identifier, not the name.
    EXPECT_FALSE(servico.erros().contains(QStringLiteral("52998224725")));
    const QString nome =
        deCp1252(inst.conteudo(inst.recebe, QStringLiteral("RETAG.001"))).mid(144, 48).trimmed();
    ASSERT_FALSE(nome.isEmpty());
    EXPECT_FALSE(servico.erros().contains(nome)) << servico.relato().toStdString();
    EXPECT_TRUE(servico.linhasErro().isEmpty()) << servico.relato().toStdString();

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
}

} // namespace
