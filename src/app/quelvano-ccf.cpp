// The cheque registry reader: the service starts it and reads the registry (an Access file) through
// it, so that a damaged page that crashes the Access library ends this process and not the service,
// which answers the lookup as a registry failure and starts a fresh reader for the next one. It is
// not meant to be run by hand: it speaks only the service's messages on its standard input and
// output (platform/db/ProtocoloAccess.h). Links Qt Core, the platform layer and libmdb only.
//
//   quelvano-ccf                  answer requests until standard input ends
//   quelvano-ccf --version | --help

#include "platform/VersaoExe.h"
#include "platform/db/ServidorAccess.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char* const Ajuda = R"(Uso: quelvano-ccf | --version | --help

O leitor do cadastro de cheques (CheqSAT) do Quelvano. O serviço o inicia e conversa com ele pela
entrada e pela saída padrão; não se usa à mão. Termina quando a entrada padrão se fecha.

  --version    mostra a versão
  --help       mostra este uso

Saída: 0 fim da entrada; 2 uso incorreto; 3 mensagem inválida ou saída fechada.
)";

void escreve(std::FILE* destino, const QByteArray& texto) {
    std::fwrite(texto.constData(), 1, static_cast<std::size_t>(texto.size()), destino);
    std::fflush(destino);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            escreve(stdout, Ajuda);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            escreve(stdout, (QStringLiteral("Quelvano ") + BuscaVersaoExe() + u'\n').toUtf8());
            return 0;
        }
        escreve(stderr,
                QByteArray("Opção desconhecida: ") + argv[1] + "\nUso: quelvano-ccf | --version | --help\n");
        return 2;
    }
    // A service that went away is an end of the conversation, seen as a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    return AtendePedidosAccess(STDIN_FILENO, STDOUT_FILENO);
}
