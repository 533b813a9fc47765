#pragma once

#include "data/DadosConexao.h"
#include "data/PacoteDadosXML.h"
#include "data/ParametrosSCONF.h"
#include "data/UUtilidades.h"

#include <QList>

// The columns of sconf.xml's dataset: CAMPO_01 to CAMPO_80 but CAMPO_59, 8-bit text of width 255.
QList<PacoteDadosXML::Coluna> colunasSCONF();

// Reads the installation file sconf.xml that `ambiente` finds, through `cdsSCONF`, into
// `parametros` and `dadosConexao`. Each value is de-obscured with the installation's key, then read
// as Windows-1252. Raises at the first failure; the values set before it stay. `cdsSCONF` is open
// only while the file is read.
void leSCONF(PacoteDadosXML& cdsSCONF, const AmbienteSistema& ambiente, ParametrosSCONF& parametros,
             TDadosConexao& dadosConexao);
