/*
 * Empties the connection values and puts Tipo back to 0, which also means Firebird.
 */
#include "data/DadosConexao.h"

void TDadosConexao::Limpa() {
    Tipo = 0;
    Servidor.clear();
    LocalGestao.clear();
    LibraryName.clear();
    VendorLib.clear();
    Usuario.clear();
    Senha.clear();
    DriverName.clear();
}
