/*
 * Checks the lines and records that the system message boxes leave behind. The console cases hand
 * an action to escritoPor, which runs it against a console bound to a temporary file and returns
 * the bytes, so whole lines are compared, priority mark and newline included. The default-stream
 * case captures standard error instead, and the last one reads back the list kept by
 * MensagemTeste.
 */
#include "shell/MensagemConsole.h"
#include "support/MensagemTeste.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Everything a console box wrote into a temporary file.
QByteArray escritoPor(const std::function<void(TMensagemConsole&)>& acao) {
    std::FILE* arquivo = std::tmpfile();
    // An ASSERT_ macro returns void and would not compile in a function with a result, so the
    // failure is recorded by hand.
    if (arquivo == nullptr) {
        ADD_FAILURE() << "tmpfile";
        return {};
    }
    TMensagemConsole console(arquivo);
    acao(console);
    // Output and input on one stream need a repositioning call between them; without it the read
    // would also start at the end.
    std::rewind(arquivo);
    QByteArray lido;
    char buf[256];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, arquivo)) > 0) {
        lido.append(buf, static_cast<qsizetype>(n));
    }
    std::fclose(arquivo);
    return lido;
}

struct CasoConsole {
    std::function<void(TMensagemSistema&)> acao;
    const char* linha; // UTF-8
};

TEST(MensagemConsole, PrintsTheJournalPriorityOfItsKindThenTitleColonAndText) {
    // The journal takes <3> as error, <4> as warning and <5> as notice. The information title has
    // no "Quelvano - " prefix.
    const CasoConsole casos[] = {
        {[](TMensagemSistema& m) {
             m.Mensagem(QStringLiteral("Quelvano - Atenção"),
                        QStringLiteral("Caminho PATH_CHEQSAT deve ser informado no SCONF (campo 15)"),
                        TTipoMensagem::Atencao);
         },
         "<4>Quelvano - Atenção: Caminho PATH_CHEQSAT deve ser informado no SCONF (campo 15)\n"},
        {[](TMensagemSistema& m) { m.MensagemInformacao(QStringLiteral("Não Existe arquivos!")); },
         "<5>Informação: Não Existe arquivos!\n"},
        {[](TMensagemSistema& m) { m.MensagemErro(QStringLiteral("falha")); }, "<3>Quelvano - Erro: falha\n"},
        {[](TMensagemSistema& m) { m.MensagemAtencao(QStringLiteral("Hora informada inválida")); },
         "<4>Quelvano - Atenção: Hora informada inválida\n"},
    };
    for (const CasoConsole& c : casos) {
        // Each case gets its own file, so no line carries over into the next comparison.
        EXPECT_EQ(escritoPor([&](TMensagemConsole& m) { c.acao(m); }), QByteArray(c.linha));
    }
}

TEST(MensagemConsole, WritesToStandardErrorByDefault) {
    ::testing::internal::CaptureStderr();
    TMensagemConsole console;
    console.MensagemErro(QStringLiteral("Já existe uma instância"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "<3>Quelvano - Erro: Já existe uma instância\n");
}

TEST(MensagemRegistrada, RecordsTitleTextAndKindOfTheStandardBoxes) {
    MensagemTeste m;
    m.MensagemInformacao(QStringLiteral("a"));
    m.MensagemErro(QStringLiteral("b"));
    m.MensagemAtencao(QStringLiteral("c"));
    // Stops here on a wrong count, before at() could go out of range.
    ASSERT_EQ(m.mensagens.size(), 3);
    EXPECT_EQ(m.mensagens.at(0).titulo, QStringLiteral("Informação"));
    EXPECT_EQ(m.mensagens.at(0).tipo, TTipoMensagem::Informacao);
    EXPECT_EQ(m.mensagens.at(1).titulo, QStringLiteral("Quelvano - Erro"));
    EXPECT_EQ(m.mensagens.at(1).tipo, TTipoMensagem::Erro);
    EXPECT_EQ(m.mensagens.at(2).titulo, QStringLiteral("Quelvano - Atenção"));
    EXPECT_EQ(m.mensagens.at(2).tipo, TTipoMensagem::Atencao);
    EXPECT_EQ(m.mensagens.at(2).texto, QStringLiteral("c"));
}

} // namespace
