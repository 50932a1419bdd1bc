/*
 * Maps the origin of a key or tempo value to its stored name and back.
 */
#include "core/music/MusicInfoSource.h"

namespace moravel::MusicInfoSources {

QString rawValue(MusicInfoSource source)
{
    switch (source) {
    case MusicInfoSource::tag:
        return QStringLiteral("tag");
    case MusicInfoSource::comment:
        return QStringLiteral("comment");
    case MusicInfoSource::title:
        return QStringLiteral("title");
    case MusicInfoSource::fileName:
        return QStringLiteral("fileName");
    }
    return {};
}

std::optional<MusicInfoSource> fromRawValue(const QString &text)
{
    // Matching goes through `rawValue`, so both directions share one spelling. A source added to
    // the enum must be added here too, or its name would not read back.
    for (MusicInfoSource s : {MusicInfoSource::tag, MusicInfoSource::comment, MusicInfoSource::title, MusicInfoSource::fileName})
        if (rawValue(s) == text)
            return s;
    return std::nullopt;
}

} // namespace moravel::MusicInfoSources
