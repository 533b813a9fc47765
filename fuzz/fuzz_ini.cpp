// Fuzz target of the settings file: QUELVANO.ini read into the behaviour settings, saved back and
// read again. Whatever the file holds, loading ends with every setting in its range, saving keeps
// a file the next start reads to the same settings.

#include "PastaFuzz.h"
#include "data/ParametrosComportamento.h"

#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborting ends the process, which the fuzzing engine and the regression runner both take as a
// finding; unlike assert, the check also stays active in builds with NDEBUG.
void exige(bool condicao, const char* regra) {
    if (!condicao) {
        std::fprintf(stderr, "fuzz_ini: %s\n", regra);
        std::abort();
    }
}

// The lower bound is included, because NenhumItem (no item chosen) is a legal setting; the upper
// one is not, since valid indices end at itens - 1.
bool noIntervalo(int indice, int itens) {
    return indice >= ParametrosComportamento::NenhumItem && indice < itens;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QTemporaryDir& pasta = pastaFuzz();
    {
        // The inner block closes the file, and so flushes it, before leIni opens it by name.
        // Truncate matters because each run in the process reuses the same folder, where a longer
        // earlier file would otherwise leave its tail.
        QFile f(pasta.filePath(QStringLiteral("QUELVANO.ini")));
        exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the file");
        f.write(reinterpret_cast<const char*>(dados), static_cast<qint64>(tamanho));
    }

    // Both settings objects are local to the run, so no value carries over from the previous
    // input.
    ParametrosComportamento lidos;
    lidos.setPastaIni(pasta.path());
    lidos.leIni();
    exige(noIntervalo(lidos.sequenciaVerificacao(), ParametrosComportamento::ItensSequenciaVerificacao),
          "sequenciaVerificacao out of range");
    exige(noIntervalo(lidos.integracaoCheques(), ParametrosComportamento::ItensIntegracaoCheques),
          "integracaoCheques out of range");
    exige(noIntervalo(lidos.StatusBloqueado(), ParametrosComportamento::ItensStatusBloqueado),
          "StatusBloqueado out of range");

    // Saving replaces the fuzzed file in the same folder. The second object then reads it from
    // disk, so the comparisons below cover writing and parsing, not values still in memory. They
    // also extend the range checks to relidos, as equal values share the range.
    lidos.gravaIni();
    ParametrosComportamento relidos;
    relidos.setPastaIni(pasta.path());
    relidos.leIni();
    exige(relidos.IniMinimizado() == lidos.IniMinimizado(), "IniMinimizado changed by saving");
    exige(relidos.IniAtivado() == lidos.IniAtivado(), "IniAtivado changed by saving");
    exige(relidos.EnvDescConv() == lidos.EnvDescConv(), "EnvDescConv changed by saving");
    exige(relidos.VerSenhaPinPad() == lidos.VerSenhaPinPad(), "VerSenhaPinPad changed by saving");
    exige(relidos.CodFon() == lidos.CodFon(), "CodFon changed by saving");
    exige(relidos.sequenciaVerificacao() == lidos.sequenciaVerificacao(),
          "sequenciaVerificacao changed by saving");
    exige(relidos.integracaoCheques() == lidos.integracaoCheques(), "integracaoCheques changed by saving");
    exige(relidos.PorLoja() == lidos.PorLoja(), "PorLoja changed by saving");
    exige(relidos.StatusBloqueado() == lidos.StatusBloqueado(), "StatusBloqueado changed by saving");
    exige(relidos.encerramentoAutomatico() == lidos.encerramentoAutomatico(),
          "encerramentoAutomatico changed by saving");
    return 0;
}
