#pragma once

#include "core/music/CamelotKey.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace moravel {

// How a key is spelled when it is shown or written into a tag.
enum class KeyNotation { musical, camelot, openKey };

namespace KeyNotations {

inline constexpr std::array<KeyNotation, 3> allCases = {KeyNotation::musical, KeyNotation::camelot,
                                                        KeyNotation::openKey};

// The stored name: "musical", "camelot", "openKey".
QString rawValue(KeyNotation notation);
// Exactly a raw value; anything else gives none.
std::optional<KeyNotation> fromRawValue(const QString &text);
// "Musical", "Camelot", "Open Key".
QString label(KeyNotation notation);

// The key in that notation: "Am", "8A", "1m".
QString text(KeyNotation notation, CamelotKey key);
// Open Key: "1d" for 8B, "1m" for 8A, "6m" for 1A.
QString openKeyText(CamelotKey key);
// The note name, sharp or flat as DJs usually write it, with "m" for minor: "Am", "F#", "Dbm".
QString musicalName(CamelotKey key);

} // namespace KeyNotations

inline size_t qHash(KeyNotation notation, size_t seed = 0)
{
    return ::qHash(KeyNotations::rawValue(notation), seed);
}

} // namespace moravel
