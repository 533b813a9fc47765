#include "exchange/PublicacaoResposta.h"

#include "exchange/IControlesTroca.h"
#include "exchange/IMonitor.h"
#include "util/Cp1252.h"
#include "util/Erro.h"

namespace {

const QString PrefixoRespostaTemporaria = QStringLiteral("RETTMP.");
const QString PrefixoResposta = QStringLiteral("RETAG.");

} // namespace

PublicacaoResposta::PublicacaoResposta(const IControlesTroca& controles, IMonitor& monitor)
    : controles_(controles), monitor_(monitor) {}

// The temporary file is always a fresh one of this program's own: whatever stood under its name
// (an earlier reply that could not be moved, a link, a pipe) is replaced as an entry, never written
// through.
QString PublicacaoResposta::publica(const QString& extensao, const QString& mensagem) {
    const QString pasta = controles_.PathRecebe();
    const QString nomeTemporario = PrefixoRespostaTemporaria + extensao;
    const TipoEntrada substituida = GravaArquivoNovo(pasta, nomeTemporario, paraCp1252(mensagem));
    if (substituida != TipoEntrada::Ausente && substituida != TipoEntrada::Arquivo) {
        monitor_.GravaMTabErro(
            QStringLiteral("Entrada substituída pela resposta, não era um arquivo: %1 (%2) em %3")
                .arg(nomeTemporario, DescreveTipoEntrada(substituida), pasta));
    }
    const QString nomeResposta = PrefixoResposta + extensao;
    try {
        RenomeiaSemSubstituir(CaminhoArquivo(pasta, nomeTemporario), CaminhoArquivo(pasta, nomeResposta));
        respostasImpedidas_.remove(nomeResposta);
    } catch (const EArquivo&) {
        // An earlier reply still there is the terminal's to take; anything else there is told once.
        const TipoEntrada ocupante = TipoDaEntrada(CaminhoArquivo(pasta, nomeResposta));
        if (ocupante == TipoEntrada::Ausente || ocupante == TipoEntrada::Arquivo) {
            respostasImpedidas_.remove(nomeResposta);
        } else if (respostasImpedidas_.value(nomeResposta, TipoEntrada::Ausente) != ocupante) {
            respostasImpedidas_.insert(nomeResposta, ocupante);
            monitor_.GravaMTabErro(
                QStringLiteral("Resposta retida em %1: %2 (%3) não é um arquivo, em %4")
                    .arg(nomeTemporario, nomeResposta, DescreveTipoEntrada(ocupante), pasta));
        }
    }
    return nomeResposta;
}

// A reply is written under a hidden provisional name (".RETTMP." + extension and a random tail)
// before it becomes RETTMP. Only one instance runs, so every such file is a leftover of this
// program's own; a receive folder that cannot be read now is tried again on the next call.
void PublicacaoResposta::limpaProvisorios() {
    if (provisoriosLimpos_) {
        return;
    }
    try {
        const QString pasta = controles_.PathRecebe();
        for (const QString& nome : ListaArquivos(pasta, u'.' + PrefixoRespostaTemporaria)) {
            ApagaArquivo(CaminhoArquivo(pasta, nome));
        }
        provisoriosLimpos_ = true;
    } catch (...) {
    }
}
