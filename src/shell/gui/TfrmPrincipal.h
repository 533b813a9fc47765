#pragma once

#include "shell/Inicializacao.h"

#include <QWidget>
#include <functional>

class ChaveLiga;
class DelegadoHistorico;
class ModeloConsulta;
class ModeloErros;
class QAction;
class QApplication;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QToolButton;
class TMensagemSistema;
class TServicoQuelvano;

// The main window: the exchange switch, the views of the history, the log, the error list and the
// trace, and every behaviour setting, bound both ways to the engine. It adds no behaviour of its
// own: each control hands its change to the engine and shows what the engine reports. Minimizing
// hides it in the notification area.
class TfrmPrincipal : public QWidget {
    Q_OBJECT
public:
    static inline const QString Titulo = QStringLiteral("Quelvano - Ondavex Software");
    static inline const QString Rodape = QStringLiteral("Ondavex Software - www.ondavex.com.br");

    TfrmPrincipal(TServicoQuelvano& servico, TMensagemSistema& mensagens, QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    // The slate-grey theme and the base font, application-wide (set once, before the window).
    static void aplicaEstilo(QApplication& app);

    // The window's parts of the start-up sequence: the store picker to "Todas", the hiding.
    PassosJanelaInicio passosInicio();
    // After the start-up sequence: the installation values it read go to their fields.
    void aposInicializacao(const ResultadoInicializacao& resultado);
    // The closing sequence run when the window is closed; returning false keeps the window open.
    void defineFechamento(std::function<bool()> FormClose) { formClose_ = std::move(FormClose); }

    void minimizaAplicacao();
    void trayiconPrincipalDblClick() { Abrir1Click(); }
    // Whether the window is hidden in the notification area.
    bool naBandeja() const { return naBandeja_; }

signals:
    // A balloon was shown in the notification area.
    void balaoMostrado();

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void Abrir1Click();
    void btnPesquisarClick();
    void BuscarLog();
    // The debug page's buttons: the folder check, told in an information box, and clearing the trace.
    void Button1Click();
    void btnLimparLogDepClick();
    // The automatic closing's switch and the leaving of its hour and minute fields.
    void TsDesligarClick(bool ligado);
    void edtHoraExit();
    void edtMinExit();

    QWidget* criaTopo();
    QWidget* criaConsultas();
    QWidget* criaLog();
    QWidget* criaParametros();
    QWidget* criaComportamento();
    QWidget* criaConsultaCheques();
    QWidget* criaCaminhos();
    QWidget* criaOcorrencias();
    QWidget* criaDepuracao();
    void criaBandeja();
    void ligaParametros();
    void ligaDepuracao();
    void tsPrincipalAlterado(bool ligado);
    void carregaLojas();
    void mostraCaminhos();
    void FormShow();
    void pcLogChange(int pagina);
    void protegido(const std::function<void()>& acao);

    // Controls, named as their object names: the tests find them by those names.
    ChaveLiga* tsPrincipal = nullptr;
    QLabel* lblVersao = nullptr;
    QTabWidget* pcPrincipal = nullptr;
    QWidget* tbQuelvano = nullptr;
    QWidget* tbParametros = nullptr;
    QWidget* tbOcorrencias = nullptr;
    QWidget* tbLog = nullptr;
    QTabWidget* pcLog = nullptr;
    QWidget* tbsConsultas = nullptr;
    QWidget* tbsLogApp = nullptr;
    QComboBox* dblkcmbLoja = nullptr;
    QDateEdit* cpDataPesquisa = nullptr;
    QPushButton* btnPesquisar = nullptr;
    QTableView* DBGridQuelvano = nullptr;
    QDateEdit* cpDataLog = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QCheckBox* cbIniciaAtivado = nullptr;
    QCheckBox* cbIniciaMinimizado = nullptr;
    QCheckBox* cbEnvDescConv = nullptr;
    QCheckBox* cbVerSenhaPinPad = nullptr;
    QCheckBox* ckbConsultaPorLoja = nullptr;
    QCheckBox* cbCodFon = nullptr;
    QGroupBox* rgStatus = nullptr;
    QGroupBox* rdgSequencia = nullptr;
    QGroupBox* RdGrConsCheque = nullptr;
    QButtonGroup* itensStatus = nullptr;
    QButtonGroup* itensSequencia = nullptr;
    QButtonGroup* itensConsCheque = nullptr;
    ChaveLiga* TsDesligar = nullptr;
    QLineEdit* edtHora = nullptr;
    QLineEdit* edtMin = nullptr;
    QLineEdit* edtPathManda = nullptr;
    QLineEdit* edtPathRecebe = nullptr;
    QLineEdit* edtPathBdGestao = nullptr;
    QTableView* DBGridErros = nullptr;
    QCheckBox* cbModoDepuracao = nullptr;
    QPushButton* Button1 = nullptr;
    QToolButton* btnLimparLogDep = nullptr;
    QPlainTextEdit* memoLogDep = nullptr;
    QLabel* pnlBottom = nullptr;
    QSystemTrayIcon* trayiconPrincipal = nullptr;
    QMenu* menuBandeja = nullptr;
    QAction* Abrir1 = nullptr;

    TServicoQuelvano& servico_;
    TMensagemSistema& mensagens_;
    ModeloConsulta* modeloHistorico_ = nullptr;
    ModeloConsulta* modeloLog_ = nullptr;
    ModeloErros* modeloErros_ = nullptr;
    DelegadoHistorico* delegadoHistorico_ = nullptr;
    std::function<bool()> formClose_;
    bool naBandeja_ = false;
    bool saindoDoCampo_ = false;
};
