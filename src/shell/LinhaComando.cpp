/*
 * Reads the command line, answers the options that end the program before it starts, and supplies
 * the line output used for those answers and by the journal. Parsing only records what it finds;
 * TrataOpcoesSemExecucao then picks one outcome by a fixed precedence.
 */
#include "shell/LinhaComando.h"

#include "platform/VersaoExe.h"

#include <csignal>
#include <cstring>

OpcoesPrograma LeOpcoesPrograma(int argc, char* argv[], bool aceitaHeadless) {
    OpcoesPrograma o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            o.ajuda = true;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            o.versao = true;
        } else if (std::strcmp(argv[i], "--debug") == 0) {
            o.depuracao = true;
        } else if (aceitaHeadless && std::strcmp(argv[i], "--headless") == 0) {
            // When the option is not accepted, "--headless" falls through to the next branch and
            // counts as unknown.
            o.headless = true;
        } else if (o.invalida.isEmpty()) {
            // Later unknown arguments are dropped, so the message names the first one.
            o.invalida = QString::fromLocal8Bit(argv[i]);
        }
    }
    return o;
}

namespace {

// What both programs read from their environment and what their exit statuses mean.
const char* const AjudaComum = R"(
Ambiente: QUELVANO_STATE_DIR (pasta de QUELVANO.ini e da marca de instância única; sem ela, a pasta
do executável), QUELVANO_SCONF_KEY, QUELVANO_PINPAD_ALPHABET, QUELVANO_CHEQSAT_PASSWORD;
QUELVANO_DB_TIMEOUT e QUELVANO_DB_CONNECT_TIMEOUT (limites, em segundos, de cada chamada ao banco e
de cada conexão; 10 e 5 se ausentes); QUELVANO_DB_IDLE_RELEASE (segundos sem uso do banco após os
quais os comandos preparados são liberados; 60 se ausente); sconf.xml fica ao lado do executável ou
na pasta do Marvion no PATH.

Saída: 0 fechamento normal; 1 a inicialização pediu o fim, outra instância roda ou a pasta de
estado ou a marca de instância única é inutilizável; 2 uso incorreto.
)";

} // namespace

int TrataOpcoesSemExecucao(const OpcoesPrograma& opcoes, const QString& uso, const char* ajuda) {
    // Tested first, so "--help --foo" is a usage error with status 2; after that, help wins over
    // version.
    if (!opcoes.invalida.isEmpty()) {
        EscreveLinha(stderr, QStringLiteral("Opção desconhecida: ") + opcoes.invalida);
        EscreveLinha(stderr, QStringLiteral("Uso: ") + uso);
        return 2;
    }
    if (opcoes.ajuda) {
        std::fputs(ajuda, stdout);
        std::fputs(AjudaComum, stdout);
        return 0;
    }
    if (opcoes.versao) {
        EscreveLinha(stdout, QStringLiteral("Quelvano ") + BuscaVersaoExe());
        return 0;
    }
    // Negative, so it cannot be mistaken for the exit statuses 0 and 2.
    return -1;
}

void EscreveLinha(std::FILE* destino, const QString& texto) {
    // The line break joins the text before the write, so text and ending go out in one call. The
    // size counts UTF-8 bytes, not characters: "é" takes two.
    const QByteArray linha = (texto + QLatin1Char('\n')).toUtf8();
    std::fwrite(linha.constData(), 1, static_cast<std::size_t>(linha.size()), destino);
    std::fflush(destino);
}

void IgnoraLeitorAusente() {
    struct sigaction acao {};
    // By default SIGPIPE ends the process; ignored, the write returns an error, which EscreveLinha
    // does not check. The setting covers the whole process, sockets and pipes included.
    acao.sa_handler = SIG_IGN;
    sigemptyset(&acao.sa_mask);
    ::sigaction(SIGPIPE, &acao, nullptr);
}
