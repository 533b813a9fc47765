#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the window's picture list that the history grid draws, 16 by 16: number 11 a
// red unhappy face, 12 a light-blue smiling face, 13 a short dash. Any other number gives a null
// pixmap.
QPixmap iconeGrade(int numero);

// The application's own icon (window and notification area) and the small pictures of the buttons.
QIcon iconeAplicacao();
QIcon iconePesquisar();
QIcon iconeLimpar();
