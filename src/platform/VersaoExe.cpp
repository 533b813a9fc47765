/*
 * Joins four version numbers into dotted text, such as 2.5.0.13.
 */
#include "platform/VersaoExe.h"

QString BuscaVersaoExe() {
    return QString::asprintf("%d.%d.%d.%d", QUELVANO_VERSION_MAJOR, QUELVANO_VERSION_MINOR,
                             QUELVANO_VERSION_PATCH, QUELVANO_VERSION_TWEAK);
}
