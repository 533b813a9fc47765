/*
 * Runs the whole engine inside the test process: a request file is dropped in one folder, a pass
 * of the exchange takes it, and the answer is read back from another folder. The fixture writes
 * the installation file, connects, loads the settings and switches the exchange on before a test
 * body starts. Tests that need a predictable moment call the timer's handler themselves, so the
 * answer is on disk when the call returns; one test leaves the pass to the file's arrival.
 * Outcomes are checked in the answer, the request folder, the register table and the engine's
 * error list.
 */
#include "platform/db/Consulta.h"
#include "shell/ServicoQuelvano.h"
#include "support/BaseGestaoTeste.h"
#include "support/HeadlessTeste.h"
#include "support/ImpressaoQt.h"
#include "support/MensagemTeste.h"
#include "support/SconfTeste.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A whole installation on real folders and a real embedded database with the demo data: the
// request file a terminal drops is answered byte for byte and registered.
class ServicoPontaAPonta : public ::testing::Test {
protected:
    // The order counts: Conectar takes the database from the installation file, so that file has
    // to be on disk and its folder set first, and the exchange is switched on last, over an open
    // connection and loaded settings.
    void SetUp() override {
        QDir raiz(base.pasta());
        ASSERT_TRUE(raiz.mkpath(QStringLiteral("exe")) && raiz.mkpath(QStringLiteral("manda")) &&
                    raiz.mkpath(QStringLiteral("recebe")));
        manda = raiz.filePath(QStringLiteral("manda"));
        recebe = raiz.filePath(QStringLiteral("recebe"));
        SconfTeste sconf = SconfTeste::firebirdLocal(base.caminho());
        // The keys are the field numbers of the installation file: 23 is the folder the requests
        // are dropped in, 24 the one the answers are written to.
        sconf.campos[23] = manda;
        sconf.campos[24] = recebe;
        sconf.grava(raiz.filePath(QStringLiteral("exe/sconf.xml")));

        // Each variable looked up reads as empty, so nothing set on the machine running the tests
        // reaches the engine this way.
        AmbienteSistema ambiente{raiz.filePath(QStringLiteral("exe")),
                                 [](const QString&) { return QString(); }};
        servico = std::make_unique<TServicoQuelvano>(mensagens, ambiente);
        servico->parametros.setPastaIni(ambiente.pastaExecutavel);
        QString erro;
        ASSERT_TRUE(servico->dm.Conectar(erro, true)) << erro.toStdString();
        servico->parametros.leIni();
        servico->setTsPrincipal(true);
    }

    // The file is closed, and so complete, when f goes out of scope at the return; a tick fired
    // after the call reads all of it. A failed ASSERT leaves this helper only, not the calling
    // test.
    void deixaPedido(const QString& nome, const QStringList& linhas) {
        QFile f(QDir(manda).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(arquivoPedido(linhas));
    }

    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A
    // missing answer gives an empty array, so the caller's comparison fails as well.
    QByteArray resposta(const QString& nome) {
        QFile f(QDir(recebe).filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
        return f.readAll();
    }

    // Members are destroyed in reverse order: the engine goes first, while the message double it
    // was built with and the database folder still exist.
    BaseGestaoTeste base;
    QString manda;
    QString recebe;
    MensagemTeste mensagens;
    std::unique_ptr<TServicoQuelvano> servico;
};

TEST_F(ServicoPontaAPonta, ConsultationIsAnsweredByteForByteAndRegistered) {
    CamposConsulta campos;
    campos.identificador = QStringLiteral("0000000052998224725");
    campos.loja = QStringLiteral("0001");
    campos.finalizadora = QStringLiteral("A01");
    deixaPedido(QStringLiteral("RETAG.001"), {linhaConsulta(campos)});

    servico->troca.tmStatusSaldoCliTimer();

    // The widths give the offsets the other tests cut at: 9 + 8 + 19 puts the three-character
    // field at 36, the message starts at 39, the twelve digits at 69, and 12 + 16 + 15 + 16 + 16
    // more reach the customer's name at 144.
    const QString esperada =
        QStringLiteral("Z00000101") + QStringLiteral("00000000") + QStringLiteral("1001").leftJustified(19) +
        QStringLiteral("000") + QStringLiteral("NADA CONSTA").leftJustified(30) +
        QStringLiteral("000000124960") + QString(16, QLatin1Char('0')) + QStringLiteral("000052998224725") +
        QString(16, QLatin1Char('0')) + QStringLiteral("0000011987654321") +
        QStringLiteral("MARIA DA SILVA").leftJustified(48) +
        QStringLiteral("RUA DAS FLORES N°.120").leftJustified(40) + QStringLiteral("120").leftJustified(8) +
        QString(20, QLatin1Char(' ')) + QStringLiteral("JARDIM PAULISTA").leftJustified(20) +
        QStringLiteral("SÃO PAULO").leftJustified(20) + QStringLiteral("SP01415000") +
        QStringLiteral("15031980") + QString(33, QLatin1Char('0')) + QStringLiteral("00001") +
        QString(20, QLatin1Char(' ')) + QStringLiteral("00000") + QString(72, QLatin1Char(' ')) +
        QStringLiteral("HOSPITAL SANTA CRUZ").leftJustified(38) + QStringLiteral("11111");
    // Counted in characters before the conversion. Windows-1252 gives one byte to each of them,
    // "°" and "Ã" included, so the answer is 496 bytes too; UTF-8 would make it longer and shift
    // the later fields.
    ASSERT_EQ(esperada.size(), 496);
    EXPECT_EQ(resposta(QStringLiteral("RETAG.001")), paraCp1252(esperada));
    EXPECT_TRUE(QDir(manda).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 0);

    db::Consulta linha(servico->dm.FCnxGestao);
    linha.setTexto(
        QStringLiteral("SELECT COD_LOJA, NUM_PDV, NUM_CGC_CPF, DES_CLIENTE, STATUS, CHEQSAT, MENSAGEM, "
                       "FINALIZADORA, VAL_LIMITE, VAL_VENDA, VAL_SALDO_ANT, VAL_SALDO_POST, OPERADOR_CX, "
                       "FISCAL_CX FROM TAB_QUELVANO"));
    linha.abre();
    ASSERT_FALSE(linha.vazia());
    EXPECT_EQ(linha.campoInteiro(QStringLiteral("COD_LOJA")), 1);
    EXPECT_EQ(linha.campoInteiro(QStringLiteral("NUM_PDV")), 3);
    EXPECT_EQ(linha.campoTexto(QStringLiteral("NUM_CGC_CPF")), "52998224725");
    EXPECT_EQ(linha.campoTexto(QStringLiteral("DES_CLIENTE")), "MARIA DA SILVA");
    EXPECT_EQ(linha.campoTexto(QStringLiteral("STATUS")), "NC");
    EXPECT_EQ(linha.campoTexto(QStringLiteral("CHEQSAT")), "OFF");
    EXPECT_EQ(linha.campoTexto(QStringLiteral("MENSAGEM")), "NADA CONSTA");
    EXPECT_EQ(linha.campoTexto(QStringLiteral("FINALIZADORA")), "A01");
    EXPECT_EQ(linha.campoMoeda(QStringLiteral("VAL_LIMITE")), Currency::fromUnits(1500));
    EXPECT_EQ(linha.campoMoeda(QStringLiteral("VAL_VENDA")), Currency::fromRaw(1234500));
    EXPECT_EQ(linha.campoMoeda(QStringLiteral("VAL_SALDO_ANT")), Currency::fromRaw(11261500));
    // The raw amounts tie together: 11261500 before, less the sale of 1234500, leaves 10027000.
    EXPECT_EQ(linha.campoMoeda(QStringLiteral("VAL_SALDO_POST")), Currency::fromRaw(10027000));
    EXPECT_EQ(linha.campoTexto(QStringLiteral("OPERADOR_CX")), "OPERADOR1");
    EXPECT_EQ(linha.campoTexto(QStringLiteral("FISCAL_CX")), "FISCAL0000000001");
    linha.proximo();
    EXPECT_TRUE(linha.eof()) << "one request file, one register row";
}

// The request's name is in lower case and the answer is looked for in upper case, so on a
// case-sensitive file system the test also holds the engine to upper-casing the answer's name.
TEST_F(ServicoPontaAPonta, StoreWithoutTheOnlineModuleIsAnsweredAsAborted) {
    CamposConsulta campos;
    campos.identificador = QStringLiteral("0000000052998224725");
    campos.loja = QStringLiteral("0003");
    deixaPedido(QStringLiteral("retag.7"), {linhaConsulta(campos)});

    servico->troca.tmStatusSaldoCliTimer();

    const QString r = deCp1252(resposta(QStringLiteral("RETAG.7")));
    ASSERT_EQ(r.size(), 496);
    EXPECT_EQ(r.mid(36, 3), "000");
    // The refusal travels in the 48 characters that hold the customer's name in a normal answer,
    // not in the 30-character message at 39.
    EXPECT_EQ(r.mid(144, 48).trimmed(), "Módulo ON-LINE não habilitado nesta loja.");
    EXPECT_EQ(r.mid(69, 12), "000000000000");
}

// With the timer an hour away, only the arrival of the file can have started the tick; switched off,
// an arrival starts nothing.
TEST_F(ServicoPontaAPonta, ARequestInPlaceIsAnsweredAtOnceWhileTheSwitchIsOn) {
    servico->troca.tmStatusSaldoCli.setInterval(3600 * 1000);
    servico->troca.tmStatusSaldoCli.start();
    deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return QFile::exists(QDir(recebe).filePath(QStringLiteral("RETAG.001"))); }));
    EXPECT_EQ(deCp1252(resposta(QStringLiteral("RETAG.001"))).mid(39, 30).trimmed(), "NADA CONSTA");

    servico->setTsPrincipal(false);
    deixaPedido(QStringLiteral("RETAG.002"), {linhaClienteDemo()});
    // A condition that never holds makes the wait run to its limit of 300, which gives an unwanted
    // tick the time to show itself.
    esperaAte([] { return false; }, 300);
    EXPECT_EQ(QDir(manda).entryList(QDir::Files), QStringList({QStringLiteral("RETAG.002")}));
    EXPECT_FALSE(QFile::exists(QDir(recebe).filePath(QStringLiteral("RETAG.002"))));
    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 0);
}

// The session is kept from one request file to the next, with the history's row set open on it;
// ended by an administrator between two files, it is replaced before the next one, which is
// answered as any other, and only that re-open is announced to the views.
TEST_F(ServicoPontaAPonta, ASessionEndedBetweenTwoFilesIsReplacedAndOnlyThatReopenIsAnnounced) {
    int reaberturas = 0;
    QObject::connect(servico.get(), &TServicoQuelvano::conexaoReaberta, [&] { ++reaberturas; });
    // CURRENT_CONNECTION is Firebird's number for the attachment that runs the query. Asked
    // through the engine's own connection, it changes only when that connection has been opened
    // anew.
    const auto sessaoAtual = [&] {
        db::Consulta q(servico->dm.FCnxGestao);
        q.setTexto(QStringLiteral("SELECT CURRENT_CONNECTION AS N FROM RDB$DATABASE"));
        q.abre();
        return q.campoInteiro(QStringLiteral("N"));
    };
    const auto responde = [&](const QString& nome) {
        deixaPedido(nome, {linhaClienteDemo()});
        servico->troca.tmStatusSaldoCliTimer();
        EXPECT_EQ(deCp1252(resposta(nome)).mid(39, 30).trimmed(), "NADA CONSTA") << nome.toStdString();
    };

    const std::int64_t primeira = sessaoAtual();
    responde(QStringLiteral("RETAG.001"));
    responde(QStringLiteral("RETAG.002"));
    EXPECT_EQ(reaberturas, 0);
    EXPECT_EQ(sessaoAtual(), primeira);
    EXPECT_TRUE(servico->dm.QryQuelvanoGST.aberta());

    {
        // Firebird ends an attachment when its row is deleted from MON$ATTACHMENTS. This is done
        // from a second connection, and the block closes that one before the engine handles its
        // next file.
        db::Conexao admin;
        abreBaseEmbutida(admin, base.caminho());
        db::Consulta mata(admin);
        mata.setTexto(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :N"));
        mata.setParametro(QStringLiteral("N"), primeira);
        mata.executa();
    }
    responde(QStringLiteral("RETAG.003"));
    EXPECT_EQ(reaberturas, 1);
    const std::int64_t segunda = sessaoAtual();
    EXPECT_NE(segunda, primeira);
    // A second file on the new session: the count stays at 1 and the number stays the same, so the
    // replacement is kept rather than opened again for each file.
    responde(QStringLiteral("RETAG.004"));
    EXPECT_EQ(reaberturas, 1);
    EXPECT_EQ(sessaoAtual(), segunda);

    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 0);
    EXPECT_TRUE(QDir(manda).entryList(QDir::Files).isEmpty());
    db::Consulta registro(servico->dm.FCnxGestao);
    registro.setTexto(QStringLiteral("SELECT COUNT(*) AS N FROM TAB_QUELVANO"));
    registro.abre();
    // Four files, four rows: the request that met the dead session was neither lost nor registered
    // twice.
    EXPECT_EQ(registro.campoInteiro(QStringLiteral("N")), 4);
}

} // namespace
