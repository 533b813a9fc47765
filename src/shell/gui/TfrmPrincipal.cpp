/*
 * Builds the main window by hand and keeps it in step with TServicoQuelvano, which holds the
 * settings, the history, the log and the error list. The constructor makes the pages first and
 * binds them afterwards, because the bindings need the finished controls. What the operator does
 * reaches the service through `protegido`; the service's signals come back and make the controls
 * show its present state, without that setting off a new write. Hiding in the notification area
 * and coming back go through the window's own events, with `naBandeja_` telling which of the two
 * states holds.
 */
#include "shell/gui/TfrmPrincipal.h"

#include "monitor/LogAplicacao.h"
#include "monitor/VerificacaoPastaManda.h"
#include "platform/VersaoExe.h"
#include "shell/MensagemSistema.h"
#include "shell/ServicoQuelvano.h"
#include "shell/gui/ChaveLiga.h"
#include "shell/gui/GradeDados.h"
#include "shell/gui/IconesGrade.h"
#include "shell/gui/ModelosGrade.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The date pickers' "no date": the first day of the calendar the dates count from.
const QDate DataZero(1899, 12, 30);

// Qt uses the first of these families that is installed. Most controls have fixed pixel sizes, so
// another family order or point size can cut their captions.
QFont fonteBase(int pontos) {
    QFont fonte;
    fonte.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    fonte.setPointSize(pontos);
    return fonte;
}

// The label sits in no layout, so it has to size itself; otherwise it would keep a default size
// whatever the length of its text.
QLabel* rotulo(const QString& texto, QWidget* pai, int x, int y) {
    auto* r = new QLabel(texto, pai);
    r->move(x, y);
    r->adjustSize();
    return r;
}

// A day picker with its calendar: the day written dd/MM/yyyy, `semData` shown for no date.
QDateEdit* seletorData(const QString& nome, QWidget* pai, int x, const QString& semData) {
    auto* d = new QDateEdit(pai);
    d->setObjectName(nome);
    d->setGeometry(x, 5, 114, 21);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The special text is shown only while the date equals the minimum, so this line is what makes
    // DataZero read as no date. With an earlier minimum it would show as 30/12/1899.
    d->setMinimumDate(DataZero);
    d->setSpecialValueText(semData);
    // The calendar takes the window's Brazilian locale for its names, but its first day of the
    // week was fixed when it was made: the Brazilian week starts on Sunday.
    d->calendarWidget()->setFirstDayOfWeek(QLocale(QLocale::Portuguese, QLocale::Brazil).firstDayOfWeek());
    return d;
}

// Placed by hand, so a caption wider than `largura` is cut; callers with longer captions pass a
// greater width.
QCheckBox* caixa(const QString& nome, const QString& texto, QWidget* pai, int x, int y, int largura = 180) {
    auto* c = new QCheckBox(texto, pai);
    c->setObjectName(nome);
    c->setGeometry(x, y, largura, 17);
    return c;
}

// A radio group: the items stacked (or side by side with `colunas` > 1), the choice index being
// the button id.
QGroupBox* grupoEscolha(const QString& nome, const QString& nomeItens, const QString& titulo,
                        const QStringList& itens, QWidget* pai, QRect area, int colunas,
                        QButtonGroup*& grupo) {
    auto* caixaGrupo = new QGroupBox(titulo, pai);
    caixaGrupo->setObjectName(nome);
    caixaGrupo->setGeometry(area);
    // The button group belongs to the box and goes with it; the caller only keeps the pointer to
    // bind it later in ligaParametros.
    grupo = new QButtonGroup(caixaGrupo);
    grupo->setObjectName(nomeItens);
    // Eight pixels stay free on either side and the rest is shared by the columns, of which there
    // must be at least one. A group 101 wide with one column gives items of 85; one 249 wide with
    // three columns gives 77, at x 8, 85 and 162.
    const int largura = (area.width() - 16) / std::max(colunas, 1);
    for (int i = 0; i < itens.size(); ++i) {
        auto* b = new QRadioButton(itens.at(i), caixaGrupo);
        // 17 high, as the check boxes: two rows fit a group 54 high.
        b->setGeometry(8 + (i % colunas) * largura, 18 + (i / colunas) * 19, largura, 17);
        // The id is what ligaEscolha hands to the setting, so reordering `itens` would change the
        // meaning of the stored choices.
        grupo->addButton(b, i);
    }
    return caixaGrupo;
}

// The grid all views share: read-only, one cell selected at a time, rows of fixed height. The
// 12-pixel row header is a bare strip, since the models give it no text. With word wrap off a long
// value stays on one line and is cut, and GradeDados then shows it whole in a tooltip.
QTableView* grade(const QString& nome, QWidget* pai) {
    auto* g = new GradeDados(pai);
    g->setObjectName(nome);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(18);
    g->verticalHeader()->setFixedWidth(12);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->horizontalHeader()->setHighlightSections(false);
    g->horizontalHeader()->setFixedHeight(19);
    g->setWordWrap(false);
    return g;
}

// A page whose upper part holds controls at fixed places and whose lower part is `corpo`.
QWidget* paginaComTopo(QWidget*& topo, int alturaTopo) {
    // The page has no parent until a tab set takes it over. Its layout holds only the fixed-height
    // strip so far; the caller adds the grid or memo through `layout()`, and that takes the height
    // left.
    auto* pagina = new QWidget;
    auto* disposicao = new QVBoxLayout(pagina);
    disposicao->setContentsMargins(0, 0, 0, 0);
    disposicao->setSpacing(0);
    topo = new QWidget(pagina);
    topo->setFixedHeight(alturaTopo);
    disposicao->addWidget(topo);
    return pagina;
}

// Shows a choice without announcing it: with the group's signals blocked, idToggled does not write
// the value back to the setting it was just read from.
void mostraEscolha(QButtonGroup* grupo, int indice) {
    const QSignalBlocker bloqueio(grupo);
    if (QAbstractButton* b = grupo->button(indice)) {
        b->setChecked(true);
        return;
    }
    // -1: no item chosen.
    grupo->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, hence the exclusivity is
    // off during this loop. It comes back right after, or later clicks could leave two items
    // chosen.
    for (QAbstractButton* b : grupo->buttons()) {
        b->setChecked(false);
    }
    grupo->setExclusive(true);
}

} // namespace

// Both references must outlive the window, since its models and slots use them until it is
// destroyed. CustomizeWindowHint drops the default title bar buttons, so only minimize and close
// appear: with a fixed size there is nothing to maximize.
TfrmPrincipal::TfrmPrincipal(TServicoQuelvano& servico, TMensagemSistema& mensagens, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      servico_(servico), mensagens_(mensagens) {
    setObjectName(QStringLiteral("frmPrincipal"));
    // The window's texts and formats are Brazilian whatever the machine's locale; its controls
    // (the calendars of the date pickers among them) take the same.
    setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    setWindowTitle(Titulo);
    setWindowIcon(iconeAplicacao());
    setFont(fonteBase(8));
    // The pages place their controls at fixed pixels for this size. The top strip takes 41 and the
    // footer 25, which leaves 317 - 41 - 25 = 251 for the tab set.
    setFixedSize(754, 317);

    auto* disposicao = new QVBoxLayout(this);
    disposicao->setContentsMargins(0, 0, 0, 0);
    disposicao->setSpacing(0);
    disposicao->addWidget(criaTopo());

    pcPrincipal = new QTabWidget(this);
    pcPrincipal->setObjectName(QStringLiteral("pcPrincipal"));
    pcPrincipal->addTab(tbQuelvano = new QWidget, QStringLiteral("Quelvano"));
    pcPrincipal->addTab(criaParametros(), QStringLiteral("Parâmetros"));
    pcPrincipal->addTab(criaOcorrencias(), QStringLiteral("Ocorrências"));
    pcPrincipal->addTab(criaDepuracao(), QStringLiteral("Modo Depuração"));
    tbQuelvano->setObjectName(QStringLiteral("tbQuelvano"));
    auto* disposicaoQuelvano = new QVBoxLayout(tbQuelvano);
    disposicaoQuelvano->setContentsMargins(2, 2, 2, 2);
    // Must exist before criaLog runs, because that method connects to its currentChanged signal.
    pcLog = new QTabWidget(tbQuelvano);
    pcLog->setObjectName(QStringLiteral("pcLog"));
    pcLog->addTab(criaConsultas(), QStringLiteral("Consultas"));
    pcLog->addTab(criaLog(), QStringLiteral("Log"));
    disposicaoQuelvano->addWidget(pcLog);
    disposicao->addWidget(pcPrincipal, 1);

    pnlBottom = new QLabel(Rodape, this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setTextFormat(Qt::PlainText);
    pnlBottom->setAlignment(Qt::AlignCenter);
    pnlBottom->setFixedHeight(25);
    pnlBottom->setAutoFillBackground(true);
    disposicao->addWidget(pnlBottom);

    criaBandeja();
    // The bindings copy the service's present values into the controls and connect both sides, so
    // the pages must be built by now.
    ligaParametros();
    ligaDepuracao();

    // Window creation: the history date is today, the version is shown.
    cpDataPesquisa->setDate(QDate::currentDate());
    // aposInicializacao writes the version and the paths again when it receives the start-up's
    // result.
    lblVersao->setText(BuscaVersaoExe());
    mostraCaminhos();

    connect(&servico_, &TServicoQuelvano::tsPrincipalAlterado, this, &TfrmPrincipal::tsPrincipalAlterado);
    connect(tsPrincipal, &QAbstractButton::toggled, this,
            [this](bool ligado) { protegido([&] { servico_.setTsPrincipal(ligado); }); });
    // A state set before the connection was made sends no signal, so the present one is applied by
    // hand.
    tsPrincipalAlterado(servico_.tsPrincipal());

    // A re-open of the connection before a request file closes both views' row sets behind their
    // backs.
    connect(&servico_, &TServicoQuelvano::conexaoReaberta, modeloHistorico_, &ModeloConsulta::sincroniza);
    connect(&servico_, &TServicoQuelvano::conexaoReaberta, modeloLog_, &ModeloConsulta::sincroniza);

    // In the fonts the grids have now that they belong to the window.
    aplicaLarguras(DBGridQuelvano, colunasHistorico());
    aplicaLarguras(DBGrid1, colunasLog());

    // Qt gives a null screen when none is attached, and the window then stays where the system
    // puts it. On a free area of 1920 by 1080 the centre (959, 539) less the window's own (376,
    // 158) puts the corner at (583, 381), which needs the size set above.
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        move(tela->availableGeometry().center() - rect().center());
    }
}

// Nothing is freed by hand: the widgets, models, delegate and tray icon have a parent in the
// window's tree. That holds for the "Parâmetros" page too while it is out of the tab set.
TfrmPrincipal::~TfrmPrincipal() = default;

void TfrmPrincipal::aplicaEstilo(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Slate grey around, light grids and fields so that the history's fixed text colours read well.
    QPalette p;
    const QColor janela(0x3e, 0x4a, 0x55);
    const QColor texto(0xf0, 0xf3, 0xf5);
    p.setColor(QPalette::Window, janela);
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Base, QColor(0xee, 0xf1, 0xf3));
    p.setColor(QPalette::AlternateBase, QColor(0xe1, 0xe6, 0xea));
    p.setColor(QPalette::Text, QColor(0x1c, 0x23, 0x2a));
    p.setColor(QPalette::Button, QColor(0x56, 0x63, 0x6f));
    p.setColor(QPalette::ButtonText, texto);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x70, 0x80, 0x90));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xf5, 0xf5, 0xdc));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x88, 0x90));
    p.setColor(QPalette::Light, QColor(0x6c, 0x79, 0x85));
    p.setColor(QPalette::Midlight, QColor(0x5f, 0x6b, 0x77));
    p.setColor(QPalette::Mid, QColor(0x33, 0x3d, 0x46));
    p.setColor(QPalette::Dark, QColor(0x26, 0x2e, 0x35));
    p.setColor(QPalette::Shadow, QColor(0x15, 0x1a, 0x1e));
    // A setColor without a group writes the active, inactive and disabled colours together, so
    // these lines must follow the general ones, which would otherwise overwrite them.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa4, 0xad));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa4, 0xad));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6d, 0x76, 0x7e));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xc8, 0xce, 0xd3));
    app.setPalette(p);
    app.setFont(fonteBase(8));
}

// Layout

QWidget* TfrmPrincipal::criaTopo() {
    auto* pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(41);
    // Without its own fill a child widget lets the window's slate show through, and the strip's
    // lighter colour set below would not be seen.
    pnlTop->setAutoFillBackground(true);
    QPalette p = pnlTop->palette();
    p.setColor(QPalette::Window, QColor(0x87, 0x96, 0xa5));
    p.setColor(QPalette::WindowText, Qt::black);
    pnlTop->setPalette(p);

    tsPrincipal = new ChaveLiga(pnlTop);
    tsPrincipal->setObjectName(QStringLiteral("tsPrincipal"));
    // At least as wide as its caption "Desligado" needs.
    tsPrincipal->setGeometry(10, 10, std::max(72, tsPrincipal->sizeHint().width()), 20);

    lblVersao = new QLabel(pnlTop);
    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    lblVersao->setFont(fonteBase(9));
    lblVersao->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The literal 754 repeats the window's fixed width and has to change with it: the label starts
    // at 534 and ends at 734, 20 pixels from the edge.
    lblVersao->setGeometry(754 - 20 - 200, 15, 200, 16);
    return pnlTop;
}

// The rows go from the statement QryQuelvanoGST through modeloHistorico_ to the grid, and
// delegadoHistorico_ paints them. The page never loads the statement itself; it follows the
// signals of the history and of the register.
QWidget* TfrmPrincipal::criaConsultas() {
    QWidget* topo = nullptr;
    tbsConsultas = paginaComTopo(topo, 33);
    tbsConsultas->setObjectName(QStringLiteral("tbsConsultas"));

    rotulo(QStringLiteral("Loja:"), topo, 6, 8);
    dblkcmbLoja = new QComboBox(topo);
    dblkcmbLoja->setObjectName(QStringLiteral("dblkcmbLoja"));
    dblkcmbLoja->setGeometry(36, 5, 452, 21);
    // Its list opens over the slate background of menus: the items take the window's light text,
    // as the highlighted one takes the highlight's.
    QPalette pl = dblkcmbLoja->view()->palette();
    pl.setColor(QPalette::Text, pl.color(QPalette::WindowText));
    dblkcmbLoja->view()->setPalette(pl);
    rotulo(QStringLiteral("Data:"), topo, 497, 8);
    // btnPesquisarClick compares the field's text with this same "00/00/0000", so the two must
    // stay equal.
    cpDataPesquisa = seletorData(QStringLiteral("cpDataPesquisa"), topo, 530, QStringLiteral("00/00/0000"));
    QFont fonteData;
    fonteData.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans Condensed")});
    fonteData.setPointSize(10);
    cpDataPesquisa->setFont(fonteData);
    QPalette pd = cpDataPesquisa->palette();
    pd.setColor(QPalette::Text, QColor(0x6d, 0x6d, 0x6d));
    cpDataPesquisa->setPalette(pd);
    btnPesquisar = new QPushButton(iconePesquisar(), QStringLiteral("Pesquisar"), topo);
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    btnPesquisar->setGeometry(648, 3, 90, 24);
    btnPesquisar->setFlat(true);
    connect(btnPesquisar, &QPushButton::clicked, this, &TfrmPrincipal::btnPesquisarClick);

    DBGridQuelvano = grade(QStringLiteral("DBGridQuelvano"), tbsConsultas);
    tbsConsultas->layout()->addWidget(DBGridQuelvano);
    // Newest first, as the statement lists them, also the consultations registered meanwhile.
    modeloHistorico_ = new ModeloConsulta(
        servico_.dm.QryQuelvanoGST, colunasHistorico(),
        [](const QString& campo, const db::Valor& valor) {
            // This text serves the display role, and so the tooltip of a cut cell. It comes from
            // the same rule that paints the cell, but without the row's document or the settings'
            // messages, which the delegate passes when it paints.
            return DBGridQuelvanoAparenciaCelula(campo, valor, QString(), false, QString(), QString()).texto;
        },
        ModeloConsulta::Ordem::NovasPrimeiro, this);
    DBGridQuelvano->setModel(modeloHistorico_);
    delegadoHistorico_ = new DelegadoHistorico(*modeloHistorico_, servico_.dm.Parametros, this);
    DBGridQuelvano->setItemDelegate(delegadoHistorico_);
    // The grid follows the history's reloads, without redrawing in between, and the rows the
    // register adds.
    connect(&servico_.historico, &THistoricoConsultas::recargaIniciada, this, [this] {
        // From here the grid is frozen and the model is in the middle of a reset, during which it
        // fetches nothing. Both end only with recargaConcluida, so a reload that has begun must
        // also announce its end, even when it fails.
        DBGridQuelvano->setUpdatesEnabled(false);
        modeloHistorico_->inicioRecarga();
    });
    connect(&servico_.historico, &THistoricoConsultas::recargaConcluida, this, [this] {
        modeloHistorico_->fimRecarga();
        DBGridQuelvano->setUpdatesEnabled(true);
    });
    // A registered consultation lands on top, and the grid shows it there: while the exchange runs
    // the operator cannot scroll the locked grid.
    connect(&servico_.registro, &TRegistroConsulta::consultaRegistrada, this, [this] {
        // The new row has to be in the model before the grid scrolls. With two appended rows shown
        // and a third registered, `sincroniza` inserts it as row 0, and scrollToTop then brings
        // that row into view.
        modeloHistorico_->sincroniza();
        DBGridQuelvano->scrollToTop();
    });
    return tbsConsultas;
}

QWidget* TfrmPrincipal::criaLog() {
    QWidget* topo = nullptr;
    tbsLogApp = paginaComTopo(topo, 33);
    tbsLogApp->setObjectName(QStringLiteral("tbsLogApp"));
    rotulo(QStringLiteral("Data:"), topo, 6, 8);
    cpDataLog = seletorData(QStringLiteral("cpDataLog"), topo, 40, QStringLiteral("select a date"));
    // Set before the connection below, so that building the page does not search the log.
    cpDataLog->setDate(QDate::currentDate());
    connect(cpDataLog, &QDateEdit::dateChanged, this, [this] { BuscarLog(); });

    DBGrid1 = grade(QStringLiteral("DBGrid1"), tbsLogApp);
    tbsLogApp->layout()->addWidget(DBGrid1);
    modeloLog_ = new ModeloConsulta(servico_.dm.QryLogAplicacao, colunasLog(), &textoCampoLog,
                                    ModeloConsulta::Ordem::ComoCarregadas, this);
    DBGrid1->setModel(modeloLog_);
    // When this connects, "Consultas" is already the current page, and adding the log page does
    // not change that. The log is therefore first read when its tab is opened or its date changed.
    connect(pcLog, &QTabWidget::currentChanged, this, &TfrmPrincipal::pcLogChange);
    return tbsLogApp;
}

QWidget* TfrmPrincipal::criaParametros() {
    tbParametros = new QWidget;
    tbParametros->setObjectName(QStringLiteral("tbParametros"));
    auto* disposicao = new QVBoxLayout(tbParametros);
    disposicao->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(tbParametros);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFixedHeight(221);
    PageControl1->addTab(criaComportamento(), QStringLiteral("Comportamento"));
    PageControl1->addTab(criaConsultaCheques(), QStringLiteral("Consulta de Cheques"));
    PageControl1->addTab(criaCaminhos(), QStringLiteral("Inf. Caminho de dados"));
    disposicao->addWidget(PageControl1);
    disposicao->addStretch(1);
    return tbParametros;
}

// Three groups stand side by side with 6 pixels between them: 8 to 353, 359 to 553 and 559 to 717.
// The controls get their values and connections later, in ligaParametros.
QWidget* TfrmPrincipal::criaComportamento() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tbsComportamento"));

    auto* gerais = new QGroupBox(QStringLiteral("Definições Gerais"), pagina);
    gerais->setGeometry(8, 9, 345, 110);
    cbIniciaAtivado =
        caixa(QStringLiteral("cbIniciaAtivado"), QStringLiteral("Iniciar Ativado"), gerais, 13, 21);
    cbIniciaMinimizado =
        caixa(QStringLiteral("cbIniciaMinimizado"), QStringLiteral("Iniciar Minimizado"), gerais, 13, 39);
    cbEnvDescConv = caixa(QStringLiteral("cbEnvDescConv"), QStringLiteral("Enviar Descrição de Convênio"),
                          gerais, 13, 57, 190);
    cbVerSenhaPinPad = caixa(QStringLiteral("cbVerSenhaPinPad"),
                             QStringLiteral("Verificação de Senha Por PinPad"), gerais, 13, 75, 190);
    ckbConsultaPorLoja = caixa(QStringLiteral("ckbConsultaPorLoja"),
                               QStringLiteral("Consulta Cliente Por Loja?"), gerais, 13, 93, 190);
    cbCodFon = caixa(QStringLiteral("cbCodFon"), QStringLiteral("CODFON < 56"), gerais, 206, 21, 120);
    // The captions 3 and 4 are not what is written to the setting: the button ids are 0 for "3"
    // and 1 for "4", and StatusBloqueado carries those indexes.
    rgStatus = grupoEscolha(QStringLiteral("rgStatus"), QStringLiteral("itensStatus"),
                            QStringLiteral("Status Bloqueado"), {QStringLiteral("3"), QStringLiteral("4")},
                            gerais, QRect(207, 53, 101, 54), 1, itensStatus);

    auto* encerramento = new QGroupBox(QStringLiteral("Encerramento Automático"), pagina);
    encerramento->setObjectName(QStringLiteral("gbEncerramento"));
    encerramento->setGeometry(359, 9, 194, 110);
    TsDesligar = new ChaveLiga(encerramento);
    TsDesligar->setObjectName(QStringLiteral("TsDesligar"));
    TsDesligar->setGeometry(12, 21, std::max(72, TsDesligar->sizeHint().width()), 20);
    auto* encerrar = new QLabel(QStringLiteral("Encerrar as:"), encerramento);
    encerrar->setGeometry(12, 54, 66, 21);
    encerrar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // At most two digits typed, through the validator alone: a length limit would also cut a
    // longer value loaded from the settings, and the field would then show a time other than the
    // one the automatic closing compares.
    const auto* digitos =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), this);
    edtHora = new QLineEdit(encerramento);
    edtHora->setObjectName(QStringLiteral("edtHora"));
    edtMin = new QLineEdit(encerramento);
    edtMin->setObjectName(QStringLiteral("edtMin"));
    for (QLineEdit* campo : {edtHora, edtMin}) {
        campo->setValidator(digitos);
        // The validator limits the typing to two digits but lets 99 through. The rules for the
        // time run when the field loses the focus, which this filter reports to eventFilter.
        campo->installEventFilter(this);
    }
    edtHora->setGeometry(80, 54, 40, 21);
    auto* doisPontos = new QLabel(QStringLiteral(":"), encerramento);
    doisPontos->setGeometry(120, 54, 9, 21);
    doisPontos->setAlignment(Qt::AlignCenter);
    edtMin->setGeometry(129, 54, 40, 21);

    rdgSequencia = grupoEscolha(QStringLiteral("rdgSequencia"), QStringLiteral("itensSequencia"),
                                QStringLiteral("Sequência de Verificação:"),
                                {QStringLiteral("Limite e Status"), QStringLiteral("Status e Limite")},
                                pagina, QRect(559, 9, 158, 110), 1, itensSequencia);
    return pagina;
}

QWidget* TfrmPrincipal::criaConsultaCheques() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tbsConsultaCheques"));
    // Three columns for two items: each gets (249 - 16) / 3 = 77 pixels, and the third place stays
    // empty.
    RdGrConsCheque = grupoEscolha(QStringLiteral("RdGrConsCheque"), QStringLiteral("itensConsCheque"),
                                  QStringLiteral("Utilizar integração com"),
                                  {QStringLiteral("Nenhum"), QStringLiteral("CheqSAT")}, pagina,
                                  QRect(3, 3, 249, 45), 3, itensConsCheque);
    return pagina;
}

QWidget* TfrmPrincipal::criaCaminhos() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tbsCaminhos"));
    const auto campo = [pagina](const QString& nome, const QString& titulo, int y) {
        auto* r = new QLabel(titulo, pagina);
        r->setGeometry(4, y, 138, 21);
        r->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* e = new QLineEdit(pagina);
        e->setObjectName(nome);
        e->setGeometry(148, y, 557, 21);
        e->setReadOnly(true);
        e->setEnabled(false);
        return e;
    };
    // The operator cannot edit these fields, yet they are more than a display: BuscarLog reads
    // both folder paths back from them and Button1Click the first, so mostraCaminhos must have
    // filled them.
    edtPathManda = campo(QStringLiteral("edtPathManda"), QStringLiteral("Path \"PDV Manda\":"), 24);
    edtPathRecebe = campo(QStringLiteral("edtPathRecebe"), QStringLiteral("Path \"PDV Recebe\":"), 51);
    edtPathBdGestao = campo(QStringLiteral("edtPathBdGestao"), QStringLiteral("Banco de Dados Gestão:"), 78);
    return pagina;
}

QWidget* TfrmPrincipal::criaOcorrencias() {
    tbOcorrencias = new QWidget;
    tbOcorrencias->setObjectName(QStringLiteral("tbOcorrencias"));
    auto* disposicao = new QVBoxLayout(tbOcorrencias);
    disposicao->setContentsMargins(0, 0, 0, 0);
    DBGridErros = grade(QStringLiteral("DBGridErros"), tbOcorrencias);
    modeloErros_ = new ModeloErros(servico_.errosDepuracao.MTabErro(), this);
    DBGridErros->setModel(modeloErros_);
    DBGridErros->horizontalHeader()->setStretchLastSection(true);
    disposicao->addWidget(DBGridErros);
    connect(&servico_.errosDepuracao, &TErrosDepuracao::erroGravado, this, [this] {
        // The model has to take in the new row, and let go those the table dropped, before it is
        // asked for an index. For a row it does not know it would return an invalid index, and
        // setting that would clear the current cell.
        modeloErros_->sincroniza();
        const int atual = servico_.errosDepuracao.MTabErro().linhaAtual();
        if (atual >= 0) {
            DBGridErros->setCurrentIndex(modeloErros_->index(atual, 0));
        }
    });
    return tbOcorrencias;
}

QWidget* TfrmPrincipal::criaDepuracao() {
    QWidget* topo = nullptr;
    tbLog = paginaComTopo(topo, 40);
    tbLog->setObjectName(QStringLiteral("tbLog"));
    cbModoDepuracao = caixa(QStringLiteral("cbModoDepuracao"),
                            QStringLiteral("Modo Depuração (Opção utilizada por desenvolvedores da Ondavex)"),
                            topo, 4, 9, 365);
    Button1 = new QPushButton(QStringLiteral("Verificar se Existe arquivo na pasta"), topo);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(508, 6, 201, 24);
    btnLimparLogDep = new QToolButton(topo);
    btnLimparLogDep->setObjectName(QStringLiteral("btnLimparLogDep"));
    btnLimparLogDep->setGeometry(715, 6, 24, 24);
    btnLimparLogDep->setIcon(iconeLimpar());
    memoLogDep = new QPlainTextEdit(tbLog);
    memoLogDep->setObjectName(QStringLiteral("memoLogDep"));
    memoLogDep->setReadOnly(true);
    memoLogDep->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoLogDep->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoLogDep->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tbLog->layout()->addWidget(memoLogDep);
    return tbLog;
}

void TfrmPrincipal::criaBandeja() {
    // Created hidden: minimizaAplicacao shows the icon and Abrir1Click hides it again. Only a
    // double click or the menu's "Abrir" restores the window; other kinds of activation are
    // ignored here.
    trayiconPrincipal = new QSystemTrayIcon(iconeAplicacao(), this);
    trayiconPrincipal->setObjectName(QStringLiteral("trayiconPrincipal"));
    trayiconPrincipal->setToolTip(Titulo);
    menuBandeja = new QMenu(this);
    menuBandeja->setObjectName(QStringLiteral("menuBandeja"));
    Abrir1 = menuBandeja->addAction(QStringLiteral("Abrir"));
    Abrir1->setObjectName(QStringLiteral("Abrir1"));
    trayiconPrincipal->setContextMenu(menuBandeja);
    connect(Abrir1, &QAction::triggered, this, &TfrmPrincipal::Abrir1Click);
    connect(trayiconPrincipal, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::DoubleClick) {
                    trayiconPrincipalDblClick();
                }
            });
}

// Bindings

void TfrmPrincipal::ligaParametros() {
    ParametrosComportamento& p = servico_.parametros;
    using P = ParametrosComportamento;
    // Binds a check box to a setting both ways: `le` reads it, `grava` writes it and `sinal`
    // announces a change. The first setChecked comes before the connection, so loading writes
    // nothing back. The slots may keep `p` by reference because it names the service's own object,
    // while the member pointers are locals of this call and must be copied.
    const auto ligaCaixa = [this, &p](QCheckBox* c, bool (P::*le)() const, void (P::*grava)(bool),
                                      void (P::*sinal)(bool)) {
        c->setChecked((p.*le)());
        connect(c, &QCheckBox::toggled, this,
                [this, &p, grava](bool v) { protegido([&] { (p.*grava)(v); }); });
        // The present value, not the signal's: a reaction may have changed it again meanwhile.
        connect(&p, sinal, c, [c, &p, le] {
            // Unblocked, setChecked would emit toggled and send the value just read back to the
            // setting.
            const QSignalBlocker bloqueio(c);
            c->setChecked((p.*le)());
        });
    };
    ligaCaixa(cbIniciaAtivado, &P::IniAtivado, &P::setIniAtivado, &P::IniAtivadoAlterado);
    ligaCaixa(cbIniciaMinimizado, &P::IniMinimizado, &P::setIniMinimizado, &P::IniMinimizadoAlterado);
    ligaCaixa(cbEnvDescConv, &P::EnvDescConv, &P::setEnvDescConv, &P::EnvDescConvAlterado);
    ligaCaixa(cbVerSenhaPinPad, &P::VerSenhaPinPad, &P::setVerSenhaPinPad, &P::VerSenhaPinPadAlterado);
    ligaCaixa(cbCodFon, &P::CodFon, &P::setCodFon, &P::CodFonAlterado);
    ligaCaixa(ckbConsultaPorLoja, &P::PorLoja, &P::setPorLoja, &P::PorLojaAlterado);

    const auto ligaEscolha = [this, &p](QButtonGroup* g, int (P::*le)() const, void (P::*grava)(int),
                                        void (P::*sinal)(int)) {
        mostraEscolha(g, (p.*le)());
        connect(g, &QButtonGroup::idToggled, this, [this, &p, grava](int id, bool marcado) {
            // A change of choice emits idToggled twice, for the button going off and for the one
            // coming on. Going from item 0 to item 1 gives 0 with false and 1 with true, and only
            // the 1 is written.
            if (marcado) {
                protegido([&] { (p.*grava)(id); });
            }
        });
        connect(&p, sinal, g, [g, &p, le] { mostraEscolha(g, (p.*le)()); });
    };
    ligaEscolha(itensStatus, &P::StatusBloqueado, &P::setStatusBloqueado, &P::StatusBloqueadoAlterado);
    ligaEscolha(itensSequencia, &P::sequenciaVerificacao, &P::setSequenciaVerificacao,
                &P::sequenciaVerificacaoAlterado);
    ligaEscolha(itensConsCheque, &P::integracaoCheques, &P::setIntegracaoCheques,
                &P::integracaoChequesAlterado);

    const auto ligaCampo = [this, &p](QLineEdit* e, QString (P::*le)() const,
                                      void (P::*grava)(const QString&), void (P::*sinal)(const QString&)) {
        e->setText((p.*le)());
        // textEdited comes from the operator's typing and not from setText, so these fields need
        // no signal blocker.
        connect(e, &QLineEdit::textEdited, this,
                [this, &p, grava](const QString& v) { protegido([&] { (p.*grava)(v); }); });
        connect(&p, sinal, e, [e, &p, le] {
            // setText moves the cursor to the end. Leaving an equal text alone lets the operator
            // go on typing in the middle of the field when the setting's signal answers a
            // keystroke.
            if (e->text() != (p.*le)()) {
                e->setText((p.*le)());
            }
        });
    };
    ligaCampo(edtHora, &P::HoraEnc, &P::setHoraEnc, &P::HoraEncAlterado);
    ligaCampo(edtMin, &P::MinutoEnc, &P::setMinutoEnc, &P::MinutoEncAlterado);

    // Shows the automatic closing as the settings hold it: the switch, and whether the time fields
    // accept input. It runs once by hand for the present state and then at each announced change.
    // The inner block keeps the switch from asking for the state it is being given.
    const auto mostraEncerramento = [this, &p] {
        {
            const QSignalBlocker bloqueio(TsDesligar);
            TsDesligar->setChecked(p.encerramentoAutomatico());
        }
        edtHora->setEnabled(p.camposHoraHabilitados());
        edtMin->setEnabled(p.camposHoraHabilitados());
    };
    mostraEncerramento();
    connect(&p, &P::encerramentoAutomaticoAlterado, this, mostraEncerramento);
    connect(TsDesligar, &QAbstractButton::toggled, this, &TfrmPrincipal::TsDesligarClick);
}

void TfrmPrincipal::ligaDepuracao() {
    TErrosDepuracao& d = servico_.errosDepuracao;
    cbModoDepuracao->setChecked(d.modoDepuracao());
    memoLogDep->setEnabled(d.depuracaoHabilitada());
    // Lines recorded before the window existed come from this list; those written afterwards
    // arrive one by one through linhaDepuracaoGravada, connected below.
    for (const QString& linha : d.linhasDepuracao()) {
        memoLogDep->appendPlainText(linha);
    }
    connect(cbModoDepuracao, &QCheckBox::toggled, this,
            [this, &d](bool v) { protegido([&] { d.setModoDepuracao(v); }); });
    connect(&d, &TErrosDepuracao::modoDepuracaoAlterado, cbModoDepuracao, [this, &d] {
        const QSignalBlocker bloqueio(cbModoDepuracao);
        cbModoDepuracao->setChecked(d.modoDepuracao());
    });
    connect(&d, &TErrosDepuracao::depuracaoHabilitadaAlterada, memoLogDep,
            [this, &d] { memoLogDep->setEnabled(d.depuracaoHabilitada()); });
    connect(&d, &TErrosDepuracao::linhaDepuracaoGravada, memoLogDep, &QPlainTextEdit::appendPlainText);
    connect(&d, &TErrosDepuracao::depuracaoLimpa, memoLogDep, &QPlainTextEdit::clear);
    connect(btnLimparLogDep, &QToolButton::clicked, this,
            [this] { protegido([this] { btnLimparLogDepClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { protegido([this] { Button1Click(); }); });
}

// Tests the folder as shown in the field, so the answer is about the path the operator sees.
void TfrmPrincipal::Button1Click() {
    mensagens_.MensagemInformacao(existeArquivoRetag(edtPathManda->text())
                                      ? QStringLiteral("Existe arquivos RETAG.")
                                      : QStringLiteral("Não Existe arquivos!"));
}

void TfrmPrincipal::btnLimparLogDepClick() {
    // The memo is not touched here; it empties when depuracaoLimpa arrives, which also covers a
    // clearing asked for elsewhere.
    servico_.errosDepuracao.limpaDepuracao();
}

// The automatic closing's controls: the engine refuses what its rules refuse, and says why.

void TfrmPrincipal::TsDesligarClick(bool ligado) {
    protegido([&] { servico_.parametros.setEncerramentoAutomatico(ligado); });
}

// Called by eventFilter when the hour field is left for another control; the filter then looks
// whether the field has been emptied.
void TfrmPrincipal::edtHoraExit() {
    protegido([this] { servico_.fechamento.validaHoraEnc(); });
}

void TfrmPrincipal::edtMinExit() {
    protegido([this] { servico_.fechamento.validaMinutoEnc(); });
}

// Start-up

PassosJanelaInicio TfrmPrincipal::passosInicio() {
    // The steps hold a pointer to the window, so it must stay alive for as long as the start-up
    // may run them.
    PassosJanelaInicio passos;
    passos.lojaTodas = [this] {
        carregaLojas();
        // Code 0 stands for all stores. If the list has no such entry, findData gives -1 and the
        // box is left without a selection; btnPesquisarClick then finds no number there and
        // searches with 0 all the same.
        dblkcmbLoja->setCurrentIndex(dblkcmbLoja->findData(0));
    };
    passos.minimiza = [this] { minimizaAplicacao(); };
    return passos;
}

void TfrmPrincipal::aposInicializacao(const ResultadoInicializacao& resultado) {
    lblVersao->setText(resultado.versao);
    mostraCaminhos();
}

void TfrmPrincipal::carregaLojas() {
    // Emptied first, so that a second call does not list the stores twice. The code goes along as
    // the item's data, which is what findData and btnPesquisarClick read.
    dblkcmbLoja->clear();
    for (const LojaCadastrada& loja : servico_.lojas()) {
        dblkcmbLoja->addItem(loja.descricao, loja.codigo);
    }
}

void TfrmPrincipal::mostraCaminhos() {
    const CaminhosDados caminhos = servico_.caminhos();
    edtPathManda->setText(caminhos.manda);
    edtPathRecebe->setText(caminhos.recebe);
    edtPathBdGestao->setText(caminhos.bdGestao);
}

// Activation

void TfrmPrincipal::tsPrincipalAlterado(bool) {
    // The state is read from the service instead of the signal's argument, so a change made by
    // another reaction in the meantime is not replaced by an older value.
    const bool ligado = servico_.tsPrincipal();
    {
        // Otherwise setChecked would emit toggled and call setTsPrincipal again from inside its
        // own notification.
        const QSignalBlocker bloqueio(tsPrincipal);
        tsPrincipal->setChecked(ligado);
    }
    // The index is -1 while the page is out of the set. Testing it below makes a repeated signal
    // harmless: the page is neither inserted twice nor another tab removed in its place.
    const int parametros = pcPrincipal->indexOf(tbParametros);
    // The pages lose their use but their tabs stay, so that "Quelvano" can stay in front.
    for (QWidget* pagina : {tbQuelvano, tbOcorrencias}) {
        pagina->setEnabled(!ligado);
    }
    // "Parâmetros" leaves the tab set while the exchange runs and comes back at its place.
    if (ligado && parametros >= 0) {
        // removeTab does not delete the page. Its controls keep their values and bindings, so the
        // paths can still be read from it, and the same widget goes back in later.
        pcPrincipal->removeTab(parametros);
    } else if (!ligado && parametros < 0) {
        // Placed relative to "Quelvano": with that tab at 0 the page returns to 1, ahead of
        // "Ocorrências".
        pcPrincipal->insertTab(pcPrincipal->indexOf(tbQuelvano) + 1, tbParametros,
                               QStringLiteral("Parâmetros"));
    }
    if (ligado) {
        pcPrincipal->setCurrentWidget(tbQuelvano);
        // The filters go back to all stores and today. Before the stores are loaded there is no
        // code 0 and the box is left alone. Neither control starts a search by itself, so the rows
        // shown do not change here.
        const int todas = dblkcmbLoja->findData(0);
        if (todas >= 0) {
            dblkcmbLoja->setCurrentIndex(todas);
        }
        cpDataPesquisa->setDate(QDate::currentDate());
    }
}

// Views

void TfrmPrincipal::FormShow() {
    // Runs whenever the program itself shows the window, thus also on the return from the
    // notification area. It asks for store 0 and passes the chosen day as two bounds, that day and
    // the next.
    protegido([this] {
        const DateTime dia = DateTime::fromQDate(cpDataPesquisa->date());
        servico_.historico.ConsultaQuelvano(0, dia, dia.addDays(1));
    });
}

void TfrmPrincipal::btnPesquisarClick() {
    const QDate diaEscolhido = cpDataPesquisa->date();
    // No date can appear as an invalid date, as DataZero or as the special text; in these cases
    // the operator is told and the focus goes to the date, before the wait cursor is set.
    if (!diaEscolhido.isValid() || diaEscolhido == DataZero ||
        cpDataPesquisa->text() == QLatin1String("00/00/0000")) {
        mensagens_.MensagemAtencao(QStringLiteral("Por gentileza, informe a data do movimento"));
        cpDataPesquisa->setFocus();
        return;
    }
    // Override cursors stack up, so this one must be matched by the restoreOverrideCursor below; a
    // return between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool numero = false;
    const int codigo = dblkcmbLoja->currentData().toInt(&numero);
    // A store is passed on as 16 bits. Without the range test a code of 70000 would wrap round to
    // 4464, another store; it becomes 0 instead, as does a box with nothing selected.
    const quint16 loja = numero && codigo >= 0 && codigo <= 0xFFFF ? static_cast<quint16>(codigo) : 0;
    protegido([&] {
        const DateTime dia = DateTime::fromQDate(diaEscolhido);
        servico_.historico.ConsultaQuelvano(loja, dia, dia.addDays(1));
    });
    QApplication::restoreOverrideCursor();
}

void TfrmPrincipal::pcLogChange(int pagina) {
    if (pcLog->widget(pagina) != tbsLogApp) {
        return;
    }
    {
        // Blocked so that the new date does not search through dateChanged and then again through
        // the call below. That call is needed in any case, since setting an unchanged date emits
        // nothing.
        const QSignalBlocker bloqueio(cpDataLog);
        cpDataLog->setDate(QDate::currentDate());
    }
    BuscarLog();
}

void TfrmPrincipal::BuscarLog() {
    // The statement's rows change during the search, so the view must drop its old indexes first.
    // fimRecarga then takes the row counts afresh from the statement and lets the grid fetch more;
    // without it the model would stay in its reset.
    modeloLog_->inicioRecarga();
    protegido([this] {
        servico_.buscaLog(DateTime::fromQDate(cpDataLog->date()), edtPathManda->text(),
                          edtPathRecebe->text());
    });
    modeloLog_->fimRecarga();
}

// Gives the window's actions a single way into the service, so that executaProtegido alone decides
// what happens when one fails. Callers capture their locals by reference, so the action has to run
// before this returns.
void TfrmPrincipal::protegido(const std::function<void()>& acao) {
    servico_.errosDepuracao.executaProtegido(acao);
}

// Hiding and restoring

void TfrmPrincipal::minimizaAplicacao() {
    // Only a window on screen is marked minimized. One never shown (a start hidden in the tray)
    // marked so would be mapped iconified when it is restored, and the window manager's report of
    // that would send it straight back to the tray: the first double click would do nothing.
    const bool naTela = isVisible();
    // Hidden before the state changes: changeEvent acts only on a visible window, so the minimized
    // mark set below does not call this method again. After this line isVisible is false, which is
    // why it was read beforehand.
    hide();
    if (naTela) {
        setWindowState(windowState() | Qt::WindowMinimized);
    }
    // Until Abrir1Click clears it, changeEvent ignores further reports of a minimized window.
    naBandeja_ = true;
    trayiconPrincipal->show();
    trayiconPrincipal->setToolTip(Titulo);
    trayiconPrincipal->showMessage(Titulo, Titulo, QSystemTrayIcon::Information);
    emit balaoMostrado();
}

void TfrmPrincipal::Abrir1Click() {
    trayiconPrincipal->hide();
    naBandeja_ = false;
    // Showing the hidden window raises a showEvent of the program's own, and so FormShow reads the
    // history anew. The minimized mark left by minimizaAplicacao is then taken off and the other
    // state bits are kept.
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

// Events

void TfrmPrincipal::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Restoring from the task bar is the system's doing; showing the window is the program's.
    if (!evento->spontaneous()) {
        FormShow();
    }
}

void TfrmPrincipal::closeEvent(QCloseEvent* evento) {
    // formClose_ can veto the closing: false keeps the window open, while true, or no function
    // set, lets it close.
    if (formClose_ && !formClose_()) {
        evento->ignore();
        return;
    }
    evento->accept();
}

void TfrmPrincipal::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    // Catches the operator's minimize button. A window already hidden, or already in the
    // notification area, is left out, because its state changes are the program's own.
    if (evento->type() == QEvent::WindowStateChange && isMinimized() && isVisible() && !naBandeja_) {
        // The hiding waits until the present event has been handled. `naBandeja_` is tested again
        // then, because two queued calls, or a minimizing by another way, may have sent the window
        // there already.
        QTimer::singleShot(0, this, [this] {
            if (!naBandeja_) {
                minimizaAplicacao();
            }
        });
    }
}

bool TfrmPrincipal::eventFilter(QObject* objeto, QEvent* evento) {
    // `saindoDoCampo_` keeps a focus change caused by the check itself, such as a box it opens,
    // from starting the check a second time.
    if (evento->type() != QEvent::FocusOut || (objeto != edtHora && objeto != edtMin) || saindoDoCampo_) {
        return QWidget::eventFilter(objeto, evento);
    }
    // Only leaving the field for another control counts: a box or another window taking the
    // focus (the rule's own warning among them) does not.
    const Qt::FocusReason motivo = static_cast<QFocusEvent*>(evento)->reason();
    if (motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason) {
        return QWidget::eventFilter(objeto, evento);
    }
    auto* campo = static_cast<QLineEdit*>(objeto);
    // Remembered before the check, to tell a field the check emptied from one the operator left
    // empty. Only the first gets the focus back; otherwise the operator could not leave an empty
    // field.
    const bool tinhaTexto = !campo->text().isEmpty();
    saindoDoCampo_ = true;
    if (campo == edtHora) {
        edtHoraExit();
    } else {
        edtMinExit();
    }
    saindoDoCampo_ = false;
    if (tinhaTexto && campo->text().isEmpty() && campo->isEnabled() && campo->isVisible()) {
        // The focus is still on its way to the other control, so it is asked back only after this
        // event. With the field as the timer's context, the call is dropped if the field is
        // destroyed first.
        QTimer::singleShot(0, campo, [campo] { campo->setFocus(Qt::OtherFocusReason); });
    }
    // The base class does not consume the event, so the field still handles its own loss of focus
    // after the check.
    return QWidget::eventFilter(objeto, evento);
}
