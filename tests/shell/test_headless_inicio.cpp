// The headless program run as a separate process against a real embedded database: start-up,
// activation, the start-up failures and the single instance.

#include "data/DM.h"
#include "data/ParametrosComportamento.h"
#include "platform/VersaoExe.h"
#include "platform/db/Consulta.h"
#include "shell/Inicializacao.h"
#include "support/HeadlessTeste.h"
#include "support/ImpressaoQt.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QTime>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Runs the program as a child process and judges it from outside: exit code, standard output and
// error, reply files, saved settings and rows in the database. Each test, or each pass of a loop,
// builds its own installation, alters the fields of sconf or the database, writes the installation
// file and only then launches the process. Requests go into the send folder (manda) and replies
// are awaited in the receive folder (recebe). Database rows are read only after the processes
// using that installation have ended, because the database is embedded.
const QString Erro = QStringLiteral("Quelvano - Erro: ");
const QString Atencao = QStringLiteral("Quelvano - Atenção: ");

// Adds nothing to TesteHeadless; its own name gives these tests their own suite. The parameter
// goes from GetParam() to InstalacaoHeadless, so every test below repeats for each program
// instantiated.
class HeadlessInicio : public TesteHeadless {};
INSTANCIA_PROGRAMAS_HEADLESS(HeadlessInicio);

TEST_P(HeadlessInicio, CleanStartAnswersRequestsAndEachTerminationSignalRunsTheClosingSequence) {
    for (const int sinal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sinal == SIGTERM ? "SIGTERM" : "SIGINT");
        // A new installation for each signal: the second pass would otherwise find the log rows,
        // the register row and the settings file of the first, and the exact counts below would
        // fail.
        InstalacaoHeadless inst(GetParam());
        inst.gravaSconf();
        ProcessoHeadless servico(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
        ASSERT_TRUE(servico.inicia());
        ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
        EXPECT_TRUE(servico.linhasErro().isEmpty()) << servico.relato().toStdString();

        // Switched on without any "Iniciar Ativado": the request is taken and answered.
        inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
        ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.001")); }))
            << servico.relato().toStdString();
        // The file is Cp1252, one byte per character, so after decoding the offsets count
        // characters. mid(39, 30) takes positions 39 to 68, right after the three characters at 36
        // to 38 that a later test compares with 088.
        const QString resposta = deCp1252(inst.conteudo(inst.recebe, QStringLiteral("RETAG.001")));
        EXPECT_EQ(resposta.size(), 496);
        EXPECT_EQ(resposta.mid(39, 30).trimmed(), "NADA CONSTA");
        // Waited for, not checked at once: a reply already in place does not prove that the
        // request has left the send folder.
        EXPECT_TRUE(esperaAte([&] { return inst.arquivos(inst.manda).isEmpty(); }))
            << inst.arquivos(inst.manda).join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFile::exists(inst.caminhoIni())) << "the settings are saved at closing only";

        servico.sinal(sinal);
        ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
        // A process killed by the default action of the signal would not count as a normal end, so
        // this shows that the program caught it and left by its own exit.
        EXPECT_TRUE(servico.terminouNormalmente());
        EXPECT_EQ(servico.codigoSaida(), 0);
        EXPECT_TRUE(servico.linhasErro().isEmpty()) << servico.relato().toStdString();

        const QList<QStringList> log = inst.linhasLog();
        // Exactly two rows: the request answered in between adds nothing to this log and shows up
        // as the single register row counted below.
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(log[0], (QStringList{"0", "Abertura", inst.manda, inst.recebe}));
        EXPECT_EQ(log[1], (QStringList{"0", "Fechamento", inst.manda, inst.recebe}));
        EXPECT_EQ(inst.linhasRegistro(), 1);
        // A fresh installation runs armed to close at 23:59, and saves it so.
        ASSERT_TRUE(QFile::exists(inst.caminhoIni()));
        ParametrosComportamento salvos;
        // The folder must be set before leIni, which then reads the file the ended process has
        // just written.
        salvos.setPastaIni(inst.pastaExe);
        salvos.leIni();
        EXPECT_EQ(salvos.HoraEnc(), "23");
        EXPECT_EQ(salvos.MinutoEnc(), "59");
        EXPECT_TRUE(salvos.encerramentoAutomatico());
    }
}

TEST_P(HeadlessInicio, WithoutDebugNothingIsTracedOnStandardOutput) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    ProcessoHeadless servico(inst, {QStringLiteral("--headless")});
    ASSERT_TRUE(servico.inicia());
    // There is no wait for activation here, so the limit of 20000 has to cover the start-up as
    // well as the answer.
    inst.deixaPedido(QStringLiteral("RETAG.002"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.002")); }, 20000))
        << servico.relato().toStdString();
    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim());
    EXPECT_EQ(servico.codigoSaida(), 0);
    // Read after the process has ended, so that anything printed while closing would be caught
    // too.
    EXPECT_TRUE(servico.saida().isEmpty()) << servico.saida().toStdString();
}

// A message box as printed on standard error: the whole line, or its beginning when the rest comes
// from the platform.
struct Caixa {
    QString texto;
    // False asks for equality with texto; true asks for texto at the start and at least one more
    // character after it. Entries written with a text alone keep false.
    bool inicio = false;
};

// Compares position by position, so the order of the boxes counts as much as their text. The size
// assertion must come first, since the loop indexes both lists with the same i. Being fatal only
// to this function, it lets the calling test go on to its other checks.
void comparaCaixas(const QStringList& vistas, const QList<Caixa>& esperadas) {
    ASSERT_EQ(vistas.size(), esperadas.size()) << vistas.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < vistas.size(); ++i) {
        if (esperadas[i].inicio) {
            EXPECT_TRUE(vistas[i].startsWith(esperadas[i].texto) &&
                        vistas[i].size() > esperadas[i].texto.size())
                << vistas[i].toStdString();
        } else {
            EXPECT_EQ(vistas[i], esperadas[i].texto);
        }
    }
}

// Two families share the table. Without a connection, the boxes end with the opening error and no
// log row is left. With a connection but a bad folder, only the folder boxes appear and "Abertura"
// is logged. Both must end by themselves with a non-zero code.
TEST_P(HeadlessInicio, StartUpFailuresPrintTheirMessagesInOrderAndEndAfterTheStartUp) {
    struct Caso {
        const char* nome;
        std::function<void(InstalacaoHeadless&)> estraga; // runs before sconf.xml is written
        // Looked at only when sconfBruto is empty; raw content takes precedence.
        bool semSconf;
        QByteArray sconfBruto; // when not empty, written in place of the installation file
        // In the order in which the program must print them.
        QList<Caixa> caixas;
        QStringList log; // DES_LOG rows left in the database
    };
    const Caixa conexao{Erro + TextosInicio::ErroConexao, true};
    const Caixa abertura{Erro + TextosInicio::ErroAbertura, true};
    const Caixa branco{Atencao + TextosInicio::PastasEmBranco};
    const Caixa mandaInvalida{Atencao + TextosInicio::MandaInvalida};
    const Caixa recebeInvalida{Atencao + TextosInicio::RecebeInvalida};
    // With the installation file absent or malformed, both folders stay blank, so one connection
    // failure brings the three folder warnings along. An unsupported type or an unreachable
    // database leaves the folders readable, hence only the connection and opening boxes.
    const QList<Caso> casos = {
        {"no installation file",
         {},
         true,
         {},
         {{Erro + TextosInicio::ErroConexao +
           QStringLiteral("Não foi encontrado o caminho do Marvion no PATH do sistema.")},
          branco,
          mandaInvalida,
          recebeInvalida,
          abertura},
         {}},
        {"malformed installation file",
         {},
         false,
         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>",
         {conexao, branco, mandaInvalida, recebeInvalida, abertura},
         {}},
        {"unsupported database type",
         [](InstalacaoHeadless& i) { i.sconf.campos[3] = QStringLiteral("1"); },
         false,
         {},
         {{Erro + TextosInicio::ErroConexao + QStringLiteral("Tipo BD não suportado!")}, abertura},
         {}},
        {"unreachable database",
         [](InstalacaoHeadless& i) {
             // The folder exists and only the database file does not, so the installation file
             // still reads well and the failure comes from connecting.
             i.sconf.campos[5] = QDir(i.base.pasta()).filePath(QStringLiteral("nao-existe.fdb"));
         },
         false,
         {},
         {conexao, abertura},
         {}},
        {"missing send folder",
         [](InstalacaoHeadless& i) {
             // Field 23 is the send folder. The path is never created, while field 24 keeps its
             // good value, so a single warning is due.
             i.sconf.campos[23] = QDir(i.base.pasta()).filePath(QStringLiteral("sumiu"));
         },
         false,
         {},
         {mandaInvalida},
         {"Abertura"}},
        {"missing receive folder",
         [](InstalacaoHeadless& i) {
             // Field 24 is the receive folder, spoiled alone in the same way.
             i.sconf.campos[24] = QDir(i.base.pasta()).filePath(QStringLiteral("sumiu"));
         },
         false,
         {},
         {recebeInvalida},
         {"Abertura"}},
        {"blank folders",
         [](InstalacaoHeadless& i) {
             // One folder is a null string and the other three spaces. The pair must give a single
             // blank-folders warning, followed by one invalid-folder warning for each.
             i.sconf.campos[23] = QString();
             i.sconf.campos[24] = QStringLiteral("   ");
         },
         false,
         {},
         {branco, mandaInvalida, recebeInvalida},
         {"Abertura"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        InstalacaoHeadless inst(GetParam());
        // Calling an empty std::function throws, and the first two cases have none.
        if (c.estraga) {
            c.estraga(inst);
        }
        if (!c.sconfBruto.isEmpty()) {
            // The QFile lives only in this branch: its destructor flushes and closes the file
            // before the program is launched to read it.
            QFile f(inst.sconfXml());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.sconfBruto);
        } else if (!c.semSconf) {
            inst.gravaSconf();
        }
        // A request waiting from before: a program that must end never takes it.
        inst.deixaPedido(QStringLiteral("RETAG.009"), {linhaClienteDemo()});
        // Taken before the launch, to prove afterwards that the request kept both its name and its
        // bytes.
        const QByteArray pedido = inst.conteudo(inst.manda, QStringLiteral("RETAG.009"));

        ProcessoHeadless servico(inst, {QStringLiteral("--headless")});
        ASSERT_TRUE(servico.inicia());
        // No signal is sent in this test: the process has to finish unaided.
        ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
        EXPECT_TRUE(servico.terminouNormalmente());
        EXPECT_NE(servico.codigoSaida(), 0);
        comparaCaixas(servico.caixas(), c.caixas);

        EXPECT_EQ(inst.conteudo(inst.manda, QStringLiteral("RETAG.009")), pedido);
        EXPECT_TRUE(inst.arquivos(inst.recebe).isEmpty());
        EXPECT_FALSE(QFile::exists(inst.caminhoIni())) << "ending after the start-up saves nothing";
        // The folder cases leave "Abertura" alone: ending after the start-up writes no
        // "Fechamento", unlike a closing by signal.
        EXPECT_EQ(inst.descricoesLog(), c.log);
        if (c.log.isEmpty()) {
            // Without a connection the start-up failure cannot be logged either: the error list
            // has it.
            EXPECT_TRUE(
                servico.erros().contains(QStringLiteral(" - Exceção não tratada em bloco protegido: ")))
                << servico.relato().toStdString();
        }
    }
}

// Counterpart of the table above: here the connection works and a later start-up step fails. The
// opening error is shown, yet the service becomes active, and it ends with code 0 once signalled.
TEST_P(HeadlessInicio, FailureRaisedInTheStartUpIsShownAndLoggedAndTheServiceRuns) {
    InstalacaoHeadless inst(GetParam());
    // The store list reads a column the database lacks.
    inst.base.executaSql(QStringLiteral("ALTER TABLE TAB_LOJA DROP NUM_VER_BD_R;"));
    inst.gravaSconf();

    ProcessoHeadless servico(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    const QStringList caixas = servico.caixas();
    ASSERT_EQ(caixas.size(), 1) << servico.relato().toStdString();
    EXPECT_TRUE(caixas[0].startsWith(Erro + TextosInicio::ErroAbertura)) << caixas[0].toStdString();

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
    // "Abertura" comes after the failing step, so it is skipped; the row and the box carry the
    // same whole message (several lines long, as the database gives it).
    const QStringList log = inst.descricoesLog();
    ASSERT_EQ(log.size(), 2);
    ASSERT_TRUE(log[0].startsWith(TextosInicio::LogErroAbertura)) << log[0].toStdString();
    // Cutting off the fixed prefix leaves the database's own message, which is then searched for
    // in the error output.
    const QString falha = log[0].mid(TextosInicio::LogErroAbertura.size());
    EXPECT_TRUE(falha.contains(QStringLiteral("NUM_VER_BD_R"))) << falha.toStdString();
    // Searched in the whole error output because the message spans several lines; the final line
    // break proves that the box ends where the logged message does.
    EXPECT_TRUE(servico.erros().contains(Erro + TextosInicio::ErroAbertura + falha + QLatin1Char('\n')))
        << servico.relato().toStdString();
    EXPECT_EQ(log[1], "Fechamento");
    EXPECT_TRUE(QFile::exists(inst.caminhoIni()));
}

TEST_P(HeadlessInicio, RegistryWithoutItsTableAtStartUpLosesNoSavedSetting) {
    InstalacaoHeadless inst(GetParam());
    // A copy of the registry whose table CCF was renamed.
    const QString registro = QDir(inst.base.pasta()).filePath(QStringLiteral("ccf.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELVANO_FIXTURES_DIR "/ccf_sem_tabela.mdb"), registro));
    // Field 15 is the path of the cheque registry; it has to be set before gravaSconf writes the
    // fields out.
    inst.sconf.campos[15] = registro;
    inst.gravaSconf();
    // A closing time twelve hours away, so that the service does not close by itself.
    const QString hora =
        QStringLiteral("%1").arg((QTime::currentTime().hour() + 12) % 24, 2, 10, QLatin1Char('0'));
    // At 15 hours, (15 + 12) % 24 gives 3, padded to "03", so the armed closing would come at
    // 03:20. Minute 20 differs from the 59 of a fresh installation, so finding it again shows that
    // the saved value survived.
    inst.gravaIni({{QStringLiteral("integracaoCheques"), QStringLiteral("1")},
                   {QStringLiteral("HoraEnc"), hora},
                   {QStringLiteral("MinutoEnc"), QStringLiteral("20")},
                   {QStringLiteral("PorLoja"), QStringLiteral("1")},
                   {QStringLiteral("StatusBloqueado"), QStringLiteral("1")},
                   {QStringLiteral("encerramentoAutomatico"), QStringLiteral("1")}});

    ProcessoHeadless servico(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    const QStringList caixas = servico.caixas();
    ASSERT_EQ(caixas.size(), 1) << servico.relato().toStdString();
    EXPECT_TRUE(caixas[0].startsWith(Erro + TextosInicio::ErroAbertura)) << caixas[0].toStdString();
    EXPECT_TRUE(caixas[0].contains(QStringLiteral("Tabela CCF não encontrada"))) << caixas[0].toStdString();

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
    ParametrosComportamento salvos;
    salvos.setPastaIni(inst.pastaExe);
    salvos.leIni();
    // The one setting that changes, from 1 to 0; the five checked below must come back as they
    // were written.
    EXPECT_EQ(salvos.integracaoCheques(), 0) << "the registry could not be used: \"Nenhum\"";
    EXPECT_EQ(salvos.HoraEnc(), hora);
    EXPECT_EQ(salvos.MinutoEnc(), "20");
    EXPECT_TRUE(salvos.PorLoja());
    EXPECT_EQ(salvos.StatusBloqueado(), 1);
    EXPECT_TRUE(salvos.encerramentoAutomatico());
}

// The registry reader missing at start-up (a cause that can pass): the service starts without a
// box, says why in the journal, answers a customer of the registry without the check (never 088)
// and keeps the choice "CheqSAT" in the saved settings.
TEST_P(HeadlessInicio, RegistryReaderMissingAtStartUpLeavesTheChoiceOnAndAnswersWithoutTheCheck) {
    InstalacaoHeadless inst(GetParam());
    const QString registro = QDir(inst.base.pasta()).filePath(QStringLiteral("ccf.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELVANO_FIXTURES_DIR "/ccf.mdb"), registro));
    // The registry copied above is intact, so the missing reader program is the only fault. The
    // removal is asserted because a silent failure would leave a working set-up under test.
    ASSERT_TRUE(QFile::remove(QDir(inst.pastaExe).filePath(QStringLiteral("quelvano-ccf"))));
    inst.sconf.campos[15] = registro;
    // This text must not turn up in the reply, which is searched for it below.
    inst.sconf.campos[26] = QStringLiteral("CONSULTAR CHEQUES");
    inst.gravaSconf();
    inst.gravaIni({{QStringLiteral("integracaoCheques"), QStringLiteral("1")}});

    ProcessoHeadless servico(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    EXPECT_TRUE(servico.caixas().isEmpty()) << servico.relato().toStdString();
    // Waited for, since the notice need not have been printed by the time the service is active.
    EXPECT_TRUE(servico.esperaErro(QStringLiteral("Registro de cheques fora do ar")))
        << servico.relato().toStdString();

    inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.001")); }))
        << servico.relato().toStdString();
    const QString resposta = deCp1252(inst.conteudo(inst.recebe, QStringLiteral("RETAG.001")));
    EXPECT_NE(resposta.mid(36, 3), QStringLiteral("088")) << resposta.toStdString();
    EXPECT_FALSE(resposta.contains(QStringLiteral("CONSULTAR CHEQUES"))) << resposta.toStdString();

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
    ParametrosComportamento salvos;
    salvos.setPastaIni(inst.pastaExe);
    salvos.leIni();
    // Still 1, whereas the registry without its table brought it down to 0.
    EXPECT_EQ(salvos.integracaoCheques(), 1);
    // The test opens its own connection to the embedded database, now that the service has ended.
    auto dm = inst.base.conectaDM(SconfTeste::firebirdLocal(inst.base.caminho()));
    db::Consulta q(dm->FCnxGestao);
    q.setTexto(QStringLiteral("SELECT CHEQSAT FROM TAB_QUELVANO"));
    q.abre();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.campoTexto(QStringLiteral("CHEQSAT")), QStringLiteral("OUT"));
}

TEST_P(HeadlessInicio, SecondInstanceIsRefusedAndLeavesTheFirstUntouched) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    ProcessoHeadless primeiro(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(primeiro.inicia());
    ASSERT_TRUE(primeiro.esperaAtivo()) << primeiro.relato().toStdString();

    // Built on the same installation as the first, which is still active.
    ProcessoHeadless segundo(inst, {QStringLiteral("--headless")});
    ASSERT_TRUE(segundo.inicia());
    ASSERT_TRUE(segundo.esperaFim()) << segundo.relato().toStdString();
    EXPECT_TRUE(segundo.terminouNormalmente());
    EXPECT_NE(segundo.codigoSaida(), 0);
    EXPECT_EQ(segundo.linhasErro(),
              QStringList{QStringLiteral("Informação: ") + TextosInicio::OutraInstancia});

    // --version answers whatever runs.
    ProcessoHeadless versao(inst, {QStringLiteral("--version")});
    ASSERT_TRUE(versao.inicia());
    ASSERT_TRUE(versao.esperaFim());
    EXPECT_EQ(versao.codigoSaida(), 0);
    // Equality with the entire output: the version line and nothing else, while the first instance
    // is still running.
    EXPECT_EQ(versao.saida(), QStringLiteral("Quelvano ") + BuscaVersaoExe() + QLatin1Char('\n'));

    // A copy under another file name, with an installation of its own, is not held back, and the
    // closing of the first does not end it.
    InstalacaoHeadless outra(GetParam());
    outra.gravaSconf();
    ProcessoHeadless vizinho(outra, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(vizinho.inicia());
    ASSERT_TRUE(vizinho.esperaAtivo()) << vizinho.relato().toStdString();

    // Checked after the refusal, the version query and the neighbour's start; the request that
    // follows shows that the first still works, not merely that it exists.
    ASSERT_TRUE(primeiro.rodando());
    inst.deixaPedido(QStringLiteral("RETAG.003"), {linhaClienteDemo()});
    EXPECT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.003")); }))
        << primeiro.relato().toStdString();

    primeiro.sinal(SIGTERM);
    ASSERT_TRUE(primeiro.esperaFim());
    EXPECT_EQ(primeiro.codigoSaida(), 0);
    // The first has already ended here, so the neighbour outlived it; it then needs a signal of
    // its own.
    EXPECT_TRUE(vizinho.rodando());
    vizinho.sinal(SIGTERM);
    ASSERT_TRUE(vizinho.esperaFim());
    EXPECT_EQ(vizinho.codigoSaida(), 0);

    // The refused copy wrote nothing.
    EXPECT_EQ(inst.descricoesLog(), (QStringList{"Abertura", "Fechamento"}));
}

} // namespace
