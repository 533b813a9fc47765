/*
 * Checks how a thrown value is turned into a Falha. A table of throwing actions goes through
 * ExecutaProtegido and compares kind, text and fallback text for application, library and untyped
 * exceptions. The other tests cover what the table leaves out: an empty text, an action that ends
 * well, and a read with no exception in flight through FalhaAtual and FalhaDe.
 */
#include "util/Erro.h"
#include "util/Falha.h"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

// One row of the table. Each lambda has its own closure type, so std::function is what lets them
// share one vector.
struct CasoFalha {
    const char* descricao;
    std::function<void()> lanca;
    Falha::Tipo tipo;
    QString texto;
};

QString texto(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// Whatever is thrown, every handler reads the same kind and the same text from it: the system's
// own message as it is, a library's what() as UTF-8, nothing for a failure of no known type.
TEST(Falha, EveryFailureReadsAsItsKindAndItsText) {
    const std::vector<CasoFalha> casos = {
        {"database",
         [] { throw EBancoDados(texto("Conexão recusada"), EBancoDados::Tipo::Conexao, 335544721); },
         Falha::Tipo::BancoDados, texto("Conexão recusada")},
        {"file", [] { throw EArquivo(texto("Acesso negado à pasta")); }, Falha::Tipo::Arquivo,
         texto("Acesso negado à pasta")},
        {"conversion", [] { throw EConversao(texto("'1,5' não é um número")); }, Falha::Tipo::Conversao,
         texto("'1,5' não é um número")},
        {"system", [] { throw EQuelvano(texto("Tipo BD não suportado!")); }, Falha::Tipo::Sistema,
         texto("Tipo BD não suportado!")},
        // A text that is not Latin-1 shows that the what() bytes are read as UTF-8.
        {"library with accents", [] { throw std::runtime_error("falha padrão – ação"); },
         Falha::Tipo::Biblioteca, texto("falha padrão – ação")},
        {"out of memory", [] { throw std::bad_alloc(); }, Falha::Tipo::Biblioteca, texto("std::bad_alloc")},
        {"platform call",
         [] { throw std::system_error(std::make_error_code(std::errc::permission_denied), "abre"); },
         Falha::Tipo::Biblioteca, texto("abre: Permission denied")},
        {"an int", [] { throw 42; }, Falha::Tipo::Desconhecida, QString()},
        {"a text literal", [] { throw "texto solto"; }, Falha::Tipo::Desconhecida, QString()},
    };
    for (const CasoFalha& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        const std::optional<Falha> falha = ExecutaProtegido(caso.lanca);
        // Stops the test when nothing was caught, because the lines below dereference the
        // optional.
        ASSERT_TRUE(falha.has_value());
        EXPECT_EQ(falha->tipo, caso.tipo);
        EXPECT_EQ(falha->texto, caso.texto);
        // textoOu gives its argument for the unknown kind only: the int row reads "Falha
        // desconhecida", the file row keeps "Acesso negado à pasta".
        const QString esperado =
            caso.tipo == Falha::Tipo::Desconhecida ? texto("Falha desconhecida") : caso.texto;
        EXPECT_EQ(falha->textoOu(texto("Falha desconhecida")), esperado);
    }
}

TEST(Falha, AnEmptyTextIsTheFailuresOwnAndNotReplacedByTheUnknownText) {
    // The kind is known although the text is empty, so a fallback chosen by testing for an empty
    // text would fail here.
    const std::optional<Falha> falha = ExecutaProtegido([] { throw EQuelvano(QString()); });
    ASSERT_TRUE(falha.has_value());
    EXPECT_EQ(falha->textoOu(texto("Exceção desconhecida")), QString());
}

TEST(Falha, ProtectedCallRunsTheActionOnceAndReportsNothingWhenItEndsWell) {
    // The empty optional alone cannot tell an action run once from one skipped or repeated; the
    // counter can.
    int vezes = 0;
    EXPECT_FALSE(ExecutaProtegido([&] { ++vezes; }).has_value());
    EXPECT_EQ(vezes, 1);
}

TEST(Falha, ReadOutsideAHandlerOrFromAnEmptyPointerTheFailureIsUnknown) {
    // No handler is active at this point, so the call has no current exception to read and must
    // still return a value.
    EXPECT_EQ(FalhaAtual().tipo, Falha::Tipo::Desconhecida);
    EXPECT_EQ(FalhaDe(nullptr).tipo, Falha::Tipo::Desconhecida);
    // The pointer carries an exception that the test never throws, so its text is read outside a
    // handler.
    EXPECT_EQ(FalhaDe(std::make_exception_ptr(EArquivo(texto("disco cheio")))).texto, texto("disco cheio"));
}
