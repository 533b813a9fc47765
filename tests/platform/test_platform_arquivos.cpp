#include "platform/Arquivos.h"
#include "support/TempFolder.h"
#include "util/Erro.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString textoErro(int codigo) {
    return QString::fromLocal8Bit(std::strerror(codigo));
}

// The EArquivo message of `acao`, or a failure when nothing was raised.
QString mensagemDe(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const EArquivo& e) {
        return e.mensagem();
    }
    ADD_FAILURE() << "EArquivo expected";
    return {};
}

QByteArray todosOsBytes() {
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.append(static_cast<char>(b));
    }
    return bytes;
}

} // namespace

TEST(CaminhoArquivo, JoinsFolderAndNameWithTheSeparator) {
    EXPECT_EQ(CaminhoArquivo("/srv/pdv/manda", "RETAG.001"), "/srv/pdv/manda/RETAG.001");
    // The folder text is not checked: an empty folder gives the root, as the text says.
    EXPECT_EQ(CaminhoArquivo("", "RETAG.001"), "/RETAG.001");
}

TEST(ListaArquivos, FindsEntriesOfAnyKindByPrefixIgnoringCase) {
    TempFolder pasta;
    for (const char* nome :
         {"RETAG.001", "retag.002", "Retag.X", "RETAG.", "RETAG", "RETAGX.1", "XRETAG.1", "PDVTMP.001"}) {
        pasta.write(nome, "x");
    }
    pasta.mkdir("RETAG.dir");
    ASSERT_EQ(::symlink("/nao/existe", QFile::encodeName(pasta.filePath("RETAG.lnk")).constData()), 0);

    QStringList nomes = ListaArquivos(pasta.path(), "RETAG.");
    nomes.sort();
    EXPECT_EQ(nomes, QStringList({"RETAG.", "RETAG.001", "RETAG.dir", "RETAG.lnk", "Retag.X", "retag.002"}));
    EXPECT_EQ(ListaArquivos(pasta.path(), "PDVTMP."), QStringList({"PDVTMP.001"}));
}

TEST(ListaArquivos, FolderThatCannotBeListedGivesNothing) {
    TempFolder pasta;
    pasta.write("arquivo", "x");
    for (const QString& caminho :
         {pasta.filePath("nao_existe"), pasta.filePath("arquivo"), pasta.filePath("arquivo/sub")}) {
        EXPECT_TRUE(ListaArquivos(caminho, "RETAG.").isEmpty()) << caminho.toStdString();
    }
}

TEST(ListaArquivos, NameThatIsNotTextIsLeftOut) {
    TempFolder pasta;
    pasta.write("RETAG.001", "x");
    const QByteArray estranho = QFile::encodeName(pasta.path()) + "/RETAG.\xff\xfe";
    const int fd = ::open(estranho.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    EXPECT_EQ(ListaArquivos(pasta.path(), "RETAG."), QStringList({"RETAG.001"}));
}

// Both forms of the rename must refuse to replace and keep both files as they were.
class Renomeacao : public ::testing::TestWithParam<bool> {
protected:
    void renomeia(const QString& de, const QString& para) {
        if (GetParam()) {
            RenomeiaSemSubstituir(de, para);
        } else {
            arquivos_detalhe::RenomeiaPorVinculo(de, para);
        }
    }
    TempFolder pasta;
};

TEST_P(Renomeacao, MovesTheFile) {
    pasta.write("RETAG.001", "pedido");
    renomeia(pasta.filePath("RETAG.001"), pasta.filePath("PDVTMP.001"));
    EXPECT_EQ(pasta.names(), QStringList({"PDVTMP.001"}));
    EXPECT_EQ(pasta.read("PDVTMP.001"), "pedido");
}

TEST_P(Renomeacao, NeverReplacesAnExistingFile) {
    pasta.write("RETTMP.001", "nova");
    pasta.write("RETAG.001", "antiga");
    const QString msg =
        mensagemDe([&] { renomeia(pasta.filePath("RETTMP.001"), pasta.filePath("RETAG.001")); });
    EXPECT_TRUE(msg.startsWith(textoErro(EEXIST))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(pasta.filePath("RETTMP.001"))) << msg.toStdString();
    EXPECT_EQ(pasta.read("RETTMP.001"), "nova");
    EXPECT_EQ(pasta.read("RETAG.001"), "antiga");
}

TEST_P(Renomeacao, MissingSourceOrFolderRaisesThePlatformText) {
    pasta.write("RETAG.002", "x");
    EXPECT_TRUE(mensagemDe([&] {
                    renomeia(pasta.filePath("RETAG.001"), pasta.filePath("PDVTMP.001"));
                }).startsWith(textoErro(ENOENT)));
    EXPECT_TRUE(mensagemDe([&] {
                    renomeia(pasta.filePath("RETAG.002"), pasta.filePath("nao_existe/PDVTMP.002"));
                }).startsWith(textoErro(ENOENT)));
    EXPECT_EQ(pasta.names(), QStringList({"RETAG.002"}));
}

INSTANTIATE_TEST_SUITE_P(Arquivos, Renomeacao, ::testing::Bool(),
                         [](const auto& caso) { return caso.param ? "Atomica" : "PorVinculo"; });

TEST(RenomeiaSemSubstituir, MovesAFolderToo) {
    TempFolder pasta;
    pasta.mkdir("RETAG.x");
    pasta.write("RETAG.x/dentro", "conteudo");
    RenomeiaSemSubstituir(pasta.filePath("RETAG.x"), pasta.filePath("PDVTMP.x"));
    EXPECT_EQ(pasta.read("PDVTMP.x/dentro"), "conteudo");
}

TEST(ApagaArquivo, DeletesFilesAndRefusesTheRest) {
    TempFolder pasta;
    pasta.write("PDVTMP.001", "x");
    pasta.mkdir("PDVTMP.dir");
    pasta.write("PDVTMP.dir/dentro", "y");

    EXPECT_TRUE(ApagaArquivo(pasta.filePath("PDVTMP.001")));
    EXPECT_FALSE(ApagaArquivo(pasta.filePath("PDVTMP.001")));
    EXPECT_FALSE(ApagaArquivo(pasta.filePath("PDVTMP.dir")));
    EXPECT_EQ(pasta.names(), QStringList({"PDVTMP.dir"}));
    EXPECT_EQ(pasta.read("PDVTMP.dir/dentro"), "y");
}

TEST(LeArquivo, ReadsEveryByteAndAnyLength) {
    TempFolder pasta;
    QByteArray grande = todosOsBytes().repeated(1000); // beyond one read block
    pasta.write("PDVTMP.001", grande);
    pasta.write("PDVTMP.002", "");
    EXPECT_EQ(LeArquivo(pasta.filePath("PDVTMP.001")), grande);
    EXPECT_TRUE(LeArquivo(pasta.filePath("PDVTMP.002")).isEmpty());
}

TEST(LeArquivo, MissingFileOrFolderRaises) {
    TempFolder pasta;
    pasta.mkdir("PDVTMP.dir");
    EXPECT_TRUE(mensagemDe([&] { LeArquivo(pasta.filePath("PDVTMP.001")); }).startsWith(textoErro(ENOENT)));
    EXPECT_TRUE(mensagemDe([&] { LeArquivo(pasta.filePath("PDVTMP.dir")); }).startsWith(textoErro(EISDIR)));
}

TEST(GravaArquivo, CreatesOrTruncates) {
    TempFolder pasta;
    GravaArquivo(pasta.filePath("RETTMP.001"), todosOsBytes());
    EXPECT_EQ(pasta.read("RETTMP.001"), todosOsBytes());
    GravaArquivo(pasta.filePath("RETTMP.001"), "curta");
    EXPECT_EQ(pasta.read("RETTMP.001"), "curta");
    GravaArquivo(pasta.filePath("RETTMP.001"), "");
    EXPECT_TRUE(pasta.read("RETTMP.001").isEmpty());
}

TEST(GravaArquivo, FolderMissingOrNotAFolderRaises) {
    TempFolder pasta;
    pasta.write("arquivo", "x");
    EXPECT_TRUE(mensagemDe([&] {
                    GravaArquivo(pasta.filePath("nao_existe/RETTMP.001"), "r");
                }).startsWith(textoErro(ENOENT)));
    EXPECT_TRUE(mensagemDe([&] {
                    GravaArquivo(pasta.filePath("arquivo/RETTMP.001"), "r");
                }).startsWith(textoErro(ENOTDIR)));
    EXPECT_EQ(pasta.read("arquivo"), "x");
}
