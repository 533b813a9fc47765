#include "util/DateTime.h"

#include <QTime>
#include <cmath>

namespace {

constexpr qint64 MsPorDia = 86400000;

QDate epoca() {
    return QDate(1899, 12, 30);
}

// The classic layout: the integer part counts days (negative before the epoch) and the time of
// day is the absolute value of the fraction, so 29/12/1899 06:00 is -1.25, not -0.75.
double compoe(qint64 dia, qint64 ms) {
    const double fracao = static_cast<double>(ms) / static_cast<double>(MsPorDia);
    return dia >= 0 ? static_cast<double>(dia) + fracao : static_cast<double>(dia) - fracao;
}

struct Partes {
    qint64 dia = 0;
    qint64 ms = 0;
};

Partes decompoe(double dias) {
    if (!std::isfinite(dias)) {
        return {};
    }
    const double inteiro = std::trunc(dias);
    qint64 ms = std::llround(std::fabs(dias - inteiro) * static_cast<double>(MsPorDia));
    // Rounding to the millisecond must not carry the time of day into the next day.
    if (ms >= MsPorDia) {
        ms = MsPorDia - 1;
    }
    return {static_cast<qint64>(inteiro), ms};
}

} // namespace

DateTime DateTime::fromQDateTime(const QDateTime& valor) {
    if (!valor.isValid()) {
        return DateTime();
    }
    const QDateTime local = valor.timeSpec() == Qt::LocalTime ? valor : valor.toLocalTime();
    return DateTime(compoe(epoca().daysTo(local.date()), local.time().msecsSinceStartOfDay()));
}

DateTime DateTime::fromQDate(const QDate& data) {
    if (!data.isValid()) {
        return DateTime();
    }
    return DateTime(compoe(epoca().daysTo(data), 0));
}

DateTime DateTime::now() {
    return fromQDateTime(QDateTime::currentDateTime());
}

DateTime DateTime::today() {
    return fromQDate(QDate::currentDate());
}

QDateTime DateTime::toQDateTime() const {
    const Partes p = decompoe(dias_);
    return QDateTime(epoca().addDays(p.dia), QTime::fromMSecsSinceStartOfDay(static_cast<int>(p.ms)));
}

QDate DateTime::date() const {
    return epoca().addDays(decompoe(dias_).dia);
}

DateTime DateTime::dateOnly() const {
    return DateTime(compoe(decompoe(dias_).dia, 0));
}

DateTime DateTime::addDays(int n) const {
    if (!std::isfinite(dias_)) {
        return *this;
    }
    const double inteiro = std::trunc(dias_);
    const double fracao = std::fabs(dias_ - inteiro);
    const double novo = inteiro + n;
    return DateTime(novo >= 0 ? novo + fracao : novo - fracao);
}
