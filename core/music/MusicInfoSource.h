#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace moravel {

// Where a track's key or tempo value came from.
enum class MusicInfoSource { tag, comment, title, fileName };

namespace MusicInfoSources {
QString rawValue(MusicInfoSource source);
// Exactly "tag", "comment", "title" or "fileName"; anything else gives none.
std::optional<MusicInfoSource> fromRawValue(const QString &text);
} // namespace MusicInfoSources

inline size_t qHash(MusicInfoSource source, size_t seed = 0)
{
    return ::qHash(MusicInfoSources::rawValue(source), seed);
}

} // namespace moravel
