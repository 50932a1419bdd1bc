/*
 * Turns single track values into display text through independent functions that hand no results
 * to one another. Fractional inputs pass through `finiteValue` first, so a missing number and one
 * that is not finite take the same path. Where rounding could change the sign, the decimals or the
 * unit, these are chosen from the rounded value. `bpm` and `sampleRate` share `tenths`; `date`
 * writes in the locale it is given, `size` in the default one.
 */
#include "core/tracks/TrackFormat.h"

#include "core/base/FiniteNumber.h"
#include "core/base/Text.h"

#include <QRegularExpression>

#include <cmath>

namespace moravel::TrackFormat {

namespace {

// A value rounded to a tenth, written without decimals when whole. Huge values are written
// in full rather than squeezed into an integer type.
QString tenths(double value)
{
    // Multiplying by ten can overflow a huge finite value to infinity; such a value is kept as it
    // is.
    const double scaled = value * 10;
    double rounded = std::isfinite(scaled) ? std::round(scaled) / 10 : value;
    rounded += 0.0; // no "-0"
    // Tested after rounding: 127.96 becomes 128.0 and is written "128".
    if (rounded == std::floor(rounded))
        return QString::asprintf("%.0f", rounded);
    return QString::asprintf("%.1f", rounded);
}

} // namespace

QString time(std::optional<double> seconds)
{
    double whole = std::floor(finiteValue(seconds).value_or(0));
    if (!(whole > 0))
        whole = 0;
    // Whole seconds below 3600 fit an int; from there the hours stay a double, so a huge value
    // cannot overflow. 3725 gives 1 hour and a rest of 125, hence "1:02:05".
    if (whole < 3600) {
        const int s = int(whole);
        return QString::asprintf("%d:%02d", s / 60, s % 60);
    }
    const double hours = std::floor(whole / 3600);
    const int rest = int(std::fmod(whole, 3600));
    return QString::asprintf("%.0f:%02d:%02d", hours, rest / 60, rest % 60);
}

QString bpm(std::optional<double> value)
{
    const auto v = finiteValue(value);
    return v ? tenths(*v) : QString();
}

QString sampleRate(std::optional<double> hertz)
{
    const auto v = finiteValue(hertz);
    if (!v || *v <= 0)
        return {};
    return tenths(*v / 1000);
}

QString cutoff(std::optional<double> hertz)
{
    const auto v = finiteValue(hertz);
    if (!v || *v <= 0)
        return {};
    // The decimal stays even when it is zero: 16000 gives "16.0 kHz".
    return QString::asprintf("%.1f kHz", *v / 1000);
}

QString bitrate(std::optional<int> kbps)
{
    return kbps ? QString::number(*kbps) : QString();
}

QString date(const std::optional<QDateTime> &value, const QLocale &locale)
{
    if (!value || !value->isValid())
        return {};
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1String("MMM")) || format.contains(QLatin1String("ddd"))) {
        format = QStringLiteral("yyyy-MM-dd"); // a short form that spells out names is not numeric
    } else if (!format.contains(QLatin1String("yyyy"))) {
        // Matches exactly two y's, so "dd.MM.yy" becomes "dd.MM.yyyy".
        static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
        format.replace(twoDigitYear, QStringLiteral("yyyy"));
    }
    // Converted to local time before the date is taken, as the day can differ between zones.
    return locale.toString(value->toLocalTime().date(), format);
}

QString loudness(std::optional<double> lufs)
{
    const auto v = finiteValue(lufs);
    if (!v)
        return {};
    const QString number = QString::asprintf("%.1f", std::fabs(*v));
    // Decided on the rounded text: −0.04 gives "0.0" and so no sign.
    const bool negative = *v < 0 && number != QLatin1String("0.0");
    return (negative ? QStringLiteral("\u2212") : QString()) + number + QStringLiteral(" LUFS");
}

QString size(std::optional<qint64> bytes)
{
    if (!bytes)
        return {};
    const bool negative = *bytes < 0;
    // Negated as unsigned, since the lowest qint64 has no positive counterpart in its own type.
    const quint64 magnitude = negative ? quint64(0) - quint64(*bytes) : quint64(*bytes);
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < 1000)
        return sign + QString::number(magnitude) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    constexpr int unitCount = 6;
    int unit = 0;
    double scale = 1000;
    while (unit + 1 < unitCount && double(magnitude) >= scale * 1000) {
        scale *= 1000;
        ++unit;
    }
    // Kilobytes are whole, megabytes carry one decimal, larger units two.
    auto decimalsOf = [](int u) { return u == 0 ? 0 : u == 1 ? 1 : 2; };
    auto rounded = [&](int u, double s) {
        const double factor = std::pow(10.0, decimalsOf(u));
        return std::round(double(magnitude) / s * factor) / factor;
    };
    double value = rounded(unit, scale);
    // Rounding can reach the next unit: 999,999 bytes round to 1000 KB and are worked out again as
    // 1 MB.
    if (value >= 1000 && unit + 1 < unitCount) {
        scale *= 1000;
        ++unit;
        value = rounded(unit, scale);
    }
    const QLocale locale;
    QString number = locale.toString(value, 'f', decimalsOf(unit));
    const QString point = locale.decimalPoint();
    // Zeros are cut only behind a decimal point: "5.0" becomes "5", while a whole "500" keeps its
    // zeros.
    if (number.contains(point)) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    return sign + number + u' ' + QLatin1String(units[unit]);
}

TitleParts titleParts(QStringView title)
{
    const QString trimmed = Text::trimmedBlanks(title);
    if (trimmed.isEmpty())
        return {trimmed, std::nullopt};
    QChar opening;
    if (trimmed.back() == u')')
        opening = u'(';
    else if (trimmed.back() == u']')
        opening = u'[';
    else
        return {trimmed, std::nullopt};
    const qsizetype at = trimmed.lastIndexOf(opening);
    // No split when the opening bracket is absent or starts the title. "Song (Live) (Edit)" gives
    // "Song (Live)" and "(Edit)".
    if (at <= 0)
        return {trimmed, std::nullopt};
    QString mainTitle = Text::trimmedBlanks(QStringView(trimmed).left(at));
    if (mainTitle.isEmpty())
        return {trimmed, std::nullopt};
    return {std::move(mainTitle), trimmed.mid(at)};
}

} // namespace moravel::TrackFormat
