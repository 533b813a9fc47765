#include "shell/gui/MensagemJanela.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct CaixaVista {
    QString titulo;
    QString texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    QList<QAbstractButton*> botoes;
};

// Shows the box through TMensagemJanela and reads it while it is open, then presses its button.
CaixaVista mostra(const std::function<void(TMensagemSistema&)>& chamada) {
    CaixaVista vista;
    QTimer::singleShot(0, [&vista] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (caixa == nullptr) {
            return;
        }
        vista.titulo = caixa->windowTitle();
        vista.texto = caixa->text();
        vista.icone = caixa->icon();
        vista.botoes = caixa->buttons();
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

} // namespace
