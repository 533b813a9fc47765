#pragma once

#include <QDate>
#include <QDateTime>

// Local date and time as days since 30 December 1899, the time of day being the fraction.
// The zero value (30 December 1899, midnight) stands where no date is stored.
class DateTime {
public:
    constexpr DateTime() = default;
    static constexpr DateTime fromDays(double dias) { return DateTime(dias); }
    static DateTime fromQDateTime(const QDateTime& valor);
    static DateTime fromQDate(const QDate& data);
    static DateTime now();
    static DateTime today();

    constexpr double days() const { return dias_; }
    constexpr bool isZero() const { return dias_ == 0.0; }
    QDateTime toQDateTime() const;
    // The calendar date; the time of day never rolls it over (23:59:59.999 stays on its day).
    QDate date() const;
    DateTime dateOnly() const;
    DateTime addDays(int n) const;

    constexpr bool operator==(const DateTime&) const = default;
    constexpr auto operator<=>(const DateTime&) const = default;

private:
    constexpr explicit DateTime(double dias) : dias_(dias) {}
    double dias_ = 0.0;
};
