/*
 * Runs a request loop over two descriptors: bytes are gathered in a buffer, desempacota takes
 * requests off it, atende runs each on the one connection and the reply is written before the next
 * request is looked at. The connection outlives the single request, so a count uses what an
 * earlier "abre" opened. Database failures become replies, while a malformed message or an unknown
 * request ends the loop.
 */
#include "platform/db/ServidorAccess.h"

#include "platform/db/AccessMdb.h"
#include "platform/db/ProtocoloAccess.h"
#include "util/Erro.h"
#include "util/Falha.h"

#include <cerrno>
#include <exception>
#include <unistd.h>

namespace {

namespace protocolo = db::protocolo_access;

bool escreveTudo(int fd, const QByteArray& dados) {
    const char* p = dados.constData();
    qsizetype falta = dados.size();
    while (falta > 0) {
        // A pipe may accept only part of the data, so the loop goes on from the first byte not
        // written.
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(falta));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        falta -= n;
    }
    return true;
}

QStringList falha(const EBancoDados& e) {
    return {QString::fromLatin1(protocolo::RespostaErro), QString::number(static_cast<int>(e.tipo())),
            QString::number(e.codigoMotor()), e.mensagem()};
}

QStringList atende(db::ConexaoAccess& conexao, const QStringList& pedido) {
    try {
        // The verb and the driver plus whole name and value pairs make an even count; an odd one
        // means a name without its value.
        if (pedido.value(0) == QLatin1String(protocolo::PedidoAbre) && pedido.size() % 2 == 0) {
            // A repeated "abre" must not inherit the earlier connection or its parameters.
            conexao.fecha();
            conexao.limpaParametros();
            conexao.setDriverName(pedido.at(1));
            for (qsizetype i = 2; i + 1 < pedido.size(); i += 2) {
                conexao.setParametro(pedido.at(i), pedido.at(i + 1));
            }
            conexao.abre();
            return {QString::fromLatin1(protocolo::RespostaOk)};
        }
        if (pedido.value(0) == QLatin1String(protocolo::PedidoConta) && pedido.size() >= 3) {
            const std::int64_t n = conexao.contaLinhas(pedido.at(1), pedido.at(2), pedido.mid(3));
            return {QString::fromLatin1(protocolo::RespostaOk), QString::number(n)};
        }
        // No reply has zero fields, so an empty list tells the loop that this was not a request it
        // knows.
        return {};
    } catch (const EBancoDados& e) {
        return falha(e);
    } catch (const std::exception&) {
        return falha(EBancoDados(FalhaAtual().texto));
    }
}

} // namespace

int AtendePedidosAccess(int entrada, int saida) {
    db::ConexaoAccess conexao;
    QByteArray recebidos;
    char bloco[16384];
    for (;;) {
        QStringList pedido;
        // The buffer is tried before reading, because one read may bring several requests, and
        // blocking with one still unanswered would leave the other side waiting.
        const protocolo::Leitura leitura = protocolo::desempacota(recebidos, pedido);
        if (leitura == protocolo::Leitura::Invalida) {
            return 3;
        }
        if (leitura == protocolo::Leitura::Completa) {
            const QStringList resposta = atende(conexao, pedido);
            if (resposta.isEmpty() || !escreveTudo(saida, protocolo::empacota(resposta))) {
                return 3;
            }
            continue;
        }
        const ssize_t n = ::read(entrada, bloco, sizeof bloco);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // The end of input is normal only between requests; a partial request left in the
            // buffer, or a read error, gives 3.
            return recebidos.isEmpty() && n == 0 ? 0 : 3;
        }
        recebidos.append(bloco, n);
    }
}
