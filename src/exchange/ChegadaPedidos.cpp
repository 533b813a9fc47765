#include "exchange/ChegadaPedidos.h"

#include "exchange/IControlesTroca.h"
#include "exchange/TrocaPDV.h"

#include <QFileInfo>

namespace {

const QString PrefixoPedido = QStringLiteral("RETAG.");

bool mesmaPasta(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

TChegadaPedidos::TChegadaPedidos(TrocaPDV& troca, const IControlesTroca& controles, QObject* parent)
    : QObject(parent), troca_(troca), controles_(controles) {
    connect(&observador_, &TObservadorPasta::chegou, this, &TChegadaPedidos::aoChegar);
    // A folder that went away and came back is watched again from the timer's next tick on.
    connect(&troca_.tmStatusSaldoCli, &QTimer::timeout, this, &TChegadaPedidos::rearma);
}

void TChegadaPedidos::ativa(bool ligado) {
    ligado_ = ligado;
    if (!ligado) {
        observador_.para();
        return;
    }
    rearma();
}

void TChegadaPedidos::rearma() {
    if (!ligado_ || observador_.observando()) {
        return;
    }
    const QString manda = controles_.PathManda();
    if (mesmaPasta(manda, controles_.PathRecebe())) {
        return;
    }
    // A folder that cannot be watched is left to the timer alone.
    QString erro;
    observador_.observa(manda, PrefixoPedido, erro);
}

void TChegadaPedidos::aoChegar() {
    // The switch decides, as it does for the timer: an arrival while it is off starts nothing.
    if (!ligado_ || !controles_.tsPrincipalLigado()) {
        return;
    }
    troca_.tmStatusSaldoCliTimer();
}
