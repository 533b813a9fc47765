// The service program for servers: the headless front end of quelvano, linked without any GUI
// library (Qt Core and the engine only), so a machine without a desktop can run it.
//
//   quelvanod [--debug]           run (debug mode on: trace lines on standard output)
//   quelvanod --version | --help  print the version, or the usage, and end

#include "platform/ExePath.h"
#include "shell/ExecucaoHeadless.h"
#include "shell/LinhaComando.h"

namespace {

const char* const Ajuda = R"(Uso: quelvanod [--debug] | --version | --help

O programa de serviço do Quelvano: responde aos pedidos dos PDVs a partir do banco da retaguarda,
sem janela e sem bibliotecas gráficas, até receber SIGTERM ou SIGINT (ou até o encerramento
automático), que executam o fechamento. Caixas e ocorrências vão para a saída de erros. Não roda ao
lado do quelvano que use a mesma pasta de estado: os dois tomam a mesma marca de instância única.

  --debug      liga o modo depuração: o rastro na saída padrão
  --version    mostra a versão
  --help       mostra este uso
)";

} // namespace

int main(int argc, char* argv[]) {
    IgnoraLeitorAusente();
    const OpcoesPrograma opcoes = LeOpcoesPrograma(argc, argv, false);
    if (const int fim =
            TrataOpcoesSemExecucao(opcoes, QStringLiteral("quelvanod [--debug] | --version | --help"), Ajuda);
        fim >= 0) {
        return fim;
    }
    return ExecutaHeadless(argc, argv, opcoes.depuracao, NomeMarcaServico(NomeExecutavel()));
}
