/*
 * Exercises the file operations by which requests and replies are exchanged through a shared
 * folder: listing, renaming without replacing, deleting, reading, claiming a request and writing a
 * reply. Most tests plant entries in a temporary folder, run one operation and then compare both
 * the names and the contents left behind, so a stray or lost file shows up. A claim checks the
 * entry, renames it and reads it, with hooks that let a test act in between. Links, pipes, sockets
 * and other entries that aren't regular files recur, with a second folder as link target to show
 * that nothing was reached through them. Tests of competing writers use real second processes, and
 * must wait for them to open the file before acting.
 */
#include "platform/Arquivos.h"
#include "support/EntradasTeste.h"
#include "support/ImpressaoQt.h"
#include "support/TempFolder.h"
#include "util/Erro.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The operating system's own text for an error number. Messages of EArquivo are compared with it
// as a prefix, because they go on to name the path.
QString textoErro(int codigo) {
    return QString::fromLocal8Bit(std::strerror(codigo));
}

// The EArquivo message of `acao`, or a failure when nothing was raised.
QString mensagemDe(const std::function<void()>& acao) {
    try {
        // An exception of another type isn't caught here; it leaves the function and gtest reports
        // the test as failed.
        acao();
    } catch (const EArquivo& e) {
        return e.mensagem();
    }
    ADD_FAILURE() << "EArquivo expected";
    return {};
}

// One of each byte value, including zero, CR and LF, so that treating the data as text or stopping
// at a zero byte would change it.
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

// The dot is part of the prefix: "RETAG." itself matches, but RETAG and RETAGX.1 don't.
TEST(ListaArquivos, FindsEntriesOfAnyKindByPrefixIgnoringCase) {
    TempFolder pasta;
    for (const char* nome :
         {"RETAG.001", "retag.002", "Retag.X", "RETAG.", "RETAG", "RETAGX.1", "XRETAG.1", "PDVTMP.001"}) {
        pasta.write(nome, "x");
    }
    pasta.mkdir("RETAG.dir");
    // The link leads nowhere. It must still be listed, which a listing that follows links to check
    // their targets would fail to do.
    ASSERT_EQ(::symlink("/nao/existe", QFile::encodeName(pasta.filePath("RETAG.lnk")).constData()), 0);

    QStringList nomes = ListaArquivos(pasta.path(), "RETAG.");
    // Sorted before comparing because the order of the listing is not part of what is tested.
    // Capitals sort before small letters, hence retag.002 at the end.
    nomes.sort();
    EXPECT_EQ(nomes, QStringList({"RETAG.", "RETAG.001", "RETAG.dir", "RETAG.lnk", "Retag.X", "retag.002"}));
    EXPECT_EQ(ListaArquivos(pasta.path(), "PDVTMP."), QStringList({"PDVTMP.001"}));
}

// The names are RETAG.arq plus a numbered one per planted kind. ListaEntradas and TipoDaEntrada
// must agree on each of them.
TEST(ListaEntradas, TellsTheKindOfEveryEntryWithoutFollowingLinks) {
    TempFolder pasta, fora;
    fora.write("alvo", "fora");
    pasta.write("RETAG.arq", "x");
    std::vector<std::pair<QString, TipoEntrada>> esperadas = {{"RETAG.arq", TipoEntrada::Arquivo}};
    int n = 0;
    for (const EntradaPlantada& e : EntradasNaoArquivo) {
        const QString nome = QStringLiteral("RETAG.%1").arg(++n);
        QString motivo;
        // Some kinds may not be possible where the test runs; such an entry is reported and left
        // out of the expected list, so the comparison still holds.
        if (!plantaEntrada(pasta.filePath(nome), e, fora.filePath("alvo"), &motivo)) {
            std::cout << "not planted: " << e.descricao << ": " << motivo.toStdString() << '\n';
            continue;
        }
        esperadas.emplace_back(nome, e.tipo);
    }
    std::map<QString, TipoEntrada> vistas;
    for (const EntradaPasta& e : ListaEntradas(pasta.path(), "retag.")) {
        vistas[e.nome] = e.tipo;
    }
    // Compared first, so that an entry listed in excess is noticed; the loop below looks up
    // expected names only.
    ASSERT_EQ(vistas.size(), esperadas.size());
    for (const auto& [nome, tipo] : esperadas) {
        SCOPED_TRACE(nome.toStdString());
        EXPECT_EQ(vistas[nome], tipo);
        EXPECT_EQ(TipoDaEntrada(pasta.filePath(nome)), tipo);
    }
    // A name with nothing under it is a kind of its own and not an error.
    EXPECT_EQ(TipoDaEntrada(pasta.filePath("RETAG.nenhum")), TipoEntrada::Ausente);
    EXPECT_EQ(fora.read("alvo"), "fora");
}

TEST(ListaArquivos, FolderThatCannotBeListedGivesNothing) {
    TempFolder pasta;
    pasta.write("arquivo", "x");
    // Three ways to fail: no such folder, a file in place of a folder, and a path that runs
    // through a file. Each gives an empty list rather than an exception.
    for (const QString& caminho :
         {pasta.filePath("nao_existe"), pasta.filePath("arquivo"), pasta.filePath("arquivo/sub")}) {
        EXPECT_TRUE(ListaArquivos(caminho, "RETAG.").isEmpty()) << caminho.toStdString();
    }
}

TEST(ListaArquivos, NameThatIsNotTextIsLeftOut) {
    TempFolder pasta;
    pasta.write("RETAG.001", "x");
    // The last two bytes aren't valid UTF-8, so no QString can carry this name faithfully. The
    // path is put together as bytes and the file is created with the system call.
    const QByteArray estranho = QFile::encodeName(pasta.path()) + "/RETAG.\xff\xfe";
    const int fd = ::open(estranho.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    // An entry whose name can't be given back exactly could not be opened later by that name, so
    // the listing leaves it out.
    EXPECT_EQ(ListaArquivos(pasta.path(), "RETAG."), QStringList({"RETAG.001"}));
}

// Both forms of the rename must refuse to replace and keep both files as they were.
class Renomeacao : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the form: true runs the normal rename, false the fallback that links the
    // new name and then removes the old one. Tests go through here so that both are held to the
    // same results.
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
    // The full list of names shows that the old name is gone; in the fallback a forgotten removal
    // would leave both.
    EXPECT_EQ(pasta.names(), QStringList({"PDVTMP.001"}));
    EXPECT_EQ(pasta.read("PDVTMP.001"), "pedido");
}

TEST_P(Renomeacao, NeverReplacesAnExistingFile) {
    pasta.write("RETTMP.001", "nova");
    pasta.write("RETAG.001", "antiga");
    const QString msg =
        mensagemDe([&] { renomeia(pasta.filePath("RETTMP.001"), pasta.filePath("RETAG.001")); });
    // The message has to start with the system's text for EEXIST and contain the source path.
    EXPECT_TRUE(msg.startsWith(textoErro(EEXIST))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(pasta.filePath("RETTMP.001"))) << msg.toStdString();
    EXPECT_EQ(pasta.read("RETTMP.001"), "nova");
    EXPECT_EQ(pasta.read("RETAG.001"), "antiga");
}

// ENOENT covers two cases, a missing source and a missing target folder. In the second the source
// has to stay under its name.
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

// Names the two runs Atomica and PorVinculo in the report instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Arquivos, Renomeacao, ::testing::Bool(),
                         [](const auto& caso) { return caso.param ? "Atomica" : "PorVinculo"; });

// The fallback's window between the link and the removal of the old name: a terminal's new request
// that takes the old name in between is never deleted; it stays under its name.
TEST(RenomeiaPorVinculo, FileThatTakesTheOldNameMeanwhileIsNeverDeleted) {
    TempFolder pasta;
    pasta.write("RETAG.001", "checado");
    // The third argument runs after the new name is linked and before the old one is removed. It
    // puts a different file under the same name, so a removal that went by name alone would delete
    // it.
    arquivos_detalhe::RenomeiaPorVinculo(pasta.filePath("RETAG.001"), pasta.filePath("PDVTMP.001"), [&] {
        ASSERT_EQ(::unlink(QFile::encodeName(pasta.filePath("RETAG.001")).constData()), 0);
        pasta.write("RETAG.001", "novo");
    });
    EXPECT_EQ(pasta.read("PDVTMP.001"), "checado");
    EXPECT_EQ(pasta.read("RETAG.001"), "novo");
    EXPECT_EQ(pasta.names(), QStringList({"PDVTMP.001", "RETAG.001"}));
}

// Tested only for the normal form: Linux doesn't allow hard links to folders, so the fallback
// can't move one.
TEST(RenomeiaSemSubstituir, MovesAFolderToo) {
    TempFolder pasta;
    pasta.mkdir("RETAG.x");
    pasta.write("RETAG.x/dentro", "conteudo");
    RenomeiaSemSubstituir(pasta.filePath("RETAG.x"), pasta.filePath("PDVTMP.x"));
    EXPECT_EQ(pasta.read("PDVTMP.x/dentro"), "conteudo");
}

// Refusal is a false result, not an exception: the second call finds the file gone and the third
// finds a folder, which stays with its content.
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

TEST(ApagaArquivo, RemovesLinksAsLinks) {
    TempFolder pasta, fora;
    fora.write("alvo", "fora");
    fora.mkdir("pasta");
    fora.write("pasta/dentro", "y");
    // The link name is reused, so the first pass must really remove it or the second symlink
    // fails. The targets are a file and a folder, and both must survive.
    for (const QString& alvo : {fora.filePath("alvo"), fora.filePath("pasta")}) {
        ASSERT_EQ(::symlink(QFile::encodeName(alvo).constData(),
                            QFile::encodeName(pasta.filePath("PDVTMP.lnk")).constData()),
                  0);
        EXPECT_TRUE(ApagaArquivo(pasta.filePath("PDVTMP.lnk")));
        EXPECT_TRUE(pasta.names().isEmpty());
    }
    EXPECT_EQ(fora.read("alvo"), "fora");
    EXPECT_EQ(fora.read("pasta/dentro"), "y");
}

TEST(LeArquivo, ReadsEveryByteAndAnyLength) {
    TempFolder pasta;
    // 256 bytes times 1000 give 256,000 bytes.
    QByteArray grande = todosOsBytes().repeated(1000); // beyond one read block
    pasta.write("PDVTMP.001", grande);
    pasta.write("PDVTMP.002", "");
    EXPECT_EQ(LeArquivo(pasta.filePath("PDVTMP.001")), grande);
    EXPECT_TRUE(LeArquivo(pasta.filePath("PDVTMP.002")).isEmpty());
}

// A missing file gives ENOENT and a folder EISDIR; neither may pass as empty content, which is a
// valid result for an empty file.
TEST(LeArquivo, MissingFileOrFolderRaises) {
    TempFolder pasta;
    pasta.mkdir("PDVTMP.dir");
    EXPECT_TRUE(mensagemDe([&] { LeArquivo(pasta.filePath("PDVTMP.001")); }).startsWith(textoErro(ENOENT)));
    EXPECT_TRUE(mensagemDe([&] { LeArquivo(pasta.filePath("PDVTMP.dir")); }).startsWith(textoErro(EISDIR)));
}

// --- Claiming a request -------------------------------------------------------------------------

namespace {

// Whether /proc/locks shows a lease of this process being broken: a writer is waiting for it.
bool leaseSendoQuebrada() {
    // A line reads like "1: LEASE BREAKING READ 1234 ...". After collapsing the padding, field 1
    // is the type, field 2 the state and field 4 the process id. If the file can't be opened the
    // answer is false, and the caller then runs into its own deadline.
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray pid = QByteArray::number(::getpid());
    for (const QByteArray& linha : locks.readAll().split('\n')) {
        const QList<QByteArray> campos = linha.simplified().split(' ');
        // The size test comes first because the text ends in a newline, which leaves an empty last
        // piece without these fields.
        if (campos.size() > 4 && campos[1] == "LEASE" && campos[2] == "BREAKING" && campos[4] == pid) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(TomaPedido, ClaimsAndReadsARegularFile) {
    TempFolder pasta;
    const QByteArray grande = todosOsBytes().repeated(1000); // beyond one read block
    pasta.write("RETAG.001", grande);
    const PedidoTomado p = TomaPedido(pasta.path(), "RETAG.001", "PDVTMP.001");
    EXPECT_EQ(p.tipo, TipoEntrada::Arquivo);
    EXPECT_EQ(p.conteudo, grande);
    // A local folder tells whether a writer still holds the file.
    EXPECT_TRUE(p.semVerificacao.isEmpty()) << p.semVerificacao.toStdString();
    EXPECT_EQ(pasta.names(), QStringList({"PDVTMP.001"}));
    EXPECT_EQ(pasta.read("PDVTMP.001"), grande);

    // An empty file is claimed like another one; empty content alone therefore doesn't mean a
    // refusal.
    pasta.write("RETAG.002", "");
    EXPECT_TRUE(TomaPedido(pasta.path(), "RETAG.002", "PDVTMP.002").conteudo.isEmpty());
}

// A link, a pipe, a socket, a folder or a device under a request's name is no request: it is not
// opened, read, renamed or followed, and a process waiting on a pipe stays waiting.
TEST(TomaPedido, LeavesEveryEntryThatIsNotARegularFileAsItIs) {
    for (const EntradaPlantada& e : EntradasNaoArquivo) {
        SCOPED_TRACE(e.descricao);
        TempFolder pasta, fora;
        fora.write("alvo", "fora");
        QString motivo;
        if (!plantaEntrada(pasta.filePath("RETAG.001"), e, fora.filePath("alvo"), &motivo)) {
            std::cout << "not planted: " << e.descricao << ": " << motivo.toStdString() << '\n';
            continue;
        }
        // A process that opens a pipe for writing blocks until someone opens it for reading. The
        // claim must not be that reader, so the writer is set waiting before the claim and checked
        // afterwards.
        std::unique_ptr<EscritorDePipe> escritor;
        if (e.tipo == TipoEntrada::Pipe) {
            escritor = std::make_unique<EscritorDePipe>(pasta.filePath("RETAG.001"));
            ASSERT_TRUE(escritor->esperaBloqueado());
        }

        const PedidoTomado p = TomaPedido(pasta.path(), "RETAG.001", "PDVTMP.001");

        // The refusal is told by the kind in the result, without an exception.
        EXPECT_EQ(p.tipo, e.tipo);
        EXPECT_TRUE(p.conteudo.isEmpty());
        EXPECT_EQ(pasta.names(), QStringList({"RETAG.001"}));
        EXPECT_EQ(TipoDaEntrada(pasta.filePath("RETAG.001")), e.tipo);
        EXPECT_EQ(fora.names(), QStringList({"alvo"}));
        EXPECT_EQ(fora.read("alvo"), "fora");
        if (escritor) {
            // Still blocked after a further wait, so the claim never opened the pipe, not even
            // briefly.
            EXPECT_TRUE(escritor->aindaBloqueado(300));
        }
    }
}

// A terminal that has the file open, as a second process. While it may still write, the claim is
// refused and leaves the file as it is; once it has closed the file the whole request is claimed.
TEST(TomaPedido, FileHeldOpenForWritingByAnotherProcessIsNotClaimedUntilItIsClosed) {
    // modo is written as a shell redirection, and escreve tells whether that mode can change the
    // file.
    struct Caso {
        const char* modo;
        bool escreve;
    };
    // Truncating, appending and read-write opens each hold the claim back; the read-only open does
    // not.
    for (const Caso c : {Caso{">", true}, Caso{">>", true}, Caso{"<>", true}, Caso{"<", false}}) {
        SCOPED_TRACE(c.modo);
        TempFolder pasta;
        const QString caminho = pasta.filePath("RETAG.001");
        pasta.write("RETAG.001", c.escreve ? "" : "inteiro");
        // The third argument is written as soon as the file is open, the fourth when the process
        // is told to finish. The request therefore stands half written in between.
        ProcessoComArquivoAberto terminal(caminho, c.modo, c.escreve ? "Z00000101" : "",
                                          c.escreve ? "01 resto da linha\r\n" : "");
        // Without this wait the claim could run before the other process has the file open, and
        // would succeed.
        ASSERT_TRUE(terminal.esperaAberto());

        if (!c.escreve) {
            // Only reading it (a backup, an antivirus) does not hold the claim back.
            EXPECT_EQ(TomaPedido(pasta.path(), "RETAG.001", "PDVTMP.001").conteudo, "inteiro");
            EXPECT_TRUE(terminal.termina());
            continue;
        }
        // Tried twice, since a refused claim must leave nothing that changes the next attempt:
        // same result, same name, same half content.
        for (int vez = 0; vez < 2; ++vez) {
            const PedidoTomado p = TomaPedido(pasta.path(), "RETAG.001", "PDVTMP.001");
            EXPECT_TRUE(p.emEscrita);
            EXPECT_EQ(p.tipo, TipoEntrada::Arquivo);
            EXPECT_TRUE(p.conteudo.isEmpty());
            EXPECT_EQ(pasta.names(), QStringList({"RETAG.001"}));
            EXPECT_EQ(pasta.read("RETAG.001"), "Z00000101");
        }
        ASSERT_TRUE(terminal.termina());
        const PedidoTomado p = TomaPedido(pasta.path(), "RETAG.001", "PDVTMP.001");
        EXPECT_FALSE(p.emEscrita);
        // The two parts joined: "Z00000101" followed by "01 resto da linha" and its line end.
        EXPECT_EQ(p.conteudo, "Z0000010101 resto da linha\r\n");
        EXPECT_EQ(pasta.names(), QStringList({"PDVTMP.001"}));
    }
}

// A writer that opens the file while the claim holds it waits until the claim has read it, and the
// kernel's notice to the claiming process (SIGIO) does not end it.
TEST(TomaPedido, WriterOpeningDuringTheClaimWaitsForItAndCannotEndTheProgram) {
    TempFolder pasta;
    pasta.write("RETAG.001", "pedido inteiro");
    std::unique_ptr<ProcessoComArquivoAberto> tardio;
    bool esperou = false;
    arquivos_detalhe::GanchosTomada ganchos;
    // Runs between the rename and the reading, so the late writer has to open the file under its
    // claimed name.
    ganchos.aposRenomear = [&] {
        tardio = std::make_unique<ProcessoComArquivoAberto>(pasta.filePath("PDVTMP.001"), ">>", "", "");
        QDeadlineTimer prazo(15000);
        // Polls until the kernel shows the lease being broken, which proves that the writer is
        // waiting. The assignment inside the condition keeps the last answer for the check below,
        // and the deadline of 15 seconds keeps a failure from hanging the run.
        while (!(esperou = leaseSendoQuebrada()) && !prazo.hasExpired()) {
            QThread::msleep(10);
        }
    };
    const PedidoTomado p = arquivos_detalhe::TomaPedido(pasta.path(), "RETAG.001", "PDVTMP.001", ganchos);
    EXPECT_TRUE(esperou) << "the late writer never waited for the claim";
    // The writer asked to append while the claim was reading, yet the content is the request as it
    // stood.
    EXPECT_EQ(p.conteudo, "pedido inteiro");
    // Released: the writer's open goes through.
    ASSERT_TRUE(tardio);
    EXPECT_TRUE(tardio->esperaAberto());
    EXPECT_TRUE(tardio->termina());
    struct sigaction atual {};
    // With a null new action the call only reads the current one. The default action for SIGIO
    // ends the process, so it has to be ignored.
    ASSERT_EQ(::sigaction(SIGIO, nullptr, &atual), 0);
    EXPECT_EQ(atual.sa_handler, SIG_IGN);
}

// Another file takes the request's name between the check and the rename (the terminal's request
// went away, a new one came): the claim is refused and the file it did not check goes back under
// its name, or, when that name is taken once more, under a hidden name that the clean-up of
// claimed files (PDVTMP.*) never deletes.
TEST(TomaPedido, FileSwappedInDuringTheClaimIsNeverLeftForTheCleanUp) {
    for (const bool nomeTomadoDeNovo : {false, true}) {
        SCOPED_TRACE(nomeTomadoDeNovo ? "name taken again" : "put back");
        TempFolder pasta;
        pasta.write("RETAG.001", "checado");
        arquivos_detalhe::GanchosTomada ganchos;
        // Runs after the check and before the rename. The checked file moves to another name and a
        // different one takes its place, so the rename picks up a file that was never checked.
        ganchos.antesDeRenomear = [&] {
            ASSERT_EQ(::rename(QFile::encodeName(pasta.filePath("RETAG.001")).constData(),
                               QFile::encodeName(pasta.filePath("levado")).constData()),
                      0);
            pasta.write("RETAG.001", "novo");
        };
        if (nomeTomadoDeNovo) {
            // Takes the name a third time, so the unchecked file can't go back and must be kept
            // under another one.
            ganchos.aposRenomear = [&] { pasta.write("RETAG.001", "terceiro"); };
        }
        const QString msg = mensagemDe(
            [&] { arquivos_detalhe::TomaPedido(pasta.path(), "RETAG.001", "PDVTMP.001", ganchos); });
        EXPECT_TRUE(
            msg.startsWith("Arquivo substituído durante a tomada (" + pasta.filePath("RETAG.001") + ")"))
            << msg.toStdString();
        const QStringList nomes = pasta.names();
        // Holds in both passes: the clean-up deletes by the claimed name, so a file left there
        // would be lost.
        EXPECT_FALSE(nomes.contains("PDVTMP.001")) << nomes.join(' ').toStdString();
        EXPECT_EQ(pasta.read("levado"), "checado");
        if (!nomeTomadoDeNovo) {
            EXPECT_EQ(nomes, QStringList({"RETAG.001", "levado"}));
            EXPECT_EQ(pasta.read("RETAG.001"), "novo");
            continue;
        }
        ASSERT_EQ(nomes.size(), 3) << nomes.join(' ').toStdString();
        EXPECT_EQ(pasta.read("RETAG.001"), "terceiro");
        // A dot sorts before letters, so the hidden file is first of the three. Its name starts
        // with a dot and the request's name, and the message ends with its full path, so it can be
        // found again.
        const QString guardado = nomes.at(0);
        EXPECT_TRUE(guardado.startsWith(".RETAG.001.")) << guardado.toStdString();
        EXPECT_EQ(pasta.read(guardado), "novo");
        EXPECT_TRUE(msg.endsWith("; guardado como " + pasta.filePath(guardado))) << msg.toStdString();
    }
}

TEST(TomaPedido, VanishedRequestOrClaimedNameTakenRefusesTheClaim) {
    struct Caso {
        const char* descricao;
        bool pedido;
        // What already stands under the claimed name; unset when that name is free.
        std::optional<EntradaPlantada> tomado;
        int codigo;
    };
    const Caso casos[] = {
        {"request vanished", false, std::nullopt, ENOENT},
        {"claimed file left over", true, EntradaPlantada{"file", TipoEntrada::Arquivo}, EEXIST},
        {"folder under the claimed name", true, EntradaPlantada{"folder", TipoEntrada::Pasta}, EEXIST},
        {"link under the claimed name", true, EntradaPlantada{"link", TipoEntrada::Link}, EEXIST},
    };
    // Each case compares the folder before and after: a refused claim must not add, remove or
    // rename anything, nor touch the target of a link.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.descricao);
        TempFolder pasta, fora;
        fora.write("alvo", "fora");
        if (c.pedido) {
            pasta.write("RETAG.001", "pedido");
        }
        if (c.tomado) {
            ASSERT_TRUE(plantaEntrada(pasta.filePath("PDVTMP.001"), *c.tomado, fora.filePath("alvo")));
        }
        const QStringList antes = pasta.names();
        const QString msg = mensagemDe([&] { TomaPedido(pasta.path(), "RETAG.001", "PDVTMP.001"); });
        EXPECT_TRUE(msg.startsWith(textoErro(c.codigo))) << msg.toStdString();
        // The message names the request even when the obstacle lies under the claimed name.
        EXPECT_TRUE(msg.contains(pasta.filePath("RETAG.001"))) << msg.toStdString();
        EXPECT_EQ(pasta.names(), antes);
        if (c.pedido) {
            EXPECT_EQ(pasta.read("RETAG.001"), "pedido");
        }
        EXPECT_EQ(fora.read("alvo"), "fora");
    }
}

// Without the right to a lease (the request file belongs to another user and the service lacks
// CAP_LEASE) the folder cannot tell: the request is claimed by the rename alone, as before, and
// the claim says why. Run as an unprivileged user in a child process.
TEST(TomaPedido, WithoutTheRightToALeaseTheRenameAloneClaimsAndSaysWhy) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to hand the request to another user";
    }
    TempFolder pasta;
    // The rename needs write permission on the folder, which the child won't have as owner once it
    // has given up root.
    ASSERT_EQ(::chmod(QFile::encodeName(pasta.path()).constData(), 0777), 0);
    pasta.write("RETAG.001", "pedido de outro usuário");

    // Giving up root can't be undone, so it happens in a child and the test process keeps its
    // rights. gtest failures in the child wouldn't reach the parent, so the result travels as the
    // exit code.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        int resultado = 10;
        // Groups go first and the user last, because after setuid the process no longer has the
        // right to change its groups. If a step fails, the code stays 10.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                const PedidoTomado p = TomaPedido(pasta.path(), "RETAG.001", "PDVTMP.001");
                // Exit codes tell what went wrong: 2 the kind, 3 the content, 4 the stated reason,
                // 0 nothing. An exception gives 1.
                resultado = p.tipo != TipoEntrada::Arquivo                                  ? 2
                            : p.conteudo != "pedido de outro usuário"                       ? 3
                            : p.semVerificacao != "arquivo de outro usuário, sem CAP_LEASE" ? 4
                                                                                            : 0;
            } catch (...) {
                // Nothing may escape from the child, or it would go on running the rest of the
                // tests as a second copy.
                resultado = 1;
            }
        }
        ::_exit(resultado);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    // Excludes an end by a signal, in which case the exit code would mean nothing.
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    EXPECT_EQ(pasta.names(), QStringList({"PDVTMP.001"}));
}

// --- Writing a reply ------------------------------------------------------------------------------

TEST(GravaArquivoNovo, CreatesOrReplacesARegularFileLeavingNothingElse) {
    TempFolder pasta;
    // The result is the kind of entry that stood under the name before the write, so the first
    // call reports none and the later ones a file.
    EXPECT_EQ(GravaArquivoNovo(pasta.path(), "RETTMP.001", todosOsBytes()), TipoEntrada::Ausente);
    EXPECT_EQ(pasta.read("RETTMP.001"), todosOsBytes());
    // Shorter than the 256 bytes before it, so a tail of the old content would show if the file
    // were overwritten in place.
    EXPECT_EQ(GravaArquivoNovo(pasta.path(), "RETTMP.001", "curta"), TipoEntrada::Arquivo);
    EXPECT_EQ(pasta.read("RETTMP.001"), "curta");
    EXPECT_EQ(GravaArquivoNovo(pasta.path(), "RETTMP.001", ""), TipoEntrada::Arquivo);
    EXPECT_TRUE(pasta.read("RETTMP.001").isEmpty());
    EXPECT_EQ(pasta.names(), QStringList({"RETTMP.001"}));

    // Readable by the terminals as the folder's other files are: the process's file mask applies.
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(pasta.filePath("RETTMP.001")).constData(), &info), 0);
    // The mask can only be read by setting it, hence the two calls above. With a mask of 022 the
    // expected mode is 0644; a private temporary file renamed into place without widening its mode
    // would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mascara);
}

// Whatever other entry stood under the name is replaced as an entry and never written through; a
// folder cannot be replaced, and the write then leaves nothing behind.
TEST(GravaArquivoNovo, ReplacesEveryEntryButAFolderWithoutWritingThroughIt) {
    for (const EntradaPlantada& e : EntradasNaoArquivo) {
        SCOPED_TRACE(e.descricao);
        TempFolder pasta, fora;
        fora.write("alvo", "fora");
        QString motivo;
        if (!plantaEntrada(pasta.filePath("RETTMP.001"), e, fora.filePath("alvo"), &motivo)) {
            std::cout << "not planted: " << e.descricao << ": " << motivo.toStdString() << '\n';
            continue;
        }
        std::unique_ptr<EscritorDePipe> escritor;
        // If the reply were written through the pipe or the pipe opened for reading, this waiting
        // writer could be released.
        if (e.tipo == TipoEntrada::Pipe) {
            escritor = std::make_unique<EscritorDePipe>(pasta.filePath("RETTMP.001"));
            ASSERT_TRUE(escritor->esperaBloqueado());
        }

        // A file can't take the place of a folder, so the call raises EISDIR and the folder keeps
        // the file planted in it.
        if (e.tipo == TipoEntrada::Pasta) {
            const QString msg = mensagemDe([&] { GravaArquivoNovo(pasta.path(), "RETTMP.001", "resposta"); });
            EXPECT_TRUE(msg.startsWith(textoErro(EISDIR))) << msg.toStdString();
            EXPECT_TRUE(msg.contains(pasta.filePath("RETTMP.001"))) << msg.toStdString();
            EXPECT_EQ(pasta.read("RETTMP.001/dentro"), "conteudo");
        } else {
            // Returns the kind that was replaced, which lets the caller notice that something
            // other than a file stood there.
            EXPECT_EQ(GravaArquivoNovo(pasta.path(), "RETTMP.001", "resposta"), e.tipo);
            EXPECT_EQ(TipoDaEntrada(pasta.filePath("RETTMP.001")), TipoEntrada::Arquivo);
            EXPECT_EQ(pasta.read("RETTMP.001"), "resposta");
        }
        // Checked after success and after failure: no temporary file may remain in either case.
        EXPECT_EQ(pasta.names(), QStringList({"RETTMP.001"}));
        // For a link this shows that the link was replaced and its target neither written nor
        // renamed.
        EXPECT_EQ(fora.names(), QStringList({"alvo"}));
        EXPECT_EQ(fora.read("alvo"), "fora");
        if (escritor) {
            EXPECT_TRUE(escritor->aindaBloqueado(300));
        }
    }
}

// The two errors stay distinct: ENOENT for a folder that is missing, ENOTDIR for a file standing
// in its place, which keeps its content.
TEST(GravaArquivoNovo, FolderMissingOrNotAFolderRaises) {
    TempFolder pasta;
    pasta.write("arquivo", "x");
    EXPECT_TRUE(mensagemDe([&] {
                    GravaArquivoNovo(pasta.filePath("nao_existe"), "RETTMP.001", "r");
                }).startsWith(textoErro(ENOENT)));
    EXPECT_TRUE(mensagemDe([&] {
                    GravaArquivoNovo(pasta.filePath("arquivo"), "RETTMP.001", "r");
                }).startsWith(textoErro(ENOTDIR)));
    EXPECT_EQ(pasta.names(), QStringList({"arquivo"}));
    EXPECT_EQ(pasta.read("arquivo"), "x");
}
