#include "monitor/VerificacaoPastaManda.h"

#include "platform/Arquivos.h"

bool existeArquivoRetag(const QString& aPastaManda) {
    // The same listing the exchange polls with: any kind of entry counts, folders included.
    return !aPastaManda.isEmpty() && !ListaArquivos(aPastaManda, QStringLiteral("RETAG.")).isEmpty();
}
