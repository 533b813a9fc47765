#pragma once

#include <QString>

namespace db {

// A result field declared by a statement: the column is delivered with this type and width, and a
// row appended through the statement cannot be posted while a required field has no value.
struct CampoDeclarado {
    enum class Tipo { Inteiro, InteiroCurto, Texto, TextoFixo, Float, Moeda, DataHora };
    QString nome;
    Tipo tipo = Tipo::Texto;
    int largura = 0; // texts: at most this many characters
    bool obrigatorio = false;
    QString rotulo;
};

} // namespace db
