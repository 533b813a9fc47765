/*
 * Runs the exchange tick on two real temporary folders and checks what it leaves there for
 * requests, replies, leftovers and failures. One class stands in for the eight steps around the
 * tick and records what each was given; tests change a step through its hook, run the tick and
 * compare folders and records. A request normally goes through connection, claim by rename,
 * assessment, reply, register and clean-up, and the tests pin what remains when one of these
 * fails. The later tests use the real timer and the folder watch, so they need a running event
 * loop.
 */
#include "exchange/ChegadaPedidos.h"
#include "exchange/IConexaoGestao.h"
#include "exchange/IConsultaCliente.h"
#include "exchange/IControlesTroca.h"
#include "exchange/IFechamento.h"
#include "exchange/IMonitor.h"
#include "exchange/IRegistroConsulta.h"
#include "exchange/IRetornoConsulta.h"
#include "exchange/ISenhaCliente.h"
#include "exchange/LeituraPedido.h"
#include "exchange/TrocaPDV.h"
#include "support/EntradasTeste.h"
#include "support/TempFolder.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"
#include "util/Erro.h"
#include "util/Leitura.h"
#include "util/xProcs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The accented letters matter: this text also shows that the reply is written in Windows-1252.
const QString ModuloDesligado = QStringLiteral("Módulo ON-LINE não habilitado nesta loja.");
const QString SenhaCerta = QStringLiteral("SECRETA1");

Currency reais(std::int64_t centavos) {
    return Currency::fromRaw(centavos * 100);
}
// Expected failures are built from the system's own text for the error number, so the comparisons
// do not depend on the language of the machine.
QString textoErro(int codigo) {
    return QString::fromLocal8Bit(std::strerror(codigo));
}

// The fields stand in the order of the arguments of RegistraDadosProcessados, because its record
// is filled by position. Two strings swapped here would still compile and would be compared under
// each other's name.
struct Registro {
    QString CNPJCPFCli, MensagStatus, MensagAniv, NomeCli, StatusPDV, StatusPDVChSat, Finalizadora, OpCx,
        FiscCx;
    std::int32_t CLoja = 0, NumPDV = 0;
    Currency venda, limite, saldodisp;
};

// The steps around the tick, on two real temporary folders. Every step does the least that lets
// the tick's own rules show, and records what it was given.
class Ambiente : public IControlesTroca,
                 public IConexaoGestao,
                 public IConsultaCliente,
                 public IRetornoConsulta,
                 public ISenhaCliente,
                 public IRegistroConsulta,
                 public IMonitor,
                 public IFechamento {
public:
    // The order of the members matters. The folders come first because the two paths below are
    // taken from them, and the exchange and the watch come last, so they are built after
    // everything the steps use and destroyed before it.
    TempFolder manda, recebe;
    bool ligado = true;
    // Kept apart from the folder itself, so that a test can point the tick at a missing or
    // unusable path.
    QString pastaManda = manda.path();
    QString pastaRecebe = recebe.path();
    int falhasPathManda = 0; // how many of the next reads of the send folder raise

    std::function<bool(QString& erro)> conectar = [](QString&) { return true; };
    std::function<void(DadosConsultaCliente&)> aoAvaliar; // runs before the assessment
    std::function<void()> aoResponder, aoConferirSenha, aoRegistrar, aoFechar;
    std::set<std::int32_t> lojasSemModulo;

    int conexoes = 0;
    int fechamentos = 0;
    // What was assessed is stored after the line is read. What was answered is stored before the
    // reply text is made, so it shows the record as the tick handed it over.
    std::vector<DadosConsultaCliente> avaliadas, respondidas;
    std::vector<Registro> registros;
    // Three separate channels: the error list for conditions the tick deals with itself, the
    // trace, and the failures handed to the application's handler. Tests check them apart, since a
    // failure in the wrong one would be a change of behaviour.
    QStringList erros, rastro, naoTratadas;
    std::vector<bool> timerAtivoNasEtapas;

    // The same object serves as all eight dependencies, each through its own interface, so the
    // records of all steps end up in one place.
    TrocaPDV troca{TrocaPDV::Dependencias{*this, *this, *this, *this, *this, *this, *this, *this}};
    TChegadaPedidos chegada{troca, *this};

    // Calls the timer's handler directly. The tick is over when this returns, and neither a
    // running timer nor an event loop is needed.
    void tick() { troca.tmStatusSaldoCliTimer(); }

    bool tsPrincipalLigado() const override { return ligado; }
    QString PathManda() const override {
        // The method is const, yet each simulated failure must be used up, hence the cast. With
        // the count at 1, the next read of the path raises and the one after it works again.
        if (falhasPathManda > 0) {
            --const_cast<Ambiente*>(this)->falhasPathManda;
            throw EQuelvano("pasta indisponível");
        }
        return pastaManda;
    }
    QString PathRecebe() const override { return pastaRecebe; }

    // The tick must ask for a connection without loading the parameters again. The timer's state
    // is noted here because this step runs inside the tick, where the timer has to be stopped.
    bool Conectar(QString& erro, bool pAlimentaParametros) override {
        EXPECT_FALSE(pAlimentaParametros);
        ++conexoes;
        timerAtivoNasEtapas.push_back(troca.tmStatusSaldoCli.isActive());
        return conectar(erro);
    }

    void ProcessaConsultaClienteRecebidaPDV(DadosConsultaCliente& d) override {
        // The hook runs before the line is read, so it sees the record as the previous file left
        // it; the test on carried-over fields depends on that.
        if (aoAvaliar) {
            aoAvaliar(d);
        }
        leLinhaConsulta(d);
        d.NomeCli = "CLIENTE " + d.CNPJCPFCli;
        // This value, the limit, the balance and the flag are set so that a later emptying by the
        // tick can be seen. Left at their defaults, the tests for the aborted reply and for the
        // cleared fields would pass without any clearing.
        d.CNPJCPFCliCheq = "reservado";
        d.limite = reais(50000);
        d.saldodisp = reais(30000);
        d.FlgConfirmStatus = true;
        avaliadas.push_back(d);
    }
    bool PodeRetornarMensagem(std::int32_t CLoja, QString& MensagStatus) override {
        if (lojasSemModulo.count(CLoja) != 0) {
            MensagStatus = ModuloDesligado;
            return false;
        }
        return true;
    }
    void ProcessaConsultaClienteRetornoPDV(DadosConsultaCliente& d) override {
        if (aoResponder) {
            aoResponder();
        }
        respondidas.push_back(d);
        d.CodRetorno = 0;
        // The reply carries the sequence, identifier and name, which is enough to tell from the
        // published file which line was answered and whether the tick changed the record before
        // the reply.
        d.Mensagem = "Z" + d.seq + "|" + d.CNPJCPFCli + "|" + d.NomeCli;
    }

    void ProcessaSenhaClienteRecebidaPDV(const QString& linha, QString& seq, QString& CNPJCPFCli,
                                         QString& Senha, std::int32_t& CLoja, bool& FlgConfirmSenha,
                                         std::int16_t& CodRetorno) override {
        // The results are reset before the hook, so a hook that raises leaves the password
        // unconfirmed.
        FlgConfirmSenha = false;
        CodRetorno = 0;
        if (aoConferirSenha) {
            aoConferirSenha();
        }
        seq = strCopy(linha, 2, 6);
        CNPJCPFCli = strTrim(strCopy(linha, 14, 18));
        Senha = strTrim(strCopy(linha, 39, 12));
        CLoja = inteiroOuZero32(strCopy(linha, 32, 4));
        CodRetorno = Senha == SenhaCerta ? 0 : 1;
        FlgConfirmSenha = true;
    }
    void ProcessaSenhaClienteRetornoPDV(const QString&, const QString& seq, const QString&, const QString&,
                                        QString& Mensagem, QString& MensagStatus, QString& NomeCli,
                                        QString& StatusPDV, std::int32_t, bool,
                                        std::int16_t CodRetorno) override {
        // The return code appears twice, four digits each: sequence 000002 with code 1 gives
        // Z0000020100010001, and with code 0 it ends in eight zeros.
        Mensagem = "Z" + seq + "01" + intZero(CodRetorno, 4) + intZero(CodRetorno, 4);
        MensagStatus = CodRetorno == 0 ? "SENHA CORRETA" : "SENHA INVÁLIDA";
        NomeCli = "VERIFICAÇÃO DE SENHA";
        StatusPDV = CodRetorno == 0 ? "NC" : "51";
    }

    void RegistraDadosProcessados(const QString& CNPJCPFCli, const QString& MensagStatus,
                                  const QString& MensagAniv, const QString& NomeCli, const QString& StatusPDV,
                                  const QString& StatusPDVChSat, const QString& Finalizadora,
                                  const QString& OpCx, const QString& FiscCx, std::int32_t CLoja,
                                  std::int32_t NumPDV, Currency venda, Currency limite,
                                  Currency saldodisp) override {
        if (aoRegistrar) {
            aoRegistrar();
        }
        registros.push_back({CNPJCPFCli, MensagStatus, MensagAniv, NomeCli, StatusPDV, StatusPDVChSat,
                             Finalizadora, OpCx, FiscCx, CLoja, NumPDV, venda, limite, saldodisp});
    }

    void GravaMTabErro(const QString& DesErro) override { erros << DesErro; }
    void PR_ModoDepuracao(const QString& pValor) override { rastro << pValor; }
    void appevPrincipalException(const QString& pMensagem) override { naoTratadas << pMensagem; }

    void FechaAplicacao() override {
        // Counted before the hook, so a closing check that raises still counts as made.
        ++fechamentos;
        if (aoFechar) {
            aoFechar();
        }
    }

    QStringList pedidosRestantes() const { return manda.names(); }
};

class Tick : public ::testing::Test {
protected:
    Ambiente a;

    // The tick ended normally: timer running again, no failure, closing check made.
    void terminouNormalmente(int fechamentos = 1) {
        EXPECT_TRUE(a.troca.tmStatusSaldoCli.isActive());
        EXPECT_TRUE(a.naoTratadas.isEmpty()) << a.naoTratadas.join('|').toStdString();
        EXPECT_EQ(a.fechamentos, fechamentos);
    }
    // The tick ended in a failure handed to the application's handler.
    void terminouComFalha(const QString& inicioMensagem) {
        EXPECT_TRUE(a.troca.tmStatusSaldoCli.isActive());
        // A fatal check here leaves only this helper, not the calling test. It is fatal because
        // the next line reads the first element.
        ASSERT_EQ(a.naoTratadas.size(), 1);
        EXPECT_TRUE(a.naoTratadas[0].startsWith(inicioMensagem)) << a.naoTratadas[0].toStdString();
        EXPECT_EQ(a.fechamentos, 0);
    }
};

TEST_F(Tick, RequestIsClaimedAnsweredRegisteredAndRemoved) {
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    QStringList mandaDuranteAvaliacao;
    a.aoAvaliar = [&](DadosConsultaCliente&) { mandaDuranteAvaliacao = a.manda.names(); };
    // Starts as true, so the false expected below also proves that the register hook ran.
    bool reclamadoNoRegistro = true;
    a.aoRegistrar = [&] { reclamadoNoRegistro = a.manda.exists("PDVTMP.001"); };
    a.troca.tmStatusSaldoCli.start(); // as the activation switch leaves it

    a.tick();

    // While the request is assessed it stands only under its claimed name; the original name is
    // already gone.
    EXPECT_EQ(mandaDuranteAvaliacao, QStringList({"PDVTMP.001"}));
    EXPECT_FALSE(reclamadoNoRegistro); // an assessed file is deleted as soon as it is read
    EXPECT_TRUE(a.manda.names().isEmpty());
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001"}));
    EXPECT_EQ(a.recebe.read("RETAG.001"), "Z000001|00000001234|CLIENTE 00000001234");
    ASSERT_EQ(a.registros.size(), 1u);
    const Registro& r = a.registros[0];
    EXPECT_EQ(r.CNPJCPFCli, "00000001234");
    EXPECT_EQ(r.NomeCli, "CLIENTE 00000001234");
    EXPECT_EQ(r.Finalizadora, "A01");
    EXPECT_EQ(r.OpCx, "OPERADOR1");
    EXPECT_EQ(r.FiscCx, "FISCAL0000000001");
    EXPECT_EQ(r.CLoja, 12);
    EXPECT_EQ(r.NumPDV, 3);
    EXPECT_EQ(r.venda, reais(12345));
    EXPECT_EQ(r.limite, reais(50000));
    EXPECT_EQ(r.saldodisp, reais(30000));
    // One connection, made with the timer stopped. The tick starts it again at its end.
    EXPECT_EQ(a.timerAtivoNasEtapas, std::vector<bool>({false}));
    EXPECT_TRUE(a.erros.isEmpty());
    terminouNormalmente();

    const QString dataHora = QStringLiteral(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d$)");
    // The line "Não Encontrou Arquivo" is traced first even though a request was waiting: it opens
    // the tick, with "Encontrou Arquivo" after it once a request is found. The arrival tests count
    // ticks by that first line.
    ASSERT_EQ(a.rastro.size(), 4);
    EXPECT_TRUE(QRegularExpression("^Não Encontrou Arquivo" + dataHora).match(a.rastro[0]).hasMatch())
        << a.rastro[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^Encontrou Arquivo" + dataHora).match(a.rastro[1]).hasMatch())
        << a.rastro[1].toStdString();
    EXPECT_EQ(a.rastro[2], "Entrada - " + linhaConsulta());
    EXPECT_EQ(a.rastro[3], "Saida - Z000001|00000001234|CLIENTE 00000001234");
}

TEST_F(Tick, ExtensionIsAtMostThreeCharacters) {
    struct Caso {
        QString pedido, reclamado, resposta;
    };
    // Only the first three characters of the extension survive, so RETAG.0012 is claimed as
    // PDVTMP.001 and answered as RETAG.001. The request's name may be in lower case; the reply's
    // prefix is upper case while the extension keeps its letters. An empty extension is a valid
    // request too.
    const Caso casos[] = {
        {"RETAG.0012", "PDVTMP.001", "RETAG.001"},
        {"RETAG.7", "PDVTMP.7", "RETAG.7"},
        {"retag.abc", "PDVTMP.abc", "RETAG.abc"},
        {"RETAG.", "PDVTMP.", "RETAG."},
    };
    for (const Caso& c : casos) {
        Ambiente amb;
        amb.manda.write(c.pedido, arquivoPedido({linhaConsulta()}));
        QStringList reclamado;
        amb.aoAvaliar = [&](DadosConsultaCliente&) { reclamado = amb.manda.names(); };
        amb.tick();
        SCOPED_TRACE(c.pedido.toStdString());
        EXPECT_EQ(reclamado, QStringList({c.reclamado}));
        EXPECT_EQ(amb.troca.estado().narq, c.reclamado);
        EXPECT_EQ(amb.recebe.names(), QStringList({c.resposta}));
        EXPECT_TRUE(amb.manda.names().isEmpty());
    }
}

TEST_F(Tick, EmptyRequestGetsEmptyReplyAndIsRegistered) {
    // A file of zero bytes has no lines, so nothing is assessed. The reply is still published,
    // empty, and a register entry is made from the cleared record, with no identifier and store 0.
    a.manda.write("RETAG.001", "");
    bool reclamadoNoRegistro = false;
    a.aoRegistrar = [&] { reclamadoNoRegistro = a.manda.exists("PDVTMP.001"); };

    a.tick();

    EXPECT_TRUE(reclamadoNoRegistro); // not assessed: left to the clean-up
    EXPECT_TRUE(a.manda.names().isEmpty());
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001"}));
    EXPECT_TRUE(a.recebe.read("RETAG.001").isEmpty());
    ASSERT_EQ(a.registros.size(), 1u);
    EXPECT_TRUE(a.registros[0].CNPJCPFCli.isEmpty());
    EXPECT_EQ(a.registros[0].CLoja, 0);
    EXPECT_TRUE(a.avaliadas.empty());
    EXPECT_EQ(a.rastro.last(), "Saida - ");
    terminouNormalmente();
}

TEST_F(Tick, OnlyTheLastAnsweredLineIsRepliedAndRegistered) {
    // Both consultations are assessed, but each answer replaces the one before it, so the file
    // yields one reply and one entry, both from sequence 000002. The two unknown lines, one of
    // them after the last consultation, must neither reset nor replace that answer.
    a.manda.write(
        "RETAG.001",
        arquivoPedido(
            {linhaConsulta({.seq = "000001", .identificador = "0000000000000000011"}), "linha qualquer",
             linhaConsulta({.seq = "000002", .identificador = "0000000000000000022", .loja = "0077"}),
             "Z0000010109 registro desconhecido"}));
    a.tick();

    EXPECT_EQ(a.avaliadas.size(), 2u);
    EXPECT_EQ(a.recebe.read("RETAG.001"), "Z000002|00000000022|CLIENTE 00000000022");
    ASSERT_EQ(a.registros.size(), 1u);
    EXPECT_EQ(a.registros[0].CNPJCPFCli, "00000000022");
    EXPECT_EQ(a.registros[0].CLoja, 77);
    terminouNormalmente();
}

TEST_F(Tick, PasswordLineAfterAConsultation) {
    struct Caso {
        QString senha;
        QByteArray resposta;
        bool registra;
    };
    // Both passwords get a reply, but only the right one leads to a register entry. The wrong one
    // has to suppress the entry even though the consultation line before it was answered normally.
    for (const Caso& c : {Caso{SenhaCerta,
                               "Z00000201"
                               "00000000",
                               true},
                          Caso{"ERRADA",
                               "Z00000201"
                               "00010001",
                               false}}) {
        Ambiente amb;
        amb.manda.write("RETAG.001", arquivoPedido({linhaConsulta(),
                                                    linhaSenha("000002", "98765432100", "0044", c.senha)}));
        amb.tick();
        SCOPED_TRACE(c.senha.toStdString());
        EXPECT_EQ(amb.recebe.read("RETAG.001"), c.resposta);
        // The password never reaches the trace.
        EXPECT_FALSE(amb.rastro.join('\n').contains(c.senha));
        if (!c.registra) {
            EXPECT_TRUE(amb.registros.empty());
            continue;
        }
        ASSERT_EQ(amb.registros.size(), 1u);
        const Registro& r = amb.registros[0];
        // The password line replaces the identifier, store, name, message and status.
        EXPECT_EQ(r.CNPJCPFCli, "98765432100");
        EXPECT_EQ(r.CLoja, 44);
        EXPECT_EQ(r.NomeCli, "VERIFICAÇÃO DE SENHA");
        EXPECT_EQ(r.MensagStatus, "SENHA CORRETA");
        EXPECT_EQ(r.StatusPDV, "NC");
        // The rest as the consultation left it.
        EXPECT_EQ(r.NumPDV, 3);
        EXPECT_EQ(r.venda, reais(12345));
        EXPECT_EQ(r.limite, reais(50000));
        EXPECT_EQ(r.Finalizadora, "A01");
        EXPECT_EQ(r.OpCx, "OPERADOR1");
    }
}

TEST_F(Tick, StoreWithoutOnLineModuleGetsAnAbortedReplyInWindows1252) {
    // Store 12 is the one in the default line. The tick itself then rewrites the record before the
    // reply is made: the identifier becomes ABORTADO, the name takes the refusal text, and the
    // amounts and the reserved identifier are emptied.
    a.lojasSemModulo = {12};
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    a.tick();

    ASSERT_EQ(a.respondidas.size(), 1u);
    const DadosConsultaCliente& d = a.respondidas[0];
    EXPECT_EQ(d.CNPJCPFCli, "ABORTADO");
    EXPECT_EQ(d.NomeCli, ModuloDesligado);
    EXPECT_EQ(d.MensagStatus, ModuloDesligado);
    EXPECT_TRUE(d.CNPJCPFCliCheq.isEmpty());
    EXPECT_EQ(d.limite, Currency());
    EXPECT_EQ(d.venda, Currency());
    EXPECT_EQ(d.saldodisp, Currency());
    // One byte for each accented letter, F3 and E3, where UTF-8 would use two. The literal is
    // split after F3 because the following "d" is a hexadecimal digit and would be read as part of
    // the escape.
    EXPECT_EQ(a.recebe.read("RETAG.001"), QByteArray("Z000001|ABORTADO|M\xF3"
                                                     "dulo ON-LINE n\xE3o habilitado nesta loja."));
    ASSERT_EQ(a.registros.size(), 1u);
    EXPECT_EQ(a.registros[0].CNPJCPFCli, "ABORTADO");
    terminouNormalmente();
}

TEST_F(Tick, ReplyNotYetTakenIsNeverReplaced) {
    a.recebe.write("RETAG.001", "anterior");
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    a.tick();

    // The reply is written as RETTMP and moved to its final name only if that name is free. The
    // old reply keeps its content, the new one waits, and the request counts as answered: it is
    // registered and no error is listed.
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001", "RETTMP.001"}));
    EXPECT_EQ(a.recebe.read("RETAG.001"), "anterior");
    EXPECT_EQ(a.recebe.read("RETTMP.001"), "Z000001|00000001234|CLIENTE 00000001234");
    EXPECT_TRUE(a.erros.isEmpty());
    EXPECT_EQ(a.registros.size(), 1u);
    terminouNormalmente();

    // Once the terminal took the old reply, the next one overwrites RETTMP and is moved into place.
    ASSERT_TRUE(QFile::remove(a.recebe.filePath("RETAG.001")));
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta({.seq = "000009"})}));
    a.tick();
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001"}));
    EXPECT_EQ(a.recebe.read("RETAG.001"), "Z000009|00000001234|CLIENTE 00000001234");
}

TEST_F(Tick, SwitchOffDoesOnlyTheClosingCheck) {
    a.ligado = false;
    a.manda.write("RETAG.001", "pedido");
    a.manda.write("PDVTMP.002", "sobra");
    a.tick();

    // With the switch off the tick stops before the first trace line, so neither the waiting
    // request nor the leftover claim is touched. The closing check is still made and the timer is
    // still started.
    EXPECT_TRUE(a.rastro.isEmpty());
    EXPECT_EQ(a.conexoes, 0);
    EXPECT_EQ(a.manda.names(), QStringList({"PDVTMP.002", "RETAG.001"}));
    EXPECT_TRUE(a.recebe.names().isEmpty());
    terminouNormalmente();
}

TEST_F(Tick, NothingWaitingStillTracesAndChecksClosing) {
    // An empty folder and a missing one are treated alike: one trace line, no connection attempt
    // and no error.
    for (const QString& pasta : {a.manda.path(), a.manda.filePath("nao_existe")}) {
        Ambiente amb;
        amb.pastaManda = pasta;
        amb.tick();
        EXPECT_EQ(amb.rastro.size(), 1);
        EXPECT_EQ(amb.conexoes, 0);
        EXPECT_TRUE(amb.erros.isEmpty());
        EXPECT_EQ(amb.fechamentos, 1);
    }
}

TEST_F(Tick, ConnectionDownLeavesRequestsUntouched) {
    a.conectar = [](QString& erro) {
        erro = "servidor fora do ar";
        return false;
    };
    // The contents are not valid request lines, so a request read in spite of the failed
    // connection would show as a changed or missing file.
    a.manda.write("RETAG.001", "um");
    a.manda.write("RETAG.002", "dois");
    a.manda.write("PDVTMP.009", "sobra");

    a.tick();
    a.tick();

    const QString msg = "Erro ao tentar reconectar-se ao banco de dados servidor fora do ar";
    EXPECT_EQ(a.erros, QStringList({msg, msg}));
    // No retry interval is set in this test, and two ticks in a row both try the connection and
    // both list the error.
    EXPECT_EQ(a.conexoes, 2);
    EXPECT_EQ(a.manda.names(), QStringList({"RETAG.001", "RETAG.002"})); // the clean-up still ran
    EXPECT_EQ(a.manda.read("RETAG.001"), "um");
    EXPECT_EQ(a.manda.read("RETAG.002"), "dois");
    EXPECT_TRUE(a.recebe.names().isEmpty());
    // A failed connection skips the closing check, unlike a tick that finds nothing to do, but the
    // timer runs again.
    terminouNormalmente(0);

    a.conectar = [](QString&) { return true; };
    a.tick();
    EXPECT_TRUE(a.manda.names().isEmpty());
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001", "RETAG.002"}));
    EXPECT_EQ(a.fechamentos, 1);
}

// During an outage a re-open may wait for its whole limit: after a failed one, the ticks of the
// interval that follows leave the requests alone, without a line and without a closing check.
TEST_F(Tick, FailedReopenIsNotTriedAgainBeforeTheIntervalHasPassed) {
    a.conectar = [](QString& erro) {
        erro = "fora do ar";
        return false;
    };
    a.manda.write("RETAG.001", "um");
    // With a minute between attempts, the first tick fails and the two that follow at once do not
    // try: one connection, one error line.
    a.troca.setIntervaloReconexao(std::chrono::minutes(1));
    a.tick();
    a.tick();
    a.tick();
    EXPECT_EQ(a.conexoes, 1);
    EXPECT_EQ(a.erros, QStringList({"Erro ao tentar reconectar-se ao banco de dados fora do ar"}));
    EXPECT_EQ(a.manda.names(), QStringList({"RETAG.001"}));
    EXPECT_EQ(a.fechamentos, 0);

    // Once the interval has passed, the next tick tries again; a success ends the spacing.
    a.troca.setIntervaloReconexao(std::chrono::milliseconds(20));
    // A wait of 100 ms against an interval of 20 ms leaves room for a slow machine while keeping
    // the test short.
    QThread::msleep(100);
    a.conectar = [](QString&) { return true; };
    a.tick();
    EXPECT_EQ(a.conexoes, 2);
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001"}));
    a.manda.write("RETAG.002", "dois");
    // The long interval is set again after a success. The next tick connects at once, which shows
    // that the interval is counted from a failed attempt only, not from the last connection.
    a.troca.setIntervaloReconexao(std::chrono::minutes(1));
    a.tick();
    EXPECT_EQ(a.conexoes, 3);
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001", "RETAG.002"}));
}

TEST_F(Tick, ConnectionLostAfterTheFirstRequest) {
    // The counter lives in the lambda, so the first call succeeds and later ones fail. The
    // connection is checked before each request: the first is answered and the second stays as it
    // was. The listing order is not fixed, so the checks below look at counts and the prefix
    // rather than at the extension.
    a.conectar = [n = 0](QString& erro) mutable {
        erro = "caiu";
        return ++n == 1;
    };
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    a.manda.write("RETAG.002", arquivoPedido({linhaConsulta()}));
    a.tick();

    EXPECT_EQ(a.erros, QStringList({"Erro ao tentar reconectar-se ao banco de dados caiu"}));
    EXPECT_EQ(a.recebe.names().size(), 1);
    ASSERT_EQ(a.manda.names().size(), 1);
    EXPECT_TRUE(a.manda.names()[0].startsWith("RETAG."));
    EXPECT_EQ(a.registros.size(), 1u);
    terminouNormalmente(0);
}

TEST_F(Tick, RequestVanishedBeforeItsClaim) {
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    // The connection step runs after the folder was listed and before the claim, so removing the
    // file here produces exactly that gap. The removal returns true, which the tick takes as a
    // working connection, and the rename then fails because the file is gone.
    a.conectar = [&](QString&) { return QFile::remove(a.manda.filePath("RETAG.001")); };
    a.tick();

    terminouComFalha(textoErro(ENOENT));
    EXPECT_TRUE(a.manda.names().isEmpty());
    EXPECT_TRUE(a.recebe.names().isEmpty());
    EXPECT_TRUE(a.erros.isEmpty());
}

TEST_F(Tick, LeftoverClaimRefusesTheClaimUntilTheCleanUpRemovesIt) {
    a.manda.write("PDVTMP.001", "sobra de uma falha");
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    a.tick();

    // The claim refuses to replace an existing PDVTMP file instead of overwriting it. That ends
    // the tick, but the clean-up still runs and deletes the leftover, so the same request goes
    // through on the next tick.
    terminouComFalha(textoErro(EEXIST));
    EXPECT_EQ(a.manda.names(), QStringList({"RETAG.001"}));
    EXPECT_TRUE(a.recebe.names().isEmpty());

    a.naoTratadas.clear();
    a.tick();
    EXPECT_TRUE(a.manda.names().isEmpty());
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001"}));
    terminouNormalmente();
}

// Each case arms one hook to raise at a different step. The message must reach the handler
// unchanged, also for an exception outside the program's own classes; a thrown number has no
// message and gets a fixed text. The claimed request is lost without reply or entry, and the
// second request stays because the failure ends the tick.
TEST_F(Tick, FailureWhileAnsweringEndsTheTickWithoutReply) {
    struct Caso {
        const char* nome;
        QString linha;
        std::function<void(Ambiente&)> arma;
        QString mensagem;
    };
    const Caso casos[] = {
        {"assessment", linhaConsulta(),
         [](Ambiente& x) {
             x.aoAvaliar = [](DadosConsultaCliente&) { throw EBancoDados("conexão perdida"); };
         },
         "conexão perdida"},
        {"reply", linhaConsulta(),
         [](Ambiente& x) { x.aoResponder = [] { throw std::runtime_error("sem memória"); }; }, "sem memória"},
        {"password", linhaSenha("000001", "123", "0001", SenhaCerta),
         [](Ambiente& x) { x.aoConferirSenha = [] { throw EBancoDados("senha: tabela ausente"); }; },
         "senha: tabela ausente"},
        {"failure without a message", linhaConsulta(),
         [](Ambiente& x) { x.aoAvaliar = [](DadosConsultaCliente&) { throw 42; }; }, "Falha desconhecida"},
    };
    for (const Caso& c : casos) {
        Ambiente amb;
        c.arma(amb);
        amb.manda.write("RETAG.001", arquivoPedido({c.linha}));
        amb.manda.write("RETAG.002", arquivoPedido({c.linha}));
        amb.tick();
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(amb.naoTratadas, QStringList({c.mensagem}));
        EXPECT_TRUE(amb.erros.isEmpty());
        EXPECT_TRUE(amb.recebe.names().isEmpty());
        EXPECT_TRUE(amb.registros.empty());
        // The claimed file went with the clean-up; the other request waits for the next tick.
        ASSERT_EQ(amb.manda.names().size(), 1);
        EXPECT_TRUE(amb.manda.names()[0].startsWith("RETAG."));
        EXPECT_EQ(amb.fechamentos, 0);
        EXPECT_TRUE(amb.troca.tmStatusSaldoCli.isActive());
    }
}

// The reply is published before the entry is made, so a register failure cannot take back an
// answer the terminal may already be reading. The second request is left for a later tick.
TEST_F(Tick, FailureWhileRegisteringComesAfterThePublishedReply) {
    a.aoRegistrar = [] { throw EBancoDados("violação de chave"); };
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    a.manda.write("RETAG.002", arquivoPedido({linhaConsulta()}));
    a.tick();

    terminouComFalha("violação de chave");
    EXPECT_EQ(a.recebe.names().size(), 1);
    EXPECT_TRUE(a.recebe.names()[0].startsWith("RETAG."));
    ASSERT_EQ(a.manda.names().size(), 1);
    EXPECT_TRUE(a.manda.names()[0].startsWith("RETAG."));
}

TEST_F(Tick, ReceiveFolderUnusableLosesTheRequest) {
    a.recebe.write("arquivo", "x");
    // A folder that does not exist and a plain file in its place fail with different error
    // numbers. In both cases the request was already claimed when the reply failed, so it
    // disappears with no reply, no entry and no closing check.
    const std::pair<QString, int> casos[] = {
        {a.recebe.filePath("nao_existe"), ENOENT},
        {a.recebe.filePath("arquivo"), ENOTDIR},
    };
    for (const auto& [pasta, codigo] : casos) {
        for (const QString& linha : {linhaConsulta(), linhaSenha("000001", "123", "0001", SenhaCerta)}) {
            Ambiente amb;
            amb.pastaRecebe = pasta;
            amb.manda.write("RETAG.001", arquivoPedido({linha}));
            amb.tick();
            SCOPED_TRACE(pasta.toStdString() + " " + linha.toStdString());
            ASSERT_EQ(amb.naoTratadas.size(), 1);
            EXPECT_TRUE(amb.naoTratadas[0].startsWith(textoErro(codigo))) << amb.naoTratadas[0].toStdString();
            EXPECT_TRUE(amb.manda.names().isEmpty());
            EXPECT_TRUE(amb.registros.empty());
            EXPECT_EQ(amb.fechamentos, 0);
            EXPECT_TRUE(amb.troca.tmStatusSaldoCli.isActive());
        }
    }
    EXPECT_EQ(a.recebe.read("arquivo"), "x");
}

TEST_F(Tick, LeftoverThatCannotBeDeletedStaysSilently) {
    // A folder with something in it cannot be deleted as a file. The clean-up leaves it and its
    // content alone without listing an error, and the request of the same tick is answered as
    // usual.
    a.manda.mkdir("PDVTMP.009");
    a.manda.write("PDVTMP.009/dentro", "conteudo");
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    a.tick();

    EXPECT_EQ(a.manda.names(), QStringList({"PDVTMP.009"}));
    EXPECT_EQ(a.manda.read("PDVTMP.009/dentro"), "conteudo");
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001"}));
    EXPECT_TRUE(a.erros.isEmpty());
    terminouNormalmente();
}

// A program killed while writing a reply leaves it under its hidden provisional name; the next
// program's first active tick removes such leftovers and nothing else of the receive folder.
TEST_F(Tick, FirstActiveTickRemovesRepliesLeftHalfWrittenByAKilledRun) {
    // The removal ignores case and takes only the hidden provisional names. RETTMP.003 has no
    // leading dot and is a finished reply held back, so it must stay, as must a reply not yet
    // collected and another program's hidden file.
    a.recebe.write(".RETTMP.001.0badf00d", "Z0000");
    a.recebe.write(".rettmp.7.1234abcd", "");
    a.recebe.write("RETAG.002", "resposta que o terminal ainda não levou");
    a.recebe.write("RETTMP.003", "resposta retida");
    a.recebe.write(".outro", "de outro programa");
    a.tick();

    EXPECT_EQ(a.recebe.names(), QStringList({".outro", "RETAG.002", "RETTMP.003"}));
    EXPECT_TRUE(a.erros.isEmpty());
    terminouNormalmente();
}

TEST_F(Tick, UnexpectedFailureDuringTheCleanUpIsReportedAndPassedOn) {
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    // The register is the last step before the clean-up: its next read of the send folder fails.
    a.aoRegistrar = [&] { a.falhasPathManda = 1; };
    a.tick();

    // The error list gets the general warning about leftovers and the handler gets the original
    // message, so the cause is not lost. The reply was published before the clean-up began and is
    // not affected.
    EXPECT_EQ(a.erros,
              QStringList({"Existe arquivos temporários PDVTMP já processados, mas perdidos na pasta " +
                           a.manda.path()}));
    terminouComFalha("pasta indisponível");
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001"}));
}

// Removes a planted entry of any kind (a link as a link).
void retiraEntrada(const QString& caminho) {
    if (TipoDaEntrada(caminho) == TipoEntrada::Pasta) {
        ASSERT_TRUE(QDir(caminho).removeRecursively());
    } else {
        // Unlinking removes the entry itself, so the target of a link stays, and it works for
        // pipes, sockets and devices as well.
        ASSERT_EQ(::unlink(QFile::encodeName(caminho).constData()), 0);
    }
}

// A link, pipe, socket, folder or device under a request's name is no request: it is left as it
// is, costs no connection, holds nothing back, and the error list names it once while it stays.
TEST_F(Tick, EntryThatIsNotAFileUnderARequestNameIsReportedOnceAndLeftAsItIs) {
    for (const EntradaPlantada& e : EntradasNaoArquivo) {
        SCOPED_TRACE(e.descricao);
        Ambiente amb;
        // Lies outside both folders and holds the target given for the planted entry. Its
        // unchanged name and content at the end show that nothing was read away or written through
        // a link.
        TempFolder fora;
        fora.write("alvo", "fora");
        const QString entrada = amb.manda.filePath("RETAG.002");
        if (!plantaEntrada(entrada, e, fora.filePath("alvo"))) {
            continue; // a device where the platform refuses to create one
        }
        std::unique_ptr<EscritorDePipe> escritor;
        // Opening a pipe for writing blocks until some process opens it for reading. A writer
        // still blocked at the end of the test therefore proves that the tick never opened the
        // entry, not even for a moment.
        if (e.tipo == TipoEntrada::Pipe) {
            escritor = std::make_unique<EscritorDePipe>(entrada);
            ASSERT_TRUE(escritor->esperaBloqueado());
        }
        amb.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
        amb.tick();

        const QString aviso = "Entrada ignorada, não é um arquivo de pedido: RETAG.002 (" +
                              DescreveTipoEntrada(e.tipo) + ") em " + amb.manda.path();
        EXPECT_EQ(amb.erros, QStringList({aviso}));
        EXPECT_TRUE(amb.naoTratadas.isEmpty()) << amb.naoTratadas.join('|').toStdString();
        EXPECT_EQ(amb.recebe.names(), QStringList({"RETAG.001"}));
        EXPECT_EQ(amb.registros.size(), 1u);
        EXPECT_EQ(amb.manda.names(), QStringList({"RETAG.002"}));
        EXPECT_EQ(TipoDaEntrada(entrada), e.tipo);
        // The one connection belongs to RETAG.001; the entry that is no file cost none.
        EXPECT_EQ(amb.conexoes, 1);
        EXPECT_EQ(amb.fechamentos, 1);

        // While it stays: no connection, nothing more in the error list.
        amb.tick();
        amb.tick();
        EXPECT_EQ(amb.erros.size(), 1);
        EXPECT_EQ(amb.conexoes, 1);
        EXPECT_EQ(amb.fechamentos, 3);

        // Gone, and back: told again.
        retiraEntrada(entrada);
        // This tick sees the folder without the entry and so forgets that it was reported.
        // Planting it again without a tick in between would look as if it had stayed.
        amb.tick();
        ASSERT_TRUE(plantaEntrada(entrada, e, fora.filePath("alvo")));
        amb.tick();
        EXPECT_EQ(amb.erros, QStringList({aviso, aviso}));

        EXPECT_EQ(fora.names(), QStringList({"alvo"}));
        EXPECT_EQ(fora.read("alvo"), "fora");
        EXPECT_TRUE(amb.naoTratadas.isEmpty());
        if (escritor) {
            EXPECT_TRUE(escritor->aindaBloqueado(300));
        }
    }
}

// Whatever stands under RETTMP.x is replaced as an entry by the new reply, never written through;
// a folder there means the reply cannot be written, and the request is lost as for a missing
// receive folder.
TEST_F(Tick, ReplyReplacesWhatStandsUnderItsTemporaryNameWithoutWritingThroughIt) {
    for (const EntradaPlantada& e : EntradasNaoArquivo) {
        SCOPED_TRACE(e.descricao);
        Ambiente amb;
        TempFolder fora;
        fora.write("alvo", "fora");
        const QString entrada = amb.recebe.filePath("RETTMP.001");
        if (!plantaEntrada(entrada, e, fora.filePath("alvo"))) {
            continue;
        }
        std::unique_ptr<EscritorDePipe> escritor;
        if (e.tipo == TipoEntrada::Pipe) {
            escritor = std::make_unique<EscritorDePipe>(entrada);
            ASSERT_TRUE(escritor->esperaBloqueado());
        }
        amb.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
        amb.tick();

        // A folder cannot be replaced by a rename of a file, so this kind alone fails. The folder
        // and its content stay, and the request is already claimed and therefore lost.
        if (e.tipo == TipoEntrada::Pasta) {
            ASSERT_EQ(amb.naoTratadas.size(), 1);
            EXPECT_EQ(amb.naoTratadas[0], textoErro(EISDIR) + " (" + entrada + ")");
            EXPECT_EQ(amb.recebe.names(), QStringList({"RETTMP.001"}));
            EXPECT_EQ(amb.recebe.read("RETTMP.001/dentro"), "conteudo");
            EXPECT_TRUE(amb.registros.empty());
            EXPECT_TRUE(amb.manda.names().isEmpty());
            continue;
        }
        EXPECT_TRUE(amb.naoTratadas.isEmpty()) << amb.naoTratadas.join('|').toStdString();
        EXPECT_EQ(amb.erros,
                  QStringList({"Entrada substituída pela resposta, não era um arquivo: RETTMP.001 (" +
                               DescreveTipoEntrada(e.tipo) + ") em " + amb.recebe.path()}));
        EXPECT_EQ(amb.recebe.names(), QStringList({"RETAG.001"}));
        // The published reply is a regular file of its own, not the planted entry under a new
        // name.
        EXPECT_EQ(TipoDaEntrada(amb.recebe.filePath("RETAG.001")), TipoEntrada::Arquivo);
        EXPECT_EQ(amb.recebe.read("RETAG.001"), "Z000001|00000001234|CLIENTE 00000001234");
        EXPECT_EQ(amb.registros.size(), 1u);
        EXPECT_EQ(fora.names(), QStringList({"alvo"}));
        EXPECT_EQ(fora.read("alvo"), "fora");
        if (escritor) {
            EXPECT_TRUE(escritor->aindaBloqueado(300));
        }
    }
}

// An entry under the reply's own name is never replaced, whatever it is: the reply waits as
// RETTMP.x, as behind a reply not yet taken, and an entry that is not a file is told once.
TEST_F(Tick, EntryThatIsNotAFileUnderTheReplyNameHoldsTheReplyBackAndIsReportedOnce) {
    for (const EntradaPlantada& e : EntradasNaoArquivo) {
        SCOPED_TRACE(e.descricao);
        Ambiente amb;
        TempFolder fora;
        fora.write("alvo", "fora");
        const QString entrada = amb.recebe.filePath("RETAG.001");
        if (!plantaEntrada(entrada, e, fora.filePath("alvo"))) {
            continue;
        }
        const QString aviso = "Resposta retida em RETTMP.001: RETAG.001 (" + DescreveTipoEntrada(e.tipo) +
                              ") não é um arquivo, em " + amb.recebe.path();
        // Two requests under the same name: the second reply overwrites the first in RETTMP.001,
        // and the notice is still listed only once. Both requests count as answered and are
        // registered.
        for (const char* seq : {"000001", "000002"}) {
            amb.manda.write("RETAG.001", arquivoPedido({linhaConsulta({.seq = seq})}));
            amb.tick();
            EXPECT_EQ(amb.recebe.read("RETTMP.001"),
                      QByteArray("Z") + seq + "|00000001234|CLIENTE 00000001234");
        }
        EXPECT_EQ(amb.erros, QStringList({aviso}));
        EXPECT_TRUE(amb.naoTratadas.isEmpty()) << amb.naoTratadas.join('|').toStdString();
        EXPECT_EQ(amb.recebe.names(), QStringList({"RETAG.001", "RETTMP.001"}));
        EXPECT_EQ(TipoDaEntrada(entrada), e.tipo);
        EXPECT_EQ(amb.registros.size(), 2u);
        EXPECT_EQ(amb.fechamentos, 2);

        // Gone: the next reply is published. Back: told again.
        retiraEntrada(entrada);
        // With the name free, sequence 000003 is published and RETTMP.001 disappears, so the reply
        // held back for 000002 is replaced and never published. This tick also resets the notice,
        // which is why the entry planted next is reported again.
        amb.manda.write("RETAG.001", arquivoPedido({linhaConsulta({.seq = "000003"})}));
        amb.tick();
        EXPECT_EQ(amb.recebe.names(), QStringList({"RETAG.001"}));
        EXPECT_EQ(amb.recebe.read("RETAG.001"), "Z000003|00000001234|CLIENTE 00000001234");
        ASSERT_TRUE(QFile::remove(entrada)); // taken by the terminal
        ASSERT_TRUE(plantaEntrada(entrada, e, fora.filePath("alvo")));
        amb.manda.write("RETAG.001", arquivoPedido({linhaConsulta({.seq = "000004"})}));
        amb.tick();
        EXPECT_EQ(amb.erros, QStringList({aviso, aviso}));
        EXPECT_EQ(fora.names(), QStringList({"alvo"}));
        EXPECT_EQ(fora.read("alvo"), "fora");
    }
}

// A terminal still writing its request (a second process holding the file open with part of the
// line written) is passed over: nothing is read, answered or registered, and the tick ends
// normally. The error list hears of it once, when it is still held at a second look (the first
// one may come a moment before the writer lets go). Once the writer has closed the file, the whole
// request is answered once.
TEST_F(Tick, RequestStillBeingWrittenIsPassedOverAndTakenWholeOnceItsWriterCloses) {
    const QByteArray pedido = arquivoPedido({linhaConsulta()});
    // The cut at 59 falls just before the sale, which starts at column 60. A tick that read the
    // file now would find a well-formed consultation with a sale of zero, so the mistake would
    // look like a valid answer instead of a failure.
    ProcessoComArquivoAberto terminal(a.manda.filePath("RETAG.001"), ">", pedido.left(59), pedido.mid(59));
    ASSERT_TRUE(terminal.esperaAberto());
    const QString aviso =
        "Arquivo ainda aberto para escrita por outro processo, tomado quando for fechado (" +
        a.manda.filePath("RETAG.001") + ")";

    // The first tick that finds the file held says nothing; the notice comes on a later one and is
    // not repeated. The numbers passed to the helper are running totals: one tick, then four, then
    // five.
    a.tick();
    terminouNormalmente(1);
    EXPECT_TRUE(a.erros.isEmpty()) << a.erros.join('|').toStdString();
    for (int vez = 0; vez < 3; ++vez) {
        a.tick();
    }
    terminouNormalmente(4);
    EXPECT_EQ(a.erros, QStringList({aviso}));
    EXPECT_EQ(a.manda.names(), QStringList({"RETAG.001"}));
    EXPECT_EQ(a.manda.read("RETAG.001"), pedido.left(59));
    EXPECT_TRUE(a.recebe.names().isEmpty());
    EXPECT_TRUE(a.avaliadas.empty());
    EXPECT_TRUE(a.registros.empty());

    ASSERT_TRUE(terminal.termina());
    a.tick();
    ASSERT_EQ(a.avaliadas.size(), 1u);
    // The line is assessed once and complete, with both parts and the sale of 123.45.
    EXPECT_EQ(a.avaliadas[0].linha, linhaConsulta());
    EXPECT_EQ(a.avaliadas[0].venda, reais(12345));
    EXPECT_EQ(a.registros.size(), 1u);
    EXPECT_EQ(a.recebe.read("RETAG.001"), "Z000001|00000001234|CLIENTE 00000001234");
    EXPECT_TRUE(a.manda.names().isEmpty());
    terminouNormalmente(5);

    // A new request under the same name, held again, is told again.
    ProcessoComArquivoAberto outro(a.manda.filePath("RETAG.001"), ">", pedido.left(10), pedido.mid(10));
    ASSERT_TRUE(outro.esperaAberto());
    // Two ticks are needed, since the first look at a newly held file is silent again. The earlier
    // answer under this name has reset the notice.
    a.tick();
    a.tick();
    EXPECT_EQ(a.erros, QStringList({aviso, aviso}));
    ASSERT_TRUE(outro.termina());
}

// Two terminals, each a process of its own: one still holds its request open, the other has
// closed its own. Whatever the order of the listing, the closed one is answered in the same tick.
TEST_F(Tick, ATerminalStillWritingHoldsNoOtherTerminalBack) {
    // The slow terminal holds RETAG.001, which a sorted listing would give first, so a tick that
    // stopped at the first held file would be caught here.
    const QByteArray pedido = arquivoPedido({linhaConsulta()});
    ProcessoComArquivoAberto lento(a.manda.filePath("RETAG.001"), ">", pedido.left(30));
    ASSERT_TRUE(lento.esperaAberto());
    ProcessoComArquivoAberto rapido(a.manda.filePath("RETAG.002"), ">", pedido.left(30), pedido.mid(30));
    ASSERT_TRUE(rapido.esperaAberto());
    ASSERT_TRUE(rapido.termina());

    a.tick();

    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.002"}));
    EXPECT_EQ(a.recebe.read("RETAG.002"), "Z000001|00000001234|CLIENTE 00000001234");
    EXPECT_EQ(a.registros.size(), 1u);
    EXPECT_EQ(a.manda.names(), QStringList({"RETAG.001"}));
    EXPECT_EQ(a.manda.read("RETAG.001"), pedido.left(30));
    terminouNormalmente(1);
}

// A refused claim ends the tick, but a request refused on one tick is tried after the others on
// the next: a folder under a claimed name that the clean-up cannot remove holds the other requests
// back by one tick at most, and a terminal that never closes its file holds nobody back.
TEST_F(Tick, RequestsRefusedOnEveryTickDoNotHoldTheOthersBack) {
    // RETAG.001 is held by its writer and is simply passed over. RETAG.002 cannot be claimed,
    // because a folder stands under PDVTMP.002, and each such refusal ends the tick and goes to
    // the handler.
    const QByteArray pedido = arquivoPedido({linhaConsulta()});
    ProcessoComArquivoAberto terminal(a.manda.filePath("RETAG.001"), ">", pedido.left(59));
    ASSERT_TRUE(terminal.esperaAberto());
    a.manda.mkdir("PDVTMP.002");
    for (const char* nome : {"RETAG.002", "RETAG.003", "RETAG.004", "RETAG.005"}) {
        a.manda.write(nome, pedido);
    }
    // Three ticks give three refusals of RETAG.002, one each. The other three requests are still
    // all answered, because a request refused on one tick goes behind the others on the next.
    for (int i = 0; i < 3; ++i) {
        a.tick();
    }
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.003", "RETAG.004", "RETAG.005"}));
    EXPECT_EQ(a.manda.names(), QStringList({"PDVTMP.002", "RETAG.001", "RETAG.002"}));
    EXPECT_EQ(a.manda.read("RETAG.001"), pedido.left(59));
    EXPECT_EQ(a.registros.size(), 3u);
    EXPECT_EQ(a.naoTratadas.size(), 3);
}

// Where the folder cannot tell whether a writer still holds a request (here: the request belongs
// to another user and the service lacks CAP_LEASE), requests are claimed by the rename alone, as
// before, and the error list says so once for the folder. Run as an unprivileged user in a child.
TEST_F(Tick, FolderThatCannotTellIsReportedOnceAndStillServed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to hand the requests to another user";
    }
    // Written here, by root; the third one is moved in by the child between its two ticks.
    TempFolder espera;
    // Claiming, replying and moving a file need write access to the folders themselves. The child
    // gives up root, so it could do none of this without the wider rights.
    for (const QString& pasta : {a.manda.path(), a.recebe.path(), espera.path()}) {
        ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0777), 0);
    }
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    a.manda.write("RETAG.002", arquivoPedido({linhaConsulta()}));
    espera.write("RETAG.003", arquivoPedido({linhaConsulta()}));
    const QString aviso =
        "Pedido tomado sem verificar se ainda está sendo gravado (arquivo de outro usuário, "
        "sem CAP_LEASE): " +
        a.manda.path();
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    // The child works on its own copy of the fixture and leaves through _exit, so it runs no
    // destructors on the shared folders and does not go on with the rest of the test run.
    if (filho == 0) {
        int resultado = 10;
        // The order is needed: once the user id is given up, the process may no longer change its
        // groups. If one of the three calls fails, the result stays 10, which tells this apart
        // from a failed check.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            a.tick();
            const bool movido = QFile::rename(espera.filePath("RETAG.003"), a.manda.filePath("RETAG.003"));
            a.tick();
            // Records and test failures in the child never reach the parent; the exit status is
            // all that does. Each check therefore has its own number, so 3 means that the replies
            // were wrong and 0 that everything held.
            resultado = !movido                                                                    ? 1
                        : a.erros != QStringList({aviso})                                          ? 2
                        : a.recebe.names() != QStringList({"RETAG.001", "RETAG.002", "RETAG.003"}) ? 3
                        : a.registros.size() != 3u                                                 ? 4
                        : !a.naoTratadas.isEmpty()                                                 ? 5
                        : !a.manda.names().isEmpty()                                               ? 6
                                                                                                   : 0;
        }
        ::_exit(resultado);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    // A child ended by a signal has no exit status to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
}

TEST_F(Tick, AnyBytesAndLineEndsAreReadWithoutFailing) {
    QByteArray todos;
    for (int b = 0; b < 256; ++b) {
        todos.append(static_cast<char>(b));
    }
    QByteArray semFim;
    for (char c : todos) {
        if (c != '\r' && c != '\n') {
            semFim.append(c);
        }
    }
    const QString longa = linhaConsulta({.seq = "000003"}) + QString(20000, 'X');
    // Nine pieces with different line ends. An empty line, a lone Z, a lower-case z, "02" in
    // columns 8-9 and the full byte range, which its own LF and CR cut into three lines, are all
    // ignored. Sequences 000002 to 000005 are assessed, the last one cut at column 40 and without
    // a line end, so its tender is empty but its identifier is whole.
    QByteArray bytes;
    bytes += "\r\n";
    bytes += "Z\r\n";
    bytes += paraCp1252(QString(linhaConsulta()).replace(0, 1, "z")) + "\r\n";
    bytes += paraCp1252(QString(linhaConsulta()).replace(7, 2, "02")) + "\r\n";
    bytes += todos + "\r\n";
    bytes += "Z0000020101" + semFim + "\r\n";
    bytes += paraCp1252(longa) + "\n";
    bytes += paraCp1252(linhaConsulta({.seq = "000004"})) + "\r";
    bytes += paraCp1252(linhaConsulta({.seq = "000005"}).left(40));
    a.manda.write("RETAG.001", bytes);
    a.tick();

    ASSERT_EQ(a.avaliadas.size(), 4u);
    EXPECT_EQ(a.avaliadas[0].seq, "000002");
    EXPECT_EQ(paraCp1252(a.avaliadas[0].linha), "Z0000020101" + semFim);
    EXPECT_EQ(a.avaliadas[1].linha, longa);
    EXPECT_EQ(a.avaliadas[2].seq, "000004");
    EXPECT_EQ(a.avaliadas[3].seq, "000005");
    EXPECT_TRUE(a.avaliadas[3].Finalizadora.isEmpty());
    EXPECT_EQ(a.recebe.read("RETAG.001"), "Z000005|00000001234|CLIENTE 00000001234");
    EXPECT_EQ(a.registros.size(), 1u);
    terminouNormalmente();
}

TEST_F(Tick, PerFileFieldsAreClearedAndTheRestCarriesOverWithinATick) {
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta({.seq = "000001"})}));
    // Both requests carry the same data because either may be taken first; the checks then hold
    // for both orders.
    a.manda.write("RETAG.002", arquivoPedido({linhaConsulta({.seq = "000001"})}));
    std::vector<DadosConsultaCliente> naEntrada;
    a.aoAvaliar = [&](DadosConsultaCliente& d) { naEntrada.push_back(d); };
    a.tick();

    ASSERT_EQ(naEntrada.size(), 2u);
    EXPECT_TRUE(naEntrada[0].NomeCli.isEmpty()); // every tick starts empty
    EXPECT_TRUE(naEntrada[0].seq.isEmpty());
    // The copy was made before the second line was read. The name, sequence and store are still
    // those of the first file, while the message, amounts and status flag were cleared in between.
    // A value the second line does not supply can thus come from the file before it, but not from
    // an earlier tick.
    const DadosConsultaCliente& segundo = naEntrada[1];
    EXPECT_EQ(segundo.NomeCli, "CLIENTE 00000001234");
    EXPECT_EQ(segundo.seq, "000001");
    EXPECT_EQ(segundo.CLoja, 12);
    EXPECT_TRUE(segundo.Mensagem.isEmpty());
    EXPECT_EQ(segundo.venda, Currency());
    EXPECT_EQ(segundo.limite, Currency());
    EXPECT_FALSE(segundo.FlgConfirmStatus);

    naEntrada.clear();
    a.manda.write("RETAG.003", arquivoPedido({linhaConsulta()}));
    a.tick();
    ASSERT_EQ(naEntrada.size(), 1u);
    EXPECT_TRUE(naEntrada[0].NomeCli.isEmpty());
}

TEST_F(Tick, NestedTickDuringAStepDoesNothing) {
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    a.conectar = [&](QString&) {
        // The connection step calls the tick again while the outer one is still running. The inner
        // call must return at once: one connection and one closing check show that it neither took
        // the request a second time nor reached its own end.
        a.tick();
        return true;
    };
    a.tick();

    EXPECT_EQ(a.conexoes, 1);
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001"}));
    terminouNormalmente();
}

TEST_F(Tick, FailureOfTheClosingCheckGoesToTheHandler) {
    // The closing check is the last step, and a failure there must not keep the timer from being
    // started again.
    a.aoFechar = [] { throw EQuelvano("janela indisponível"); };
    a.tick();
    EXPECT_EQ(a.naoTratadas, QStringList({"janela indisponível"}));
    EXPECT_TRUE(a.troca.tmStatusSaldoCli.isActive());
}

TEST_F(Tick, TimerDrivesTheTicks) {
    EXPECT_EQ(a.troca.tmStatusSaldoCli.interval(), 500);
    EXPECT_FALSE(a.troca.tmStatusSaldoCli.isActive());
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    a.troca.tmStatusSaldoCli.setInterval(1);
    a.troca.tmStatusSaldoCli.start();

    QDeadlineTimer limite(30000);
    // Three closing checks need the timer to be started again after each tick. The wait for events
    // returns at least every 100 ms, so the limit of 30 seconds is noticed even if no event comes.
    while (a.fechamentos < 3 && !limite.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    a.troca.tmStatusSaldoCli.stop();
    EXPECT_GE(a.fechamentos, 3);
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001"}));
    EXPECT_EQ(a.registros.size(), 1u);
}

// ---- a request in place starts the tick at once ----

// Lets the event loop run for `ms`, or until `condicao` holds.
bool processaAte(const std::function<bool()>& condicao, int ms) {
    QDeadlineTimer prazo(ms);
    while (!condicao() && !prazo.hasExpired()) {
        // Handles what is pending and then sleeps for a moment, so the loop does not use a whole
        // processor. The condition is asked once more at the end, since it may have become true in
        // the last round.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return condicao();
}
void processaPor(int ms) {
    // A condition that never holds makes this run for its full time. The tests use it to show that
    // nothing more happens.
    processaAte([] { return false; }, ms);
}

// The switch on as the service leaves it, with a timer too slow to answer anything in a test: what
// gets answered was started by its arrival.
class Chegada : public ::testing::Test {
protected:
    static constexpr int UmaHora = 3600 * 1000;
    Ambiente a;

    void SetUp() override {
        // An hour is 3600000 ms, far beyond any wait in these tests, so an answer cannot come from
        // the timer by chance.
        a.troca.tmStatusSaldoCli.setInterval(UmaHora);
        a.troca.tmStatusSaldoCli.start();
        a.chegada.ativa(true);
        // A fatal failure in the set-up skips the test's body, so no test goes on with an
        // unwatched folder and then waits in vain.
        ASSERT_TRUE(a.chegada.observando());
    }
    // Counts ticks by the line each active one writes first. A tick with the switch off writes
    // none and is not counted.
    qsizetype ticks() const { return a.rastro.filter(QStringLiteral("Não Encontrou Arquivo")).size(); }
    bool respostas(int n) const { return a.recebe.names().size() == n; }
};

TEST_F(Chegada, ARequestInPlaceIsAnsweredWithoutWaitingForTheTimer) {
    struct Caso {
        const char* oQue;
        std::function<void(Ambiente&)> deixa;
    };
    // A terminal may write the request in place or write it under another name and rename it. The
    // first is noticed when the file is closed and the second by the rename; the lower-case name
    // shows that the watch ignores case as well.
    const Caso casos[] = {
        {"written and closed",
         [](Ambiente& x) { x.manda.write("RETAG.001", arquivoPedido({linhaConsulta()})); }},
        {"renamed into place",
         [](Ambiente& x) {
             x.manda.write("ESCREVE.001", arquivoPedido({linhaConsulta()}));
             ASSERT_TRUE(QFile::rename(x.manda.filePath("ESCREVE.001"), x.manda.filePath("retag.001")));
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oQue);
        Ambiente amb;
        amb.troca.tmStatusSaldoCli.setInterval(UmaHora);
        amb.troca.tmStatusSaldoCli.start();
        amb.chegada.ativa(true);
        c.deixa(amb);
        ASSERT_TRUE(processaAte([&] { return amb.fechamentos == 1; }, 10000));
        EXPECT_EQ(amb.recebe.names(), QStringList({"RETAG.001"}));
        EXPECT_TRUE(amb.manda.names().isEmpty());
        EXPECT_EQ(amb.registros.size(), 1u);
        // The tick is the timer's own: stopped while it ran, started again after it.
        EXPECT_EQ(amb.timerAtivoNasEtapas, std::vector<bool>({false}));
        EXPECT_TRUE(amb.troca.tmStatusSaldoCli.isActive());
        // More than 3540000 ms remain, so the timer is back on its hour-long interval and not on a
        // shortened one.
        EXPECT_GT(amb.troca.tmStatusSaldoCli.remainingTime(), UmaHora - 60000);
        // Its own claim and the clean-up start nothing more.
        processaPor(200);
        EXPECT_EQ(amb.fechamentos, 1);
    }
}

TEST_F(Chegada, AFileStillBeingWrittenStartsNothingUntilItIsClosed) {
    const QByteArray pedido = arquivoPedido({linhaConsulta()});
    // The file is opened directly and kept open between two writes, since creating and partly
    // writing it must start nothing. Only the close below lets the arrival be noticed.
    const int fd = ::open(QFile::encodeName(a.manda.filePath("RETAG.001")).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, pedido.constData(), 20), 20);
    processaPor(300);
    EXPECT_EQ(ticks(), 0);
    EXPECT_EQ(a.manda.names(), QStringList({"RETAG.001"}));

    ASSERT_EQ(::write(fd, pedido.constData() + 20, static_cast<size_t>(pedido.size() - 20)),
              pedido.size() - 20);
    ::close(fd);
    ASSERT_TRUE(processaAte([&] { return respostas(1); }, 10000));
    // Exactly one assessment, with the whole line, shows that the first 20 bytes were never taken
    // for a request.
    ASSERT_EQ(a.avaliadas.size(), 1u);
    EXPECT_EQ(a.avaliadas[0].linha, linhaConsulta());
}

TEST_F(Chegada, AnArrivalWhileTheSwitchIsOffStartsNothing) {
    struct Caso {
        const char* oQue;
        std::function<void(Ambiente&)> desliga;
    };
    const Caso casos[] = {
        // The switch went off: the folder is no longer watched.
        {"switched off",
         [](Ambiente& x) {
             x.ligado = false;
             x.troca.tmStatusSaldoCli.stop();
             x.chegada.ativa(false);
         }},
        // The switch reads off before the arrival is handled.
        {"switch read off", [](Ambiente& x) { x.ligado = false; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oQue);
        Ambiente amb;
        amb.troca.tmStatusSaldoCli.setInterval(UmaHora);
        amb.troca.tmStatusSaldoCli.start();
        amb.chegada.ativa(true);
        c.desliga(amb);
        amb.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
        // Time for a wrongly started tick to show itself. An arrival with the switch off does not
        // even make the closing check, whereas a tick called by the timer with the switch off
        // does.
        processaPor(300);
        EXPECT_TRUE(amb.rastro.isEmpty());
        EXPECT_EQ(amb.conexoes, 0);
        EXPECT_EQ(amb.fechamentos, 0);
        EXPECT_EQ(amb.manda.names(), QStringList({"RETAG.001"}));
        EXPECT_TRUE(amb.recebe.names().isEmpty());
    }
}

TEST_F(Chegada, ABurstDuringATickIsTakenByOneNextTick) {
    a.aoAvaliar = [&](DadosConsultaCliente&) {
        // The list is filled after the hook, so it is empty only during the first assessment and
        // the eight further requests are written once. They arrive while a tick is running.
        if (a.avaliadas.empty()) {
            for (int i = 2; i <= 9; ++i) {
                a.manda.write(QStringLiteral("RETAG.00%1").arg(i), arquivoPedido({linhaConsulta()}));
            }
        }
    };
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    ASSERT_TRUE(processaAte([&] { return respostas(9); }, 10000)) << a.recebe.names().join(' ').toStdString();
    processaPor(300);
    // Nine requests, each with its own connection, but two ticks in all: the first takes RETAG.001
    // and the eight arrivals during it are joined into a single next one.
    EXPECT_EQ(ticks(), 2);
    EXPECT_EQ(a.fechamentos, 2);
    EXPECT_EQ(a.conexoes, 9);
    EXPECT_TRUE(a.manda.names().isEmpty());
    EXPECT_TRUE(a.naoTratadas.isEmpty());
}

TEST_F(Chegada, ATickRunningAnEventLoopOfItsOwnLeavesTheArrivalToTheTimer) {
    // A step that waits in an event loop (a message box) while a request arrives.
    a.aoAvaliar = [&](DadosConsultaCliente&) {
        if (a.avaliadas.empty()) {
            a.manda.write("RETAG.002", arquivoPedido({linhaConsulta()}));
            // Here the arrival is handled while the tick is still running, so it meets a tick in
            // progress and starts nothing. It is not kept for later either, which is why RETAG.002
            // still waits after the first tick has ended.
            processaPor(200);
        }
    };
    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    ASSERT_TRUE(processaAte([&] { return a.fechamentos == 1; }, 10000));
    processaPor(200);
    EXPECT_EQ(a.recebe.names(), QStringList({"RETAG.001"}));
    EXPECT_EQ(a.manda.names(), QStringList({"RETAG.002"}));

    // The timer is the safety net for arrivals dropped this way: its next tick lists the folder
    // and finds the request.
    a.troca.tmStatusSaldoCli.setInterval(1);
    a.troca.tmStatusSaldoCli.start();
    ASSERT_TRUE(processaAte([&] { return respostas(2); }, 10000));
    EXPECT_TRUE(a.naoTratadas.isEmpty());
}

TEST_F(Chegada, ASendFolderThatCameBackIsWatchedAgainFromTheTimersNextTick) {
    const QString pasta = a.manda.path();
    ASSERT_TRUE(QDir(pasta).removeRecursively());
    // The loss of the folder is noticed through an event, so the loop has to run before the watch
    // reports that it ended. The folder is created again only after that.
    ASSERT_TRUE(processaAte([&] { return !a.chegada.observando(); }, 10000));
    ASSERT_TRUE(QDir().mkpath(pasta));

    // A recreated folder is a new one to the system and the old watch does not cover it. The tick
    // started by the timer sets the watch again, so the interval is shortened just for this step.
    a.troca.tmStatusSaldoCli.setInterval(1);
    a.troca.tmStatusSaldoCli.start();
    ASSERT_TRUE(processaAte([&] { return a.chegada.observando(); }, 10000));
    a.troca.tmStatusSaldoCli.setInterval(UmaHora);
    a.troca.tmStatusSaldoCli.start();
    // Taken after the timer is back to an hour. The number of ticks run meanwhile is not fixed, so
    // the final check counts from here and expects exactly one more, started by the arrival.
    const int antes = a.fechamentos;

    a.manda.write("RETAG.001", arquivoPedido({linhaConsulta()}));
    ASSERT_TRUE(processaAte([&] { return respostas(1); }, 10000));
    EXPECT_EQ(a.fechamentos, antes + 1);
}

TEST_F(Chegada, ASendFolderThatIsAlsoTheReceiveFolderIsLeftToTheTimer) {
    // Each reply published there would start the next tick at once, and so on without end.
    Ambiente amb;
    // The same folder under a different spelling: a plain comparison of the two paths as text
    // would miss it.
    amb.pastaRecebe = amb.manda.path() + QStringLiteral("/.");
    amb.chegada.ativa(true);
    EXPECT_FALSE(amb.chegada.observando());
}

} // namespace
