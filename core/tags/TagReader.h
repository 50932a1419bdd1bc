#pragma once

#include "core/tags/EditableTags.h"
#include "core/tags/MP3Header.h"
#include "core/tags/TagField.h"
#include "core/tracks/TrackTags.h"
#include "platform/AssetMetadata.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <vector>

namespace moravel {

// One audio file's tags, rating, key and tempo with their sources, and its audio facts.
//
// The media framework's view of the file comes first; the tag bridge fills what it leaves
// empty and alone gives the rating; hints in comments and names fill key and tempo last; the
// MP3 header gives the VBR flag and the bitrate of MP3 files.
//
// Stateless apart from two constant tables; every function may run on several threads at
// once, each call with its own file handles. Nothing here throws: what cannot be read stays
// empty.
namespace TagReader {

// The tag fields that metadata identifiers name.
enum class Field { artist, title, album, genre, bpm, key, year, comment };

// One metadata value and the identifier it is kept under ("id3/TPE1", "itsk/%A9nam",
// "txxx/InitialKey").
struct Entry {
    QString identifier;
    QString value;
    friend bool operator==(const Entry &, const Entry &) = default;
};

// The entries of a file's metadata: ordinary items, then the ID3 user texts that name a
// tempo or a key.
struct Entries {
    std::vector<Entry> ordinary;
    std::vector<Entry> userTexts;
    friend bool operator==(const Entries &, const Entries &) = default;
};

struct LosslessInfo {
    bool isLossless = false;
    std::optional<int> bitDepth;
    friend bool operator==(const LosslessInfo &, const LosslessInfo &) = default;
};

// What the reading asks about one file. Each answer may be missing; each question is asked
// at most once per reading, and only when the reading needs its answer.
class Source {
public:
    struct AudioFile {
        double sampleRate = 0; // Hz
        std::int64_t length = 0; // sample frames
    };

    virtual ~Source() = default;
    // The media framework's metadata items; none when they cannot be read.
    virtual std::optional<std::vector<AssetMetadata::Item>> metadata() = 0;
    // The editable tags through the tag bridge, without the cover; none when the file cannot
    // be opened for tagging.
    virtual std::optional<EditableTags> editableTags() = 0;
    // None for files not named ".mp3" and for what holds no MP3 stream.
    virtual std::optional<MP3Header::Stream> mp3Stream() = 0;
    virtual std::optional<double> duration() = 0;
    virtual std::optional<AssetMetadata::AudioTrack> firstAudioTrack() = 0;
    // The file opened for decoding; none when that fails.
    virtual std::optional<AudioFile> audioFile() = 0;
    virtual std::optional<std::int64_t> fileSize() = 0;
    // Bytes of audio data, tags excluded; none when unknown or 0.
    virtual std::optional<std::int64_t> audioDataByteCount() = 0;
};

// The reading of a local file, through the platform's asset metadata, the tag bridge, the
// MP3 header reader and, only when the length or the rate is unknown, the audio file reader.
// Synchronous (meant for background tasks); never throws. A file that cannot be opened for
// decoding, and whose duration or sample rate the framework did not give, is not playable.
TrackTags read(const QUrl &url);
// The same over any source; `fileStem` is the file name without its extension, for hints.
TrackTags readFrom(Source &source, const QString &fileStem);

// The embedded cover picture: the framework's first artwork item with data, else the tag
// bridge's front cover; none when there is neither. Synchronous; never throws.
std::optional<QByteArray> artwork(const QUrl &url);

// Whether a stream of this four-character format is lossless, and its bit depth.
LosslessInfo losslessInfo(std::uint32_t formatID, std::uint32_t formatFlags, std::uint32_t bitsPerChannel);

// A stream's data rate in bits per second as kbps: divided as a 32-bit float and rounded,
// halves away from zero; none when that does not fit an integer.
std::optional<int> dataRateKbps(float bitsPerSecond);
// A whole file's average bitrate in kbps, rounded: only for a size and a duration above 0, and
// only when it is at least 1 and at most 640 (24,576 for a lossless stream); else none.
std::optional<int> fileSizeKbps(std::int64_t fileSize, std::optional<double> duration, bool isLossless);

// The first four-digit year from 1800 to 2099 anywhere in the text ("2019-05-01" → "2019").
std::optional<QString> year(const QString &text);

// An identifier as the field table keys it: lower case, "%a9" as "©", only what follows the
// last "/" and then the last ".".
QString fieldKey(const QString &identifier);
// The 32 keys of the field table.
const QHash<QString, Field> &fieldTable();
std::optional<Field> field(const QString &identifier);

// The entries of metadata items, in order. An ID3 user text becomes "txxx/" and its
// description without spaces, and is kept only when that names a tempo or a key.
Entries entries(const std::vector<AssetMetadata::Item> &items);
// A reading from entries: each field takes its first usable value.
TrackTags tags(const std::vector<Entry> &entries);
// The text, except an ID3v1 genre number in parentheses, "(17)", which is no genre.
std::optional<QString> genre(const QString &text);
// A tempo tag: "," read as ".", the whole text a finite decimal number above 0.
std::optional<double> tagBPM(const QString &text);
// Fills every field of `tags` still empty from the bridge's tags.
void fillMissing(TrackTags &tags, const EditableTags &bridge);
// One bridge value trimmed of white space and line breaks; none when nothing is left.
std::optional<QString> bridgeText(const EditableTags &bridge, TagField field);

} // namespace TagReader
} // namespace moravel
