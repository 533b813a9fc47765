// The quelvano executable: the main window when a display is at hand, else (or with --headless)
// the headless front end: the same start-up as the window, then the exchange switched on, until
// SIGTERM, SIGINT or the automatic closing runs the closing sequence.
//
//   quelvano [--headless] [--debug]   run (debug mode on: trace lines on standard output)
//   quelvano --version | --help       print the version, or the usage, and end

#include "platform/ExePath.h"
#include "shell/ExecucaoHeadless.h"
#include "shell/LinhaComando.h"
#include "shell/gui/ExecucaoJanela.h"

namespace {

const char* const Ajuda = R"(Uso: quelvano [--headless] [--debug] | --version | --help

Responde aos pedidos dos PDVs a partir do banco da retaguarda. Com uma tela à mão mostra a janela;
sem tela, ou com --headless, roda como serviço até receber SIGTERM ou SIGINT (ou até o
encerramento automático), que executam o fechamento. Num servidor sem área de trabalho, use o
quelvanod, que não precisa de bibliotecas gráficas.

  --headless   sem janela: caixas e ocorrências na saída de erros
  --debug      liga o modo depuração: o rastro na saída padrão
  --version    mostra a versão
  --help       mostra este uso
)";

} // namespace

int main(int argc, char* argv[]) {
    IgnoraLeitorAusente();
    const OpcoesPrograma opcoes = LeOpcoesPrograma(argc, argv, true);
    if (const int fim = TrataOpcoesSemExecucao(
            opcoes, QStringLiteral("quelvano [--headless] [--debug] | --version | --help"), Ajuda);
        fim >= 0) {
        return fim;
    }
    // Without --headless and with a display at hand, the program runs its window.
    if (!opcoes.headless && JanelaDisponivel()) {
        return ExecutaJanela(argc, argv, opcoes.depuracao);
    }
    return ExecutaHeadless(argc, argv, opcoes.depuracao, NomeExecutavel());
}
