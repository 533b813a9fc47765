#include "shell/Inicializacao.h"

#include "data/UCrypto.h"
#include "exchange/SenhaCliente.h"
#include "monitor/LogAplicacao.h"
#include "platform/VersaoExe.h"
#include "shell/MensagemSistema.h"
#include "shell/ServicoQuelvano.h"
#include "util/Erro.h"

#include <QFileInfo>

namespace {

// Links are followed: a link to a folder is a folder.
bool pastaExiste(const QString& caminho) {
    return !caminho.isEmpty() && QFileInfo(caminho).isDir();
}

void passosProtegidos(TServicoQuelvano& servico, TMensagemSistema& mensagens, IRegistroLog& log,
                      const PassosJanelaInicio& janela, ResultadoInicializacao& resultado) {
    resultado.versao = BuscaVersaoExe();

    // Said before the connection, which a wrong key spoils with a message that points elsewhere.
    const auto& variavel = servico.dm.ambiente().variavel;
    if (chaveSCONFIlegivel(variavel)) {
        servico.errosDepuracao.GravaMTabErro(TextosInicio::ChaveIlegivel);
    }
    if (letrasPinPadIlegiveis(variavel)) {
        servico.errosDepuracao.GravaMTabErro(TextosInicio::LetrasIlegiveis);
    }

    QString erro;
    if (!servico.dm.Conectar(erro, true)) {
        mensagens.MensagemErro(TextosInicio::ErroConexao + erro);
        resultado.encerrar = true;
    }

    const QString manda = servico.dm.Parametros.PathManda;
    const QString recebe = servico.dm.Parametros.PathRecebe;
    if (manda.trimmed().isEmpty() || recebe.trimmed().isEmpty()) {
        mensagens.MensagemAtencao(TextosInicio::PastasEmBranco);
        resultado.encerrar = true;
    }
    if (!pastaExiste(manda)) {
        mensagens.MensagemAtencao(TextosInicio::MandaInvalida);
        resultado.encerrar = true;
    }
    if (!pastaExiste(recebe)) {
        mensagens.MensagemAtencao(TextosInicio::RecebeInvalida);
        resultado.encerrar = true;
    }

    servico.parametros.leIni();

    servico.dm.QryLoja.fecha();
    servico.dm.QryLoja.abre();
    if (!servico.dm.QryLoja.vazia() && janela.lojaTodas) {
        janela.lojaTodas();
    }

    if (servico.parametros.IniAtivado()) {
        servico.setTsPrincipal(true);
    }
    if (servico.parametros.IniMinimizado() && janela.minimiza) {
        janela.minimiza();
    }

    servico.errosDepuracao.setModoDepuracao(false);

    log.InsereLog(0, TextosInicio::LogAbertura, servico.dm.Parametros.PathManda,
                  servico.dm.Parametros.PathRecebe);
}

} // namespace

ResultadoInicializacao ExecutaInicializacao(TServicoQuelvano& servico, TMensagemSistema& mensagens,
                                            IRegistroLog& log, const PassosJanelaInicio& janela) {
    ResultadoInicializacao resultado;
    QString falha;
    try {
        passosProtegidos(servico, mensagens, log, janela, resultado);
        return resultado;
    } catch (const EQuelvano& e) {
        falha = e.mensagem();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    } catch (...) {
        falha = QStringLiteral("Exceção desconhecida");
    }
    mensagens.MensagemErro(TextosInicio::ErroAbertura + falha);
    // A log that cannot be written either ends in the error list; the start-up goes on.
    servico.errosDepuracao.executaProtegido([&] {
        log.InsereLog(0, TextosInicio::LogErroAbertura + falha, servico.dm.Parametros.PathManda,
                      servico.dm.Parametros.PathRecebe);
    });
    return resultado;
}
