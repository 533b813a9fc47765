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
            o.headless = true;
        } else if (o.invalida.isEmpty()) {
            o.invalida = QString::fromLocal8Bit(argv[i]);
        }
    }
    return o;
}

int TrataOpcoesSemExecucao(const OpcoesPrograma& opcoes, const QString& uso, const char* ajuda) {
    if (!opcoes.invalida.isEmpty()) {
        EscreveLinha(stderr, QStringLiteral("Opção desconhecida: ") + opcoes.invalida);
        EscreveLinha(stderr, QStringLiteral("Uso: ") + uso);
        return 2;
    }
    if (opcoes.ajuda) {
        std::fputs(ajuda, stdout);
        return 0;
    }
    if (opcoes.versao) {
        EscreveLinha(stdout, QStringLiteral("Quelvano ") + BuscaVersaoExe());
        return 0;
    }
    return -1;
}

void EscreveLinha(std::FILE* destino, const QString& texto) {
    const QByteArray linha = (texto + QLatin1Char('\n')).toUtf8();
    std::fwrite(linha.constData(), 1, static_cast<std::size_t>(linha.size()), destino);
    std::fflush(destino);
}

void IgnoraLeitorAusente() {
    struct sigaction acao {};
    acao.sa_handler = SIG_IGN;
    sigemptyset(&acao.sa_mask);
    ::sigaction(SIGPIPE, &acao, nullptr);
}
