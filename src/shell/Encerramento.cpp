#include "shell/Encerramento.h"

#include "monitor/LogAplicacao.h"
#include "platform/ExePath.h"
#include "platform/PastaEstado.h"
#include "platform/Processos.h"
#include "shell/ServicoQuelvano.h"

TEncerramento::TEncerramento(TServicoQuelvano& aServico, IRegistroLog& aLog)
    : TEncerramento(
          aServico, aLog,
          // The processes of this installation only: another one of the same program (another state
          // folder) goes on answering its own terminals.
          [](const QString& aProcessName) { return MataProcesso(aProcessName, PastaEstado()); },
          NomeExecutavel()) {}

TEncerramento::TEncerramento(TServicoQuelvano& aServico, IRegistroLog& aLog, ControleProcessos aMataProcesso,
                             const QString& aNomeExecutavel)
    : servico_(aServico), log_(aLog), mataProcesso_(std::move(aMataProcesso)),
      nomeExecutavel_(aNomeExecutavel) {}

bool TEncerramento::FormClose() {
    // The log goes to the database, which may be out of reach: like every database call it ends
    // within its limit, and its failure costs one line in the error list while the closing goes
    // on. A dead link must never keep the program up.
    servico_.errosDepuracao.executaProtegido([this] {
        log_.InsereLog(0, QStringLiteral("Fechamento"), servico_.dm.Parametros.PathManda,
                       servico_.dm.Parametros.PathRecebe);
    });
    bool gravado = false;
    servico_.errosDepuracao.executaProtegido([this, &gravado] {
        servico_.parametros.gravaIni();
        gravado = true;
    });
    if (!gravado) {
        return false;
    }
    mataProcesso_(nomeExecutavel_);
    return true;
}
