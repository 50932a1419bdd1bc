#pragma once

#include "core/tags/MP3Header.h"
#include "core/tags/TrackProperties.h"
#include "platform/AssetMetadata.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <vector>

namespace moravel {

// Lists everything the program can tell about one audio file for the properties window:
// every tag the media framework finds (read-only, without the tag bridge or rating rules),
// the file's place, size and dates, the facts of its audio stream, and its pictures.
//
// Stateless apart from constant tables built once; calls for different files may run on
// several threads at once. Nothing here throws: a part of the file that cannot be read only
// leaves out the rows that depend on it. Numbers and dates follow the default QLocale.
namespace PropertiesReader {

// Row labels by identifier key (as TagReader::fieldKey forms it): "tpe1" → "Artist" ….
const QHash<QString, QString> &labelTable();
// The order of the known labels in the tags list; every other label ranks after them.
const std::vector<QString> &tagOrder();
// The keys whose value names the file's encoder: "tsse", "©too", "tenc".
const std::vector<QString> &encoderKeys();
// The texts that mean true for a compilation flag: "1", "true", "yes".
const std::vector<QString> &yesValues();

// One tag as read: the item's identifier (empty when it has none), its description, and its
// value trimmed (never empty).
struct RawEntry {
    QString identifier;
    std::optional<QString> description;
    QString value;

    friend bool operator==(const RawEntry &, const RawEntry &) = default;
};

// What the reading asks about one file; each answer may be missing on its own.
class Source {
public:
    struct FileFacts {
        std::optional<qint64> size; // bytes
        std::optional<QDateTime> created;
        std::optional<QDateTime> modified;
    };
    struct AudioFile {
        double sampleRate = 0; // Hz
        int channelCount = 0;
        std::int64_t length = 0; // sample frames
    };

    virtual ~Source() = default;
    // Every metadata item in the framework's order; none when they cannot be read.
    virtual std::optional<std::vector<AssetMetadata::Item>> metadata() = 0;
    // None when the file's status cannot be read.
    virtual std::optional<FileFacts> fileFacts() = 0;
    // The file opened for decoding (its format and length only); none when that fails.
    virtual std::optional<AudioFile> audioFile() = 0;
    // None when the file cannot be probed or has no audio stream.
    virtual std::optional<AssetMetadata::AudioTrack> firstAudioTrack() = 0;
    // None for files not named ".mp3" and for what holds no MP3 stream.
    virtual std::optional<MP3Header::Stream> mp3Stream() = 0;
};

// The properties of a local file. Synchronous (meant for background tasks).
TrackProperties read(const QUrl &url);
// The same over any source; `url` gives the file's name, folder and extension.
TrackProperties readFrom(Source &source, const QUrl &url);

// The tags list from raw entries: known labels in `tagOrder`, then the others (user texts by
// their description, anything else by its key, upper-cased) in text order. Only the first
// value of a known label is kept, except that comments are joined with "; "; other labels keep
// each distinct value once.
std::vector<TrackProperties::Field> tagFields(const std::vector<RawEntry> &entries);
// Whether a known row comes before another: by `tagOrder`, then by text order of the labels.
bool sortsBefore(const TrackProperties::Field &a, const TrackProperties::Field &b);
// "3:25.077": the time to the nearest millisecond.
QString durationText(double seconds);
// "MP3", "AAC", "FLAC", "PCM (WAV)" …: the codec by its four-character format ID, else the
// file extension upper-cased.
QString codecName(std::uint32_t formatID, const QString &pathExtension);
// A date in the locale's abbreviated date form with its time to the second, in local time:
// "Mar 5, 2024 3:04:05 PM".
QString dateText(const QDateTime &date, const QLocale &locale);

} // namespace PropertiesReader
} // namespace moravel
