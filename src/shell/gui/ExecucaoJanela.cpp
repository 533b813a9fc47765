#include "shell/gui/ExecucaoJanela.h"

#include "monitor/LogAplicacao.h"
#include "platform/InstanciaUnica.h"
#include "platform/PastaEstado.h"
#include "platform/SinaisTermino.h"
#include "shell/Encerramento.h"
#include "shell/Inicializacao.h"
#include "shell/ServicoQuelvano.h"
#include "shell/gui/MensagemJanela.h"
#include "shell/gui/TfrmPrincipal.h"
#include "util/Falha.h"

#include <QApplication>
#include <functional>
#include <optional>

namespace {

// Failures that leave an event handler end in the error list, as nothing else handled them; the
// program goes on with the next event.
class AplicacaoQuelvano : public QApplication {
public:
    using QApplication::QApplication;

    std::function<void(const QString&)> aoFalhar;

    bool notify(QObject* destino, QEvent* evento) override {
        bool tratado = false;
        const std::optional<Falha> falha =
            ExecutaProtegido([&] { tratado = QApplication::notify(destino, evento); });
        if (falha && aoFalhar) {
            aoFalhar(falha->textoOu(QStringLiteral("Exceção desconhecida")));
        }
        return tratado;
    }
};

} // namespace

bool JanelaDisponivel() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int ExecutaJanela(int argc, char* argv[], bool depuracao) {
    AplicacaoQuelvano app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MRV_QUELVANO"));
    TfrmPrincipal::aplicaEstilo(app);
    TMensagemJanela mensagens;
    // Before the mark, which lives in the state folder when one is chosen.
    if (QString erro; !VerificaPastaEstado(erro)) {
        mensagens.MensagemErro(erro);
        return 1;
    }
    QString erroMarca;
    if (ProgramaEstaRodando(QStringLiteral("TFrmPrincipal"), erroMarca)) {
        mensagens.MensagemInformacao(TextosInicio::OutraInstancia);
        return 1;
    }
    if (!erroMarca.isEmpty()) {
        // Running without the mark could put two copies over the same folders.
        mensagens.MensagemErro(erroMarca);
        return 1;
    }

    TServicoQuelvano servico(mensagens);
    app.aoFalhar = [&servico](const QString& m) { servico.errosDepuracao.appevPrincipalException(m); };
    TLogAplicacao log(servico.dm);
    TfrmPrincipal frmPrincipal(servico, mensagens);
    const ResultadoInicializacao resultado =
        ExecutaInicializacao(servico, mensagens, log, frmPrincipal.passosInicio());
    frmPrincipal.aposInicializacao(resultado);
    if (resultado.encerrar) {
        return 1;
    }

    TEncerramento encerramento(servico, log);
    // The process control normally ends the process; if it returns, the program ends here.
    frmPrincipal.defineFechamento([&encerramento] {
        if (!encerramento.FormClose()) {
            return false;
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return true;
    });
    QObject::connect(&servico, &TServicoQuelvano::fechamentoSolicitado, &frmPrincipal, &QWidget::close,
                     Qt::QueuedConnection);
    // The system shutting down or an operator's kill closes the program as its window does.
    TSinaisTermino sinais;
    QString erroSinais;
    if (sinais.instala(erroSinais)) {
        QObject::connect(&sinais, &TSinaisTermino::recebido, &frmPrincipal, &QWidget::close);
    } else {
        servico.errosDepuracao.GravaMTabErro(QStringLiteral("Não foi possível tratar SIGTERM/SIGINT: ") +
                                             erroSinais);
    }
    // Hidden in the notification area, the window must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    if (depuracao) {
        servico.errosDepuracao.setModoDepuracao(true);
    }
    if (!frmPrincipal.naBandeja()) {
        frmPrincipal.show();
    }
    return app.exec();
}
