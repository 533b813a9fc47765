/*
 * Checks what a start-up shows, logs and decides, and what the closing does after it, against an
 * engine built in the test process. A test first shapes the installation file, the ini file or the
 * environment, then builds the engine and runs the start-up through inicia(). The results are read
 * from three places: the boxes kept by the message double, the rows of the log table and the
 * engine's error list. Derived fixtures add the closing sequence, with a callback that records the
 * process name it is given instead of ending anything.
 */
#include "monitor/LogAplicacao.h"
#include "platform/VersaoExe.h"
#include "platform/db/Consulta.h"
#include "shell/Encerramento.h"
#include "shell/Inicializacao.h"
#include "shell/ServicoQuelvano.h"
#include "support/BaseGestaoTeste.h"
#include "support/ImpressaoQt.h"
#include "support/MensagemTeste.h"
#include "support/SconfTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>

namespace {

// linhasLog fills this by position, so the order of the fields has to match the order of the
// values there.
struct LinhaLog {
    int loja;
    QString descricao;
    QString manda;
    QString recebe;
};

// A whole installation on real folders and a real embedded database with the demo data; the
// installation file is written by each test, so that it can break one piece of it.
class InicioAplicacao : public ::testing::Test {
protected:
    // Prepares folders and installation fields only. No engine exists yet, so a test can still
    // change sconf, ambiente or senhaCheques before it calls criaServico.
    void SetUp() override {
        ASSERT_TRUE(raiz.mkpath(QStringLiteral("exe")) && raiz.mkpath(QStringLiteral("manda")) &&
                    raiz.mkpath(QStringLiteral("recebe")));
        exe = raiz.filePath(QStringLiteral("exe"));
        manda = raiz.filePath(QStringLiteral("manda"));
        recebe = raiz.filePath(QStringLiteral("recebe"));
        sconf = SconfTeste::firebirdLocal(base.caminho());
        sconf.campos[23] = manda;
        sconf.campos[24] = recebe;
    }

    // Writes the installation file and builds the engine over it.
    void criaServico() {
        sconf.grava(QDir(exe).filePath(QStringLiteral("sconf.xml")));
        criaServicoSemSconf();
    }
    // Used directly, this gives an engine whose folder has no sconf.xml. The variables are copied
    // into the lookup, so a change to ambiente or senhaCheques after this call does not reach the
    // engine already built. The log is rebuilt each time because it works on the data module of
    // one particular engine.
    void criaServicoSemSconf() {
        QMap<QString, QString> variaveis = ambiente;
        // An empty password is left out of the map, and the lookup then returns an empty string,
        // as it does for any variable that is not set.
        if (!senhaCheques.isEmpty()) {
            variaveis.insert(QStringLiteral("QUELVANO_CHEQSAT_PASSWORD"), senhaCheques);
        }
        servico = std::make_unique<TServicoQuelvano>(
            mensagens,
            AmbienteSistema{exe, [variaveis](const QString& nome) { return variaveis.value(nome); }});
        servico->parametros.setPastaIni(exe);
        log = std::make_unique<TLogAplicacao>(servico->dm);
    }

    // The result only asks for the end and closes nothing, so the engine can still be inspected
    // after a start-up that returned encerrar.
    ResultadoInicializacao inicia() { return ExecutaInicializacao(*servico, mensagens, *log); }

    // Title and text are joined in the order the boxes were shown, so one list comparison checks
    // the kind of each box, its message and the sequence.
    QStringList textos() const {
        QStringList r;
        for (const auto& m : mensagens.mensagens) {
            r << m.titulo + QStringLiteral(": ") + m.texto;
        }
        return r;
    }

    // Sorted by register number, so that the tests can compare the rows as a sequence. The query
    // uses the engine's own connection, which suits only the runs whose database can be reached.
    QList<LinhaLog> linhasLog() {
        db::Consulta q(servico->dm.FCnxGestao);
        q.setTexto(QStringLiteral("SELECT COD_LOJA, DES_LOG, CAMINHO_MANDA, CAMINHO_RECEBE "
                                  "FROM TAB_LOG_ONLINE_QUELVANO ORDER BY NUM_REGISTRO"));
        q.abre();
        QList<LinhaLog> r;
        for (; !q.eof(); q.proximo()) {
            r.append({int(q.campoInteiro(QStringLiteral("COD_LOJA"))),
                      q.campoTexto(QStringLiteral("DES_LOG")), q.campoTexto(QStringLiteral("CAMINHO_MANDA")),
                      q.campoTexto(QStringLiteral("CAMINHO_RECEBE"))});
        }
        return r;
    }
    QStringList descricoesLog() {
        QStringList r;
        for (const LinhaLog& l : linhasLog()) {
            r << l.descricao;
        }
        return r;
    }

    // Builds an expected warning in the form textos() gives: title, colon, text.
    static QString atencao(const QString& texto) { return QStringLiteral("Quelvano - Atenção: ") + texto; }

    // base has to stay ahead of raiz, whose initialiser calls it. It is also destroyed last, after
    // the log and the engine that use its database.
    BaseGestaoTeste base;
    QDir raiz{base.pasta()};
    QString exe;
    QString manda;
    QString recebe;
    SconfTeste sconf;
    QString senhaCheques;            // QUELVANO_CHEQSAT_PASSWORD of the engine; empty: the default
    QMap<QString, QString> ambiente; // further environment variables of the engine
    MensagemTeste mensagens;
    std::unique_ptr<TServicoQuelvano> servico;
    std::unique_ptr<TLogAplicacao> log;
};

TEST_F(InicioAplicacao, CleanStartLogsAberturaWithTheFoldersAndKeepsRunning) {
    criaServico();
    const ResultadoInicializacao r = inicia();

    EXPECT_FALSE(r.encerrar);
    EXPECT_EQ(r.versao, BuscaVersaoExe());
    EXPECT_TRUE(mensagens.mensagens.isEmpty()) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 0);
    EXPECT_FALSE(servico->tsPrincipal()) << "\"Iniciar Ativado\" is off without an ini file";
    EXPECT_FALSE(servico->errosDepuracao.modoDepuracao());
    const QList<LinhaLog> linhas = linhasLog();
    ASSERT_EQ(linhas.size(), 1);
    // The start-up is logged under store 0, the number the store list shows as "Todas".
    EXPECT_EQ(linhas[0].loja, 0);
    EXPECT_EQ(linhas[0].descricao, "Abertura");
    EXPECT_EQ(linhas[0].manda, manda);
    EXPECT_EQ(linhas[0].recebe, recebe);
}

// What the front ends show of the register and the installation comes from the engine as plain
// values: the stores as the picker lists them, "Todas" first, and the folders and database in use.
TEST_F(InicioAplicacao, StoresAndPathsAreHandedToTheFrontEndsAsValues) {
    criaServico();
    EXPECT_TRUE(servico->lojas().isEmpty()) << "no store before the start-up opened the register";
    inicia();

    // The label is the store number padded to three digits, two spaces on each side of the dash,
    // then the name: store 1 becomes "001  -  LOJA CENTRO".
    const QList<LojaCadastrada> esperadas = {{0, QStringLiteral("000  -  Todas")},
                                             {1, QStringLiteral("001  -  LOJA CENTRO")},
                                             {2, QStringLiteral("002  -  LOJA JARDIM")},
                                             {3, QStringLiteral("003  -  LOJA RODOVIA")}};
    EXPECT_EQ(servico->lojas(), esperadas);
    EXPECT_EQ(servico->lojas(), esperadas) << "asked again, the same list";
    const CaminhosDados caminhos = servico->caminhos();
    EXPECT_EQ(caminhos.manda, manda);
    EXPECT_EQ(caminhos.recebe, recebe);
    // Only the end of the value is compared; what may stand ahead of the file's path is left open.
    EXPECT_TRUE(caminhos.bdGestao.endsWith(base.caminho())) << caminhos.bdGestao.toStdString();
}

TEST_F(InicioAplicacao, SavedIniciarAtivadoSwitchesTheExchangeOn) {
    // The settings are saved by a separate object before the engine exists. criaServico only names
    // the folder, so the values can reach the engine only if the start-up itself reads the ini
    // file.
    ParametrosComportamento salvos;
    salvos.setPastaIni(exe);
    salvos.setIniAtivado(true);
    salvos.gravaIni();
    criaServico();

    EXPECT_FALSE(inicia().encerrar);
    EXPECT_TRUE(servico->tsPrincipal());
    // The switch and the timer are checked apart: the exchange is at work only if switching it on
    // has also started the timer.
    EXPECT_TRUE(servico->troca.tmStatusSaldoCli.isActive());
}

TEST_F(InicioAplicacao, RegistryChosenWithoutItsPathIsAWarningBoxAndTheStartUpGoesOn) {
    ParametrosComportamento salvos;
    salvos.setPastaIni(exe);
    salvos.setIntegracaoCheques(1);
    salvos.gravaIni();
    // The field is taken out altogether, not left empty.
    sconf.campos.remove(15);
    criaServico();

    EXPECT_FALSE(inicia().encerrar);
    EXPECT_EQ(textos(), QStringList{atencao(
                            QStringLiteral("Caminho PATH_CHEQSAT deve ser informado no SCONF (campo 15)"))});
    // The choice survives the warning. A registry file that is named but unusable is treated
    // otherwise: there the choice goes back to 0.
    EXPECT_EQ(servico->parametros.integracaoCheques(), 1);
    EXPECT_EQ(descricoesLog(), QStringList{QStringLiteral("Abertura")});
}

TEST_F(InicioAplicacao, FolderChecksEachRunAndAskToEndButTheRestStillRuns) {
    struct Caso {
        const char* nome;
        bool mandaValida; // else the field is `alternativa`
        bool recebeValida;
        const char* alternativa; // "" empty field, else a missing folder's name
        QStringList esperadas;
    };
    // A missing folder costs one box for its own field. An empty or blank field costs two, the
    // general one about blank folders first and then the one for the field, and Manda is reported
    // before Recebe. The boxes are compared as a list, so this order is part of what is tested.
    const Caso casos[] = {
        {"missing Recebe", true, false, "sumiu", {atencao(TextosInicio::RecebeInvalida)}},
        {"missing Manda", false, true, "sumiu", {atencao(TextosInicio::MandaInvalida)}},
        {"both missing",
         false,
         false,
         "sumiu",
         {atencao(TextosInicio::MandaInvalida), atencao(TextosInicio::RecebeInvalida)}},
        {"empty Recebe",
         true,
         false,
         "",
         {atencao(TextosInicio::PastasEmBranco), atencao(TextosInicio::RecebeInvalida)}},
        {"blank Manda",
         false,
         true,
         "   ",
         {atencao(TextosInicio::PastasEmBranco), atencao(TextosInicio::MandaInvalida)}},
    };
    QStringList esperadoLog;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens.mensagens.clear();
        // A name such as "sumiu" is placed under the root, where nothing creates it. The empty and
        // the blank text are used as they are: joined to the root, the empty one would name the
        // root folder itself, which exists, and the case would lose its meaning.
        const QString alternativa = QString::fromUtf8(c.alternativa).trimmed().isEmpty()
                                        ? QString::fromUtf8(c.alternativa)
                                        : raiz.filePath(QString::fromUtf8(c.alternativa));
        sconf.campos[23] = c.mandaValida ? manda : alternativa;
        sconf.campos[24] = c.recebeValida ? recebe : alternativa;
        criaServico();

        EXPECT_TRUE(inicia().encerrar);
        EXPECT_EQ(textos(), c.esperadas);
        // The database outlives the cases: one more "Abertura" each time.
        esperadoLog << QStringLiteral("Abertura");
        // The connection works in each of these cases, so "Abertura" is logged even though the
        // start-up asks to end.
        EXPECT_EQ(descricoesLog(), esperadoLog);
        // Lets go of this case's engine before the next one is built over the same database.
        servico.reset();
    }
}

// The installation file is written with the default key, so a start-up that falls back to the
// defaults connects; the value that could not be used appears nowhere.
TEST_F(InicioAplicacao, SecretSettingThatCannotBeUsedIsAnErrorLineAndTheDefaultStandsIn) {
    const QString chave = QStringLiteral("QUELVANO_SCONF_KEY");
    const QString letras = QStringLiteral("QUELVANO_PINPAD_ALPHABET");
    // The first case shows what is accepted: a hexadecimal key with spaces around it, and an
    // alphabet of 40 letters. The others step outside: 70000 is above 65535, the largest value 16
    // bits hold, and alphabets of 10 and of 41 letters are refused. With both settings bad, the
    // key's line comes before the alphabet's.
    const struct {
        const char* nome;
        QMap<QString, QString> variaveis;
        QStringList erros;
    } casos[] = {
        {"both usable", {{chave, QStringLiteral(" 0x1D47 ")}, {letras, QString(40, u'k')}}, {}},
        {"key not a number", {{chave, QStringLiteral("segredo-kq9")}}, {TextosInicio::ChaveIlegivel}},
        {"key beyond 16 bits", {{chave, QStringLiteral("70000")}}, {TextosInicio::ChaveIlegivel}},
        {"alphabet too short", {{letras, QStringLiteral("segredoKQ9")}}, {TextosInicio::LetrasIlegiveis}},
        {"both",
         {{chave, QStringLiteral("0xZZ")}, {letras, QString(41, u'k')}},
         {TextosInicio::ChaveIlegivel, TextosInicio::LetrasIlegiveis}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Has to be set before criaServico, which copies the map into the engine's lookup.
        ambiente = c.variaveis;
        mensagens.mensagens.clear();
        criaServico();
        const ResultadoInicializacao r = inicia();
        EXPECT_FALSE(r.encerrar) << textos().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(mensagens.mensagens.isEmpty()) << textos().join(QLatin1Char('\n')).toStdString();
        QStringList erros;
        for (int i = 0; i < servico->dm.MTabErro.quantidade(); ++i) {
            // An entry carries a prefix before the first " - ". Taking everything from section 1
            // on drops the prefix and keeps the message whole, even if it has a further " - "
            // inside.
            erros << servico->dm.MTabErro.valor(i, QStringLiteral("DES_ERRO"))
                         .section(QStringLiteral(" - "), 1);
        }
        EXPECT_EQ(erros, c.erros);
        // Iterating a QMap gives its values. They must not be blank here, because every string
        // contains the empty one and the check would fail for no reason.
        for (const QString& valor : c.variaveis) {
            EXPECT_FALSE(erros.join(u'|').contains(valor.trimmed())) << valor.toStdString();
        }
    }
}

TEST_F(InicioAplicacao, FailedConnectionShowsItsBoxThenTheStartUpErrorAndEndsWithoutSaving) {
    // This is a new set of fields, so the two folders have to be filled in again; otherwise the
    // blank-folder boxes would join the ones expected below.
    sconf = SconfTeste::firebirdLocal(raiz.filePath(QStringLiteral("nao-existe.fdb")));
    sconf.campos[23] = manda;
    sconf.campos[24] = recebe;
    criaServico();

    EXPECT_TRUE(inicia().encerrar);
    const QStringList t = textos();
    ASSERT_EQ(t.size(), 2) << t.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(t[0].startsWith(QStringLiteral("Quelvano - Erro: ") + TextosInicio::ErroConexao))
        << t[0].toStdString();
    // Longer than the fixed text alone: the box also has to carry the reason of the failure.
    EXPECT_GT(t[0].size(), (QStringLiteral("Quelvano - Erro: ") + TextosInicio::ErroConexao).size());
    // The store list cannot be opened; then the log of that failure cannot be written either.
    EXPECT_TRUE(t[1].startsWith(QStringLiteral("Quelvano - Erro: ") + TextosInicio::ErroAbertura))
        << t[1].toStdString();
    // The one entry is the log row that could not be written. When the database can be reached the
    // same kind of failure goes to the log table and this list stays empty.
    ASSERT_EQ(servico->dm.MTabErro.quantidade(), 1);
    EXPECT_FALSE(QFile::exists(servico->parametros.caminhoIni()));
}

TEST_F(InicioAplicacao, MissingInstallationFileLeavesTheFoldersBlank) {
    criaServicoSemSconf();

    EXPECT_TRUE(inicia().encerrar);
    const QStringList t = textos();
    // Five boxes against the two of a failed connection with good folders: without the
    // installation file both folder fields are blank, which adds the general box and one for each
    // folder between the connection error and the start-up error.
    ASSERT_EQ(t.size(), 5) << t.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(t[0].startsWith(QStringLiteral("Quelvano - Erro: ") + TextosInicio::ErroConexao));
    EXPECT_EQ(t.mid(1, 3),
              (QStringList{atencao(TextosInicio::PastasEmBranco), atencao(TextosInicio::MandaInvalida),
                           atencao(TextosInicio::RecebeInvalida)}));
    EXPECT_TRUE(t[4].startsWith(QStringLiteral("Quelvano - Erro: ") + TextosInicio::ErroAbertura));
}

TEST_F(InicioAplicacao, RaisedFailureIsShownAndLoggedAndStartUpDoesNotAskToEnd) {
    criaServico();
    // The store list names a table the database lacks: opening it raises once the connection is up
    // (Conectar leaves the store list's text alone).
    servico->dm.QryLoja.setTexto(QStringLiteral("SELECT * FROM TABELA_QUE_NAO_EXISTE"));
    const ResultadoInicializacao r = inicia();

    EXPECT_FALSE(r.encerrar);
    const QStringList t = textos();
    ASSERT_EQ(t.size(), 1);
    ASSERT_TRUE(t[0].startsWith(QStringLiteral("Quelvano - Erro: ") + TextosInicio::ErroAbertura))
        << t[0].toStdString();
    // What follows the fixed text is the failure's own message. The log row must repeat exactly
    // this part after its own prefix, so the box and the log tell the same story.
    const QString falha = t[0].mid((QStringLiteral("Quelvano - Erro: ") + TextosInicio::ErroAbertura).size());
    EXPECT_FALSE(falha.isEmpty());
    const QList<LinhaLog> linhas = linhasLog();
    ASSERT_EQ(linhas.size(), 1) << "the steps after the failure, \"Abertura\" included, are skipped";
    EXPECT_EQ(linhas[0].descricao, TextosInicio::LogErroAbertura + falha);
    EXPECT_EQ(linhas[0].manda, manda);
    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 0);
}

// Throws instead of asserting because it returns a value and is called while a table of cases is
// being built; GoogleTest reports the exception as a failure of the test.
QByteArray fixture(const QString& nome) {
    QFile f(QStringLiteral(QUELVANO_FIXTURES_DIR) + QLatin1Char('/') + nome);
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("fixture missing: " + nome.toStdString());
    }
    return f.readAll();
}

// A file that is missing or cannot be opened reads as empty, the same as an empty file, so compare
// the result only with content that is not empty.
QByteArray conteudoDe(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Start-up and closing with settings that the start-up cannot finish loading, or cannot read at
// all; the process control is recorded, never run.
class ConfiguracoesNoInicio : public InicioAplicacao {
protected:
    // Starts, expects the start-up error box whose message contains `mensagem`, then closes;
    // returns the failure's message. The database outlives the cases of a test: only the log
    // entries of this run, the last two, are checked.
    QString iniciaEFecha(const QString& mensagem) {
        // The caller prepares sconf, the password and the ini file beforehand, and clears the
        // boxes and the recorded process names, because this helper expects exactly one of each.
        criaServico();
        EXPECT_FALSE(inicia().encerrar);
        const QStringList t = textos();
        // Leaves before t[0] is touched, since the list may be empty. ADD_FAILURE with a return
        // stands in for ASSERT, which a function returning a value cannot use.
        if (t.size() != 1) {
            ADD_FAILURE() << "one box expected: " << t.join(QLatin1Char('\n')).toStdString();
            return {};
        }
        const QString inicio = QStringLiteral("Quelvano - Erro: ") + TextosInicio::ErroAbertura;
        EXPECT_TRUE(t[0].startsWith(inicio)) << t[0].toStdString();
        EXPECT_TRUE(t[0].contains(mensagem)) << t[0].toStdString();
        const QString falha = t[0].mid(inicio.size());

        // The callback gets the name of the processes to end. It keeps the name and returns true,
        // as if they had been ended, so the sequence runs to its end without touching a real
        // process.
        TEncerramento encerramento(
            *servico, *log,
            [this](const QString& nome) {
                processosMortos << nome;
                return true;
            },
            QStringLiteral("quelvano"));
        EXPECT_TRUE(encerramento.FormClose());
        EXPECT_EQ(servico->dm.MTabErro.quantidade(), 0);
        EXPECT_EQ(processosMortos, QStringList{QStringLiteral("quelvano")});
        // The steps after the settings, "Abertura" among them, were skipped.
        const QStringList registros = descricoesLog();
        // The last two rows belong to this run: the failure, with the same message as the box, and
        // directly after it the closing. An "Abertura" between them would break the comparison.
        EXPECT_EQ(registros.mid(registros.size() - 2),
                  (QStringList{TextosInicio::LogErroAbertura + falha, QStringLiteral("Fechamento")}));
        return falha;
    }

    QString caminhoIni() const { return QDir(exe).filePath(QStringLiteral("QUELVANO.ini")); }
    // Truncating gives each case the same starting bytes, whatever the closing of the case before
    // has saved.
    void escreveIni(const QByteArray& bytes) const {
        QFile f(caminhoIni());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QStringList processosMortos;
};

// Every key but the cheque choice holds a value other than its default.
const QByteArray IniSalvo = "[COMPORTAMENTO]\r\n"
                            "HoraEnc=10\r\n"
                            "MinutoEnc=20\r\n"
                            "encerramentoAutomatico=1\r\n"
                            "IniMinimizado=0\r\n"
                            "IniAtivado=0\r\n"
                            "EnvDescConv=1\r\n"
                            "VerSenhaPinPad=1\r\n"
                            "CodFon=1\r\n"
                            "sequenciaVerificacao=1\r\n"
                            "integracaoCheques=1\r\n"
                            "PorLoja=1\r\n"
                            "StatusBloqueado=1\r\n";

// A registry file that is not there yet (its share not mounted at boot) is out for now, not
// unusable: no start-up error, the start-up runs to its end, the error list says why, and the
// choice is kept and saved as it was.
TEST_F(ConfiguracoesNoInicio, RegistryNotThereYetStaysChosenAndTheStartUpGoesOn) {
    sconf = SconfTeste::firebirdLocal(base.caminho());
    // The folder compartilhamento is never created, so the path leads nowhere, as with a share
    // that is not mounted.
    sconf.campos[15] = raiz.filePath(QStringLiteral("compartilhamento/ccf.mdb"));
    sconf.campos[23] = manda;
    sconf.campos[24] = recebe;
    escreveIni(IniSalvo);
    criaServico();

    EXPECT_FALSE(inicia().encerrar);
    EXPECT_TRUE(textos().isEmpty()) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(servico->parametros.integracaoCheques(), 1);
    EXPECT_TRUE(servico->registroCheques.foraDoAr());
    ASSERT_EQ(servico->dm.MTabErro.quantidade(), 1);
    const QString entrada = servico->dm.MTabErro.valor(0, QStringLiteral("DES_ERRO"));
    EXPECT_TRUE(entrada.contains(QStringLiteral(" - Registro de cheques fora do ar")))
        << entrada.toStdString();
    EXPECT_EQ(descricoesLog().last(), TextosInicio::LogAbertura);

    TEncerramento encerramento(
        *servico, *log,
        [this](const QString& nome) {
            processosMortos << nome;
            return true;
        },
        QStringLiteral("quelvano"));
    EXPECT_TRUE(encerramento.FormClose());
    // The comparison is byte for byte, so the order of the keys, the CRLF line ends and
    // integracaoCheques=1 must all come through the start-up and the closing unchanged.
    EXPECT_EQ(conteudoDe(caminhoIni()), IniSalvo);
}

TEST_F(ConfiguracoesNoInicio, RegistryThatCannotBeUsedGoesBackToNoneAndEveryOtherSettingIsKept) {
    struct Caso {
        const char* nome;
        QString arquivo; // the registry file named in the installation file (CAMPO_15)
        QString senha;   // the registry password of the engine; empty: the default
        QString mensagem;
    };
    const QDir pastaRegistros(raiz.filePath(QStringLiteral("registros")));
    // mkpath creates registros on the way, which the files written below need, and leaves a folder
    // whose name looks like a database file.
    ASSERT_TRUE(pastaRegistros.mkpath(QStringLiteral("pasta.mdb")));
    const auto grava = [&](const QString& nome, const QByteArray& bytes) {
        QFile f(pastaRegistros.filePath(nome));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            throw std::runtime_error("cannot write " + nome.toStdString());
        }
        return f.fileName();
    };
    // The files are written while this table is built, before the first case runs. The last one
    // keeps the first 26 * 4096 = 106496 bytes of the good database, so that fixture has to stay
    // longer than this for the case to be a cut one.
    const Caso casos[] = {
        {"without table CCF",
         grava("sem_tabela.mdb", fixture("ccf_sem_tabela.mdb")),
         {},
         "Tabela CCF não encontrada"},
        {"wrong password", grava("ccf.mdb", fixture("ccf.mdb")), "Errada#26", "Senha inválida"},
        {"a folder", pastaRegistros.filePath("pasta.mdb"), {}, "não é um arquivo"},
        {"not an Access database",
         grava("texto.mdb", fixture("not_access.mdb")),
         {},
         "não é um banco de dados Access"},
        {"cut short", grava("cortado.mdb", fixture("ccf.mdb").left(26 * 4096)), {}, "truncado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens.mensagens.clear();
        processosMortos.clear();
        sconf = SconfTeste::firebirdLocal(base.caminho());
        sconf.campos[15] = c.arquivo;
        sconf.campos[23] = manda;
        sconf.campos[24] = recebe;
        // Assigned in every case, so the wrong password of one does not carry over to the next;
        // empty leaves the variable unset.
        senhaCheques = c.senha;
        // Written again each time because the closing of the previous case saved the choice as 0,
        // and with no registry chosen the start-up error would not come.
        escreveIni(IniSalvo);

        iniciaEFecha(c.mensagem);
        // Loaded in full, the registry choice aside.
        const ParametrosComportamento& p = servico->parametros;
        EXPECT_EQ(p.integracaoCheques(), 0);
        EXPECT_EQ(p.HoraEnc(), QStringLiteral("10"));
        EXPECT_EQ(p.MinutoEnc(), QStringLiteral("20"));
        EXPECT_TRUE(p.PorLoja());
        EXPECT_EQ(p.StatusBloqueado(), 1);
        EXPECT_TRUE(p.encerramentoAutomatico());
        // Saved as loaded, with "Nenhum" for the registry.
        QByteArray esperado = IniSalvo;
        // Only this key may differ from the file the run began with; any other change to a value,
        // to the order or to a line end fails the comparison.
        esperado.replace("integracaoCheques=1", "integracaoCheques=0");
        EXPECT_EQ(conteudoDe(caminhoIni()), esperado);
        servico.reset();
        log.reset();
    }
}

TEST_F(ConfiguracoesNoInicio, SettingsFileThatCannotBeReadIsReportedAndLeftAsItIs) {
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString mensagem;
    };
    const Caso casos[] = {
        {"a folder", [&] { QDir().mkpath(caminhoIni()); }, "não é um arquivo"},
        // A file that opens but whose reading fails with an input/output error.
        {"unreadable", [&] { QFile::link(QStringLiteral("/proc/self/mem"), caminhoIni()); },
         "Não foi possível ler o arquivo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens.mensagens.clear();
        processosMortos.clear();
        sconf = SconfTeste::firebirdLocal(base.caminho());
        sconf.campos[23] = manda;
        sconf.campos[24] = recebe;
        // Puts the obstacle where the ini file belongs. It has to come before iniciaEFecha, whose
        // start-up is what tries to read the settings.
        c.prepara();
        const QFileInfo antes(caminhoIni());

        EXPECT_TRUE(iniciaEFecha(c.mensagem).contains(caminhoIni()));
        const QFileInfo depois(caminhoIni());
        EXPECT_EQ(depois.isDir(), antes.isDir());
        EXPECT_EQ(depois.isSymLink(), antes.isSymLink());
        servico.reset();
        log.reset();
        // One of the two calls does the work in each case: remove takes away the symbolic link and
        // leaves its target alone, rmdir takes the empty folder. The other one fails and its
        // result is ignored. The path must be free before the next case creates its own obstacle
        // there.
        QFile::remove(caminhoIni());
        QDir().rmdir(caminhoIni());
    }
}

// The closing sequence after a clean start; the process control is recorded, never run.
class FechamentoAplicacao : public InicioAplicacao {
protected:
    // Each test begins after a clean start-up, so one "Abertura" row is already in the log and no
    // box is pending.
    void SetUp() override {
        InicioAplicacao::SetUp();
        criaServico();
        ASSERT_FALSE(inicia().encerrar);
        encerramento = std::make_unique<TEncerramento>(
            *servico, *log,
            [this](const QString& nome) {
                processosMortos << nome;
                return true;
            },
            QStringLiteral("quelvano"));
    }

    QStringList processosMortos;
    // Declared in the derived class, so it is destroyed before the engine and the log it was built
    // over.
    std::unique_ptr<TEncerramento> encerramento;
};

TEST_F(FechamentoAplicacao, LogsFechamentoSavesTheSettingsThenEndsTheProcesses) {
    servico->parametros.setCodFon(true);
    // The start-up has not created the ini file, so the one read back below can only come from the
    // closing.
    ASSERT_FALSE(QFile::exists(servico->parametros.caminhoIni()));

    EXPECT_TRUE(encerramento->FormClose());
    EXPECT_EQ(descricoesLog(), (QStringList{QStringLiteral("Abertura"), QStringLiteral("Fechamento")}));
    EXPECT_EQ(linhasLog().last().recebe, recebe);
    // A fresh object reads the value from disk; asking the engine would only return what was set
    // in memory.
    ParametrosComportamento lidos;
    lidos.setPastaIni(exe);
    lidos.leIni();
    EXPECT_TRUE(lidos.CodFon());
    EXPECT_EQ(processosMortos, QStringList{QStringLiteral("quelvano")});
    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 0);
}

// A database out of reach never keeps the program up: the log's failure is one line, and the
// closing goes on.
TEST_F(FechamentoAplicacao, UnreachableDatabaseCostsOneErrorLineAndTheClosingGoesOn) {
    // Closing the connection is not enough, as it could be opened again; the database path is also
    // turned to a file that does not exist, so a new attempt fails too.
    servico->dm.FCnxGestao.fecha();
    servico->dm.FCnxGestao.setParametro(QStringLiteral("Database"),
                                        raiz.filePath(QStringLiteral("sumiu.fdb")));
    servico->parametros.setCodFon(true);

    EXPECT_TRUE(encerramento->FormClose());
    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 1);
    ParametrosComportamento lidos;
    lidos.setPastaIni(exe);
    lidos.leIni();
    EXPECT_TRUE(lidos.CodFon());
    EXPECT_EQ(processosMortos, QStringList{QStringLiteral("quelvano")});
}

// Shows the order of the closing: "Fechamento" is already logged when the save fails, and the
// processes are not ended because that step comes after the save. FormClose then returns false,
// the failure adds one entry to the error list, and the program stays up with its settings still
// in memory.
TEST_F(FechamentoAplicacao, UnwritableIniFileKeepsTheProgramUp) {
    servico->parametros.setPastaIni(raiz.filePath(QStringLiteral("pasta-que-nao-existe")));

    EXPECT_FALSE(encerramento->FormClose());
    EXPECT_EQ(descricoesLog(), (QStringList{QStringLiteral("Abertura"), QStringLiteral("Fechamento")}));
    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 1);
    EXPECT_TRUE(processosMortos.isEmpty());
}

} // namespace
