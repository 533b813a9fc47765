#pragma once

#include "shell/gui/ModelosGrade.h"

#include <QAbstractItemView>
#include <QObject>
#include <QTableView>
#include <stdexcept>
#include <string>

// A window's control found by its object name, as the operator's tools and the tests know it; the
// window keeps its layout to itself. A missing control (or one of another kind) fails the test
// with its name instead of crashing it.
template <class T>
T* controle(const QObject& janela, const char* nome) {
    T* encontrado = janela.findChild<T*>(QString::fromLatin1(nome));
    if (encontrado == nullptr) {
        throw std::runtime_error(std::string("the window has no control named ") + nome +
                                 " of the kind expected");
    }
    return encontrado;
}

// The row set shown by a grid of the window.
inline ModeloConsulta* modeloDe(const QTableView* grade) {
    auto* modelo = dynamic_cast<ModeloConsulta*>(grade->model());
    if (modelo == nullptr) {
        throw std::runtime_error("the grid does not show a consultation's row set");
    }
    return modelo;
}
