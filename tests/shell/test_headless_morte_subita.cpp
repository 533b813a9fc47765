// The headless program killed with SIGKILL at random moments while it answers a batch of requests,
// and started again, over and over: no reply is half-written or published twice, every request is
// answered once except at most the one claimed at the moment of each kill, and the register has a
// row for every published reply except at most one per kill (it registers after publishing).
//
// Every request is told apart by its extension (its reply's name), its sequence number (copied into
// the reply) and its cashier operator (stored in the register). QUELVANO_MORTES_SEMENTE repeats a
// run's random moments; QUELVANO_MORTES_PEDIDOS (up to 1000) and QUELVANO_MORTES make a longer run;
// the figures are printed at the end.

#include "data/DM.h"
#include "exchange/TerminalPDV.h"
#include "platform/db/Consulta.h"
#include "support/HeadlessTeste.h"
#include "support/ImpressaoQt.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"
#include "util/Erro.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>

namespace {

int doAmbiente(const char* nome, int padrao, int maximo) {
    const int valor = qEnvironmentVariableIntValue(nome);
    return valor > 0 ? std::min(valor, maximo) : padrao;
}

// One extension per request, so that no reply waits for another of the same name.
const int Pedidos = doAmbiente("QUELVANO_MORTES_PEDIDOS", 300, 1000);
const int Mortes = doAmbiente("QUELVANO_MORTES", 10, 100);

struct Pedido {
    QString extensao; // "000" to "299": RETAG.<extensao> in both folders
    QString seq;      // "700000" + index: copied into the reply
    QString operador; // "MS" + index: OPERADOR_CX of the register row
};

Pedido pedido(int i) {
    const QString n = QString::number(i).rightJustified(3, QLatin1Char('0'));
    return {n, QStringLiteral("700") + n, QStringLiteral("MS") + n};
}

QString linhaDoPedido(const Pedido& p, int i) {
    CamposConsulta campos;
    campos.seq = p.seq;
    campos.codigo = i % 2 == 0 ? QStringLiteral("01") : QStringLiteral("03");
    campos.identificador = QStringLiteral("0000000052998224725");
    campos.loja = QStringLiteral("0001");
    campos.operador = p.operador;
    return linhaConsulta(campos);
}

int contaComPrefixo(const QString& pasta, const QString& prefixo) {
    return static_cast<int>(QDir(pasta).entryList({prefixo + QLatin1Char('*')}, QDir::Files).size());
}

// Register rows per cashier operator, read once no service holds the embedded database.
QMap<QString, int> registrosPorOperador(const InstalacaoHeadless& inst) {
    auto dm = inst.base.conectaDM(inst.sconf);
    db::Consulta q(dm->FCnxGestao);
    q.setTexto(QStringLiteral("SELECT OPERADOR_CX, COUNT(*) AS N FROM TAB_QUELVANO GROUP BY OPERADOR_CX"));
    q.abre();
    QMap<QString, int> r;
    for (; !q.eof(); q.proximo()) {
        r[q.campoTexto(QStringLiteral("OPERADOR_CX")).trimmed()] = int(q.campoInteiro(QStringLiteral("N")));
    }
    return r;
}

TEST(HeadlessMorteSubita, KilledAtRandomMomentsLosesAtMostTheRequestClaimedAtEachKill) {
    const quint32 semente = qEnvironmentVariableIsSet("QUELVANO_MORTES_SEMENTE")
                                ? quint32(qEnvironmentVariableIntValue("QUELVANO_MORTES_SEMENTE"))
                                : QRandomGenerator::global()->generate();
    SCOPED_TRACE("QUELVANO_MORTES_SEMENTE=" + std::to_string(semente));
    QRandomGenerator sorte(semente);

    InstalacaoHeadless inst;
    inst.sconf.campos[29] = QStringLiteral("50");
    inst.gravaSconf();

    // The whole batch waits in the send folder before the first start, as after a night's outage.
    for (int i = 0; i < Pedidos; ++i) {
        const Pedido p = pedido(i);
        inst.deixaPedido(QStringLiteral("RETAG.") + p.extensao, {linhaDoPedido(p, i)});
    }

    // Each life ends when the replies reach a random count in its share of the batch, and then a
    // random time up to a few requests' worth later, so the kill falls on any step of a request:
    // claim, reading, database, publishing, register.
    int mortesDuranteProcessamento = 0;
    for (int morte = 0; morte < Mortes; ++morte) {
        SCOPED_TRACE("kill " + std::to_string(morte + 1));
        const int respondidas = contaComPrefixo(inst.recebe, QStringLiteral("RETAG."));
        const int fatia = (Pedidos - respondidas) / (Mortes + 1 - morte);
        const int alvo = respondidas + 1 + int(sorte.bounded(quint32(std::max(fatia, 1))));

        ProcessoHeadless servico(inst, {QStringLiteral("--headless")});
        ASSERT_TRUE(servico.inicia());
        QElapsedTimer prazo;
        prazo.start();
        while (contaComPrefixo(inst.recebe, QStringLiteral("RETAG.")) < alvo) {
            ASSERT_TRUE(servico.rodando()) << servico.relato().toStdString();
            ASSERT_LT(prazo.elapsed(), 120000) << servico.relato().toStdString();
            QCoreApplication::processEvents();
            QThread::usleep(500);
        }
        QThread::usleep(sorte.bounded(40000u));
        if (contaComPrefixo(inst.manda, QStringLiteral("RETAG.")) > 0) {
            ++mortesDuranteProcessamento;
        }
        servico.sinal(SIGKILL);
        ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
        EXPECT_FALSE(servico.terminouNormalmente());
    }

    // A last life takes what is left, and closes normally.
    {
        ProcessoHeadless servico(inst, {QStringLiteral("--headless")});
        ASSERT_TRUE(servico.inicia());
        ASSERT_TRUE(esperaAte([&] { return inst.arquivos(inst.manda).isEmpty(); }, 120000))
            << inst.arquivos(inst.manda).join(QLatin1Char(' ')).toStdString()
            << servico.relato().toStdString();
        servico.sinal(SIGTERM);
        ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
        EXPECT_EQ(servico.codigoSaida(), 0) << servico.relato().toStdString();
    }

    const QMap<QString, int> registros = registrosPorOperador(inst);
    int publicadas = 0;
    int perdidas = 0;
    int registradas = 0;
    int publicadasSemRegistro = 0;
    for (int i = 0; i < Pedidos; ++i) {
        const Pedido p = pedido(i);
        SCOPED_TRACE(p.extensao.toStdString());
        const QString nome = QStringLiteral("RETAG.") + p.extensao;
        const int linhas = registros.value(p.operador);
        EXPECT_LE(linhas, 1) << "registered twice";
        registradas += linhas;
        // A second answer could not replace the first: it would stay as RETTMP beside it.
        EXPECT_FALSE(inst.existe(inst.recebe, QStringLiteral("RETTMP.") + p.extensao) &&
                     inst.existe(inst.recebe, nome))
            << "answered twice";
        if (!inst.existe(inst.recebe, nome)) {
            ++perdidas;
            EXPECT_EQ(linhas, 0) << "registered without a published reply";
            continue;
        }
        ++publicadas;
        if (linhas == 0) {
            ++publicadasSemRegistro;
        }
        const QString resposta = deCp1252(inst.conteudo(inst.recebe, nome));
        ASSERT_EQ(resposta.size(), 496) << "half-written: " << resposta.toStdString();
        const RetornoConsultaPDV r = DecodificaRetornoConsulta(resposta);
        EXPECT_EQ(r.seq, p.seq) << "the reply of another request";
        EXPECT_EQ(r.NomeCli, "MARIA DA SILVA");
    }
    // Nothing but replies and, at most one per kill, a reply that was being moved into place; one
    // killed while it was written under its hidden provisional name is removed by the next run.
    int temporarias = 0;
    for (const QString& nome : inst.arquivos(inst.recebe)) {
        if (nome.startsWith(QStringLiteral("RETTMP."))) {
            ++temporarias;
        } else {
            EXPECT_TRUE(nome.startsWith(QStringLiteral("RETAG."))) << nome.toStdString();
        }
    }
    EXPECT_TRUE(inst.arquivos(inst.manda).isEmpty());

    std::cout << "[ figures  ] " << Pedidos << " requests, " << Mortes << " kills ("
              << mortesDuranteProcessamento << " with requests still waiting), seed " << semente << ": "
              << publicadas << " answered, " << perdidas << " lost, " << registradas << " registered, "
              << publicadasSemRegistro << " answered without a register row, " << temporarias
              << " RETTMP left" << std::endl;
    RecordProperty("perdidas", perdidas);
    RecordProperty("publicadasSemRegistro", publicadasSemRegistro);

    EXPECT_LE(perdidas, Mortes);
    EXPECT_LE(publicadasSemRegistro, Mortes);
    EXPECT_LE(perdidas + publicadasSemRegistro, Mortes) << "each kill loses one request or one row, not both";
    EXPECT_LE(temporarias, perdidas);
    EXPECT_EQ(publicadas + perdidas, Pedidos);
    // Every life but the last ended without its closing sequence.
    QStringList esperado;
    for (int i = 0; i <= Mortes; ++i) {
        esperado << QStringLiteral("Abertura");
    }
    esperado << QStringLiteral("Fechamento");
    EXPECT_EQ(inst.descricoesLog(), esperado);
}

} // namespace
