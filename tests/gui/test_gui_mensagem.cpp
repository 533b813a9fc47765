#include "shell/gui/MensagemJanela.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct CaixaVista {
    QString titulo;
    QString texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    QList<QAbstractButton*> botoes;
    int largura = 0;
    QWidget* dono = nullptr;
    bool acimaDeTodas = false;
    bool ativa = false;
};

// Shows the box through TMensagemJanela and reads it while it is open, then presses its button.
CaixaVista mostra(const std::function<void(TMensagemSistema&)>& chamada) {
    CaixaVista vista;
    // Once the box is up and has settled.
    QTimer::singleShot(50, [&vista] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (caixa == nullptr) {
            return;
        }
        // Activation comes through the platform's events; the machine may be busy.
        (void)QTest::qWaitFor([caixa] { return caixa->isActiveWindow(); }, 5000);
        vista.titulo = caixa->windowTitle();
        vista.texto = caixa->text();
        vista.icone = caixa->icon();
        vista.botoes = caixa->buttons();
        vista.largura = caixa->width();
        vista.dono = caixa->parentWidget();
        vista.acimaDeTodas = caixa->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        vista.ativa = caixa->isActiveWindow();
        caixa->button(QMessageBox::Ok)->click();
    });
    TMensagemJanela mensagens;
    chamada(mensagens);
    return vista;
}

TEST(MensagemJanela, BoxesHaveTitleIconAndOneOkButton) {
    const struct {
        std::function<void(TMensagemSistema&)> chamada;
        const char* titulo;
        QMessageBox::Icon icone;
    } casos[] = {
        {[](TMensagemSistema& m) { m.MensagemErro("texto"); }, "Quelvano - Erro", QMessageBox::Critical},
        {[](TMensagemSistema& m) { m.MensagemAtencao("texto"); }, "Quelvano - Atenção", QMessageBox::Warning},
        {[](TMensagemSistema& m) { m.MensagemInformacao("texto"); }, "Informação", QMessageBox::Information},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo);
        const CaixaVista vista = mostra(c.chamada);
        EXPECT_EQ(vista.titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(vista.texto, "texto");
        EXPECT_EQ(vista.icone, c.icone);
        EXPECT_EQ(vista.botoes.size(), 1);
    }
}

// A box of the start-up comes before any window of the program: nothing of the program holds it
// up, so it keeps itself above the other programs' windows and takes the focus. Once the window is
// shown, a box belongs to it and stays on it.
TEST(MensagemJanela, BoxIsKeptInViewWithOrWithoutTheWindow) {
    const CaixaVista sozinha = mostra([](TMensagemSistema& m) { m.MensagemAtencao("sem janela"); });
    EXPECT_EQ(sozinha.dono, nullptr);
    EXPECT_TRUE(sozinha.acimaDeTodas);
    EXPECT_TRUE(sozinha.ativa);

    QWidget janela;
    janela.resize(300, 200);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    const CaixaVista comJanela = mostra([](TMensagemSistema& m) { m.MensagemAtencao("com janela"); });
    EXPECT_EQ(comJanela.dono, &janela);
    EXPECT_FALSE(comJanela.acimaDeTodas) << "above its window, not above every program";
    EXPECT_TRUE(comJanela.ativa);
}

// The window manager writes the title in the frame, in its own font (often bold and larger than
// the window's), beside an icon and up to three buttons: the box leaves room for all that even
// when its text is short.
TEST(MensagemJanela, BoxesLeaveRoomForTheirTitles) {
    QFont fonteTitulo = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    fonteTitulo.setBold(true);
    fonteTitulo.setPointSizeF(std::max(fonteTitulo.pointSizeF(), 11.0));
    const QFontMetrics titulo(fonteTitulo);
    const int moldura = 4 * 24;
    for (const auto& chamada : std::initializer_list<std::function<void(TMensagemSistema&)>>{
             [](TMensagemSistema& m) { m.MensagemErro("Ok"); },
             [](TMensagemSistema& m) { m.MensagemAtencao("Ok"); },
             [](TMensagemSistema& m) { m.MensagemInformacao("Ok"); },
             [](TMensagemSistema& m) {
                 m.Mensagem("Quelvano - Atenção: um título bem mais longo", "Ok", TTipoMensagem::Atencao);
             }}) {
        const CaixaVista vista = mostra(chamada);
        SCOPED_TRACE(vista.titulo.toStdString());
        ASSERT_FALSE(vista.titulo.isEmpty());
        EXPECT_GE(vista.largura, titulo.horizontalAdvance(vista.titulo) + moldura);
    }
}

} // namespace
