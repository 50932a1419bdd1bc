/*
 * Decides by extension whether a file is playable, with the Ogg extensions joining the base set
 * only when the system decoder lists that type. The answer and the sets are function-local
 * statics, built once at first use, so the returned references stay valid.
 */
#include "core/tracks/AudioFormats.h"

#include "core/base/FileName.h"
#include "core/tracks/Track.h"
#include "platform/AudioCodecs.h"

namespace moravel::AudioFormats {

const QSet<QString> &baseExtensions()
{
    static const QSet<QString> set{"mp3", "m4a", "aac", "mp4", "wav", "wave", "aif", "aiff", "aifc", "flac", "caf"};
    return set;
}

const QSet<QString> &oggExtensions()
{
    static const QSet<QString> set{"ogg", "opus"};
    return set;
}

QList<std::uint32_t> readableFileTypes()
{
    return AudioCodecs::readableFileTypes();
}

bool readsOgg()
{
    static const bool answer = readableFileTypes().contains(AudioCodecs::fourCC("Oggf"));
    return answer;
}

const QSet<QString> &extensions()
{
    static const QSet<QString> set = readsOgg() ? baseExtensions() + oggExtensions() : baseExtensions();
    return set;
}

bool isAudioFileName(QStringView name)
{
    const QString extension = FileName::extension(name.toString());
    // The sets hold lower-case names, so "Song.MP3" matches only after this lowering.
    return !extension.isEmpty() && extensions().contains(extension.toLower());
}

bool isAudioFile(const QUrl &url)
{
    return isAudioFileName(FileName::pathOf(url));
}

} // namespace moravel::AudioFormats
