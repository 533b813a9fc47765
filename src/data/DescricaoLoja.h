#pragma once

#include <QString>

// Text of the computed store-list column DESCRICAO: the code zero-filled to three digits, "  -  "
// and the store name, at most 60 characters ("000  -  Todas").
QString DescricaoLoja(int codLoja, const QString& desLoja);
