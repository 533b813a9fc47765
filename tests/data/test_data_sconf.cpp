// The installation file: its location, the de-obscuring and its key, and the reading phase of
// TDM::Conectar into ParametrosSCONF and TDadosConexao, on real files in temporary folders.

#include "data/DM.h"
#include "data/DadosConexao.h"
#include "data/UCrypto.h"
#include "data/UUtilidades.h"
#include "support/ImpressaoQt.h"
#include "support/SconfTeste.h"
#include "util/Erro.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Failure messages stream texts; GoogleTest looks the operator up from its own namespace.
static std::ostream& operator<<(std::ostream& os, const QString& s) {
    // The quotes make an empty text or trailing blanks visible in a failure message, and
    // toStdString gives UTF-8, so accented letters survive.
    return os << '"' << s.toStdString() << '"';
}

namespace {

// An executable folder, a suite folder and an environment of the test's own.
class AmbienteTeste {
public:
    // Creates the two folders and no sconf.xml, so each test decides where the file exists. mkpath
    // also creates the missing parents of opt/Marvion/bin.
    AmbienteTeste() {
        QDir(raiz.path()).mkpath(QStringLiteral("bin"));
        QDir(raiz.path()).mkpath(QStringLiteral("opt/Marvion/bin"));
    }

    QString pastaExe() const { return raiz.filePath(QStringLiteral("bin")); }
    QString pastaSuite() const { return raiz.filePath(QStringLiteral("opt/Marvion")); }
    QString sconfExe() const { return pastaExe() + QStringLiteral("/sconf.xml"); }
    QString sconfSuite() const { return pastaSuite() + QStringLiteral("/sconf.xml"); }
    void pathComSuite() {
        // The entry points to bin below the suite folder, so the lookup has to cut it back to the
        // folder carrying the suite's name. It goes into the map alone; the PATH of the process
        // stays as it is.
        variaveis[QStringLiteral("PATH")] = QStringLiteral("/usr/bin:") + pastaSuite() + "/bin";
    }

    AmbienteSistema sistema() const {
        // The lambda owns a copy of the map, so an AmbienteSistema already handed out does not see
        // later changes to variaveis. After changing a variable, call sistema() again. A name that
        // is not in the map gives a null QString, which stands for an unset variable.
        const QMap<QString, QString> copia = variaveis;
        return AmbienteSistema{pastaExe(), [copia](const QString& nome) { return copia.value(nome); }};
    }

    // QTemporaryDir deletes the folder and its contents when the object goes, so files written by
    // one test cannot reach the next.
    QTemporaryDir raiz;
    QMap<QString, QString> variaveis;
};

// ---------------------------------------------------------------------------------------------
// De-obscuring

TEST(DataSconfCripto, BinaryMethodXorsTheLowByteWithTheKeysHighByte) {
    // The high byte of 0x1D47 is 0x1D: 'A' is 0x41, and 0x41 xor 0x1D is 0x5C; 'B' gives 0x5F and
    // 'C' gives 0x5E.
    EXPECT_EQ(BinaryMethod(QStringLiteral("ABC"), 0x1D47), QStringLiteral("\x5C\x5F\x5E"));
    // Only bits 8 to 15 of the key take part.
    EXPECT_EQ(BinaryMethod(QStringLiteral("ABC"), 0x1D00), BinaryMethod(QStringLiteral("ABC"), 0x1DFF));
    // The upper bits of a character code are dropped: U+20AC keeps 0xAC.
    EXPECT_EQ(BinaryMethod(QString(QChar(0x20AC)), 0x1D47), QString(QChar(0xAC ^ 0x1D)));
    EXPECT_EQ(BinaryMethod(QString(), 0x1D47), QString());
}

TEST(DataSconfCripto, AKeyWithoutHighByteLeavesTheTextAlone) {
    // The euro sign, U+20AC, is the telling character here. Dropping its upper bits would leave
    // 0xAC, so a key with a zero high byte must return the text untouched rather than xor the low
    // bytes with 0.
    const QString texto = QStringLiteral("Não € \x01");
    EXPECT_EQ(BinaryMethod(texto, 0x0047), texto);
    EXPECT_EQ(Decrypt(texto, 0x00FF), texto);
}

TEST(DataSconfCripto, BinaryMethodIsItsOwnInverseOnEightBitText) {
    // Holds the codes 0 to 255, NUL included. Larger codes are left out because they lose their
    // upper bits in the first pass, and no second pass could bring them back.
    QString todos;
    for (char16_t c = 0; c < 256; ++c) {
        todos.append(QChar(c));
    }
    // The high bytes are 0x01, which flips a single bit, the default 0x1D, and 0xFF, which flips
    // all eight.
    for (const quint16 chave : {quint16(0x0100), quint16(0x1D47), quint16(0xFF00)}) {
        EXPECT_EQ(BinaryMethod(BinaryMethod(todos, chave), chave), todos) << chave;
    }
}

TEST(DataSconfCripto, KeySettingFromTheEnvironment) {
    // Accepts decimal, or hexadecimal after 0x or 0X, with blanks around it, up to 65535. A value
    // of 65536 does not wrap round to 0 but gives the default, as do signs, a bare 0x and trailing
    // characters. An unset or blank setting also gives the default, but is not reported as
    // unreadable. 7495 is the default itself, 0x1D47, written in decimal.
    const struct {
        const char* valor; // nullptr: not set
        quint16 esperado;
        bool ilegivel; // set, but no key: the default stands in and the start-up says so
    } casos[] = {
        {nullptr, 0x1D47, false},  {"", 0x1D47, false},       {"   ", 0x1D47, false},
        {"7495", 0x1D47, false},   {"0x2A00", 0x2A00, false}, {"0X2a00", 0x2A00, false},
        {" 512 ", 512, false},     {"65535", 0xFFFF, false},  {"65536", 0x1D47, true},
        {"0x10000", 0x1D47, true}, {"-5", 0x1D47, true},      {"+5", 0x1D47, true},
        {"abc", 0x1D47, true},     {"0x", 0x1D47, true},      {"0x1G", 0x1D47, true},
        {"12 34", 0x1D47, true},
    };
    for (const auto& caso : casos) {
        // Answers for the key's variable alone. A null valor becomes a null QString, so the unset
        // case takes the same route as the others.
        const auto variavel = [&](const QString& nome) {
            return nome == u"QUELVANO_SCONF_KEY" && caso.valor ? QString::fromLatin1(caso.valor) : QString();
        };
        // Both functions get the same lookup, which ties the key in use to the report: wherever
        // ilegivel is true, the expected key is the default.
        EXPECT_EQ(ChaveSCONF(variavel), caso.esperado) << (caso.valor ? caso.valor : "(unset)");
        EXPECT_EQ(chaveSCONFIlegivel(variavel), caso.ilegivel) << (caso.valor ? caso.valor : "(unset)");
    }
}

TEST(DataSconfCripto, DecryptUsesTheProcessKey) {
    // Decrypt without a key argument takes it from the real process environment. With high byte
    // 0x01, '@' (0x40) becomes 'A' (0x41) and 'C' (0x43) becomes 'B' (0x42).
    qputenv("QUELVANO_SCONF_KEY", "0x0100");
    EXPECT_EQ(Decrypt(QStringLiteral("@C")), QStringLiteral("AB"));
    // Clears the variable so that later tests in the same process do not inherit the key. The next
    // check also shows that Decrypt follows the change instead of keeping the earlier key: 0x5C
    // xor 0x1D is 0x41, 'A'.
    qunsetenv("QUELVANO_SCONF_KEY");
    EXPECT_EQ(Decrypt(QStringLiteral("\x5C")), QStringLiteral("A"));
}

// ---------------------------------------------------------------------------------------------
// Location

TEST(DataSconfLocal, SuiteFolderFromPath) {
    // The name matches in any letter case and the result keeps the case of the PATH. The first
    // matching entry wins, whatever follows the suite folder is cut off, quotes are removed and
    // empty entries are passed over. In /opt/MarvionERP/bin the name is just the beginning of a
    // folder name, so nothing is cut: the whole entry comes back with a slash added.
    const struct {
        const char* path;
        const char* pasta;
    } casos[] = {
        {"/usr/bin:/opt/MARVION/bin", "/opt/MARVION"},
        {"/opt/Marvion", "/opt/Marvion"},
        {"/opt/MARVION/", "/opt/MARVION"},
        {"/opt/marvion/a:/srv/Marvion/b", "/opt/marvion"},
        {"/opt/MarvionERP/bin", "/opt/MarvionERP/bin/"},
        {"/usr/bin:\"/opt/marvion/bin\"", "/opt/marvion"},
        {"::/opt/marvion/bin:", "/opt/marvion"},
        {"//srv/Marvion/dados", "//srv/Marvion"},
        {"relativo/marvion/bin", "relativo/marvion"},
    };
    for (const auto& caso : casos) {
        // The lambda refers to caso, which is enough because ambiente does not outlive this turn
        // of the loop.
        AmbienteSistema ambiente{QStringLiteral("/nenhum"), [&](const QString& nome) {
                                     return nome == u"PATH" ? QString::fromUtf8(caso.path) : QString();
                                 }};
        EXPECT_EQ(GetMarvionPath(ambiente), QString::fromUtf8(caso.pasta)) << caso.path;
    }
}

TEST(DataSconfLocal, NoPathEntryNamesTheSuite) {
    // The last path has the letters of the name split by a separator, which must not count as a
    // match.
    for (const char* path : {"", "/usr/bin:/bin", "/opt/marvi/on"}) {
        AmbienteSistema ambiente{QStringLiteral("/nenhum"),
                                 [&](const QString&) { return QString::fromUtf8(path); }};
        // The exception is caught by hand to compare its text. ADD_FAILURE reports a call that
        // returned normally, and the loop still goes on to the remaining paths.
        try {
            GetMarvionPath(ambiente);
            ADD_FAILURE() << "no failure for PATH " << path;
        } catch (const EQuelvano& e) {
            EXPECT_EQ(e.mensagem(),
                      QStringLiteral("Não foi encontrado o caminho do Marvion no PATH do sistema."));
        }
    }
}

TEST(DataSconfLocal, FileBesideTheExecutableWins) {
    AmbienteTeste a;
    SconfTeste::firebirdLocal().grava(a.sconfSuite());
    // Without a file beside the executable, the suite's folder gives the name.
    a.pathComSuite();
    // Nothing lies beside the executable yet, so the name is built from the suite folder found
    // through PATH.
    EXPECT_EQ(GetSCONFFileName(a.sistema()), a.sconfSuite());

    SconfTeste::firebirdLocal().grava(a.sconfExe());
    // Both files exist now and PATH still names the suite, so this result shows the precedence.
    EXPECT_EQ(GetSCONFFileName(a.sistema()), a.sconfExe());
    // With an empty PATH the suite lookup would throw. That the name still comes back shows that a
    // file beside the executable settles the matter without PATH.
    a.variaveis.clear();
    EXPECT_EQ(GetSCONFFileName(a.sistema()), a.sconfExe());
}

TEST(DataSconfLocal, LinksAreFollowedBesideTheExecutable) {
    AmbienteTeste a;
    a.pathComSuite();
    // A dangling link and a folder do not count as the file...
    ASSERT_TRUE(QFile::link(a.raiz.filePath(QStringLiteral("nada.xml")), a.sconfExe()));
    // No file was written in the suite folder in this test: GetSCONFFileName returns that name
    // without requiring the file to exist. A missing file shows up later, when it is opened.
    EXPECT_EQ(GetSCONFFileName(a.sistema()), a.sconfSuite());
    // Removes the link itself. The name has to be free before a folder can be created under it,
    // and the rmdir below clears it again for the second link.
    QFile::remove(a.sconfExe());
    ASSERT_TRUE(QDir(a.pastaExe()).mkdir(QStringLiteral("sconf.xml")));
    EXPECT_EQ(GetSCONFFileName(a.sistema()), a.sconfSuite());
    QDir(a.pastaExe()).rmdir(QStringLiteral("sconf.xml"));
    // ...a link to an existing file does.
    SconfTeste::firebirdLocal().grava(a.raiz.filePath(QStringLiteral("real.xml")));
    ASSERT_TRUE(QFile::link(a.raiz.filePath(QStringLiteral("real.xml")), a.sconfExe()));
    // The result is the path of the link beside the executable, not that of real.xml, to which it
    // leads.
    EXPECT_EQ(GetSCONFFileName(a.sistema()), a.sconfExe());
}

TEST(DataSconfLocal, FolderWithTrailingSeparatorIsNotDoubled) {
    AmbienteTeste a;
    SconfTeste::firebirdLocal().grava(a.sconfExe());
    AmbienteSistema ambiente = a.sistema();
    // The folder now ends in a slash, and the expected name still has a single one before
    // sconf.xml.
    ambiente.pastaExecutavel += u'/';
    EXPECT_EQ(GetSCONFFileName(ambiente), a.sconfExe());
}

// ---------------------------------------------------------------------------------------------
// Reading phase

class DataSconfLeitura : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
    // could not be created.
    void SetUp() override { ASSERT_TRUE(a.raiz.isValid()); }

    // Writes the file beside the executable and runs the reading phase on a fresh data module.
    bool le(const SconfTeste& sconf) {
        // Replaces what an earlier call wrote, so a test can call le repeatedly, as the table
        // loops do.
        sconf.grava(a.sconfExe());
        return leArquivoPronto();
    }
    bool leArquivoPronto() {
        // Each reading gets a new module and a new copy of the environment, so neither values from
        // the previous reading nor an old key or PATH can make a check pass. References taken
        // earlier through p() or c() die with the old module.
        dm = std::make_unique<TDM>(a.sistema());
        erro.clear();
        return dm->LeParametrosSCONF(erro);
    }
    // This accessor and c() go through dm, which is null until the first reading; call le or
    // leArquivoPronto before them.
    const ParametrosSCONF& p() const { return dm->Parametros; }
    const TDadosConexao& c() const { return dm->DadosConexao(); }

    // Members are destroyed in reverse order, so the module goes before the temporary folder is
    // deleted.
    AmbienteTeste a;
    std::unique_ptr<TDM> dm;
    QString erro;
};

TEST_F(DataSconfLeitura, EveryValueOfAFirebirdInstallation) {
    SconfTeste s = SconfTeste::firebirdLocal(QStringLiteral("/dados/GESTAO.FDB"));
    s.campos[6] = QStringLiteral("fbclient.dll");
    s.campos[7] = QStringLiteral("/usr/lib/libfbclient.so.2");
    s.campos[8] = QStringLiteral("QUELVANO");
    // The characters ; and ? are chosen for their obscured form: with 0x1D they become & and the
    // double quote, which the file has to escape inside an attribute.
    s.campos[9] = QStringLiteral("s3nh@;?");
    s.campos[20] = QStringLiteral("250,75");
    s.campos[21] = QStringLiteral("4");
    s.campos[25] = QStringLiteral("CONSULTE O GERENTE");
    s.campos[29] = QStringLiteral("750");
    // Column 59 is not among the declared ones, so its presence in the row must not disturb the
    // reading.
    s.campos[59] = QStringLiteral("não declarado");
    ASSERT_TRUE(le(s)) << erro;

    // Currency counts in ten-thousandths: "250,75", with a decimal comma, is 250.75 times 10000,
    // or 2507500.
    EXPECT_EQ(p().CrPadrao, Currency::fromRaw(2507500));
    EXPECT_EQ(p().CodStPdv, 4);
    // This value and the others not set above come from SconfTeste::firebirdLocal; changing that
    // fixture changes what these checks must expect.
    EXPECT_EQ(p().BD_Cheq, QStringLiteral("C:\\CheqSAT\\ccf.mdb"));
    EXPECT_EQ(p().Mensagem_CheqSat, QStringLiteral("CONSULTAR CHEQUES"));
    EXPECT_EQ(p().Mensagem_Padrao, QStringLiteral("CONSULTE O GERENTE"));
    EXPECT_EQ(p().BD_RTG, 0);
    EXPECT_EQ(p().PathManda, QStringLiteral("/pdv/manda"));
    EXPECT_EQ(p().PathRecebe, QStringLiteral("/pdv/recebe"));
    EXPECT_EQ(p().IntervaloTimer, 750);
    EXPECT_EQ(c().Tipo, 0);
    EXPECT_EQ(c().Servidor, QStringLiteral("localhost"));
    EXPECT_EQ(c().LocalGestao, QStringLiteral("/dados/GESTAO.FDB"));
    EXPECT_EQ(c().LibraryName, QStringLiteral("fbclient.dll"));
    EXPECT_EQ(c().VendorLib, QStringLiteral("/usr/lib/libfbclient.so.2"));
    EXPECT_EQ(c().Usuario, QStringLiteral("QUELVANO"));
    EXPECT_EQ(c().Senha, QStringLiteral("s3nh@;?"));
    EXPECT_EQ(c().DriverName, QStringLiteral("fB"));
    // A successful reading closes the dataset, whereas a failure at the database type leaves it
    // open.
    EXPECT_FALSE(dm->CdsSCONF.aberto());
}

TEST_F(DataSconfLeitura, FileInTheSuiteFolder) {
    a.pathComSuite();
    SconfTeste s = SconfTeste::firebirdLocal();
    // Differs from the fixture's /pdv/manda, so the check below proves which file was read.
    s.campos[23] = QStringLiteral("/suite/manda");
    s.grava(a.sconfSuite());
    ASSERT_TRUE(leArquivoPronto()) << erro;
    EXPECT_EQ(p().PathManda, QStringLiteral("/suite/manda"));
}

TEST_F(DataSconfLeitura, DefaultCreditOfAnUnregisteredCustomer) {
    // Blank, non-numeric and absent values all give 300, which is 3000000 ten-thousandths. "150,5"
    // gives 1505000.
    const struct {
        const char* texto; // nullptr: the row does not carry CAMPO_20
        std::int64_t dezMilesimos;
    } casos[] = {
        {"", 3000000}, {"abc", 3000000}, {nullptr, 3000000}, {"150,5", 1505000}, {"42", 420000},
    };
    for (const auto& caso : casos) {
        SconfTeste s = SconfTeste::firebirdLocal();
        if (caso.texto) {
            s.campos[20] = QString::fromUtf8(caso.texto);
        } else {
            // Takes the attribute out of the row altogether, which is different in the file from
            // an empty attribute but must give the same default.
            s.campos.remove(20);
        }
        ASSERT_TRUE(le(s)) << erro;
        EXPECT_EQ(p().CrPadrao, Currency::fromRaw(caso.dezMilesimos))
            << (caso.texto ? caso.texto : "(absent)");
    }
}

TEST_F(DataSconfLeitura, StatusOfAnUnregisteredCustomerAndTimerInterval) {
    // The two columns follow different rules. The status takes any whole number, 0 and -3
    // included, and falls back to 1 otherwise; "12a" gives 1, not 12. The interval must also be
    // positive: 0 and -5 give 500, while 1 is accepted.
    const struct {
        const char* campo21;
        int codStPdv;
        const char* campo29;
        int intervalo;
    } casos[] = {
        {"", 1, "", 500},       {"x", 1, "0", 500},     {"7", 7, "-5", 500},
        {"0", 0, "2000", 2000}, {"12a", 1, "abc", 500}, {"-3", -3, "1", 1},
    };
    for (const auto& caso : casos) {
        SconfTeste s = SconfTeste::firebirdLocal();
        s.campos[21] = QString::fromUtf8(caso.campo21);
        s.campos[29] = QString::fromUtf8(caso.campo29);
        ASSERT_TRUE(le(s)) << erro;
        EXPECT_EQ(p().CodStPdv, caso.codStPdv) << caso.campo21;
        EXPECT_EQ(p().IntervaloTimer, caso.intervalo) << caso.campo29;
    }
}

TEST_F(DataSconfLeitura, ChequeRegistryPathIsTrimmed) {
    // Tabs and line ends are trimmed as well as spaces, a blank value becomes empty, and the blank
    // inside "a b" stays.
    const struct {
        const char* texto;
        const char* esperado;
    } casos[] = {{"   ", ""}, {" \t\r\n", ""}, {"  /cheq/ccf.mdb \t", "/cheq/ccf.mdb"}, {"a b", "a b"}};
    for (const auto& caso : casos) {
        SconfTeste s = SconfTeste::firebirdLocal();
        s.campos[15] = QString::fromUtf8(caso.texto);
        ASSERT_TRUE(le(s)) << erro;
        EXPECT_EQ(p().BD_Cheq, QString::fromUtf8(caso.esperado));
    }
}

TEST_F(DataSconfLeitura, DatabaseOfEachType) {
    const struct {
        const char* tipo;
        const char* servidor;
        const char* banco;
        const char* localGestao;
        const char* driver;
    } casos[] = {
        {"0", "LOCALHOST", "/dados/GESTAO.FDB", "/dados/GESTAO.FDB", "fB"},
        {"0", "LocalHost", "C:\\Dados\\GESTAO.FDB", "C:\\Dados\\GESTAO.FDB", "fB"},
        {"0", "srvdados", "C:\\Dados\\GESTAO.FDB", "srvdados:C:\\Dados\\GESTAO.FDB", "fB"},
        {"0", "127.0.0.1/3050", "/dados/g.fdb", "127.0.0.1/3050:/dados/g.fdb", "fB"},
        {"00", "localhost.", "/g.fdb", "localhost.:/g.fdb", "fB"},
        {"3", "srvora", "//srvora:1521/GESTAO", "//srvora:1521/GESTAO", "Ora"},
        {"3", "localhost", "GESTAO", "GESTAO", "Ora"},
    };
    for (const auto& caso : casos) {
        SconfTeste s = SconfTeste::firebirdLocal();
        s.campos[3] = QString::fromUtf8(caso.tipo);
        s.campos[1] = QString::fromUtf8(caso.servidor);
        s.campos[5] = QString::fromUtf8(caso.banco);
        ASSERT_TRUE(le(s)) << erro;
        EXPECT_EQ(c().Servidor, QString::fromUtf8(caso.servidor));
        EXPECT_EQ(c().LocalGestao, QString::fromUtf8(caso.localGestao)) << caso.servidor;
        EXPECT_EQ(c().DriverName, QString::fromUtf8(caso.driver));
        EXPECT_EQ(p().BD_RTG, c().Tipo);
    }
}

TEST_F(DataSconfLeitura, UnsupportedTypeFailsAfterTheFolders) {
    SconfTeste s = SconfTeste::firebirdLocal();
    // A valid whole number, so the conversion succeeds and the refusal comes later, when the
    // connection values are chosen.
    s.campos[3] = QStringLiteral("1");
    s.campos[29] = QStringLiteral("2000");
    EXPECT_FALSE(le(s));
    EXPECT_EQ(erro, QStringLiteral("Tipo BD não suportado!"));
    // Steps 2 to 11 kept their values; the connection values were never set.
    EXPECT_EQ(p().PathManda, QStringLiteral("/pdv/manda"));
    EXPECT_EQ(p().PathRecebe, QStringLiteral("/pdv/recebe"));
    EXPECT_EQ(p().BD_RTG, 1);
    EXPECT_EQ(p().IntervaloTimer, 2000);
    // The type is stored before it is refused, so Tipo alone does not show that the connection is
    // usable.
    EXPECT_EQ(c().Tipo, 1);
    EXPECT_TRUE(c().Servidor.isEmpty());
    EXPECT_TRUE(c().LocalGestao.isEmpty());
    EXPECT_TRUE(c().Senha.isEmpty());
    EXPECT_TRUE(c().DriverName.isEmpty());
}

TEST_F(DataSconfLeitura, TypeThatIsNotAWholeNumberFailsBeforeTheFolders) {
    for (const char* tipo : {"", "zero", "0,0"}) {
        SconfTeste s = SconfTeste::firebirdLocal();
        s.campos[3] = QString::fromUtf8(tipo);
        // 99 and CHEQUE differ from the defaults and from the fixture, so finding them afterwards
        // proves that the earlier steps ran.
        s.campos[20] = QStringLiteral("99");
        s.campos[26] = QStringLiteral("CHEQUE");
        EXPECT_FALSE(le(s)) << tipo;
        EXPECT_EQ(erro, QStringLiteral("'%1' não é um número inteiro válido").arg(QString::fromUtf8(tipo)));
        // Steps 2 to 6 ran; from step 7 on nothing changed.
        EXPECT_EQ(p().CrPadrao, Currency::fromUnits(99));
        EXPECT_EQ(p().Mensagem_CheqSat, QStringLiteral("CHEQUE"));
        EXPECT_EQ(p().BD_RTG, 0);
        EXPECT_TRUE(p().PathManda.isEmpty());
        EXPECT_TRUE(p().PathRecebe.isEmpty());
        // The file's interval was not reached; 500 is what a new module already holds.
        EXPECT_EQ(p().IntervaloTimer, 500);
        EXPECT_TRUE(c().DriverName.isEmpty());
        // The file's dataset stays open after a failure.
        EXPECT_TRUE(dm->CdsSCONF.aberto());
    }
}

TEST_F(DataSconfLeitura, FileWithoutRowFailsAtTheDatabaseType) {
    SconfTeste s = SconfTeste::firebirdLocal();
    // The columns are declared but there is no row, so each value reads as empty. The credit and
    // the status take their defaults, 300 and 1, and the reading stops at the type, which has
    // none.
    s.comLinha = false;
    EXPECT_FALSE(le(s));
    EXPECT_EQ(erro, QStringLiteral("'' não é um número inteiro válido"));
    EXPECT_EQ(p().CrPadrao, Currency::fromUnits(300));
    EXPECT_EQ(p().CodStPdv, 1);
    EXPECT_TRUE(p().PathManda.isEmpty());
}

TEST_F(DataSconfLeitura, OnlyTheFirstRowIsRead) {
    SconfTeste s = SconfTeste::firebirdLocal();
    QMap<int, QString> outra = s.campos;
    outra[23] = QStringLiteral("/outra/manda");
    // Type 1 in the second row would make the reading fail if that row were used, so success is
    // itself part of the check.
    outra[3] = QStringLiteral("1");
    s.linhasSeguintes = {outra};
    ASSERT_TRUE(le(s)) << erro;
    EXPECT_EQ(p().PathManda, QStringLiteral("/pdv/manda"));
}

TEST_F(DataSconfLeitura, ColumnsTheRowDoesNotCarryReadEmpty) {
    SconfTeste s = SconfTeste::firebirdLocal();
    s.campos.remove(26);
    s.campos.remove(9);
    ASSERT_TRUE(le(s)) << erro;
    EXPECT_TRUE(p().Mensagem_CheqSat.isEmpty());
    EXPECT_TRUE(c().Senha.isEmpty());
}

TEST_F(DataSconfLeitura, DeclaredColumnMissingFromTheMetadata) {
    SconfTeste s = SconfTeste::firebirdLocal();
    // A declared column must appear in the metadata even if its value is not needed; the message
    // has to name the missing one.
    s.colunasForaDoMetadata = {42};
    EXPECT_FALSE(le(s));
    EXPECT_TRUE(erro.contains(QStringLiteral("CAMPO_42"))) << erro;
    // The file was unreadable: no value was set.
    EXPECT_EQ(p().CrPadrao, Currency());
    EXPECT_TRUE(p().PathManda.isEmpty());

    // Column 59 is not declared: the file may lack it.
    s.colunasForaDoMetadata = {59};
    EXPECT_TRUE(le(s)) << erro;
}

TEST_F(DataSconfLeitura, FilesThatAreNotDataPacketsGiveAClearMessage) {
    const QByteArray valido = SconfTeste::firebirdLocal().xml();
    // Covers content that is no XML, broken XML, sound XML of another structure, and encoding
    // errors. The undefined entity is also inserted through an extra attribute X, so the case
    // holds even if the valid file contains no &quot; to replace.
    const struct {
        const char* nome;
        QByteArray conteudo;
    } casos[] = {
        {"empty", QByteArray()},
        {"plain text", QByteArray("CAMPO_01=localhost\n")},
        {"cut short", valido.left(valido.size() / 2)},
        {"unclosed tag", QByteArray("<DATAPACKET><METADATA><FIELDS></METADATA></DATAPACKET>")},
        {"other root", QByteArray("<?xml version=\"1.0\"?><TABELA><METADATA><FIELDS/></METADATA></TABELA>")},
        {"no metadata",
         QByteArray("<DATAPACKET Version=\"2.0\"><ROWDATA><ROW CAMPO_01=\"x\"/></ROWDATA></DATAPACKET>")},
        {"bad character", QByteArray("<DATAPACKET a=\"\x01\"/>")},
        {"undefined entity",
         QByteArray(valido).replace("&quot;", "&aspas;").replace("<ROW ", "<ROW X=\"&aspas;\" ")},
        {"invalid UTF-8", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET a=\"\xE9\"/>")},
        {"unknown encoding", QByteArray("<?xml version=\"1.0\" encoding=\"EBCDIC-XYZ\"?><DATAPACKET/>")},
    };
    for (const auto& caso : casos) {
        // Written directly, since SconfTeste produces well-formed packets. Closing the file
        // flushes it before the module opens it.
        QFile f(a.sconfExe());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(caso.conteudo);
        f.close();
        EXPECT_FALSE(leArquivoPronto()) << caso.nome;
        // The message must carry the full path, so that the user knows which of the possible files
        // is damaged.
        EXPECT_TRUE(erro.contains(a.sconfExe())) << caso.nome << ": " << erro;
        EXPECT_TRUE(p().PathManda.isEmpty()) << caso.nome;
    }
}

TEST_F(DataSconfLeitura, FileThatCannotBeOpened) {
    a.pathComSuite(); // names a folder without sconf.xml
    EXPECT_FALSE(leArquivoPronto());
    // The suite's name is returned although no file is there, and the failure to open it reports
    // that path.
    EXPECT_TRUE(erro.contains(a.sconfSuite())) << erro;

    // Now the location itself fails. The exception thrown by GetMarvionPath reaches the caller as
    // false plus its text in erro.
    a.variaveis.clear();
    EXPECT_FALSE(leArquivoPronto());
    EXPECT_EQ(erro, QStringLiteral("Não foi encontrado o caminho do Marvion no PATH do sistema."));
}

TEST_F(DataSconfLeitura, EscapesAndCharacterReferences) {
    SconfTeste s = SconfTeste::firebirdLocal();
    // Markup characters, and clear characters whose obscured codes are control characters (0x10
    // becomes 0x0D, written "&#013;"; 0x1C becomes 0x01, which XML 1.0 allows only as a reference).
    const QString mensagem = QStringLiteral("A&B <\"x\"> ;?!\x10\x14\x17\x1C fim");
    s.campos[25] = mensagem;
    // These four checks are on the fixture: without the escapes in the file, the reading below
    // would prove nothing. The &amp; and &quot; come from the clear ; and ?, which 0x1D turns into
    // & and the double quote.
    ASSERT_TRUE(s.xml().contains("&#013;"));
    ASSERT_TRUE(s.xml().contains("&amp;"));
    ASSERT_TRUE(s.xml().contains("&quot;"));
    ASSERT_TRUE(s.xml().contains("&#001;"));
    ASSERT_TRUE(le(s)) << erro;
    EXPECT_EQ(p().Mensagem_Padrao, mensagem);
}

TEST_F(DataSconfLeitura, ReferencesInAFileObscuredWithoutKey) {
    // A key whose high byte is 0 leaves the values as they are: the references themselves give
    // the characters.
    a.variaveis[QStringLiteral("QUELVANO_SCONF_KEY")] = QStringLiteral("0x0047");
    SconfTeste s = SconfTeste::firebirdLocal();
    s.chave = 0x0047;
    s.campos[25] = QStringLiteral("LINHA 1\r\nLINHA 2\tFIM");
    // Line ends and tabs have to be references: an XML parser turns literal ones inside an
    // attribute into spaces, and the message would lose its lines.
    ASSERT_TRUE(s.xml().contains("LINHA 1&#013;&#010;LINHA 2&#009;FIM"));
    ASSERT_TRUE(le(s)) << erro;
    EXPECT_EQ(p().Mensagem_Padrao, QStringLiteral("LINHA 1\r\nLINHA 2\tFIM"));
}

TEST_F(DataSconfLeitura, WindowsCodePageTextInEveryEncoding) {
    // The euro sign and the curly quotes lie between 0x80 and 0x9F in Windows-1252, where Latin-1
    // has control codes, so reading the bytes as Latin-1 would fail here. ÿ is 0xFF, the highest
    // code.
    const QString mensagem = QStringLiteral("Não há crédito: €, “aspas”, ç, Ü, ÿ");
    for (const auto codificacao : {SconfTeste::Codificacao::Nenhuma, SconfTeste::Codificacao::Windows1252,
                                   SconfTeste::Codificacao::Utf8}) {
        SconfTeste s = SconfTeste::firebirdLocal();
        s.codificacao = codificacao;
        s.campos[26] = mensagem;
        s.campos[23] = QStringLiteral("/pdv/mandá");
        ASSERT_TRUE(le(s)) << erro;
        EXPECT_EQ(p().Mensagem_CheqSat, mensagem) << static_cast<int>(codificacao);
        EXPECT_EQ(p().PathManda, QStringLiteral("/pdv/mandá"));
    }
    // The 8-bit file really holds single bytes above 127.
    SconfTeste s = SconfTeste::firebirdLocal();
    s.campos[26] = mensagem;
    EXPECT_TRUE(s.xml().contains(obscureceSconf(QStringLiteral("€"), s.chave)));
}

TEST_F(DataSconfLeitura, KeyOfTheInstallation) {
    SconfTeste s = SconfTeste::firebirdLocal();
    // Read with the default key, the type "0" (0x30) is first obscured to 0x1A and then turned
    // into 0x07, which is no digit, so the conversion fails.
    s.chave = 0x2A00;
    s.campos[25] = QStringLiteral("MENSAGEM");
    // With the default key the values come out garbled, and the type is no number.
    EXPECT_FALSE(le(s));

    a.variaveis[QStringLiteral("QUELVANO_SCONF_KEY")] = QStringLiteral("10752"); // 0x2A00
    // The file is written again with the same key; what changed is the environment that the new
    // module receives.
    ASSERT_TRUE(le(s)) << erro;
    EXPECT_EQ(p().Mensagem_Padrao, QStringLiteral("MENSAGEM"));

    // An unreadable setting falls back to the default key.
    a.variaveis[QStringLiteral("QUELVANO_SCONF_KEY")] = QStringLiteral("chave");
    // Uses a new fixture, obscured with the default key, because s still carries 0x2A00 and would
    // not be readable after the fallback.
    ASSERT_TRUE(le(SconfTeste::firebirdLocal())) << erro;
    EXPECT_EQ(c().Senha, QStringLiteral("masterkey"));
}

TEST_F(DataSconfLeitura, ValuesAreCutToTheColumnWidth) {
    SconfTeste s = SconfTeste::firebirdLocal();
    // The text is 45 characters too long; the excess is dropped silently and the reading still
    // succeeds with the first 255.
    s.campos[25] = QString(300, u'x');
    ASSERT_TRUE(le(s)) << erro;
    EXPECT_EQ(p().Mensagem_Padrao, QString(255, u'x'));
}

} // namespace
