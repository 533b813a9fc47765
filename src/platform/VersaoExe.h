#pragma once

#include <QString>

// The executable's file version as "major.minor.release.build", set by the build.
QString BuscaVersaoExe();
