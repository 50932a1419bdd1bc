#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace moravel {

// The texts of single track values, as every view shows them. Each gives the empty text
// for a missing or unusable value (time counts it as 0:00). Numbers that are not finite
// count as missing.
namespace TrackFormat {

// "3:07" below an hour, "1:02:05" from an hour; the fraction of a second is dropped.
QString time(std::optional<double> seconds);
// Rounded to a tenth: "128", "127.5". Measured tempos are written into tags in this form.
QString bpm(std::optional<double> bpm);
// In kHz without unit, rounded to a tenth: "44.1", "48".
QString sampleRate(std::optional<double> hertz);
// "16.5 kHz".
QString cutoff(std::optional<double> hertz);
QString bitrate(std::optional<int> kbps);
// A numeric date without the time, in the user's time zone.
QString date(const std::optional<QDateTime> &date, const QLocale &locale);
// "−14.2 LUFS" with a real minus sign; "0.0 LUFS" for values that round to zero.
QString loudness(std::optional<double> lufs);
// Decimal file sizes: "512 bytes", "5 MB", "1.5 MB", "2.35 GB".
QString size(std::optional<qint64> bytes);

struct TitleParts {
    QString mainTitle;
    // The trailing bracketed part with its brackets, as in "(Extended Mix)".
    std::optional<QString> version;

    friend bool operator==(const TitleParts &, const TitleParts &) = default;
};

// Splits a trailing "(…)" or "[…]" off a title; the brackets are cut at the last opening one.
TitleParts titleParts(QStringView title);

} // namespace TrackFormat
} // namespace moravel
