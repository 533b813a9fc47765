#include "util/Falha.h"

#include "util/Erro.h"

Falha FalhaDe(const std::exception_ptr& excecao) noexcept {
    // The texts are copies, and a copy can fail for want of memory: that failure is unknown too.
    try {
        if (excecao) {
            std::rethrow_exception(excecao);
        }
    } catch (const EBancoDados& e) {
        return {Falha::Tipo::BancoDados, e.mensagem()};
    } catch (const EArquivo& e) {
        return {Falha::Tipo::Arquivo, e.mensagem()};
    } catch (const EConversao& e) {
        return {Falha::Tipo::Conversao, e.mensagem()};
    } catch (const EQuelvano& e) {
        return {Falha::Tipo::Sistema, e.mensagem()};
    } catch (const std::exception& e) {
        try {
            return {Falha::Tipo::Biblioteca, QString::fromUtf8(e.what())};
        } catch (...) {
        }
    } catch (...) {
    }
    return {};
}
