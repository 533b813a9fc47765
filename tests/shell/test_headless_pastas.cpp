// The headless program run as a separate process over exchange folders that the terminals share: a
// terminal still writing its request, and entries under the exchange's names that are not files.

#include "support/EntradasTeste.h"
#include "support/HeadlessTeste.h"
#include "support/ImpressaoQt.h"
#include "support/TempFolder.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString AindaAberto = QStringLiteral("Arquivo ainda aberto para escrita por outro processo");

class HeadlessPastas : public TesteHeadless {
protected:
    void SetUp() override {
        inst.gravaSconf();
        servico = std::make_unique<ProcessoHeadless>(
            inst, QStringList{QStringLiteral("--headless"), QStringLiteral("--debug")});
        ASSERT_TRUE(servico->inicia());
        ASSERT_TRUE(servico->esperaAtivo()) << servico->relato().toStdString();
    }

    void encerra() {
        servico->sinal(SIGTERM);
        ASSERT_TRUE(servico->esperaFim()) << servico->relato().toStdString();
        EXPECT_EQ(servico->codigoSaida(), 0);
    }

    bool respondido(const QString& nome) { return inst.existe(inst.recebe, nome); }

    InstalacaoHeadless inst{GetParam()};
    std::unique_ptr<ProcessoHeadless> servico;
};
INSTANCIA_PROGRAMAS_HEADLESS(HeadlessPastas);

// A terminal that has written only columns 1-59 of a consultation (a sale of 2 000,00 against the
// demo customer's balance of 1 249,60) and still holds the file: the service leaves it alone, tick
// after tick, and says so once; once the terminal has written the rest and closed the file, it gets
// the whole request's answer, once.
TEST_P(HeadlessPastas, RequestStillBeingWrittenIsAnsweredWholeOnceItsTerminalClosesIt) {
    CamposConsulta campos;
    campos.identificador = QStringLiteral("0000000052998224725");
    campos.loja = QStringLiteral("0001");
    campos.venda = QStringLiteral("000000200000");
    const QByteArray pedido = arquivoPedido({linhaConsulta(campos)});
    const QString caminho = QDir(inst.manda).filePath(QStringLiteral("RETAG.001"));
    ProcessoComArquivoAberto terminal(caminho, QStringLiteral(">"), pedido.left(59), pedido.mid(59));
    ASSERT_TRUE(terminal.esperaAberto());

    ASSERT_TRUE(esperaAte([&] { return servico->erros().count(AindaAberto) == 1; }))
        << servico->relato().toStdString();
    const qsizetype ticks = servico->saida().count(QStringLiteral("Não Encontrou Arquivo"));
    ASSERT_TRUE(esperaAte([&] {
        return servico->saida().count(QStringLiteral("Não Encontrou Arquivo")) >= ticks + 3;
    })) << servico->relato().toStdString();
    EXPECT_EQ(servico->erros().count(AindaAberto), 1) << servico->relato().toStdString();
    EXPECT_FALSE(servico->erros().contains(QStringLiteral("Exceção não tratada")))
        << servico->relato().toStdString();
    EXPECT_EQ(inst.arquivos(inst.manda), QStringList{QStringLiteral("RETAG.001")});
    EXPECT_EQ(inst.conteudo(inst.manda, QStringLiteral("RETAG.001")), pedido.left(59));
    EXPECT_TRUE(inst.arquivos(inst.recebe).isEmpty());
    // The other terminals are still served.
    inst.deixaPedido(QStringLiteral("RETAG.002"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return respondido(QStringLiteral("RETAG.002")); }))
        << servico->relato().toStdString();

    ASSERT_TRUE(terminal.termina());
    ASSERT_TRUE(esperaAte([&] { return respondido(QStringLiteral("RETAG.001")); }))
        << servico->relato().toStdString();
    const QString resposta = deCp1252(inst.conteudo(inst.recebe, QStringLiteral("RETAG.001")));
    ASSERT_EQ(resposta.size(), 496);
    EXPECT_EQ(resposta.mid(36, 3), "051") << resposta.toStdString();
    EXPECT_TRUE(esperaAte([&] { return inst.arquivos(inst.manda).isEmpty(); }));

    encerra();
    const QList<QStringList> registro = inst.registro();
    ASSERT_EQ(registro.size(), 2);
    const QStringList* linha = registro[0][1] == "2000" ? &registro[0] : &registro[1];
    EXPECT_EQ((*linha)[0], "A01");
    EXPECT_EQ((*linha)[1], "2000");
}

// Links, pipes, sockets and folders planted under the exchange's names, each next to a request
// of its extension: the service never hangs on them, never writes through them or reads what they
// point to, answers every other extension as usual and names each of them in the error list once.
TEST_P(HeadlessPastas, EntriesThatAreNotFilesNeitherHangNorRedirectTheService) {
    TempFolder fora; // the files the links point to: none may change
    struct Caso {
        QString pasta;
        QString nome;
        EntradaPlantada entrada;
        QString aviso; // in the error list; empty: a failure naming the entry instead
    };
    const QString ignorada = QStringLiteral("Entrada ignorada, não é um arquivo de pedido: ");
    const QString substituida = QStringLiteral("Entrada substituída pela resposta, não era um arquivo: ");
    const auto retida = [](const QString& ext) {
        return "Resposta retida em RETTMP." + ext + ": RETAG." + ext;
    };
    const std::vector<Caso> casos = {
        {inst.manda, "RETAG.101", {"link", TipoEntrada::Link}, ignorada + "RETAG.101 (link simbólico)"},
        {inst.manda, "RETAG.102", {"pipe", TipoEntrada::Pipe}, ignorada + "RETAG.102 (pipe nomeado)"},
        {inst.manda, "RETAG.103", {"folder", TipoEntrada::Pasta}, ignorada + "RETAG.103 (pasta)"},
        {inst.manda, "RETAG.104", {"socket", TipoEntrada::Socket}, ignorada + "RETAG.104 (socket)"},
        {inst.recebe, "RETTMP.201", {"link", TipoEntrada::Link}, substituida + "RETTMP.201 (link simbólico)"},
        {inst.recebe, "RETTMP.202", {"pipe", TipoEntrada::Pipe}, substituida + "RETTMP.202 (pipe nomeado)"},
        {inst.recebe, "RETTMP.203", {"folder", TipoEntrada::Pasta}, QString()},
        {inst.recebe, "RETAG.204", {"link", TipoEntrada::Link}, retida("204") + " (link simbólico)"},
        {inst.recebe, "RETAG.205", {"pipe", TipoEntrada::Pipe}, retida("205") + " (pipe nomeado)"},
        {inst.recebe, "RETAG.206", {"folder", TipoEntrada::Pasta}, retida("206") + " (pasta)"},
    };
    std::vector<std::unique_ptr<EscritorDePipe>> escritores;
    for (const Caso& c : casos) {
        const QString alvo = fora.filePath(c.nome);
        fora.write(c.nome, "fora");
        const QString caminho = QDir(c.pasta).filePath(c.nome);
        ASSERT_TRUE(plantaEntrada(caminho, c.entrada, alvo)) << c.nome.toStdString();
        if (c.entrada.tipo == TipoEntrada::Pipe) {
            escritores.push_back(std::make_unique<EscritorDePipe>(caminho));
            ASSERT_TRUE(escritores.back()->esperaBloqueado()) << c.nome.toStdString();
        }
    }
    // A request for every extension of the receive folder's entries, and one for an ordinary one.
    for (const char* ext : {"201", "202", "203", "204", "205", "206", "001"}) {
        inst.deixaPedido(QStringLiteral("RETAG.") + ext, {linhaClienteDemo()});
    }

    ASSERT_TRUE(esperaAte([&] {
        return respondido("RETAG.001") && respondido("RETAG.201") && respondido("RETAG.202") &&
               respondido("RETTMP.204") && respondido("RETTMP.205") && respondido("RETTMP.206");
    })) << servico->relato().toStdString();
    for (const char* nome :
         {"RETAG.001", "RETAG.201", "RETAG.202", "RETTMP.204", "RETTMP.205", "RETTMP.206"}) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(TipoDaEntrada(QDir(inst.recebe).filePath(nome)), TipoEntrada::Arquivo);
        EXPECT_EQ(inst.conteudo(inst.recebe, nome).size(), 496);
    }
    // The reply that cannot be written: its request is lost, as with a missing receive folder.
    ASSERT_TRUE(servico->esperaErro(QDir(inst.recebe).filePath("RETTMP.203")))
        << servico->relato().toStdString();
    EXPECT_FALSE(respondido("RETAG.203"));

    // Still answering, within its usual time, while every entry stays.
    inst.deixaPedido(QStringLiteral("RETAG.002"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return respondido("RETAG.002"); })) << servico->relato().toStdString();
    // Every request taken; only the planted entries stay in the send folder.
    const QStringList plantadas = {"RETAG.101", "RETAG.102", "RETAG.103", "RETAG.104"};
    const auto entradasManda = [&] {
        return QDir(inst.manda)
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    ASSERT_TRUE(esperaAte([&] { return entradasManda() == plantadas; }))
        << entradasManda().join(' ').toStdString();

    const QString erros = servico->erros();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        if (!c.aviso.isEmpty()) {
            EXPECT_EQ(erros.count(c.aviso), 1) << servico->relato().toStdString();
        }
        if (c.pasta == inst.manda || c.nome.startsWith("RETAG.")) {
            EXPECT_EQ(TipoDaEntrada(QDir(c.pasta).filePath(c.nome)), c.entrada.tipo);
        }
        EXPECT_EQ(fora.read(c.nome), "fora");
    }
    EXPECT_EQ(fora.names().size(), casos.size());
    for (const auto& escritor : escritores) {
        EXPECT_TRUE(escritor->aindaBloqueado(0));
    }
    EXPECT_TRUE(servico->caixas().isEmpty()) << servico->relato().toStdString();
    encerra();
}

} // namespace
