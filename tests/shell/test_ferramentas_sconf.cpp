// quelvano-sconf and the installation-file writer under it: what it writes is what the service's
// own reader (TDM::LeParametrosSCONF) reads, accents and every key included; the listing hides the
// database password; a refused write leaves the file alone.

#include "data/DM.h"
#include "data/DadosConexao.h"
#include "data/EscritaSCONF.h"
#include "data/UCrypto.h"
#include "support/ImpressaoQt.h"
#include "support/TempFolder.h"
#include "util/Cp1252.h"
#include "util/Erro.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ferramentaSconf() {
    return QDir::cleanPath(
        QFileInfo(QStringLiteral(QUELVANO_EXE)).dir().filePath(QStringLiteral("../../tools/quelvano-sconf")));
}

struct Execucao {
    int codigo = -1;
    QString saida;
    QString erros;
};

// The tool with the installation key `chave` in its environment (none: the default key).
Execucao executa(const QStringList& argumentos, const QString& chave = QString()) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("QUELVANO_SCONF_KEY"));
    if (!chave.isEmpty()) {
        ambiente.insert(QStringLiteral("QUELVANO_SCONF_KEY"), chave);
    }
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.start(ferramentaSconf(), argumentos);
    Execucao e;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "quelvano-sconf did not finish: " << p.errorString().toStdString();
        p.kill();
        p.waitForFinished();
        return e;
    }
    e.codigo = p.exitCode();
    e.saida = QString::fromUtf8(p.readAllStandardOutput());
    e.erros = QString::fromUtf8(p.readAllStandardError());
    return e;
}

// Every character Windows-1252 defines, from the blank on: obscured with some keys they turn into
// control bytes, NUL, markup characters or bytes above 127.
QString todosOsCaracteres() {
    QByteArray bytes;
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) {
            bytes += static_cast<char>(b);
        }
    }
    return deCp1252(bytes);
}

QStringList paresFirebird(const QString& pasta) {
    return {QStringLiteral("CAMPO_01=srvdados"),
            QStringLiteral("CAMPO_03=0"),
            QStringLiteral("CAMPO_05=") + pasta + QStringLiteral("/GESTÃO.FDB"),
            QStringLiteral("CAMPO_06=libfbclient.so.2"),
            QStringLiteral("CAMPO_07=/usr/lib/libfbclient.so.2"),
            QStringLiteral("CAMPO_08=SYSDBA"),
            QStringLiteral("CAMPO_09=s3nh@\"<&>"),
            QStringLiteral("CAMPO_15=  /cheques/ccf.mdb  "),
            QStringLiteral("CAMPO_20=150,5"),
            QStringLiteral("CAMPO_21=7"),
            QStringLiteral("CAMPO_23=") + pasta + QStringLiteral("/manda"),
            QStringLiteral("CAMPO_24=") + pasta + QStringLiteral("/recebe"),
            QStringLiteral("CAMPO_25=SITUAÇÃO IRREGULAR – VERIFIQUE"),
            QStringLiteral("CAMPO_26=CHEQUE SEM FUNDOS Nº 1 € ÇÃÕ"),
            QStringLiteral("CAMPO_29=2000")};
}

// The service's reader on `pasta`/sconf.xml with the key the environment variable would give.
bool leComoServico(TDM& dm, QString& erro) {
    return dm.LeParametrosSCONF(erro);
}

AmbienteSistema ambienteCom(const QString& pasta, const QString& chave) {
    return {pasta,
            [chave](const QString& nome) { return nome == u"QUELVANO_SCONF_KEY" ? chave : QString(); }};
}

TEST(FerramentaSconf, WrittenFileIsReadByTheServiceReader) {
    TempFolder pasta;
    const QString sconf = pasta.filePath(QStringLiteral("sconf.xml"));
    const Execucao e = executa(QStringList{QStringLiteral("--write"), sconf} + paresFirebird(pasta.path()));
    ASSERT_EQ(e.codigo, 0) << e.erros.toStdString();

    // Obscured on disk: neither the password nor any clear value can be read from the bytes.
    const QByteArray bytes = pasta.read(QStringLiteral("sconf.xml"));
    EXPECT_FALSE(bytes.contains("SYSDBA"));
    EXPECT_FALSE(bytes.contains("SITUA"));
    EXPECT_FALSE(bytes.contains("s3nh"));

    TDM dm(ambienteCom(pasta.path(), QString()));
    QString erro;
    ASSERT_TRUE(leComoServico(dm, erro)) << erro.toStdString();
    EXPECT_EQ(dm.DadosConexao().Tipo, 0);
    EXPECT_EQ(dm.DadosConexao().Servidor, "srvdados");
    EXPECT_EQ(dm.DadosConexao().LocalGestao, "srvdados:" + pasta.path() + QStringLiteral("/GESTÃO.FDB"));
    EXPECT_EQ(dm.DadosConexao().DriverName, "fB");
    EXPECT_EQ(dm.DadosConexao().LibraryName, "libfbclient.so.2");
    EXPECT_EQ(dm.DadosConexao().VendorLib, "/usr/lib/libfbclient.so.2");
    EXPECT_EQ(dm.DadosConexao().Usuario, "SYSDBA");
    EXPECT_EQ(dm.DadosConexao().Senha, "s3nh@\"<&>");
    EXPECT_EQ(dm.Parametros.BD_Cheq, "/cheques/ccf.mdb");
    EXPECT_EQ(dm.Parametros.CrPadrao, Currency::fromRaw(1505000));
    EXPECT_EQ(dm.Parametros.CodStPdv, 7);
    EXPECT_EQ(dm.Parametros.PathManda, pasta.path() + "/manda");
    EXPECT_EQ(dm.Parametros.PathRecebe, pasta.path() + "/recebe");
    EXPECT_EQ(dm.Parametros.Mensagem_Padrao, QStringLiteral("SITUAÇÃO IRREGULAR – VERIFIQUE"));
    EXPECT_EQ(dm.Parametros.Mensagem_CheqSat, QStringLiteral("CHEQUE SEM FUNDOS Nº 1 € ÇÃÕ"));
    EXPECT_EQ(dm.Parametros.IntervaloTimer, 2000);
}

// The tool obscures with the key of QUELVANO_SCONF_KEY, as the service de-obscures with it. With
// these keys the characters turn into NUL, tab, line breaks, markup and bytes above 127, which
// must all come back as they were.
TEST(FerramentaSconf, EveryCharacterComesBackUnderEveryKey) {
    for (const char* chave : {"0", "0x1D47", "0x4200", "0xA5FF", "8192"}) {
        SCOPED_TRACE(chave);
        TempFolder pasta;
        const QString sconf = pasta.filePath(QStringLiteral("sconf.xml"));
        const Execucao e = executa({QStringLiteral("--write"), sconf, QStringLiteral("CAMPO_03=0"),
                                    QStringLiteral("CAMPO_25=") + todosOsCaracteres()},
                                   QString::fromLatin1(chave));
        ASSERT_EQ(e.codigo, 0) << e.erros.toStdString();

        TDM dm(ambienteCom(pasta.path(), QString::fromLatin1(chave)));
        QString erro;
        ASSERT_TRUE(leComoServico(dm, erro)) << erro.toStdString();
        EXPECT_EQ(dm.Parametros.Mensagem_Padrao, todosOsCaracteres());
    }
    // Read with another key than the one written with, the values are not the clear ones.
    TempFolder pasta;
    GravaSCONF(pasta.filePath(QStringLiteral("sconf.xml")),
               {{3, QStringLiteral("0")}, {25, QStringLiteral("DEFAULT")}}, 0x4200, false);
    TDM dm(ambienteCom(pasta.path(), QStringLiteral("0x4200")));
    QString erro;
    ASSERT_TRUE(leComoServico(dm, erro)) << erro.toStdString();
    EXPECT_EQ(dm.Parametros.Mensagem_Padrao, "DEFAULT");
    EXPECT_NE(LeCamposSCONF(pasta.filePath(QStringLiteral("sconf.xml")), 0x1D47).value(25), "DEFAULT");
}

TEST(FerramentaSconf, ListingShowsClearValuesAndMasksTheDatabasePassword) {
    TempFolder pasta;
    const QString sconf = pasta.filePath(QStringLiteral("sconf.xml"));
    ASSERT_EQ(executa({QStringLiteral("--write"), sconf, QStringLiteral("CAMPO_03=0"),
                       QStringLiteral("CAMPO_09=masterkey"), QStringLiteral("CAMPO_25=SITUAÇÃO"),
                       QStringLiteral("CAMPO_26=LINHA\r\nDUAS"), QStringLiteral("CAMPO_29=")})
                  .codigo,
              0);

    const Execucao mascarada = executa({sconf});
    ASSERT_EQ(mascarada.codigo, 0) << mascarada.erros.toStdString();
    EXPECT_EQ(mascarada.saida, QStringLiteral("CAMPO_03=0\n"
                                              "CAMPO_09=********\n"
                                              "CAMPO_25=SITUAÇÃO\n"
                                              "CAMPO_26=LINHA\\x0D\\x0ADUAS\n"));
    EXPECT_FALSE(mascarada.saida.contains(u"masterkey"));

    const Execucao aberta = executa({QStringLiteral("--show-secrets"), sconf});
    ASSERT_EQ(aberta.codigo, 0);
    EXPECT_TRUE(aberta.saida.contains(u"CAMPO_09=masterkey\n"));

    // The listing reads the file with the key of the environment, as the service does.
    const Execucao outraChave = executa({sconf}, QStringLiteral("0x4200"));
    ASSERT_EQ(outraChave.codigo, 0);
    EXPECT_FALSE(outraChave.saida.contains(QStringLiteral("SITUAÇÃO")));

    // A key that is no key lists nothing (the service would fall back to the default) and is not echoed.
    const Execucao ilegivel = executa({sconf}, QStringLiteral("segredo-0x42"));
    EXPECT_EQ(ilegivel.codigo, 2);
    EXPECT_TRUE(ilegivel.saida.isEmpty()) << ilegivel.saida.toStdString();
    EXPECT_TRUE(ilegivel.erros.contains(u"QUELVANO_SCONF_KEY")) << ilegivel.erros.toStdString();
    EXPECT_FALSE(ilegivel.erros.contains(u"segredo")) << ilegivel.erros.toStdString();
}

TEST(FerramentaSconf, RefusedWritesLeaveTheFileAlone) {
    struct Caso {
        const char* nome;
        QStringList pares;
        bool substitui;
        int codigo;
        QString chave = {}; // QUELVANO_SCONF_KEY of the refused write
    };
    const QList<Caso> casos = {
        {"existing file without --replace", {QStringLiteral("CAMPO_03=3")}, false, 1},
        {"not a CAMPO_NN pair", {QStringLiteral("CAMPO_3=3")}, true, 2},
        {"column beyond 80", {QStringLiteral("CAMPO_81=3")}, true, 2},
        {"column given twice", {QStringLiteral("CAMPO_03=3"), QStringLiteral("campo_03=0")}, true, 2},
        {"character outside Windows-1252", {QStringLiteral("CAMPO_25=日本")}, true, 1},
        {"value wider than the column", {QStringLiteral("CAMPO_25=") + QString(256, u'x')}, true, 1},
        {"key that is no key", {QStringLiteral("CAMPO_03=3")}, true, 2, QStringLiteral("0x1D47x")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TempFolder pasta;
        const QString sconf = pasta.filePath(QStringLiteral("sconf.xml"));
        ASSERT_EQ(executa({QStringLiteral("--write"), sconf, QStringLiteral("CAMPO_03=0")}).codigo, 0);
        const QByteArray antes = pasta.read(QStringLiteral("sconf.xml"));

        QStringList argumentos = {QStringLiteral("--write"), sconf};
        if (c.substitui) {
            argumentos.append(QStringLiteral("--replace"));
        }
        const Execucao e = executa(argumentos + c.pares, c.chave);
        EXPECT_EQ(e.codigo, c.codigo) << e.erros.toStdString();
        EXPECT_FALSE(e.erros.isEmpty());
        EXPECT_EQ(pasta.read(QStringLiteral("sconf.xml")), antes);
        EXPECT_EQ(pasta.names(), QStringList{QStringLiteral("sconf.xml")}) << "no temporary file left";
    }

    // With --replace the file is rewritten.
    TempFolder pasta;
    const QString sconf = pasta.filePath(QStringLiteral("sconf.xml"));
    ASSERT_EQ(executa({QStringLiteral("--write"), sconf, QStringLiteral("CAMPO_03=0")}).codigo, 0);
    ASSERT_EQ(
        executa({QStringLiteral("--write"), sconf, QStringLiteral("--replace"), QStringLiteral("CAMPO_03=3")})
            .codigo,
        0);
    EXPECT_EQ(LeCamposSCONF(sconf, ChaveSCONFPadrao).value(3), "3");
}

// The file holds the database password: created for its owner and the service's group alone,
// whatever the umask; rewritten, it keeps the mode, owner and group it was given, and a mode that
// lets anybody read it is said.
TEST(FerramentaSconf, WrittenFileIsReadableByItsGroupAloneAndARewriteKeepsItsMode) {
    struct Caso {
        const char* nome;
        std::optional<mode_t> modoAntes; // none: a new file
        mode_t modoDepois;
        bool avisa;
    };
    const Caso casos[] = {
        {"new file", std::nullopt, 0640, false},
        {"rewrite of a private file", 0600, 0600, false},
        {"rewrite of the file as the README sets it", 0640, 0640, false},
        {"rewrite of a file anybody may read", 0644, 0644, true},
    };
    // A permissive umask must not leak into the file; restored whatever happens.
    struct Umask {
        mode_t antes = ::umask(0);
        ~Umask() { ::umask(antes); }
    } umask;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TempFolder pasta;
        const QString sconf = pasta.filePath(QStringLiteral("sconf.xml"));
        gid_t grupo = ::getegid();
        if (c.modoAntes) {
            ASSERT_EQ(executa({QStringLiteral("--write"), sconf, QStringLiteral("CAMPO_03=0")}).codigo, 0);
            ASSERT_EQ(::chmod(QFile::encodeName(sconf).constData(), *c.modoAntes), 0);
            // Root hands the file to the service's group, as the README says; the rewrite keeps it.
            if (::geteuid() == 0) {
                grupo = 12345;
                ASSERT_EQ(::chown(QFile::encodeName(sconf).constData(), 0, grupo), 0);
            }
        }
        QStringList argumentos = {QStringLiteral("--write"), sconf, QStringLiteral("CAMPO_03=3")};
        if (c.modoAntes) {
            argumentos.insert(2, QStringLiteral("--replace"));
        }
        const Execucao e = executa(argumentos);
        ASSERT_EQ(e.codigo, 0) << e.erros.toStdString();
        struct stat depois {};
        ASSERT_EQ(::stat(QFile::encodeName(sconf).constData(), &depois), 0);
        EXPECT_EQ(depois.st_mode & 07777, c.modoDepois);
        EXPECT_EQ(depois.st_gid, grupo);
        EXPECT_EQ(LeCamposSCONF(sconf, ChaveSCONFPadrao).value(3), "3");
        if (c.avisa) {
            EXPECT_TRUE(e.erros.contains(QStringLiteral("pode ser lido por qualquer usuário (modo 0644)")))
                << e.erros.toStdString();
        } else {
            EXPECT_TRUE(e.erros.isEmpty()) << e.erros.toStdString();
        }
        EXPECT_EQ(pasta.names(), QStringList{QStringLiteral("sconf.xml")}) << "no temporary file left";
    }
}

} // namespace
