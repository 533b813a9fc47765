/*
 * Drives the main window end to end with GoogleTest and Qt Test: a demo database, real exchange
 * folders and the real start-up sequence sit behind the window, and the tests act on controls
 * looked up by object name. The Janela fixture builds the installation in SetUp, and a test then
 * adds any extra rows or settings file before calling inicia, because start-up reads both. After
 * that, control goes from clicks, keys or direct engine calls through the service object, and the
 * effect is read back from widgets, grid models, settings and recorded messages. The free helpers
 * turn grid headers and cells into text, fetch rows in batches, wait on the event loop and measure
 * painted pixels.
 */
#include "exchange/SenhaCliente.h"
#include "exchange/TerminalPDV.h"
#include "monitor/LogAplicacao.h"
#include "platform/VersaoExe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "shell/Inicializacao.h"
#include "shell/ServicoQuelvano.h"
#include "shell/gui/ChaveLiga.h"
#include "shell/gui/IconesGrade.h"
#include "shell/gui/ModelosGrade.h"
#include "shell/gui/TfrmPrincipal.h"
#include "support/BaseGestaoTeste.h"
#include "support/HeadlessTeste.h"
#include "support/MensagemTeste.h"
#include "support/exchange_linhas.h"
#include "support_gui/ControlesJanela.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QToolTip>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Gives the captions in tab order, so a comparison with a literal list checks which pages are
// present and their sequence in one step.
QStringList abas(const QTabWidget* t) {
    QStringList r;
    for (int i = 0; i < t->count(); ++i) {
        r << t->tabText(i);
    }
    return r;
}

// Reads the headers from the model by position, whatever the current widths or scrolling. coluna
// turns a title back into a model column through this list.
QStringList titulos(const QTableView* g) {
    QStringList r;
    for (int i = 0; i < g->model()->columnCount(); ++i) {
        r << g->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return r;
}

// Every row of the loaded day, as the grid fetches them while it scrolls.
int linhas(ModeloConsulta* modelo) {
    // The model loads in batches, so rowCount alone would report just the rows fetched so far.
    // Tests that want to see what the grid has loaded by itself read rowCount directly, as this
    // loop would hide the difference.
    while (modelo->canFetchMore({})) {
        modelo->fetchMore({});
    }
    return modelo->rowCount();
}

// The title has to match the header exactly, including the trailing space of "Descrição "; indexOf
// gives -1 for a title that is not there.
int coluna(const QTableView* g, const QString& titulo) {
    return static_cast<int>(titulos(g).indexOf(titulo));
}

// Returns the display text, after the model's formatting: a stored balance of 1234.5 reads
// "1.234,50" here, and a cell drawn as an icon can read as empty.
QString texto(const QTableView* g, int linha, const QString& titulo) {
    return g->model()->index(linha, coluna(g, titulo)).data().toString();
}

// A registered consultation of today at `hora`, as SQL.
QString sqlConsulta(const QString& hora, int loja, const QString& cpf, const QString& status,
                    const QString& cheqsat, const QString& mensagem, const QString& saldoPost) {
    // The date is the local day of the test run, the same day the window's date picker starts on,
    // so the rows are found without changing the picker.
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The single arg call fills %1 with the store, then the seven-argument call fills %2 to %8 in
    // one pass: date, time, document, status, cheque code, message and balance. The balance goes
    // in without quotes, so it has to be numeric text with a decimal point, such as -10.50.
    // Terminal, limit, sale and previous balance are the same for each row.
    return QStringLiteral("INSERT INTO TAB_QUELVANO (COD_LOJA, NUM_PDV, DTA_CONSULTA, NUM_CGC_CPF, "
                          "DES_CLIENTE, STATUS, CHEQSAT, MENSAGEM, FINALIZADORA, VAL_LIMITE, VAL_VENDA, "
                          "VAL_SALDO_ANT, VAL_SALDO_POST, OPERADOR_CX, FISCAL_CX) VALUES (%1, 3, '%2 %3', "
                          "'%4', 'CLIENTE', '%5', '%6', '%7', 'A01', 1500, 100, 200, %8, 'OP', 'FI');\n")
        .arg(loja)
        .arg(hoje, hora, cpf, status, cheqsat, mensagem, saldoPost);
}

// A whole installation (demo database with a few registered consultations, real folders) started
// through the start-up sequence with the window's own steps, as the program starts it.
class Janela : public ::testing::Test {
protected:
    // Prepares the disk and the database but starts nothing, which leaves a test room to add rows
    // or an ini file first. The three consultations are the numbers later tests count on: three
    // today, two of them at store 1 and one at store 2. The log row carries other folder paths, so
    // that LogPageShowsTodayOfThisInstallation can see it left out.
    void SetUp() override {
        QDir raiz(base.pasta());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an
        // installation that lacks a folder.
        ASSERT_TRUE(raiz.mkpath(QStringLiteral("exe")) && raiz.mkpath(QStringLiteral("manda")) &&
                    raiz.mkpath(QStringLiteral("recebe")));
        exe = raiz.filePath(QStringLiteral("exe"));
        manda = raiz.filePath(QStringLiteral("manda"));
        recebe = raiz.filePath(QStringLiteral("recebe"));
        // Early in the day, so that a consultation answered by a test is always the newest.
        // Newest first in the view: the rows below show in this order.
        base.executaSql(
            sqlConsulta(QStringLiteral("00:00:50"), 1, QStringLiteral("52998224725"), QStringLiteral("NC"),
                        QStringLiteral("CCF"), QStringLiteral("NAO CADASTRADO"), QStringLiteral("-10.50")) +
            sqlConsulta(QStringLiteral("00:00:40"), 2, QStringLiteral("ABORTADO"), QStringLiteral("NC"),
                        QStringLiteral("OUT"), QStringLiteral("CONSULTAR CHEQUES"),
                        QStringLiteral("1234.5")) +
            sqlConsulta(QStringLiteral("00:00:30"), 1, QStringLiteral("11144477735"), QStringLiteral("03"),
                        QStringLiteral(""), QStringLiteral("LIMITE EXCEDIDO"), QStringLiteral("0")) +
            QStringLiteral("INSERT INTO TAB_LOG_ONLINE_QUELVANO (DTA_LOG, COD_LOJA, DES_LOG, CAMINHO_MANDA, "
                           "CAMINHO_RECEBE) VALUES (CURRENT_TIMESTAMP, 0, 'Outra', '/outra/manda', "
                           "'/outra/recebe');\n"));

        // The connection settings point at this test's own database, and fields 23 and 24 carry
        // the two exchange folders, which CaptionsAndVersion finds again in edtPathManda and
        // edtPathRecebe. The file goes into exe, the folder that inicia gives the service as its
        // program folder.
        SconfTeste sconf = SconfTeste::firebirdLocal(base.caminho());
        sconf.campos[23] = manda;
        sconf.campos[24] = recebe;
        sconf.grava(QDir(exe).filePath(QStringLiteral("sconf.xml")));
    }

    // The ini file the start-up reads, written before it runs.
    void escreveIni(const QByteArray& conteudo) {
        QFile f(QDir(exe).filePath(QStringLiteral("QUELVANO.ini")));
        // An ASSERT inside a helper leaves the helper alone; the test that called it goes on. The
        // QFile closes when the function returns, so the text is on disk before inicia reads it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

    // The order matters. The ini folder is set before the sequence reads settings, and the window
    // exists before the sequence runs because the sequence is given the window's own steps.
    // aposInicializacao then hands the result to the window, which is when a test may start using
    // the controls.
    void inicia() {
        AmbienteSistema ambiente{exe, [](const QString&) { return QString(); }};
        servico = std::make_unique<TServicoQuelvano>(mensagens, ambiente);
        servico->parametros.setPastaIni(exe);
        frm = std::make_unique<TfrmPrincipal>(*servico, mensagens);
        log = std::make_unique<TLogAplicacao>(servico->dm);
        resultado = ExecutaInicializacao(*servico, mensagens, *log, frm->passosInicio());
        frm->aposInicializacao(resultado);
        // A start-up that asks the program to end would leave a half-prepared window, so this
        // marks the test as failed at the cause and not at a later control.
        ASSERT_FALSE(resultado.encerrar);
    }

    void TearDown() override {
        // TearDown also runs when SetUp or the test failed before inicia, so the service may not
        // exist yet. The exchange is switched off while the window is still there to follow the
        // change.
        if (servico) {
            servico->setTsPrincipal(false);
        }
        // Destroys the window ahead of the other members; left to the destructor, log would go
        // first, as it is declared after frm.
        frm.reset();
    }

    // The cast takes it for granted that the group holds radio buttons. QButtonGroup gives a null
    // pointer for an id that no button has, so an id must be one that the window assigned.
    QRadioButton* item(QButtonGroup* grupo, int id) { return static_cast<QRadioButton*>(grupo->button(id)); }

    // Qt answers -1 when nothing in the group is checked, which is how a setting without a
    // matching button shows up.
    int checado(QButtonGroup* grupo) { return grupo->checkedId(); }

    // Members are destroyed in reverse order, so the database helper is declared first and goes
    // last, after the service that has connections to it. servico and mensagens likewise stand
    // before the window and the log that were built on them.
    BaseGestaoTeste base;
    QString exe;
    QString manda;
    QString recebe;
    MensagemTeste mensagens;
    std::unique_ptr<TServicoQuelvano> servico;
    std::unique_ptr<TfrmPrincipal> frm;
    std::unique_ptr<TLogAplicacao> log;
    ResultadoInicializacao resultado;
};

// Checks the untouched window right after a start without an ini file: captions, page order, grid
// headers, installation values and the initial debug state. Other tests look columns up by these
// very titles, so a changed header breaks them too.
TEST_F(Janela, CaptionsAndVersion) {
    inicia();
    EXPECT_EQ(frm->windowTitle(), "Quelvano - Ondavex Software");
    EXPECT_FALSE(frm->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(frm->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(abas(controle<QTabWidget>(*frm, "pcPrincipal")),
              (QStringList{"Quelvano", "Parâmetros", "Ocorrências", "Modo Depuração"}));
    // Start-up ends on the first page and, inside it, on the consultations, with the exchange
    // switched off.
    EXPECT_EQ(controle<QTabWidget>(*frm, "pcPrincipal")->currentWidget(),
              controle<QWidget>(*frm, "tbQuelvano"));
    EXPECT_EQ(abas(controle<QTabWidget>(*frm, "pcLog")), (QStringList{"Consultas", "Log"}));
    EXPECT_EQ(controle<QTabWidget>(*frm, "pcLog")->currentWidget(), controle<QWidget>(*frm, "tbsConsultas"));
    EXPECT_EQ(abas(controle<QTabWidget>(*frm, "PageControl1")),
              (QStringList{"Comportamento", "Consulta de Cheques", "Inf. Caminho de dados"}));
    EXPECT_TRUE(controle<QLabel>(*frm, "pnlBottom")->text().startsWith("Ondavex Software - "));
    EXPECT_EQ(controle<QLabel>(*frm, "lblVersao")->text(), BuscaVersaoExe());
    // The comparison above would also hold if both texts were empty, so the version is checked for
    // content as well.
    EXPECT_FALSE(controle<QLabel>(*frm, "lblVersao")->text().isEmpty());

    EXPECT_EQ(titulos(controle<QTableView>(*frm, "DBGridQuelvano")),
              (QStringList{"Loja", "PDV", "DTA_CONSULTA", "CNPJ/CPF", "Cliente", "Status", "Cheque",
                           "Mensagem", "Finalizadora", "Limite", "Compra", "Saldo Ant", "Saldo Post",
                           "Operador CX", "Fiscal CX"}));
    // The last title ends in a space; it is part of the caption, and the log test uses it as the
    // key for its column.
    EXPECT_EQ(titulos(controle<QTableView>(*frm, "DBGrid1")), (QStringList{"Data", "Loja", "Descrição "}));
    EXPECT_EQ(titulos(controle<QTableView>(*frm, "DBGridErros")), (QStringList{"Descrição Erro"}));

    EXPECT_EQ(controle<QCheckBox>(*frm, "cbModoDepuracao")->text(),
              "Modo Depuração (Opção utilizada por desenvolvedores da Ondavex)");
    EXPECT_EQ(controle<QPushButton>(*frm, "Button1")->text(), "Verificar se Existe arquivo na pasta");
    EXPECT_EQ(controle<QGroupBox>(*frm, "RdGrConsCheque")->title(), "Utilizar integração com");
    EXPECT_EQ(item(controle<QButtonGroup>(*frm, "itensConsCheque"), 0)->text(), "Nenhum");
    EXPECT_EQ(item(controle<QButtonGroup>(*frm, "itensConsCheque"), 1)->text(), "CheqSAT");
    EXPECT_EQ(controle<QGroupBox>(*frm, "rdgSequencia")->title(), "Sequência de Verificação:");
    EXPECT_EQ(item(controle<QButtonGroup>(*frm, "itensSequencia"), 1)->text(), "Status e Limite");
    EXPECT_EQ(controle<QGroupBox>(*frm, "rgStatus")->title(), "Status Bloqueado");
    EXPECT_EQ(controle<QCheckBox>(*frm, "cbEnvDescConv")->text(), "Enviar Descrição de Convênio");

    // The installation values, read-only and disabled.
    EXPECT_EQ(controle<QLineEdit>(*frm, "edtPathManda")->text(), manda);
    EXPECT_EQ(controle<QLineEdit>(*frm, "edtPathRecebe")->text(), recebe);
    // The database path is compared with what the data module worked out at start-up, as opposed
    // to the two folders, whose values the fixture chose itself.
    EXPECT_EQ(controle<QLineEdit>(*frm, "edtPathBdGestao")->text(), servico->dm.PathBdGestao);
    for (QLineEdit* e :
         {controle<QLineEdit>(*frm, "edtPathManda"), controle<QLineEdit>(*frm, "edtPathRecebe"),
          controle<QLineEdit>(*frm, "edtPathBdGestao")}) {
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_FALSE(e->isEnabled());
    }
    // Start-up leaves debug mode off with the trace disabled.
    EXPECT_FALSE(controle<QCheckBox>(*frm, "cbModoDepuracao")->isChecked());
    EXPECT_FALSE(controle<QPlainTextEdit>(*frm, "memoLogDep")->isEnabled());
}

// The window has a fixed size, so whatever does not fit is cut off for good: on every page, each
// control lies inside the widget that holds it and clear of the controls beside it.
TEST_F(Janela, FixedSizeWindowShowsEveryControlWhole) {
    inicia();
    // The window has to be shown, because the check skips controls that are not visible.
    frm->show();
    // Equal minimum and maximum sizes are what makes the window fixed; the actual size must agree
    // with them before any geometry is worth checking.
    EXPECT_EQ(frm->minimumSize(), frm->maximumSize());
    EXPECT_EQ(frm->size(), frm->minimumSize());

    QStringList problemas;
    // Controls without an object name are reported by class, so each problem line still says what
    // to look for.
    const auto nome = [](const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    };
    // The controls on screen now.
    const auto verifica = [&] {
        // findChildren goes through the whole tree, so nested pages are covered. Controls on pages
        // that are behind others are invisible at this moment and get their turn when the loop
        // below brings their page forward.
        for (QWidget* w : frm->findChildren<QWidget*>()) {
            // Controls placed by hand on a plain page or group; what a layout, a tab set or a
            // compound control arranges is theirs to fit.
            QWidget* pai = w->parentWidget();
            // Comparing meta-objects asks for exactly these two classes. A cast would also accept
            // each subclass of QWidget, and with it the inner parts of compound controls.
            const bool pagina = pai->metaObject() == &QWidget::staticMetaObject ||
                                pai->metaObject() == &QGroupBox::staticMetaObject;
            if (!w->isVisible() || !pagina || pai->layout() != nullptr) {
                continue;
            }
            // Both rectangles are in the parent's coordinates, so they compare directly. For
            // example, a control from x 90 to 109 on a page 100 wide is reported as outside.
            if (!pai->rect().contains(w->geometry())) {
                problemas << nome(w) + QStringLiteral(" outside ") + nome(pai);
            }
            for (QWidget* vizinho : pai->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // std::less gives a consistent order for unrelated pointers. Taking a pair in one
                // order alone reports an overlap once, and never compares a control with itself.
                if (std::less<QWidget*>()(w, vizinho) && vizinho->isVisible() &&
                    w->geometry().intersects(vizinho->geometry())) {
                    problemas << nome(w) + QStringLiteral(" over ") + nome(vizinho);
                }
            }
        }
    };
    // Every page of every tab set, each with the pages that hold it in front.
    for (QTabWidget* abas : frm->findChildren<QTabWidget*>()) {
        for (int i = 0; i < abas->count(); ++i) {
            // For a tab set nested in another, the page that contains it must be current too, or
            // its own pages stay hidden and the check would pass without looking at them. A set is
            // never its own ancestor here, so its current page is left to the line after this
            // loop.
            for (QTabWidget* acima : frm->findChildren<QTabWidget*>()) {
                for (int k = 0; k < acima->count(); ++k) {
                    if (acima->widget(k)->isAncestorOf(abas)) {
                        acima->setCurrentIndex(k);
                    }
                }
            }
            abas->setCurrentIndex(i);
            // Delivers the pending show and layout events, so that visibility and geometry belong
            // to the page just chosen.
            QApplication::processEvents();
            verifica();
        }
    }
    // A control can be on screen during several rounds of the loop, so the same problem can be
    // collected more than once.
    problemas.removeDuplicates();
    EXPECT_TRUE(problemas.isEmpty()) << problemas.join(QStringLiteral("\n")).toStdString();
}

// Covers both directions of the main switch: the operator's click changes the service, and the
// service changing its own state moves the control.
TEST_F(Janela, SwitchLocksTabsAndReleasesThem) {
    inicia();
    // Page, store and date are moved away from their defaults first. Otherwise the resets expected
    // after the click could not be told from values that never changed.
    controle<QTabWidget>(*frm, "pcPrincipal")->setCurrentWidget(controle<QWidget>(*frm, "tbParametros"));
    controle<QComboBox>(*frm, "dblkcmbLoja")->setCurrentIndex(2);
    controle<QDateEdit>(*frm, "cpDataPesquisa")->setDate(QDate::currentDate().addDays(-3));

    QTest::mouseClick(controle<ChaveLiga>(*frm, "tsPrincipal"), Qt::LeftButton);
    EXPECT_TRUE(servico->tsPrincipal());
    EXPECT_EQ(controle<QTabWidget>(*frm, "pcPrincipal")->currentWidget(),
              controle<QWidget>(*frm, "tbQuelvano"));
    EXPECT_FALSE(controle<QWidget>(*frm, "tbQuelvano")->isEnabled());
    EXPECT_FALSE(controle<QWidget>(*frm, "tbOcorrencias")->isEnabled());
    // The trace page stays usable while the other two are locked, so debug mode can still be used
    // with the exchange running.
    EXPECT_TRUE(controle<QWidget>(*frm, "tbLog")->isEnabled());
    EXPECT_EQ(abas(controle<QTabWidget>(*frm, "pcPrincipal")),
              (QStringList{"Quelvano", "Ocorrências", "Modo Depuração"}));
    EXPECT_EQ(controle<QComboBox>(*frm, "dblkcmbLoja")->currentData().toInt(), 0);
    EXPECT_EQ(controle<QDateEdit>(*frm, "cpDataPesquisa")->date(), QDate::currentDate());
    // Three rows prove that the reload used the reset filter: store index 2 and a date three days
    // back were chosen before the click, and that pair has no rows in this database.
    EXPECT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))), 3)
        << "today's consultations of every store";

    QTest::mouseClick(controle<ChaveLiga>(*frm, "tsPrincipal"), Qt::LeftButton);
    EXPECT_FALSE(servico->tsPrincipal());
    EXPECT_TRUE(controle<QWidget>(*frm, "tbQuelvano")->isEnabled());
    EXPECT_TRUE(controle<QWidget>(*frm, "tbOcorrencias")->isEnabled());
    EXPECT_EQ(abas(controle<QTabWidget>(*frm, "pcPrincipal")),
              (QStringList{"Quelvano", "Parâmetros", "Ocorrências", "Modo Depuração"}));

    // The engine switching it (the automatic closing) moves the switch as well.
    servico->setTsPrincipal(true);
    EXPECT_TRUE(controle<ChaveLiga>(*frm, "tsPrincipal")->isChecked());
    servico->setTsPrincipal(false);
    EXPECT_FALSE(controle<ChaveLiga>(*frm, "tsPrincipal")->isChecked());
    // None of the four changes of state left an entry in the error list.
    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 0);
}

// A saved setting has to give the same locked state as a click on the switch, including the
// missing "Parâmetros" tab.
TEST_F(Janela, StartsSwitchedOnFromTheSavedSetting) {
    escreveIni("[COMPORTAMENTO]\r\nIniAtivado=1\r\n");
    inicia();
    EXPECT_TRUE(controle<ChaveLiga>(*frm, "tsPrincipal")->isChecked());
    EXPECT_TRUE(controle<QCheckBox>(*frm, "cbIniciaAtivado")->isChecked());
    EXPECT_EQ(abas(controle<QTabWidget>(*frm, "pcPrincipal")),
              (QStringList{"Quelvano", "Ocorrências", "Modo Depuração"}));
}

TEST_F(Janela, ControlsChangeSettingsAtOnce) {
    inicia();
    ParametrosComportamento& p = servico->parametros;
    // Pairs each check box with the getter of the setting it should change. A crossed connection
    // shows up, because the getter of a box not clicked yet is still asserted to be false when its
    // turn comes.
    const struct {
        QCheckBox* caixa;
        bool (ParametrosComportamento::*le)() const;
    } caixas[] = {
        {controle<QCheckBox>(*frm, "cbIniciaAtivado"), &ParametrosComportamento::IniAtivado},
        {controle<QCheckBox>(*frm, "cbIniciaMinimizado"), &ParametrosComportamento::IniMinimizado},
        {controle<QCheckBox>(*frm, "cbEnvDescConv"), &ParametrosComportamento::EnvDescConv},
        {controle<QCheckBox>(*frm, "cbVerSenhaPinPad"), &ParametrosComportamento::VerSenhaPinPad},
        {controle<QCheckBox>(*frm, "cbCodFon"), &ParametrosComportamento::CodFon},
        {controle<QCheckBox>(*frm, "ckbConsultaPorLoja"), &ParametrosComportamento::PorLoja},
    };
    for (const auto& c : caixas) {
        // The setting must start false, or a true value after the click would prove nothing.
        ASSERT_FALSE((p.*c.le)()) << c.caixa->text().toStdString();
        // The click goes near the left edge, on the box itself. The clickable part of a QCheckBox
        // covers its indicator and text, so the centre of a wide control with a short caption can
        // miss it.
        QTest::mouseClick(c.caixa, Qt::LeftButton, {}, QPoint(6, c.caixa->height() / 2));
        EXPECT_TRUE((p.*c.le)()) << c.caixa->text().toStdString();
    }
    // The same left-edge click for radio buttons; id 1 is the second choice, and the setting takes
    // the id as its value.
    QTest::mouseClick(item(controle<QButtonGroup>(*frm, "itensSequencia"), 1), Qt::LeftButton, {},
                      QPoint(6, 9));
    EXPECT_EQ(p.sequenciaVerificacao(), 1);
    QTest::mouseClick(item(controle<QButtonGroup>(*frm, "itensStatus"), 1), Qt::LeftButton, {}, QPoint(6, 9));
    EXPECT_EQ(p.StatusBloqueado(), 1);

    // A fresh installation closes at 23:59 by default, the fields locked.
    EXPECT_TRUE(controle<ChaveLiga>(*frm, "TsDesligar")->isChecked());
    EXPECT_EQ(controle<QLineEdit>(*frm, "edtHora")->text(), "23");
    EXPECT_EQ(controle<QLineEdit>(*frm, "edtMin")->text(), "59");
    // While the automatic closing is armed the time cannot be edited; it has to be disarmed first,
    // as the next click does.
    EXPECT_FALSE(controle<QLineEdit>(*frm, "edtHora")->isEnabled());
    QTest::mouseClick(controle<ChaveLiga>(*frm, "TsDesligar"), Qt::LeftButton);
    EXPECT_FALSE(p.encerramentoAutomatico());
    ASSERT_TRUE(controle<QLineEdit>(*frm, "edtHora")->isEnabled());
    // Ctrl+A selects the old "23" so that the typed digits replace it. Without the selection the
    // field would already hold its two digits.
    QTest::keyClick(controle<QLineEdit>(*frm, "edtHora"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(controle<QLineEdit>(*frm, "edtHora"), "07");
    QTest::keyClick(controle<QLineEdit>(*frm, "edtMin"), Qt::Key_A, Qt::ControlModifier);
    // The letter is refused at the keyboard, so the setting receives "5" and not a text that would
    // need checking later.
    QTest::keyClicks(controle<QLineEdit>(*frm, "edtMin"), "5x");
    EXPECT_EQ(p.HoraEnc(), "07");
    EXPECT_EQ(p.MinutoEnc(), "5") << "digits only";

    // Arming locks the time fields; arming with a field empty is refused with the warning.
    QTest::mouseClick(controle<ChaveLiga>(*frm, "TsDesligar"), Qt::LeftButton);
    EXPECT_TRUE(p.encerramentoAutomatico());
    EXPECT_FALSE(controle<QLineEdit>(*frm, "edtHora")->isEnabled());
    EXPECT_FALSE(controle<QLineEdit>(*frm, "edtMin")->isEnabled());
    QTest::mouseClick(controle<ChaveLiga>(*frm, "TsDesligar"), Qt::LeftButton);
    EXPECT_TRUE(controle<QLineEdit>(*frm, "edtMin")->isEnabled());
    // Removes the single "5" and leaves the minute empty, the condition for the refusal below.
    QTest::keyClick(controle<QLineEdit>(*frm, "edtMin"), Qt::Key_Backspace);
    EXPECT_EQ(p.MinutoEnc(), "");
    // Cleared so that the count below covers just the warning of this refused click.
    mensagens.mensagens.clear();
    QTest::mouseClick(controle<ChaveLiga>(*frm, "TsDesligar"), Qt::LeftButton);
    // A refusal has to leave everything in step: the setting stays off, the switch springs back,
    // and the fields stay open so that the missing value can be typed.
    EXPECT_FALSE(p.encerramentoAutomatico());
    EXPECT_FALSE(controle<ChaveLiga>(*frm, "TsDesligar")->isChecked());
    EXPECT_TRUE(controle<QLineEdit>(*frm, "edtHora")->isEnabled());
    ASSERT_EQ(mensagens.mensagens.size(), 1);
    EXPECT_EQ(mensagens.mensagens.at(0).titulo, "Quelvano - Atenção");
}

// The other direction from ControlsChangeSettingsAtOnce: settings change under a running window
// and the controls follow, with no click involved.
TEST_F(Janela, LoadedSettingsMoveTheControls) {
    inicia();
    QFile f(QDir(exe).filePath(QStringLiteral("QUELVANO.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[COMPORTAMENTO]\r\nIniMinimizado=1\r\nEnvDescConv=1\r\nCodFon=1\r\nPorLoja=1\r\n"
            "sequenciaVerificacao=7\r\nStatusBloqueado=-3\r\nHoraEnc=07\r\nMinutoEnc=05\r\n"
            "encerramentoAutomatico=1\r\n");
    // Closing writes the buffered text to disk; leIni on the next line opens the file by itself
    // and would otherwise read an incomplete one.
    f.close();
    servico->parametros.leIni();
    EXPECT_TRUE(controle<QCheckBox>(*frm, "cbIniciaMinimizado")->isChecked());
    EXPECT_TRUE(controle<QCheckBox>(*frm, "cbEnvDescConv")->isChecked());
    EXPECT_TRUE(controle<QCheckBox>(*frm, "cbCodFon")->isChecked());
    EXPECT_TRUE(controle<QCheckBox>(*frm, "ckbConsultaPorLoja")->isChecked());
    EXPECT_FALSE(controle<QCheckBox>(*frm, "cbVerSenhaPinPad")->isChecked());
    // The two out-of-range values end differently: 7 shows as the second choice, while -3 on the
    // line below leaves its group with no button checked. The cheque choice is not in the file and
    // stays at 0.
    EXPECT_EQ(checado(controle<QButtonGroup>(*frm, "itensSequencia")), 1);
    EXPECT_EQ(checado(controle<QButtonGroup>(*frm, "itensStatus")), -1) << "no item chosen";
    EXPECT_EQ(checado(controle<QButtonGroup>(*frm, "itensConsCheque")), 0);
    EXPECT_EQ(controle<QLineEdit>(*frm, "edtHora")->text(), "07");
    EXPECT_EQ(controle<QLineEdit>(*frm, "edtMin")->text(), "05");
    EXPECT_TRUE(controle<ChaveLiga>(*frm, "TsDesligar")->isChecked());
    // Loading an armed closing locks the time fields just as arming by click does.
    EXPECT_FALSE(controle<QLineEdit>(*frm, "edtHora")->isEnabled());

    // Putting the settings back moves the controls back.
    servico->parametros.setEncerramentoAutomatico(false);
    // 1 has a matching button, so the group goes from no selection to that button.
    servico->parametros.setStatusBloqueado(1);
    EXPECT_FALSE(controle<ChaveLiga>(*frm, "TsDesligar")->isChecked());
    EXPECT_TRUE(controle<QLineEdit>(*frm, "edtHora")->isEnabled());
    EXPECT_EQ(checado(controle<QButtonGroup>(*frm, "itensStatus")), 1);
}

// The two-digit limit belongs to typing and not to the fields' content: loaded or assigned text of
// another length is shown unchanged.
TEST_F(Janela, TimeFieldsShowWhatWasLoadedAndTakeTwoDigitsTyped) {
    // Three and four digits, longer than an operator could type, so any shortening on the way to
    // the setting or the field would show.
    escreveIni("[COMPORTAMENTO]\r\nHoraEnc=123\r\nMinutoEnc=0005\r\nencerramentoAutomatico=1\r\n");
    inicia();
    ParametrosComportamento& p = servico->parametros;
    // The fields show the time that the automatic closing compares, whole.
    EXPECT_EQ(p.HoraEnc(), "123");
    EXPECT_EQ(controle<QLineEdit>(*frm, "edtHora")->text(), "123");
    EXPECT_EQ(p.MinutoEnc(), "0005");
    EXPECT_EQ(controle<QLineEdit>(*frm, "edtMin")->text(), "0005");
    EXPECT_TRUE(controle<ChaveLiga>(*frm, "TsDesligar")->isChecked());
    EXPECT_FALSE(controle<QLineEdit>(*frm, "edtHora")->isEnabled());

    // A value put in later is shown whole as well.
    p.setEncerramentoAutomatico(false);
    // The closing was switched off on the line above, so this also leaves the fields unlocked for
    // the typing that follows.
    p.setHoraEnc(QStringLiteral("98765"));
    EXPECT_EQ(controle<QLineEdit>(*frm, "edtHora")->text(), "98765");

    // Typing keeps to two digits.
    ASSERT_TRUE(controle<QLineEdit>(*frm, "edtHora")->isEnabled());
    // With the old text selected, "1" and "2" replace it and "3" and "4" are dropped, even though
    // edtHora held five digits a moment before.
    for (QLineEdit* campo : {controle<QLineEdit>(*frm, "edtHora"), controle<QLineEdit>(*frm, "edtMin")}) {
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(campo, "1234");
        EXPECT_EQ(campo->text(), "12");
    }
    EXPECT_EQ(p.HoraEnc(), "12");
    EXPECT_EQ(p.MinutoEnc(), "12");
}

// The range is checked when the focus leaves, not at each key, since a value in progress may pass
// through incomplete states. A refused value is wiped from both the field and the setting.
TEST_F(Janela, LeavingTheTimeFieldsChecksTheirRange) {
    inicia();
    // The cases stand on both sides of each limit: 23 passes and 24 is refused for hours, 59
    // passes and 60 is refused for minutes. An empty field is left in peace here; arming the
    // closing is what refuses it.
    const struct {
        bool hora;
        const char* digitado;
        const char* aviso; // empty: accepted
    } casos[] = {
        {true, "24", "Hora informada inválida"},
        {true, "23", ""},
        {false, "60", "Minuto informado inválido"},
        {false, "59", ""},
        {true, "", ""},
    };
    // A fresh installation starts with the closing armed and the fields locked, which would keep
    // the typed digits out.
    servico->parametros.setEncerramentoAutomatico(false);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        QLineEdit* campo =
            c.hora ? controle<QLineEdit>(*frm, "edtHora") : controle<QLineEdit>(*frm, "edtMin");
        // Field and settings are emptied together, so neither a digit count nor a stored value
        // from the previous case can influence this one.
        campo->clear();
        servico->parametros.setHoraEnc({});
        servico->parametros.setMinutoEnc({});
        QTest::keyClicks(campo, QString::fromLatin1(c.digitado));
        mensagens.mensagens.clear();

        // Another window taking the focus is not leaving the field.
        QFocusEvent janela(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(campo, &janela);
        EXPECT_TRUE(mensagens.mensagens.isEmpty());

        // Tab is an actual departure from the field, so this one triggers the range check.
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(campo, &saida);
        if (QByteArray(c.aviso).isEmpty()) {
            EXPECT_TRUE(mensagens.mensagens.isEmpty());
            EXPECT_EQ(campo->text(), QString::fromLatin1(c.digitado));
        } else {
            ASSERT_EQ(mensagens.mensagens.size(), 1);
            EXPECT_EQ(mensagens.mensagens.at(0).titulo, "Quelvano - Atenção");
            EXPECT_EQ(mensagens.mensagens.at(0).texto, QString::fromUtf8(c.aviso));
            EXPECT_EQ(mensagens.mensagens.at(0).tipo, TTipoMensagem::Atencao);
            EXPECT_EQ(campo->text(), "");
            // The setting must be empty too, or the automatic closing would go on comparing
            // against a time the operator was told is invalid.
            EXPECT_EQ(c.hora ? servico->parametros.HoraEnc() : servico->parametros.MinutoEnc(), "");
        }
    }
}

// The tray icon and the window take turns: one is visible exactly while the other is not. Both
// ways back, the menu and the double click, reload the history for the date in the picker.
TEST_F(Janela, MinimizingHidesInTheTrayAndRestoringReloads) {
    inicia();
    // The spy counts the window's own signal for the balloon, as a test has no means of seeing a
    // desktop notification.
    QSignalSpy baloes(frm.get(), &TfrmPrincipal::balaoMostrado);
    frm->show();
    ASSERT_TRUE(frm->isVisible());
    EXPECT_FALSE(controle<QSystemTrayIcon>(*frm, "trayiconPrincipal")->isVisible());
    EXPECT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))), 3);

    frm->setWindowState(Qt::WindowMinimized);
    // Gives the event loop time to deliver the state change, since hiding may follow the
    // minimizing and not happen inside the call.
    QTest::qWait(20);
    EXPECT_FALSE(frm->isVisible());
    EXPECT_TRUE(frm->naBandeja());
    EXPECT_TRUE(controle<QSystemTrayIcon>(*frm, "trayiconPrincipal")->isVisible());
    EXPECT_EQ(controle<QSystemTrayIcon>(*frm, "trayiconPrincipal")->toolTip(), "Quelvano - Ondavex Software");
    EXPECT_EQ(baloes.count(), 1);
    ASSERT_EQ(controle<QMenu>(*frm, "menuBandeja")->actions().size(), 1);
    EXPECT_EQ(controle<QMenu>(*frm, "menuBandeja")->actions().at(0)->text(), "Abrir");

    // Showing again reloads the day of the date picker.
    controle<QDateEdit>(*frm, "cpDataPesquisa")->setDate(QDate::currentDate().addDays(-1));
    controle<QAction>(*frm, "Abrir1")->trigger();
    EXPECT_TRUE(frm->isVisible());
    EXPECT_FALSE(frm->isMinimized());
    EXPECT_FALSE(controle<QSystemTrayIcon>(*frm, "trayiconPrincipal")->isVisible());
    // Yesterday has no consultations, so the fall from three rows to none proves that a reload
    // took place and used the new date.
    EXPECT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))), 0);

    // Goes to the tray by a direct call this time, without a window state change, and has to give
    // the same balloon.
    frm->minimizaAplicacao();
    EXPECT_EQ(baloes.count(), 2) << "a balloon each time";
    controle<QDateEdit>(*frm, "cpDataPesquisa")->setDate(QDate::currentDate());
    frm->trayiconPrincipalDblClick();
    EXPECT_TRUE(frm->isVisible());
    // The double click reloads as well: back on today, the three rows return.
    EXPECT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))), 3);
}

// A search uses the store and the date chosen at that moment. A missing date stops it with a
// warning before the rows are touched.
TEST_F(Janela, SearchFiltersByStoreAndAsksForADate) {
    inicia();
    // The entry for all stores comes first with value 0, followed by the three stores of the demo
    // database.
    ASSERT_EQ(controle<QComboBox>(*frm, "dblkcmbLoja")->count(), 4);
    EXPECT_EQ(controle<QComboBox>(*frm, "dblkcmbLoja")->itemText(0), "000  -  Todas");
    EXPECT_EQ(controle<QComboBox>(*frm, "dblkcmbLoja")->itemText(1), "001  -  LOJA CENTRO");
    EXPECT_EQ(controle<QComboBox>(*frm, "dblkcmbLoja")->currentData().toInt(), 0);

    controle<QComboBox>(*frm, "dblkcmbLoja")->setCurrentIndex(1);
    QTest::mouseClick(controle<QPushButton>(*frm, "btnPesquisar"), Qt::LeftButton);
    // Two of the three prepared consultations belong to store 1, so the row of store 2 has to be
    // gone.
    ASSERT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))), 2);
    EXPECT_EQ(texto(controle<QTableView>(*frm, "DBGridQuelvano"), 0, "Loja"), "1");
    EXPECT_EQ(texto(controle<QTableView>(*frm, "DBGridQuelvano"), 1, "Loja"), "1");

    // This day plays the part of an empty date: the picker shows it as zeros and the search asks
    // for a date.
    controle<QDateEdit>(*frm, "cpDataPesquisa")->setDate(QDate(1899, 12, 30));
    EXPECT_EQ(controle<QDateEdit>(*frm, "cpDataPesquisa")->text(), "00/00/0000");
    QTest::mouseClick(controle<QPushButton>(*frm, "btnPesquisar"), Qt::LeftButton);
    ASSERT_EQ(mensagens.mensagens.size(), 1);
    EXPECT_EQ(mensagens.mensagens.at(0).titulo, "Quelvano - Atenção");
    EXPECT_EQ(mensagens.mensagens.at(0).texto, "Por gentileza, informe a data do movimento");
    EXPECT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))), 2) << "nothing reloaded";
}

// Checks the painting at three levels: the delegate's decision for a cell, its drawing on a blank
// image, and the grid as it appears on screen. Row 0 is the CCF consultation, row 1 the ABORTADO
// one and row 2 the one with an empty cheque code.
TEST_F(Janela, HistoryCellsArePaintedAsTheHistoryDecides) {
    inicia();
    frm->show();
    const QTableView* g = controle<QTableView>(*frm, "DBGridQuelvano");
    ASSERT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))), 3);
    // Amounts are shown the Brazilian way: the stored -10.50 becomes "-10,50" and 1234.5 becomes
    // "1.234,50".
    EXPECT_EQ(texto(g, 0, "Saldo Post"), "-10,50");
    EXPECT_EQ(texto(g, 1, "Saldo Post"), "1.234,50");
    // OUT stays as readable text, which the check below expects underlined, while CCF gives way to
    // a face and so leaves the cell's text empty.
    EXPECT_EQ(texto(g, 1, "Cheque"), "OUT");
    EXPECT_EQ(texto(g, 0, "Cheque"), "");

    // The grid must be using this delegate class. For another class the cast would give a null
    // pointer, and the calls below rely on it being valid.
    const DelegadoHistorico* d =
        dynamic_cast<const DelegadoHistorico*>(controle<QTableView>(*frm, "DBGridQuelvano")->itemDelegate());
    // Asks for the decision without painting, so a wrong rule can be told apart from a drawing
    // problem further down.
    const auto celula = [&](int linha, const QString& titulo, bool selecionada = false) {
        return d->aparencia(g->model()->index(linha, coluna(g, titulo)), selecionada);
    };
    EXPECT_EQ(celula(0, "Status").icone, icones::CaraFeliz);
    EXPECT_EQ(celula(1, "Status").icone, icones::CaraTriste) << "ABORTADO is always unhappy";
    EXPECT_EQ(celula(0, "Cheque").icone, icones::CaraTriste);
    // An empty cheque code gets a dash, which keeps "not consulted" apart from both faces.
    EXPECT_EQ(celula(2, "Cheque").icone, icones::Traco);
    EXPECT_TRUE(celula(1, "Cheque").sublinhado);
    EXPECT_EQ(celula(0, "Saldo Post").corTexto, cores::Vermelho);
    EXPECT_EQ(celula(0, "Mensagem").corTexto, cores::Azul);
    EXPECT_EQ(celula(1, "Mensagem").corTexto, cores::Vermelho) << "Mensagem_CheqSat";
    EXPECT_EQ(celula(2, "Mensagem", true).corFundo, cores::Ambar);

    // What is painted: the face where the history puts it, the amber of the selected cell.
    const auto pinta = [&](int linha, const QString& titulo, bool selecionada) {
        // An image as wide as the column puts the drawing at the same offsets as in a cell that
        // starts at 0,0, so pixel positions can be read off directly.
        QImage imagem(g->columnWidth(coluna(g, titulo)), 18, QImage::Format_ARGB32);
        imagem.fill(Qt::white);
        QPainter pintor(&imagem);
        QStyleOptionViewItem opcao;
        opcao.initFrom(g);
        opcao.rect = imagem.rect();
        if (selecionada) {
            // Selection reaches the delegate through the option's state, as a view passes it when
            // it paints.
            opcao.state |= QStyle::State_Selected;
        }
        d->paint(&pintor, opcao, g->model()->index(linha, coluna(g, titulo)));
        return imagem;
    };
    const QImage cheque = pinta(0, "Cheque", false);
    // Pixel 8,3 of the icon must appear at 23,5 in the cell, since the face starts at 15,2.
    // Comparing with the icon itself proves both the place and the picture.
    EXPECT_EQ(cheque.pixelColor(15 + 8, 2 + 3), iconeGrade(icones::CaraTriste).toImage().pixelColor(8, 3));
    EXPECT_EQ(cheque.pixelColor(15 + 3, 2 + 8).red(), 220) << "red face at 15,2";
    const QImage status = pinta(0, "Status", false);
    // The status face starts at 1,2, so its pixel 3,8 is read at 4,10.
    EXPECT_EQ(status.pixelColor(1 + 3, 2 + 8), QColor(120, 195, 245)) << "light-blue face at 1,2";
    const QImage selecionada = pinta(2, "Loja", true);
    // A pixel close to the corner shows the background and not a letter of the text.
    EXPECT_EQ(selecionada.pixelColor(2, 1), QColor(236, 192, 89));

    // The grid itself: the current cell is painted amber.
    controle<QTableView>(*frm, "DBGridQuelvano")->setCurrentIndex(g->model()->index(1, coluna(g, "Cliente")));
    // Lets the grid handle the change of current cell before it is grabbed.
    QApplication::processEvents();
    const QRect r = controle<QTableView>(*frm, "DBGridQuelvano")
                        ->visualRect(controle<QTableView>(*frm, "DBGridQuelvano")->currentIndex());
    const QImage grade = controle<QTableView>(*frm, "DBGridQuelvano")->viewport()->grab().toImage();
    EXPECT_TRUE(controle<QTableView>(*frm, "DBGridQuelvano")
                    ->selectionModel()
                    ->isSelected(controle<QTableView>(*frm, "DBGridQuelvano")->currentIndex()));
    // Read two pixels in from the top right corner of the cell, clear of its border.
    EXPECT_EQ(grade.pixelColor(r.right() - 2, r.top() + 2), QColor(236, 192, 89));
}

// The page lists this installation's own entries for one day. Entering it always goes back to
// today, while changing the date reloads at once without a button.
TEST_F(Janela, LogPageShowsTodayOfThisInstallation) {
    inicia();
    // A date five days back is set first, so that the return to today on entering the page can be
    // noticed.
    controle<QDateEdit>(*frm, "cpDataLog")->setDate(QDate::currentDate().addDays(-5));
    controle<QTabWidget>(*frm, "pcLog")->setCurrentWidget(controle<QWidget>(*frm, "tbsLogApp"));
    EXPECT_EQ(controle<QDateEdit>(*frm, "cpDataLog")->date(), QDate::currentDate());
    ASSERT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGrid1"))), 1)
        << "the other installation's row is not shown";
    // The single row was written by the start-up sequence itself; the fixture inserted just the
    // foreign one.
    EXPECT_EQ(texto(controle<QTableView>(*frm, "DBGrid1"), 0, "Descrição "), "Abertura");
    EXPECT_EQ(texto(controle<QTableView>(*frm, "DBGrid1"), 0, "Loja"), "0");
    EXPECT_EQ(texto(controle<QTableView>(*frm, "DBGrid1"), 0, "Data").left(10),
              QDate::currentDate().toString("dd/MM/yyyy"));

    controle<QDateEdit>(*frm, "cpDataLog")->setDate(QDate::currentDate().addDays(-1));
    EXPECT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGrid1"))), 0);
    controle<QTabWidget>(*frm, "pcLog")->setCurrentWidget(controle<QWidget>(*frm, "tbsConsultas"));
    EXPECT_EQ(controle<QDateEdit>(*frm, "cpDataLog")->date(), QDate::currentDate().addDays(-1))
        << "only the Log page resets the date";
}

// The grid shows what the error list holds: the same entries, the oldest leaving as the list
// reaches its bound, a repeated failure once.
TEST_F(Janela, ErrorListGridFollowsTheBoundedList) {
    inicia();
    // Taking the bound from the class keeps the test valid if the number of entries changes.
    const int limite = TErrosDepuracao::LimiteEntradas;
    // Three failures more than fit, each recorded twice in a row. The repeats must not take a
    // place, so exactly "falha 0", "falha 1" and "falha 2" are pushed out and "falha 3" becomes
    // the oldest.
    for (int i = 0; i < limite + 3; ++i) {
        servico->errosDepuracao.GravaMTabErro(QStringLiteral("falha %1").arg(i));
        servico->errosDepuracao.GravaMTabErro(QStringLiteral("falha %1").arg(i));
    }
    const QTableView* grade = controle<QTableView>(*frm, "DBGridErros");
    ASSERT_EQ(grade->model()->rowCount(), limite);
    QStringList mostradas;
    for (int linha = 0; linha < limite; ++linha) {
        mostradas.append(grade->model()->index(linha, 0).data().toString());
        // Compares grid and list row by row, so a shift between them is caught even when both have
        // the right length.
        ASSERT_EQ(mostradas.last(), servico->dm.MTabErro.valor(linha, QStringLiteral("DES_ERRO")));
    }
    EXPECT_TRUE(mostradas.first().endsWith(" - falha 3"));
    EXPECT_TRUE(mostradas.last().endsWith(QStringLiteral(" - falha %1").arg(limite + 2)));
    // The current row follows the newest entry at the bottom, where an operator would look for it.
    EXPECT_EQ(grade->currentIndex().row(), limite - 1);
}

// Follows one failure into the grid, then the trace through off, on, off and cleared, and last the
// button that looks for request files.
TEST_F(Janela, ErrorListAndDebugTab) {
    inicia();
    servico->errosDepuracao.GravaMTabErro(QStringLiteral("falha de teste"));
    ASSERT_EQ(controle<QTableView>(*frm, "DBGridErros")->model()->rowCount(), 1);
    EXPECT_TRUE(controle<QTableView>(*frm, "DBGridErros")
                    ->model()
                    ->index(0, 0)
                    .data()
                    .toString()
                    .endsWith(" - falha de teste"));
    EXPECT_EQ(controle<QTableView>(*frm, "DBGridErros")->currentIndex().row(), 0);

    // With debug mode off the line is dropped, not kept for later, so the trace is still empty.
    servico->errosDepuracao.PR_ModoDepuracao(QStringLiteral("antes"));
    EXPECT_TRUE(controle<QPlainTextEdit>(*frm, "memoLogDep")->toPlainText().isEmpty());
    QTest::mouseClick(controle<QCheckBox>(*frm, "cbModoDepuracao"), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(servico->errosDepuracao.modoDepuracao());
    EXPECT_TRUE(controle<QPlainTextEdit>(*frm, "memoLogDep")->isEnabled());
    servico->errosDepuracao.PR_ModoDepuracao(QStringLiteral("linha"));
    // Just the end is compared, since the text before the separator differs from run to run.
    EXPECT_TRUE(controle<QPlainTextEdit>(*frm, "memoLogDep")->toPlainText().endsWith(" || linha"));
    QTest::mouseClick(controle<QCheckBox>(*frm, "cbModoDepuracao"), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_FALSE(controle<QPlainTextEdit>(*frm, "memoLogDep")->isEnabled());
    EXPECT_FALSE(controle<QPlainTextEdit>(*frm, "memoLogDep")->toPlainText().isEmpty())
        << "lines stay, greyed";
    // Clearing works with debug mode off, when the trace itself is disabled.
    QTest::mouseClick(controle<QToolButton>(*frm, "btnLimparLogDep"), Qt::LeftButton);
    EXPECT_TRUE(controle<QPlainTextEdit>(*frm, "memoLogDep")->toPlainText().isEmpty());

    QTest::mouseClick(controle<QPushButton>(*frm, "Button1"), Qt::LeftButton);
    ASSERT_EQ(mensagens.mensagens.size(), 1);
    EXPECT_EQ(mensagens.mensagens.at(0).texto, "Não Existe arquivos!");
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // name is in lower case, which shows that the search does not depend on the case of RETAG.
    QFile(QDir(manda).filePath("retag.001")).open(QIODevice::WriteOnly);
    QTest::mouseClick(controle<QPushButton>(*frm, "Button1"), Qt::LeftButton);
    ASSERT_EQ(mensagens.mensagens.size(), 2);
    EXPECT_EQ(mensagens.mensagens.at(1).texto, "Existe arquivos RETAG.");
}

// The window asks the closing function first and closes only if it returns true.
TEST_F(Janela, ClosingRunsTheClosingSequenceAndStaysOpenWhenItFails) {
    inicia();
    frm->show();
    int fechamentos = 0;
    bool resultadoFechamento = false;
    // The function captures its counter and answer by reference, so the same one can refuse the
    // first close and accept the second.
    frm->defineFechamento([&] {
        ++fechamentos;
        return resultadoFechamento;
    });
    frm->close();
    EXPECT_EQ(fechamentos, 1);
    // A refused close must leave the window where it was, so the operator can try again.
    EXPECT_TRUE(frm->isVisible());
    resultadoFechamento = true;
    frm->close();
    EXPECT_FALSE(frm->isVisible());
}

} // namespace

namespace {

// An exception thrown while a click is handled must not escape into Qt's event loop: it is
// recorded in the error list, and the control returns to the value that is really in force.
TEST_F(Janela, FailedReactionOfAClickEndsInTheErrorListAndTheControlFollows) {
    inicia();
    // A file that is not a registry: a failure that lies in the file, so the choice goes back.
    const QString arquivo = QDir(base.pasta()).filePath(QStringLiteral("nao-e-registro.mdb"));
    QFile texto(arquivo);
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    texto.write(QByteArray(4096, 'x'));
    // The bytes have to be on disk before the click, which makes the program open the file.
    texto.close();
    servico->dm.Parametros.BD_Cheq = arquivo;
    QTest::mouseClick(item(controle<QButtonGroup>(*frm, "itensConsCheque"), 1), Qt::LeftButton, {},
                      QPoint(6, 9));
    EXPECT_EQ(servico->parametros.integracaoCheques(), 0) << "the registry cannot be opened";
    // The click had already moved the mark to the second button; it has to return to "Nenhum" to
    // agree with the setting.
    EXPECT_EQ(checado(controle<QButtonGroup>(*frm, "itensConsCheque")), 0);
    ASSERT_EQ(controle<QTableView>(*frm, "DBGridErros")->model()->rowCount(), 1);
    EXPECT_TRUE(controle<QTableView>(*frm, "DBGridErros")
                    ->model()
                    ->index(0, 0)
                    .data()
                    .toString()
                    .contains("Exceção não tratada em bloco protegido: "));
    EXPECT_TRUE(mensagens.mensagens.isEmpty()) << "no box for an unhandled failure";
}

// Steps through four requests: one that registers nothing, one that adds a row to open views, one
// after the connection was lost, and one that brings the history back. Row counts are read without
// fetching wherever the point is what the views did by themselves.
TEST_F(Janela, ViewsFollowTheEngineAsItHappens) {
    inicia();
    frm->show();
    controle<QTabWidget>(*frm, "pcLog")->setCurrentWidget(controle<QWidget>(*frm, "tbsLogApp"));
    ASSERT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGrid1"))), 1);
    servico->setTsPrincipal(true);
    ASSERT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))), 3);

    // A request file; a wrong password is answered but not registered.
    const auto tick = [&](const QString& nome, const QString& linha) {
        // Writes a request of one line and calls the timer's handler directly, so the whole
        // exchange has happened by the time the lambda returns and the test need not wait for a
        // timer.
        QFile f(QDir(manda).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(arquivoPedido({linha}));
        // Closed before the tick, so that the handler reads the complete request.
        f.close();
        servico->troca.tmStatusSaldoCliTimer();
        ASSERT_FALSE(QFile::exists(QDir(manda).filePath(nome))) << "the tick took the file";
    };
    PedidoSenhaPDV senhaErrada;
    senhaErrada.identificador = QStringLiteral("52998224725");
    senhaErrada.senha = QStringLiteral("9999");
    // Reads just the first n rows and fetches nothing, so asking for the list does not change what
    // is being observed.
    const auto clientesNoHistorico = [&](int n) {
        QStringList clientes;
        for (int i = 0; i < n; ++i) {
            clientes << texto(controle<QTableView>(*frm, "DBGridQuelvano"), i, QStringLiteral("CNPJ/CPF"));
        }
        return clientes;
    };

    // The session is kept from file to file: both views keep their rows, and a registered
    // consultation is added to the history at once, on top as the newest, with nothing fetched by
    // the grid in between.
    tick(QStringLiteral("RETAG.001"), MontaLinhaSenha(senhaErrada, LetrasPinPad()));
    // rowCount is used on purpose: linhas would fetch the missing rows and hide a view that had
    // lost or not received them.
    EXPECT_EQ(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))->rowCount(), 3);
    EXPECT_EQ(modeloDe(controle<QTableView>(*frm, "DBGrid1"))->rowCount(), 1);
    tick(QStringLiteral("RETAG.002"), linhaClienteDemo());
    ASSERT_EQ(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))->rowCount(), 4);
    EXPECT_EQ(texto(controle<QTableView>(*frm, "DBGridQuelvano"), 0, QStringLiteral("CNPJ/CPF")),
              "52998224725");
    EXPECT_EQ(texto(controle<QTableView>(*frm, "DBGridQuelvano"), 1, QStringLiteral("CNPJ/CPF")),
              "52998224725")
        << "the row before";
    // The three prepared rows have moved down by one: the one from 00:00:50, with the same
    // document as the new one, is at 1, and the one from 00:00:30 is now last at 3.
    EXPECT_EQ(texto(controle<QTableView>(*frm, "DBGridQuelvano"), 3, QStringLiteral("CNPJ/CPF")),
              "11144477735");
    EXPECT_EQ(clientesNoHistorico(4).count(QStringLiteral("52998224725")), 2);

    // The session ended by an administrator: the next file re-opens the connection, which closes
    // both views' row sets.
    {
        // A second connection in its own scope plays the administrator and is gone again before
        // the next request is handled.
        db::Conexao admin;
        abreBaseEmbutida(admin, base.caminho());
        db::Consulta mata(admin);
        // In Firebird, deleting a row from this monitoring table ends the connection it describes.
        // The condition spares the one that runs the statement.
        mata.setTexto(
            QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
        mata.executa();
    }
    tick(QStringLiteral("RETAG.003"), MontaLinhaSenha(senhaErrada, LetrasPinPad()));
    // A refused password registers nothing, so there is no reason yet to reload, and both views
    // stay empty after the new connection.
    EXPECT_EQ(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))->rowCount(), 0);
    EXPECT_EQ(modeloDe(controle<QTableView>(*frm, "DBGrid1"))->rowCount(), 0);

    // A consultation is registered: the history reloads today and lists the new row, at once.
    tick(QStringLiteral("RETAG.004"), linhaClienteDemo());
    // The reload may have brought in just a first batch, so the grid is compared with the number
    // the query has loaded and not with the day's total.
    const int carregadas = servico->dm.QryQuelvanoGST.linhasCarregadas();
    ASSERT_GE(carregadas, 2) << "the reloaded rows and the new one";
    EXPECT_EQ(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))->rowCount(), carregadas);
    EXPECT_EQ(texto(controle<QTableView>(*frm, "DBGridQuelvano"), 0, QStringLiteral("CNPJ/CPF")),
              "52998224725");
    // All fetched, the day has the three prepared rows plus the two registered consultations.
    // Three of these five carry the repeated document: one prepared and two new.
    ASSERT_EQ(linhas(modeloDe(controle<QTableView>(*frm, "DBGridQuelvano"))), 5);
    EXPECT_EQ(clientesNoHistorico(5).count(QStringLiteral("52998224725")), 3)
        << clientesNoHistorico(5).join(u' ').toStdString();
    // Losing the connection and opening it again is handled without leaving an entry in the error
    // list.
    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 0);
}

} // namespace

// What an operator sees and does, with keys and clicks on the named controls.
namespace {

// The rows the grid holds now, fetched as the grid itself asked for them.
int linhasNaGrade(const QTableView* g) {
    return g->model()->rowCount();
}

// Cells are drawn on the viewport and visualRect uses its coordinates, so the click is sent there
// and not to the table. The cell has to be scrolled into view beforehand.
void clicaCelula(QTableView* g, int linha, int coluna) {
    const QRect celula = g->visualRect(g->model()->index(linha, coluna));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula.center());
}

// Waits with the event loop running, so timers, painting and queued calls go on, which a plain
// sleep would hold up.
void espera(int ms = 50) {
    QTest::qWait(ms);
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contraste(const QColor& a, const QColor& b) {
    // Relative luminance as WCAG defines it: 0 for black and 1 for white, as the three weights add
    // up to 1.
    const auto luminancia = [](const QColor& c) {
        // Undoes the sRGB gamma of one channel, with the straight segment for very dark values.
        const auto canal = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * canal(c.red()) + 0.7152 * canal(c.green()) + 0.0722 * canal(c.blue());
    };
    const double la = luminancia(a);
    const double lb = luminancia(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between the colour most of `area` has (the background) and any of its
// pixels (the text drawn on it).
double contrasteDoTexto(const QImage& imagem, const QRect& area) {
    // Counts each colour first, because the background is found by frequency and not known
    // beforehand. The area must lie within the image.
    QHash<QRgb, int> contagem;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++contagem[imagem.pixel(x, y)];
        }
    }
    QRgb fundo = 0;
    // Starting below zero lets the first colour win whatever its count.
    int maior = -1;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it) {
        if (it.value() > maior) {
            maior = it.value();
            fundo = it.key();
        }
    }
    double melhor = 1.0;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it) {
        // Smoothed letter edges lie between text and background and have less contrast, so the
        // maximum picks the full text colour. An area of one colour gives 1.
        melhor = std::max(melhor, contraste(QColor(fundo), QColor(it.key())));
    }
    return melhor;
}

// Reloading must bring back all rows and the scroll bar even when the current cell and the
// horizontal scroll position are at the far right.
TEST_F(Janela, SearchShowsEveryRowAfterTheCurrentCellWentToTheLastColumn) {
    // Ten consultations today, three of them at store 2.
    QString sql;
    // Seven rows at 00:00:10 to 00:00:16 join the three of the fixture. The first two go to store
    // 2, which with the ABORTADO row makes the three expected at the end.
    for (int i = 0; i < 7; ++i) {
        sql += sqlConsulta(QStringLiteral("00:00:%1").arg(10 + i), i < 2 ? 2 : 1,
                           QStringLiteral("5299822472%1").arg(i), QStringLiteral("NC"), QStringLiteral("NC"),
                           QStringLiteral("NADA CONSTA"), QStringLiteral("1"));
    }
    base.executaSql(sql);
    inicia();
    frm->show();
    QTableView* g = controle<QTableView>(*frm, "DBGridQuelvano");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    // The grid lays its rows out and asks for more on later events; the machine may be busy.
    const auto mostra = [&](int linhas) {
        // Waiting for the scroll bar's range as well as the row count makes sure that the grid has
        // laid the rows out, not just received them.
        return esperaAte([&] { return linhasNaGrade(g) == linhas && g->verticalScrollBar()->maximum() > 0; },
                         10000);
    };
    ASSERT_TRUE(mostra(10));

    // A click on a row, End: the current cell moves to the last column and the grid scrolls there.
    clicaCelula(g, 1, 2);
    QTest::keyClick(g, Qt::Key_End);
    // These two assertions confirm the starting position; without it the searches below would not
    // test anything special.
    ASSERT_EQ(g->currentIndex().column(), g->model()->columnCount() - 1);
    ASSERT_GT(g->horizontalScrollBar()->value(), 0);

    // Searches twice, since the second starts from the state that the first reload left behind.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        QTest::mouseClick(controle<QPushButton>(*frm, "btnPesquisar"), Qt::LeftButton);
        mostra(10);
        EXPECT_EQ(linhasNaGrade(g), 10);
        EXPECT_GT(g->verticalScrollBar()->maximum(), 0) << "the rows do not all fit: a scroll bar";
    }

    // Store 2, chosen with the keyboard.
    controle<QComboBox>(*frm, "dblkcmbLoja")->setFocus();
    // Two steps down from the entry for all stores: index 1 is store 1 and index 2 is store 2.
    QTest::keyClick(controle<QComboBox>(*frm, "dblkcmbLoja"), Qt::Key_Down);
    QTest::keyClick(controle<QComboBox>(*frm, "dblkcmbLoja"), Qt::Key_Down);
    ASSERT_EQ(controle<QComboBox>(*frm, "dblkcmbLoja")->currentData().toInt(), 2);
    QTest::mouseClick(controle<QPushButton>(*frm, "btnPesquisar"), Qt::LeftButton);
    esperaAte([&] { return linhasNaGrade(g) == 3; }, 10000);
    EXPECT_EQ(linhasNaGrade(g), 3);
}

// Here the exchange runs on its own timer, unlike in ViewsFollowTheEngineAsItHappens, and the rows
// it adds live are compared with what a fresh search returns.
TEST_F(Janela, ConsultationsAnsweredWhileTheExchangeRunsShowOnTopInTheStatementsOrder) {
    // More consultations than the grid shows at once.
    QString sql;
    // Twelve rows at 00:00:10 to 00:00:21 make fifteen with the fixture's three. The remainder
    // keeps the last digit of the document to one character: row 10 ends in 0 again.
    for (int i = 0; i < 12; ++i) {
        sql += sqlConsulta(QStringLiteral("00:00:%1").arg(10 + i), 1,
                           QStringLiteral("1114447773%1").arg(i % 10), QStringLiteral("NC"),
                           QStringLiteral("NC"), QStringLiteral("NADA CONSTA"), QStringLiteral("1"));
    }
    base.executaSql(sql);
    inicia();
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    QTableView* g = controle<QTableView>(*frm, "DBGridQuelvano");
    QTest::mouseClick(controle<ChaveLiga>(*frm, "tsPrincipal"), Qt::LeftButton);
    ASSERT_TRUE(servico->tsPrincipal());
    espera();
    // Taken before any request, this is the base for the final count, which expects exactly two
    // rows more.
    const int antes = linhasNaGrade(g);
    ASSERT_GT(antes, 0);

    // Two terminals ask, one after the other; the exchange answers them on its own.
    const auto pede = [&](const QString& nome, int esperadas) {
        // The file is written under another name and renamed when complete. The exchange is
        // running meanwhile and could otherwise take a request that is half written.
        QFile f(QDir(manda).filePath(QStringLiteral("tmp-") + nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(arquivoPedido({linhaClienteDemo()}));
        f.close();
        ASSERT_TRUE(f.rename(QDir(manda).filePath(nome)));
        // The counter is a running total, hence 1 for the first request and 2 for the second.
        // Waiting on it ties the test to the registration and not to a fixed delay.
        ASSERT_TRUE(esperaAte([&] { return servico->dm.QryQuelvanoGST.linhasAcrescentadas() >= esperadas; }))
            << "the consultation was registered";
        espera();
    };
    pede(QStringLiteral("RETAG.101"), 1);
    pede(QStringLiteral("RETAG.102"), 2);

    // On top, newest first, and in view although the locked grid cannot be scrolled.
    EXPECT_FALSE(controle<QWidget>(*frm, "tbQuelvano")->isEnabled());
    EXPECT_EQ(texto(g, 0, QStringLiteral("CNPJ/CPF")), "52998224725");
    EXPECT_EQ(texto(g, 1, QStringLiteral("CNPJ/CPF")), "52998224725");
    // Not strictly greater, because both consultations may fall within the same second.
    EXPECT_GE(QDateTime::fromString(texto(g, 0, QStringLiteral("DTA_CONSULTA")), "dd/MM/yyyy HH:mm:ss"),
              QDateTime::fromString(texto(g, 1, QStringLiteral("DTA_CONSULTA")), "dd/MM/yyyy HH:mm:ss"));
    EXPECT_EQ(g->rowAt(0), 0) << "the newest row is the first one in view";

    // The live view lists the rows as the statement does: a search gives the same order.
    QStringList aoVivo;
    // The rest is fetched so that the comparison covers the whole day and not just the part in
    // view.
    while (g->model()->canFetchMore({})) {
        g->model()->fetchMore({});
    }
    // Time and document together identify a row well enough to compare the order of the two lists.
    for (int i = 0; i < g->model()->rowCount(); ++i) {
        aoVivo << texto(g, i, QStringLiteral("DTA_CONSULTA")) + u' ' +
                      texto(g, i, QStringLiteral("CNPJ/CPF"));
    }
    // Switching off unlocks the page before the search is made by hand.
    QTest::mouseClick(controle<ChaveLiga>(*frm, "tsPrincipal"), Qt::LeftButton);
    ASSERT_FALSE(servico->tsPrincipal());
    QTest::mouseClick(controle<QPushButton>(*frm, "btnPesquisar"), Qt::LeftButton);
    QStringList pesquisa;
    while (g->model()->canFetchMore({})) {
        g->model()->fetchMore({});
    }
    for (int i = 0; i < g->model()->rowCount(); ++i) {
        pesquisa << texto(g, i, QStringLiteral("DTA_CONSULTA")) + u' ' +
                        texto(g, i, QStringLiteral("CNPJ/CPF"));
    }
    // Fifteen rows before and two answered requests make seventeen.
    EXPECT_EQ(aoVivo.size(), antes + 2);
    // Comparing the lists in order shows that live rows were put where the query's own sorting has
    // them, not merely that none is missing.
    EXPECT_EQ(aoVivo, pesquisa);
    EXPECT_EQ(servico->dm.MTabErro.quantidade(), 0);
}

// The window was never shown before, so the first way out of the tray has to clear the minimized
// state before showing it.
TEST_F(Janela, StartedMinimizedTheFirstDoubleClickOnTheIconBringsTheWindowBack) {
    escreveIni("[COMPORTAMENTO]\r\nIniMinimizado=1\r\n");
    inicia();
    espera(); // the program's event loop runs before the operator comes
    ASSERT_TRUE(frm->naBandeja());
    ASSERT_FALSE(frm->isVisible());
    ASSERT_TRUE(controle<QSystemTrayIcon>(*frm, "trayiconPrincipal")->isVisible());

    // The state the window is shown in: a window shown minimized is mapped iconified by the
    // window manager, which tells the program so, and the window went back to the tray.
    struct Observador : QObject {
        // Notes the window state at the moment of each Show event. The state after the call would
        // not do, as it may have been corrected by then.
        QList<Qt::WindowStates> aoMostrar;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show) {
                aoMostrar << static_cast<QWidget*>(o)->windowState();
            }
            // Returning false lets the event go on to the window, so observing does not change
            // what happens.
            return false;
        }
    } observador;
    frm->installEventFilter(&observador);

    // Emits the signal the tray icon gives on a real double click, as a test cannot click in the
    // desktop's tray.
    emit controle<QSystemTrayIcon>(*frm, "trayiconPrincipal")->activated(QSystemTrayIcon::DoubleClick);
    espera();
    frm->removeEventFilter(&observador);
    // Without a recorded Show event the loop below would pass without having checked anything.
    ASSERT_FALSE(observador.aoMostrar.isEmpty());
    for (const Qt::WindowStates estado : std::as_const(observador.aoMostrar)) {
        EXPECT_FALSE(estado.testFlag(Qt::WindowMinimized)) << "shown while still minimized";
    }
    EXPECT_TRUE(frm->isVisible());
    EXPECT_FALSE(frm->isMinimized());
    EXPECT_FALSE(frm->naBandeja());
    EXPECT_FALSE(controle<QSystemTrayIcon>(*frm, "trayiconPrincipal")->isVisible());
}

// Caption and colour have to agree with the state for both switches, whether a click or the engine
// changed it.
TEST_F(Janela, SwitchesSayLigadoOrDesligadoAndShowTheStateByColour) {
    inicia();
    frm->show();
    controle<QTabWidget>(*frm, "pcPrincipal")->setCurrentWidget(controle<QWidget>(*frm, "tbParametros"));
    // Armed by default, so it is switched off for both switches to start the loop from the same
    // state.
    servico->parametros.setEncerramentoAutomatico(false);
    const auto alca = [](ChaveLiga* chave) {
        // The handle: a circle 14 wide at 3 pixels from the track's end the state points to.
        const QImage imagem = chave->grab().toImage();
        // Reads the centre of the handle at half height. The track is 40 wide and the handle's
        // radius 7, so the centre is at x 30 when on and x 10 when off.
        const int y = chave->height() / 2;
        return chave->isChecked() ? imagem.pixelColor(40 - 3 - 7, y) : imagem.pixelColor(3 + 7, y);
    };
    for (ChaveLiga* chave :
         {controle<ChaveLiga>(*frm, "tsPrincipal"), controle<ChaveLiga>(*frm, "TsDesligar")}) {
        SCOPED_TRACE(chave->objectName().toStdString());
        ASSERT_FALSE(chave->isChecked());
        EXPECT_EQ(chave->text(), "Desligado");
        const QColor desligado = alca(chave);
        QTest::mouseClick(chave, Qt::LeftButton);
        ASSERT_TRUE(chave->isChecked());
        EXPECT_EQ(chave->text(), "Ligado");
        const QColor ligado = alca(chave);
        EXPECT_EQ(desligado, QColor(Qt::red));
        // Asks for a clearly green colour without fixing the shade: the green part must be more
        // than twice the red.
        EXPECT_GT(ligado.green(), 2 * ligado.red()) << "green when on";
        // The caption fits beside the track.
        const QFontMetrics medidas(chave->font());
        // Track, a gap of 5 and the longer of the two captions have to fit in the control's width.
        EXPECT_LE(40 + 5 + medidas.horizontalAdvance("Desligado"), chave->width());
        QTest::mouseClick(chave, Qt::LeftButton);
        EXPECT_EQ(chave->text(), "Desligado");
        // Switching tsPrincipal on jumps to the first page and takes "Parâmetros" away, so that
        // page is brought back before TsDesligar is clicked.
        controle<QTabWidget>(*frm, "pcPrincipal")->setCurrentWidget(controle<QWidget>(*frm, "tbParametros"));
    }

    // The engine moving a switch (the automatic closing) changes its caption too.
    servico->parametros.setEncerramentoAutomatico(true);
    EXPECT_EQ(controle<ChaveLiga>(*frm, "TsDesligar")->text(), "Ligado");
    servico->setTsPrincipal(true);
    EXPECT_EQ(controle<ChaveLiga>(*frm, "tsPrincipal")->text(), "Ligado");
    servico->setTsPrincipal(false);
    EXPECT_EQ(controle<ChaveLiga>(*frm, "tsPrincipal")->text(), "Desligado");
}

// The calendar must not take its language from the process, so the test makes the default locale a
// non-Portuguese one before the window is built.
TEST_F(Janela, CalendarSpeaksPortugueseWhateverTheLocale) {
    // A default-constructed QLocale is a copy of the current default, kept here to be put back
    // later.
    const QLocale antes;
    QLocale::setDefault(QLocale::c());
    inicia();
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    QDateEdit* data = controle<QDateEdit>(*frm, "cpDataPesquisa");
    // A fixed date with known names: it is in December and falls on a Monday.
    data->setDate(QDate(2026, 12, 14));
    // The arrow at the picker's right end opens the calendar.
    QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(data->width() - 6, data->height() / 2));
    espera();
    QCalendarWidget* calendario = data->calendarWidget();
    // Put back as soon as the calendar is open and ahead of the assertions below, which would
    // return early on failure and leave the C locale to later tests.
    QLocale::setDefault(antes);
    ASSERT_TRUE(calendario->isVisible());
    // This is the name Qt itself gives the month button inside its calendar widget.
    const auto* mes = calendario->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(mes, nullptr);
    // Compared in lower case, as the capital letter of month and day names is not the point here.
    EXPECT_EQ(mes->text().toLower(), "dezembro");
    EXPECT_EQ(calendario->locale().toString(QDate(2026, 12, 14), "dddd").toLower(), "segunda-feira");
    EXPECT_EQ(calendario->firstDayOfWeek(), Qt::Sunday) << "the Brazilian week";
    // Closes the popup so that it does not hold the mouse and keyboard for what follows.
    QTest::keyClick(calendario, Qt::Key_Escape);
}

TEST_F(Janela, StoreListItemsAreReadableOnTheirBackground) {
    inicia();
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    QTest::mouseClick(controle<QComboBox>(*frm, "dblkcmbLoja"), Qt::LeftButton);
    espera(100);
    QAbstractItemView* lista = controle<QComboBox>(*frm, "dblkcmbLoja")->view();
    ASSERT_TRUE(lista->isVisible());
    const QImage imagem = lista->viewport()->grab().toImage();
    // The opened list highlights the current entry, which therefore has other colours and a lower
    // limit of its own.
    const int destacada = controle<QComboBox>(*frm, "dblkcmbLoja")->currentIndex();
    // More than two entries make sure that ordinary rows are measured and not just the highlighted
    // one.
    ASSERT_GT(controle<QComboBox>(*frm, "dblkcmbLoja")->count(), 2);
    for (int linha = 0; linha < controle<QComboBox>(*frm, "dblkcmbLoja")->count(); ++linha) {
        SCOPED_TRACE(controle<QComboBox>(*frm, "dblkcmbLoja")->itemText(linha).toStdString());
        // Cut to the image, as contrasteDoTexto reads each pixel of the area. An entry scrolled
        // out of view would give an empty rectangle and fail the next line.
        const QRect item = lista->visualRect(lista->model()->index(linha, 0)).intersected(imagem.rect());
        ASSERT_FALSE(item.isEmpty());
        // Small text wants a contrast of 4.5 or more; the highlight, white on the style's slate
        // grey, stays as it was.
        EXPECT_GE(contrasteDoTexto(imagem, item), linha == destacada ? 3.0 : 4.5);
    }
    QTest::keyClick(lista, Qt::Key_Escape);
}

// A tooltip appears only for text that does not fit, so one long and one short entry are tried.
TEST_F(Janela, ErrorEntryCutInTheGridShowsWholeInATooltip) {
    inicia();
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    // Within the 160 characters an entry keeps, wider than the grid.
    const QString longa = QStringLiteral("Erro ao tentar reconectar-se ao banco de dados ") +
                          QString(10, u'x').replace(QStringLiteral("x"), QStringLiteral("palavra "));
    // The short entry becomes row 0 and the long one row 1. The long text is 47 characters plus
    // ten times the 8 of "palavra ", 127 in all.
    servico->errosDepuracao.GravaMTabErro(QStringLiteral("curta"));
    servico->errosDepuracao.GravaMTabErro(longa);
    controle<QTabWidget>(*frm, "pcPrincipal")->setCurrentWidget(controle<QWidget>(*frm, "tbOcorrencias"));
    espera();
    QTableView* g = controle<QTableView>(*frm, "DBGridErros");
    // Asks for the tooltip of one row and returns its text, or an empty string when none appears.
    // An earlier tooltip is hidden and waited for first, since it would be taken for the answer.
    const auto dica = [&](int linha) {
        QToolTip::hideText();
        esperaAte([] { return !QToolTip::isVisible(); }, 5000);
        const QRect celula = g->visualRect(g->model()->index(linha, 0));
        QTest::mouseMove(g->viewport(), celula.center());
        // Sending the help event directly saves the hover delay; it carries the position in the
        // viewport and on the screen, as a real one does.
        QHelpEvent pedido(QEvent::ToolTip, celula.center(), g->viewport()->mapToGlobal(celula.center()));
        QApplication::sendEvent(g->viewport(), &pedido);
        // The tooltip's text may be marked up, so it is turned into plain text before it is
        // compared.
        return QToolTip::isVisible() ? QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText()
                                     : QString();
    };
    const QString inteira = g->model()->index(1, 0).data().toString();
    ASSERT_TRUE(inteira.endsWith(longa));
    // Confirms the premise: if the entry fitted, no tooltip would be due.
    ASSERT_GT(g->fontMetrics().horizontalAdvance(inteira), g->columnWidth(0)) << "the grid cuts it";
    // Runs of blanks are reduced on both sides, because the entry ends in a blank and rich text
    // does not keep such spacing.
    EXPECT_EQ(dica(1).simplified(), inteira.simplified());
    EXPECT_EQ(dica(0), "") << "an entry shown whole has no tooltip";
    QToolTip::hideText();
}

TEST_F(Janela, HistoryColumnsShowTheirTitlesAndValuesWholeOrCanBeWidenedToShowThem) {
    // A consultation whose every field is as wide as its column in the register. Titles and values
    // fit their columns; a name or a message of 50 characters shows whole once the operator
    // widens its column.
    base.executaSql(
        QStringLiteral("INSERT INTO TAB_QUELVANO (COD_LOJA, NUM_PDV, DTA_CONSULTA, NUM_CGC_CPF, DES_CLIENTE, "
                       "STATUS, CHEQSAT, MENSAGEM, FINALIZADORA, VAL_LIMITE, VAL_VENDA, VAL_SALDO_ANT, "
                       "VAL_SALDO_POST, OPERADOR_CX, FISCAL_CX) VALUES (65535, 32767, '%1 23:58:58', "
                       "'9999999999999999999', 'MARIA APARECIDA DOS SANTOS OLIVEIRA DE ALBUQUERQUE', "
                       "'BLOQUEADO 999', 'OFF', 'CLIENTE COM RESTRICAO NO CADASTRO DA REDE DE LOJAS', "
                       "'CARTAO CREDIT', 8888888.88, -8888888.88, 8888888.88, -8888888.88, "
                       "'JOAQUIM JOSE DA SILVA XAVIER NETO 1', 'ANTONIO CARLOS DE ANDRADA MACHADO 2');\n")
            .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    inicia();
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    QTableView* g = controle<QTableView>(*frm, "DBGridQuelvano");
    espera();
    // The late time of 23:58:58 should put the wide row on top; this makes sure that row 0 is the
    // one being measured.
    ASSERT_EQ(texto(g, 0, "Loja"), "65535");
    const QFontMetrics celula(g->font());
    QHeaderView* cabecalho = g->horizontalHeader();
    const QFontMetrics titulo(cabecalho->font());
    // The style leaves this margin on both sides of a title, hence twice.
    const int margemTitulo = 2 * g->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, g);
    // Free texts start narrower than their whole width: the operator widens them.
    const QStringList textosLivres{"Cliente", "Mensagem", "Operador CX", "Fiscal CX"};
    for (int c = 0; c < g->model()->columnCount(); ++c) {
        const QString nome = titulos(g).at(c);
        SCOPED_TRACE(nome.toStdString());
        const QString valor = g->model()->index(0, c).data().toString();
        // Titles have no exception: each one has to fit at the starting width, even in the
        // free-text columns.
        EXPECT_LE(titulo.horizontalAdvance(nome) + margemTitulo, g->columnWidth(c));
        // The cell keeps 2 pixels beside its text; the status face takes 17 on the left.
        const int necessaria =
            celula.horizontalAdvance(valor) + 4 + (nome == QLatin1String("Status") ? 17 : 0);
        // The value fits, so there is neither a tooltip nor a widening to check for this column.
        if (necessaria <= g->columnWidth(c)) {
            continue;
        }
        // Numbers, dates and codes must never be cut, as a shortened amount could pass for another
        // value.
        ASSERT_TRUE(textosLivres.contains(nome)) << valor.toStdString() << " is cut";
        // Cut: the tooltip shows it whole, and dragging the title's edge widens the column.
        g->scrollTo(g->model()->index(0, c));
        espera();
        // Taken after the scrolling, because visualRect depends on the scroll position.
        const QRect r = g->visualRect(g->model()->index(0, c));
        QHelpEvent pedido(QEvent::ToolTip, r.center(), g->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(g->viewport(), &pedido);
        ASSERT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().simplified(), valor);
        QToolTip::hideText();
        // The last pixel of the section, in the header viewport's coordinates, is where the mouse
        // can take hold of the edge.
        const int borda = cabecalho->sectionViewportPosition(c) + cabecalho->sectionSize(c) - 1;
        const int y = cabecalho->height() / 2;
        // The edge moves by the missing width plus 2. For a column of 100 that needs 150, the
        // target is 52 pixels to the right, which makes it about 152 wide.
        const int alvo = borda + necessaria - g->columnWidth(c) + 2;
        QTest::mousePress(cabecalho->viewport(), Qt::LeftButton, {}, QPoint(borda, y));
        // A stop halfway makes it a drag with movement while the button is down, as an operator's
        // would be, before the final position.
        QTest::mouseMove(cabecalho->viewport(), QPoint((borda + alvo) / 2, y));
        QTest::mouseMove(cabecalho->viewport(), QPoint(alvo, y));
        QTest::mouseRelease(cabecalho->viewport(), Qt::LeftButton, {}, QPoint(alvo, y));
        EXPECT_LE(necessaria, g->columnWidth(c)) << "widened by the operator";
    }
    // The seconds are included, which the order of consultations within the same minute depends
    // on.
    EXPECT_EQ(texto(g, 0, "DTA_CONSULTA").right(8), "23:58:58") << "the time of the consultation";
}

} // namespace
