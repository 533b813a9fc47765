#include "shell/Inicializacao.h"

#include "data/ConferenciaSCONF.h"
#include "data/UCrypto.h"
#include "exchange/SenhaCliente.h"
#include "monitor/LogAplicacao.h"
#include "platform/ProvaEscrita.h"
#include "platform/VersaoExe.h"
#include "shell/MensagemSistema.h"
#include "shell/ServicoQuelvano.h"
#include "util/Falha.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {

// Links are followed: a link to a folder is a folder.
bool pastaExiste(const QString& caminho) {
    return !caminho.isEmpty() && QFileInfo(caminho).isDir();
}

// An existing folder the program cannot create, rename and delete files in: a request could be
// claimed and never answered, so the start-up stops here with the folder's name and the reason.
void provaPasta(const QString& pasta, const QString& rotulo, int campo, TMensagemSistema& mensagens,
                ResultadoInicializacao& resultado) {
    if (!pastaExiste(pasta)) {
        return;
    }
    const ProvaEscrita prova = ProvaEscritaPasta(pasta);
    if (!prova.gravavel) {
        mensagens.MensagemAtencao(TextosInicio::PastaSemEscrita(rotulo, campo, pasta, prova));
        resultado.encerrar = true;
    }
}

// The engine's own text for an embedded database it may not write does not say why; the folder does.
QString motivoBancoSemEscrita(const TServicoQuelvano& servico) {
    const QString banco = servico.dm.FCnxGestao.arquivoLocal();
    if (banco.isEmpty() || !QFileInfo::exists(banco)) {
        return {};
    }
    const ProvaEscrita prova = ProvaEscritaArquivo(banco);
    return prova.gravavel ? QString() : TextosInicio::BancoSemEscrita(banco, prova);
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
    const bool conectado = servico.dm.Conectar(erro, true);
    if (!conectado) {
        mensagens.MensagemErro(TextosInicio::ErroConexao + erro + motivoBancoSemEscrita(servico));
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
    provaPasta(manda, QStringLiteral("Manda"), 23, mensagens, resultado);
    if (QDir(recebe).canonicalPath() != QDir(manda).canonicalPath()) {
        provaPasta(recebe, QStringLiteral("Recebe"), 24, mensagens, resultado);
    }
    // Every value of a file read with another key comes out garbled; the messages above then
    // point at the database or the folders.
    if (resultado.encerrar && SconfLidoComOutraChave(servico.dm.ambiente())) {
        mensagens.MensagemErro(TextosInicio::SconfOutraChave);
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
    const std::optional<Falha> falhaPassos =
        ExecutaProtegido([&] { passosProtegidos(servico, mensagens, log, janela, resultado); });
    if (!falhaPassos) {
        return resultado;
    }
    const QString falha = falhaPassos->textoOu(QStringLiteral("Exceção desconhecida"));
    mensagens.MensagemErro(TextosInicio::ErroAbertura + falha);
    // A log that cannot be written either ends in the error list; the start-up goes on.
    servico.errosDepuracao.executaProtegido([&] {
        log.InsereLog(0, TextosInicio::LogErroAbertura + falha, servico.dm.Parametros.PathManda,
                      servico.dm.Parametros.PathRecebe);
    });
    return resultado;
}

QString TextosInicio::PastaSemEscrita(const QString& rotulo, int campo, const QString& pasta,
                                      const ProvaEscrita& prova) {
    QString texto =
        QStringLiteral("Não é possível criar, renomear e apagar arquivos na pasta \"%1\" (%2): %3. "
                       "Verifique o campo %4 do SCONF e as permissões da pasta.")
            .arg(rotulo, pasta, prova.motivo)
            .arg(campo);
    if (prova.somenteLeitura) {
        texto += u' ' + SomenteLeitura;
    }
    return texto;
}

QString TextosInicio::BancoSemEscrita(const QString& banco, const ProvaEscrita& prova) {
    const QString pasta = QFileInfo(banco).absolutePath();
    QString texto = QStringLiteral(" (O banco de dados %1 não pode ser gravado na pasta %2: %3.")
                        .arg(banco, pasta, prova.motivo);
    texto += prova.somenteLeitura
                 ? u' ' + SomenteLeitura
                 : QStringLiteral(" Verifique o dono e as permissões do arquivo e da pasta.");
    return texto + u')';
}
