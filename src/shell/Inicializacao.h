#pragma once

#include "platform/ProvaEscrita.h"

#include <QString>
#include <functional>

class IRegistroLog;
class TMensagemSistema;
class TServicoQuelvano;

// The window's own parts of the start-up, run at their place in the sequence; the headless front
// end leaves them empty.
struct PassosJanelaInicio {
    std::function<void()> lojaTodas; // the store list has rows: the store picker goes to 0 ("Todas")
    std::function<void()> minimiza;  // "Iniciar Minimizado" is checked
};

struct ResultadoInicializacao {
    bool encerrar = false; // the program was asked to end: it ends once the sequence is over
    QString versao;        // the program's version, for the version label
};

// The start-up sequence of the main window's creation, window parts aside: a line in the error
// list for each secret setting of the environment that cannot be used, connection, folder checks, behaviour
// settings, store list, activation, debug mode and the "Abertura" log entry, all inside one protected block.
// Asking to end never stops it: every remaining step still runs.
ResultadoInicializacao ExecutaInicializacao(TServicoQuelvano& servico, TMensagemSistema& mensagens,
                                            IRegistroLog& log, const PassosJanelaInicio& janela = {});

// Texts of the start-up.
namespace TextosInicio {
inline const QString ErroConexao = QStringLiteral("Erro na conexão com o banco de dados. Erro: ");
inline const QString PastasEmBranco = QStringLiteral(
    "Path das pastas \"Manda\" e/ou \"Recebe\" em branco. Verifique os campos 23 e 24 do SCONF.");
inline const QString MandaInvalida =
    QStringLiteral("O diretório do arquivo \"Manda\" informado é inválido. Verifique o campo 23 do SCONF.");
inline const QString RecebeInvalida =
    QStringLiteral("O diretório do arquivo \"Recebe\" informado é inválido. Verifique o campo 24 do SCONF.");
// A folder that exists but cannot be written: which one, why, and where a read-only file system
// usually comes from when the program runs as a service.
QString PastaSemEscrita(const QString& rotulo, int campo, const QString& pasta, const ProvaEscrita& prova);
// Added to the connection's error when the embedded database's file cannot be written.
QString BancoSemEscrita(const QString& banco, const ProvaEscrita& prova);
inline const QString SomenteLeitura =
    QStringLiteral("O sistema de arquivos está somente leitura para o programa: num serviço do systemd, "
                   "inclua a pasta em ReadWritePaths (systemctl edit quelvano).");
// The installation file read back garbled: the key is named, its value never.
inline const QString SconfOutraChave =
    QStringLiteral("Os campos do SCONF estão em branco ou ilegíveis: o arquivo pode ter sido gravado com "
                   "outra chave. A variável QUELVANO_SCONF_KEY do programa deve ter a mesma chave com que "
                   "o arquivo foi gravado.");
inline const QString ErroAbertura = QStringLiteral("Erro na abertura da aplicação. Erro: ");
inline const QString LogAbertura = QStringLiteral("Abertura");
inline const QString LogErroAbertura = QStringLiteral("Erro ao AbrirAbertura:");
// A secret setting that is set but cannot be used: the default stands in, and the value is never written.
inline const QString ChaveIlegivel = QStringLiteral(
    "QUELVANO_SCONF_KEY inválida (decimal ou 0x hexadecimal, até 65535): usada a chave padrão.");
inline const QString LetrasIlegiveis =
    QStringLiteral("QUELVANO_PINPAD_ALPHABET inválida (são 40 caracteres): usado o alfabeto padrão.");
inline const QString OutraInstancia = QStringLiteral("Uma instância do Quelvano já se encontra em execução. "
                                                     "Por gentileza, verifique o gerenciador de tarefas.");
} // namespace TextosInicio
