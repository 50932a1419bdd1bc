#pragma once

#include <QLatin1String>
#include <QString>

#include <optional>

namespace moravel {

// Star ratings (1 to 5; no rating is absence, never 0) and the forms they take in files:
// ID3v2 popularimeter frames (an owner and a byte 0–255), the MP4 item "rate" and the
// property "RATING" (both as text).
namespace TrackRating {

struct Range {
    int lowerBound;
    int upperBound;
    constexpr bool contains(int stars) const { return stars >= lowerBound && stars <= upperBound; }
};
inline constexpr Range range{1, 5};

// The owner of the popularimeter frames this program writes.
inline constexpr QLatin1String popmOwner{"Windows Media Player 9 Series"};
inline constexpr QLatin1String mp4Item{"rate"};
// The owner a DJ application writes its frames under, on a scale of 51 per star. Only read.
inline constexpr QLatin1String djOwner{"traktor@native-instruments.de"};

// "1" to "5"; none for anything else.
std::optional<QString> text(std::optional<int> stars);
// 0, 1, 64, 128, 196, 255 for 0 to 5 stars; counts outside 0–5 are limited first.
int popmValue(int stars);
// "20" to "100"; none below 1 star, counts above 5 count as 5.
std::optional<QString> percentText(int stars);

// The stars of one popularimeter frame, by the scale of its owner; none for 0 or less.
std::optional<int> stars(const QString &owner, qint64 value);
// The stars of the tag bridge's popularimeter listing ("owner\tvalue" lines). Our own
// owner's first frame decides alone; otherwise the first frame with a value above 0.
std::optional<int> fromPopmList(const QString &listing);
// The stars of a rating text: a fraction of one (below 1), a star count (1 to 5) or a
// percentage (above 5, up to 100). The decimal point is "." or ",", whatever the locale.
std::optional<int> fromText(const QString &text);
// The stars a rating field's edited text sets: a whole decimal number with an optional sign,
// spaces and tabs around it allowed, limited to 0–5; anything else counts as 0.
int starCount(const QString &text);

} // namespace TrackRating
} // namespace moravel
