// Screenshots of the main window for docs/: a demo installation in a temporary folder (demo
// database with a few registered consultations, real exchange folders), started as the program
// starts, each tab rendered offscreen into docs/quelvano-<tab>.png.
//
//   quelvano_capturas [output folder]   (default: the source tree's docs/)

#include "monitor/LogAplicacao.h"
#include "shell/Inicializacao.h"
#include "shell/ServicoQuelvano.h"
#include "shell/gui/TfrmPrincipal.h"
#include "support/BaseGestaoTeste.h"
#include "support/MensagemTeste.h"
#include "support_gui/ControlesJanela.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTableView>
#include <cstdio>

namespace {

// Returns one INSERT ending in a semicolon, so several results can be joined into one script. The
// date is the day of the run; the caller gives the hour. The amounts are in a second template
// because the first has used the markers %1 to %9; there the numbering starts again. They go in
// unquoted, so they need a decimal point, as in "123.45".
QString consulta(const QString& hora, int loja, int pdv, const QString& cpf, const QString& cliente,
                 const QString& status, const QString& cheqsat, const QString& mensagem,
                 const QString& limite, const QString& venda, const QString& saldoAnt,
                 const QString& saldoPost) {
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    return QStringLiteral(
               "INSERT INTO TAB_QUELVANO (COD_LOJA, NUM_PDV, DTA_CONSULTA, NUM_CGC_CPF, DES_CLIENTE, "
               "STATUS, CHEQSAT, MENSAGEM, FINALIZADORA, VAL_LIMITE, VAL_VENDA, VAL_SALDO_ANT, "
               "VAL_SALDO_POST, OPERADOR_CX, FISCAL_CX) VALUES (%1, %2, '%3 %4', '%5', '%6', '%7', "
               "'%8', '%9', 'A01', ")
               .arg(loja)
               .arg(pdv)
               .arg(hoje, hora, cpf, cliente, status, cheqsat, mensagem) +
           QStringLiteral("%1, %2, %3, %4, 'OPERADOR1', 'FISCAL0000000001');\n")
               .arg(limite, venda, saldoAnt, saldoPost);
}

// Handling one event can post others, for instance a layout change followed by a repaint, so the
// queue is processed several times. It does not wait for any time to pass.
void espera() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// Lets the pending layout and painting finish before taking the picture, since the caller has
// usually just changed tabs. The path is printed to stdout when saved and to stderr when not, and
// the result goes into the exit code.
bool grava(QWidget& janela, const QString& pasta, const QString& nome) {
    espera();
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("quelvano-%1.png").arg(nome));
    const bool ok = janela.grab().save(arquivo);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "gravado" : "falhou", qPrintable(arquivo));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads this variable while QApplication is being constructed, so it has to be set before
    // that. A value already present is kept, which allows running on a visible platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    TfrmPrincipal::aplicaEstilo(app);
    const QString saida =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUELVANO_SOURCE_DIR "/docs");
    QDir().mkpath(saida);

    BaseGestaoTeste base(ConteudoBase::Demo);
    // The program folder and both exchange folders are created inside the folder of the demo
    // database, so the installation does not touch a real one.
    QDir raiz(base.pasta());
    raiz.mkpath(QStringLiteral("exe"));
    raiz.mkpath(QStringLiteral("pdv/manda"));
    raiz.mkpath(QStringLiteral("pdv/recebe"));
    const QString exe = raiz.filePath(QStringLiteral("exe"));
    base.executaSql(
        consulta("14:32:10", 1, 3, "52998224725", "MARIA DA SILVA", "NC", "OFF", "NADA CONSTA", "1500",
                 "123.45", "1126.15", "1002.70") +
        consulta("14:30:02", 2, 1, "11144477735", "JOSE PEREIRA", "03", "CCF", "CONSULTAR CHEQUES", "800",
                 "950", "700", "-250") +
        consulta("14:12:47", 1, 5, "ABORTADO", "", "NC", "OUT", "NAO CADASTRADO", "0", "45.9", "0", "0") +
        consulta("13:58:31", 2, 2, "39053344705", "ANA SOUZA", "NC", "", "LIMITE EXCEDIDO", "300", "410",
                 "120", "-290") +
        consulta("11:05:09", 1, 3, "12345678909", "CARLOS LIMA", "51", "NC", "CPF INVALIDO", "0", "10", "0",
                 "0"));

    // The configuration has to be in the program folder before start-up reads it. Fields 23 and 24
    // take the folders for requests and replies created above.
    SconfTeste sconf = SconfTeste::firebirdLocal(base.caminho());
    sconf.campos[23] = raiz.filePath(QStringLiteral("pdv/manda"));
    sconf.campos[24] = raiz.filePath(QStringLiteral("pdv/recebe"));
    sconf.grava(QDir(exe).filePath(QStringLiteral("sconf.xml")));

    MensagemTeste mensagens;
    // Nobody can see or answer a dialog on the offscreen platform, so messages go to stderr, where
    // they explain a failed start.
    mensagens.aoMostrar = [](const MensagemTeste::Registro& r) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(r.titulo), qPrintable(r.texto));
    };
    // Answers every environment variable with an empty text, so the pictures do not depend on the
    // settings of the machine.
    AmbienteSistema ambiente{exe, [](const QString&) { return QString(); }};
    TServicoQuelvano servico(mensagens, ambiente);
    servico.parametros.setPastaIni(exe);
    TfrmPrincipal frm(servico, mensagens);
    TLogAplicacao log(servico.dm);
    // Follows the program's own order: the window exists first because it supplies the start-up
    // steps, and it receives the result even when that result says to stop. Only then is the run
    // abandoned with code 1.
    const ResultadoInicializacao resultado =
        ExecutaInicializacao(servico, mensagens, log, frm.passosInicio());
    frm.aposInicializacao(resultado);
    if (resultado.encerrar) {
        std::fprintf(stderr, "a instalação de demonstração não iniciou\n");
        return 1;
    }
    servico.parametros.setEnvDescConv(true);
    // The entries from here on give the occurrences and debug tabs something to show. Debug mode
    // is switched on before the three debug lines are sent.
    servico.errosDepuracao.GravaMTabErro(
        QStringLiteral("Erro ao tentar reconectar-se ao banco de dados unavailable database"));
    servico.errosDepuracao.appevPrincipalException(QStringLiteral("Hora informada inválida"));
    servico.errosDepuracao.setModoDepuracao(true);
    servico.errosDepuracao.PR_ModoDepuracao(QStringLiteral("Início do ciclo"));
    servico.errosDepuracao.PR_ModoDepuracao(QStringLiteral("Entrada - Z0000010100000000000000052998224725"));
    servico.errosDepuracao.PR_ModoDepuracao(QStringLiteral("Saida - Z00000101000000001001"));

    frm.show();
    bool ok = true;
    auto* pcPrincipal = controle<QTabWidget>(frm, "pcPrincipal");
    auto* pcLog = controle<QTabWidget>(frm, "pcLog");
    auto* PageControl1 = controle<QTabWidget>(frm, "PageControl1");
    auto* DBGridQuelvano = controle<QTableView>(frm, "DBGridQuelvano");
    pcPrincipal->setCurrentWidget(controle<QWidget>(frm, "tbQuelvano"));
    espera(); // the grid fetches the rows it shows
    // Selects the second row, fifth column. Before the rows are fetched the model would give an
    // invalid index and nothing would be selected.
    DBGridQuelvano->setCurrentIndex(DBGridQuelvano->model()->index(1, 4));
    // The &= operator evaluates its right side even when ok is already false, so one picture that
    // cannot be saved does not prevent the others; && would skip them.
    ok &= grava(frm, saida, QStringLiteral("consultas"));
    pcLog->setCurrentWidget(controle<QWidget>(frm, "tbsLogApp"));
    ok &= grava(frm, saida, QStringLiteral("log"));
    pcLog->setCurrentWidget(controle<QWidget>(frm, "tbsConsultas"));
    pcPrincipal->setCurrentWidget(controle<QWidget>(frm, "tbParametros"));
    // The names follow the order of the inner pages, starting at the current one: each pass takes
    // the picture and then moves one page on. A page inserted between them would shift the file
    // names.
    for (const QString& nome :
         {QStringLiteral("parametros-comportamento"), QStringLiteral("parametros-cheques"),
          QStringLiteral("parametros-caminhos")}) {
        ok &= grava(frm, saida, nome);
        PageControl1->setCurrentIndex(PageControl1->currentIndex() + 1);
    }
    pcPrincipal->setCurrentWidget(controle<QWidget>(frm, "tbOcorrencias"));
    ok &= grava(frm, saida, QStringLiteral("ocorrencias"));
    pcPrincipal->setCurrentWidget(controle<QWidget>(frm, "tbLog"));
    ok &= grava(frm, saida, QStringLiteral("depuracao"));
    // The debug tab is still the current one, so this picture shows the same page with the
    // exchange switched on. It is switched off again before the window and the service are
    // destroyed.
    servico.setTsPrincipal(true);
    ok &= grava(frm, saida, QStringLiteral("ativado"));
    servico.setTsPrincipal(false);
    return ok ? 0 : 1;
}
