#pragma once

#include <QString>

// The folder check of the button "Verificar se Existe arquivo na pasta": whether the send folder
// holds any entry (file, folder or other) whose name matches RETAG.* without regard to case. A
// missing or unreadable folder holds none.
bool existeArquivoRetag(const QString& aPastaManda);
