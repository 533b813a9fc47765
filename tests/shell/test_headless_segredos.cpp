// The installation's secrets never leave the program: the database password, the cheque registry's
// password, the key of the installation file's obscuring and the PIN-pad alphabet appear in no
// output, error-list entry, trace line, log or register row, nor in any file the program writes,
// whether it runs well with debug mode on, meets a registry with another password, or fails to
// start because the database refuses the password or cannot be found.

#include "data/DM.h"
#include "data/UCrypto.h"
#include "exchange/SenhaCliente.h"
#include "platform/db/Consulta.h"
#include "shell/Inicializacao.h"
#include "support/HeadlessTeste.h"
#include "support/ImpressaoQt.h"
#include "support/exchange_linhas.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Distinctive values, so that finding one anywhere can only mean it leaked.
const QString SenhaBanco = QStringLiteral("Bd#Segredo-7Qx");
const QString SenhaBancoErrada = QStringLiteral("Bd#Errada-9Zk");
const QString SenhaRegistro = QStringLiteral("Rg$Segredo4");
const quint16 Chave = 0xA5C3;
const QString Letras = QStringLiteral("P7mQ2xK9vL4nR8tW3yB6cD1fG5hJ0kS@zT#uV%wX");

QByteArray fixture(const QString& nome) {
    QFile f(QStringLiteral(QUELVANO_FIXTURES_DIR) + QLatin1Char('/') + nome);
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("fixture missing: " + nome.toStdString());
    }
    return f.readAll();
}

// The registry fixture without a password, given `senha`: its masked password field holds the
// mask alone, so the password in UCS-2LE is laid over it.
QByteArray registroComSenha(const QString& senha) {
    QByteArray bytes = fixture(QStringLiteral("ccf_nopass.mdb"));
    for (qsizetype i = 0; i < senha.size(); ++i) {
        const char16_t u = senha.at(i).unicode();
        bytes[0x42 + 2 * i] = static_cast<char>(bytes.at(0x42 + 2 * i) ^ (u & 0xFF));
        bytes[0x42 + 2 * i + 1] = static_cast<char>(bytes.at(0x42 + 2 * i + 1) ^ (u >> 8));
    }
    return bytes;
}

void grava(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + caminho.toStdString());
    }
}

// Each secret with the forms it could take in a text or a file.
struct Segredo {
    QString nome;
    QStringList formas;
};

QList<Segredo> segredos(const QString& senhaServidor) {
    QList<Segredo> s = {
        {QStringLiteral("database password"), {SenhaBanco, SenhaBancoErrada}},
        {QStringLiteral("registry password"), {SenhaRegistro}},
        {QStringLiteral("obscuring key"),
         {QStringLiteral("0x%1").arg(Chave, 0, 16), QString::number(Chave, 16), QString::number(Chave)}},
        {QStringLiteral("PIN-pad alphabet"), {Letras, Letras.left(20), Letras.mid(20)}},
    };
    if (!senhaServidor.isEmpty()) {
        s[0].formas << senhaServidor;
    }
    return s;
}

// Where a secret was found in `conteudo`, as text (any letter case) or as UTF-16.
QStringList procura(const QList<Segredo>& lista, const QByteArray& conteudo, const QString& onde) {
    QStringList achados;
    const QByteArray minusculo = conteudo.toLower();
    for (const Segredo& s : lista) {
        for (const QString& forma : s.formas) {
            const QByteArray utf16(reinterpret_cast<const char*>(forma.utf16()), forma.size() * 2);
            if (minusculo.contains(forma.toUtf8().toLower()) || conteudo.contains(utf16)) {
                achados << s.nome + QStringLiteral(" in ") + onde;
            }
        }
    }
    return achados;
}

class HeadlessSegredos : public ::testing::Test {
protected:
    void SetUp() override {
        registro = QDir(inst.base.pasta()).filePath(QStringLiteral("cheques/ccf.mdb"));
        QDir().mkpath(QFileInfo(registro).path());
        grava(registro, registroComSenha(SenhaRegistro));
        inst.sconf.chave = Chave;
        inst.sconf.campos[9] = SenhaBanco;
        inst.sconf.campos[15] = registro;
        inst.gravaIni({{QStringLiteral("integracaoCheques"), QStringLiteral("1")}});
        ambiente = inst.ambiente();
        ambiente << QStringLiteral("QUELVANO_SCONF_KEY=0x%1").arg(Chave, 0, 16)
                 << QStringLiteral("QUELVANO_CHEQSAT_PASSWORD=") + SenhaRegistro
                 << QStringLiteral("QUELVANO_PINPAD_ALPHABET=") + Letras;
    }

    // Runs the program with debug mode on until `fim` has seen what it waits for; keeps its outputs.
    void roda(const std::function<void(ProcessoHeadless&)>& fim) {
        inst.gravaSconf();
        ProcessoHeadless servico(inst.exe, {QStringLiteral("--headless"), QStringLiteral("--debug")},
                                 ambiente);
        ASSERT_TRUE(servico.inicia());
        fim(servico);
        saidas << servico.saida().toUtf8() << servico.erros().toUtf8();
        relatos << servico.relato();
    }

    // Answers a consultation and two password checks, then closes normally.
    void atende(ProcessoHeadless& servico, const QString& ext) {
        ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
        inst.deixaPedido(QStringLiteral("RETAG.1") + ext, {linhaClienteDemo()});
        inst.deixaPedido(
            QStringLiteral("RETAG.2") + ext,
            {linhaSenha(QStringLiteral("000002"), QStringLiteral("52998224725"), QStringLiteral("0001"),
                        EncriptaSenhaCliente(QStringLiteral("1234"), Letras))});
        inst.deixaPedido(
            QStringLiteral("RETAG.3") + ext,
            {linhaSenha(QStringLiteral("000003"), QStringLiteral("52998224725"), QStringLiteral("0001"),
                        EncriptaSenhaCliente(QStringLiteral("9999"), Letras))});
        for (const QString& n : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
            ASSERT_TRUE(esperaAte([&] {
                return inst.existe(inst.recebe, QStringLiteral("RETAG.") + n + ext);
            })) << servico.relato().toStdString();
        }
        servico.sinal(SIGTERM);
        ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    }

    // Every row of the log and of the register, each column as text.
    QByteArray linhasDoBanco() const {
        // Written with the default key: the test's own connection reads no environment.
        SconfTeste sconf = inst.sconf;
        sconf.chave = ChaveSCONFPadrao;
        auto dm = inst.base.conectaDM(sconf);
        QByteArray tudo;
        for (const QString& tabela :
             {QStringLiteral("TAB_LOG_ONLINE_QUELVANO"), QStringLiteral("TAB_QUELVANO")}) {
            db::Consulta q(dm->FCnxGestao);
            q.setTexto(QStringLiteral("SELECT * FROM ") + tabela);
            q.abre();
            for (; !q.eof(); q.proximo()) {
                for (const QString& campo : q.colunas()) {
                    tudo += q.campoTexto(campo).toUtf8() + '\n';
                }
            }
        }
        return tudo;
    }

    InstalacaoHeadless inst;
    QString registro;
    QStringList ambiente;
    QList<QByteArray> saidas;
    QStringList relatos;
};

TEST_F(HeadlessSegredos, NoSecretInAnyOutputRowOrWrittenFile) {
    const bool servidor = inst.usaServidor();
    const QString senhaServidor = servidor ? inst.sconf.campos[9] : QString();
    if (!servidor) {
        // The embedded engine does not check the password, but the program still carries it.
        inst.sconf.campos[9] = SenhaBanco;
    }

    // A good run: the registry opened with its password, a consultation checked against it, a right
    // and a wrong PIN-pad password, the closing sequence.
    roda([&](ProcessoHeadless& s) { atende(s, QStringLiteral("01")); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(relatos.last().contains(u"Não Encontrou Arquivo")) << "debug mode was on";

    // The registry protected by another password: the start-up reports it and the program runs on.
    grava(registro, fixture(QStringLiteral("ccf.mdb")));
    roda([&](ProcessoHeadless& s) {
        ASSERT_TRUE(s.esperaErro(TextosInicio::ErroAbertura)) << s.relato().toStdString();
        atende(s, QStringLiteral("02"));
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(relatos.last().contains(u"Senha inválida para o banco de dados Access"))
        << relatos.last().toStdString();

    // Failed start-ups: the server refuses the password; the database cannot be found.
    if (servidor) {
        inst.sconf.campos[9] = SenhaBancoErrada;
        roda([](ProcessoHeadless& s) { ASSERT_TRUE(s.esperaFim()) << s.relato().toStdString(); });
        EXPECT_TRUE(relatos.last().contains(TextosInicio::ErroConexao)) << relatos.last().toStdString();
        inst.sconf.campos[9] = senhaServidor;
    }
    const QString banco = inst.sconf.campos[5];
    inst.sconf.campos[5] = QDir(inst.base.pasta()).filePath(QStringLiteral("sumiu.fdb"));
    const QString senha = inst.sconf.campos[9];
    inst.sconf.campos[9] = SenhaBancoErrada;
    roda([](ProcessoHeadless& s) { ASSERT_TRUE(s.esperaFim()) << s.relato().toStdString(); });
    EXPECT_TRUE(relatos.last().contains(TextosInicio::ErroConexao)) << relatos.last().toStdString();
    inst.sconf.campos[5] = banco;
    inst.sconf.campos[9] = senha;

    const QList<Segredo> lista = segredos(senhaServidor);
    QStringList achados;
    for (qsizetype i = 0; i < saidas.size(); ++i) {
        achados << procura(lista, saidas.at(i), QStringLiteral("output %1 of the runs").arg(i));
    }
    achados << procura(lista, linhasDoBanco(), QStringLiteral("the log and register rows"));

    // Every file of the installation but those the test wrote itself (the installation file, the
    // registry files, the program's copy and the test's own connection folder); the embedded
    // database file is searched whole. Then the folder of the single-instance marks.
    const QStringList doTeste = {inst.sconfXml(), registro, inst.exe};
    QStringList pastas = {inst.base.pasta()};
    for (const QString& v : ambiente) {
        if (v.startsWith(QStringLiteral("XDG_RUNTIME_DIR="))) {
            pastas << v.mid(16);
        }
    }
    int arquivos = 0;
    for (const QString& pasta : pastas) {
        QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString arquivo = it.next();
            if (doTeste.contains(arquivo) ||
                arquivo.startsWith(QDir(inst.base.pasta()).filePath(QStringLiteral("bin/")))) {
                continue;
            }
            QFile f(arquivo);
            if (f.open(QIODevice::ReadOnly)) {
                ++arquivos;
                achados << procura(lista, f.readAll(), arquivo);
            }
        }
    }
    EXPECT_TRUE(QFile::exists(inst.caminhoIni()));
    EXPECT_GE(arquivos, 7) << "the settings, the replies and the database at least";
    EXPECT_TRUE(achados.isEmpty()) << achados.join(QLatin1Char('\n')).toStdString() << "\n"
                                   << relatos.join(QLatin1Char('\n')).toStdString();
}

} // namespace
