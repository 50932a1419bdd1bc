#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace TagLib {
class File;
class IOStream;
} // namespace TagLib

namespace moravel {

class FileBlocks;

// What a media framework tells about one audio file without decoding it: the items of every
// tag it carries, its duration, and the facts of its first audio stream.
//
// The file is parsed once, by TagLib, read-only (writing goes elsewhere): that one parse gives
// the items, serves the tag bridge's reading handles (tagFile) and, where the container states
// them exactly, the stream facts. The stream facts are those FFmpeg's demuxer gives, to the
// last bit; FFmpeg itself is opened only for files whose facts the parse and the container's
// own headers cannot tell that way (an MP3 without an encoder header, Opus, HE-AAC, …).
//
// One object stands for one file. Each fact is read on first use and kept, so one object
// serves every question about its file; each may be missing on its own ("none": that part
// of the file could not be read). An object belongs to one thread at a time; objects for
// different files (or the same file) may be used on different threads at once.
class AssetMetadata {
public:
    // The value kept as the common key of a picture item.
    static constexpr const char *artworkKey = "artwork";

    // One metadata item, as the tag stores it.
    struct Item {
        // The key space, a slash and the key:
        //   "id3/" + the frame ID of an ID3v2 frame (MP3, WAV, AIFF, FLAC): "id3/TPE1", "id3/TXXX";
        //   "itsk/" + the atom name of an MP4 item, with © written as %A9: "itsk/%A9nam", "itsk/tmpo";
        //   "itlk/" + mean + "." + name of an MP4 free-form item: "itlk/com.apple.iTunes.initialkey";
        //   "xiph/" + the field name of a Vorbis comment (FLAC, Ogg): "xiph/ARTIST";
        //   "flac/PICTURE" for a FLAC picture block.
        std::optional<QString> identifier;
        // "artwork" for pictures; nothing else has one.
        std::optional<QString> commonKey;
        // Text values; several values of one frame are joined with "; ". A numeric ID3v1 genre
        // reference in a genre frame keeps its parenthesised form, "(17)".
        std::optional<QString> stringValue;
        // The decimal text of a numeric value (MP4 tempo, flags, counts).
        std::optional<QString> numberValue;
        // The bytes of a picture, or of a value that is neither text nor number.
        std::optional<QByteArray> dataValue;
        // The description of an ID3 user text, user link, comment or lyrics frame.
        std::optional<QString> info;

        friend bool operator==(const Item &, const Item &) = default;
    };

    // The stream described in the four-character codes of audio stream descriptions:
    // '.mp3', 'aac ', 'aach', 'aacp', 'alac', 'flac', 'lpcm', 'opus', 'vorb' …; 0 for a codec
    // with no such code.
    struct StreamDescription {
        double sampleRate = 0;           // Hz
        std::uint32_t formatID = 0;
        // 'lpcm': float (1), big-endian (2), signed integer (4), packed (8).
        // 'flac', 'alac': the source depth, 1 = 16, 2 = 20, 3 = 24, 4 = 32 bits (0 for others).
        std::uint32_t formatFlags = 0;
        // 'lpcm': the sample size. 'flac', 'alac': the depth only when the flags cannot name
        // it; else 0, as for every compressed stream.
        std::uint32_t bitsPerChannel = 0;

        // 'flac', 'alac': the source depth in bits, in the flags where they name it, else in
        // `bitsPerChannel`; nothing for none.
        void setLosslessDepth(int bits);
        // The depth `setLosslessDepth` gave; none when it gave none.
        std::optional<int> losslessDepth() const;

        friend bool operator==(const StreamDescription &, const StreamDescription &) = default;
    };

    struct AudioTrack {
        // Bits per second: the stream's bytes over its duration (the stated rate for PCM).
        // None for a bare MP3 stream, whose frame headers are the better witness, and when the
        // bytes or the duration are unknown.
        std::optional<float> estimatedDataRate;
        std::optional<StreamDescription> description;

        friend bool operator==(const AudioTrack &, const AudioTrack &) = default;
    };

    // The duration, the first audio stream and its bytes, as FFmpeg's demuxer states them.
    struct Facts {
        std::optional<double> duration;
        std::optional<AudioTrack> track;
        std::optional<std::int64_t> audioBytes;

        friend bool operator==(const Facts &, const Facts &) = default;
    };

    // Where the stream facts come from: the tag parse wherever it can tell them, or FFmpeg's
    // demuxer for every file (what the parse must agree with; for comparisons).
    enum class FactSource { tagParseFirst, demuxerOnly };

    explicit AssetMetadata(QString path, FactSource factSource = FactSource::tagParseFirst);
    ~AssetMetadata();
    AssetMetadata(const AssetMetadata &) = delete;
    AssetMetadata &operator=(const AssetMetadata &) = delete;

    // Every item of every tag, in the tag's own order (ID3v2 frames as stored; MP4 items and
    // Vorbis comments by key). None when the file cannot be read as a tagged audio file.
    const std::optional<std::vector<Item>> &metadata();
    // The items that have a common key (the pictures).
    std::optional<std::vector<Item>> commonMetadata();

    // Seconds, as the container states or estimates it; none when unknown.
    std::optional<double> duration();
    // The first audio stream; none when the file cannot be opened or has no audio stream.
    const std::optional<AudioTrack> &firstAudioTrack();
    // Bytes of audio data in the first audio stream, tags and headers excluded; none when
    // unknown or 0.
    std::optional<std::int64_t> audioDataByteCount();

    // The file's size when it was opened; none when it is no regular file that can be read.
    std::optional<std::int64_t> fileSize();
    // The open file, for positioned reads beside this object (which owns it), through the
    // blocks of it that this object's own readers keep; null when it is no regular file that
    // can be read.
    const FileBlocks *fileBlocks();

    // TagLib's parse of the file (audio properties included) and the stream it reads from,
    // for reading the same parse through the tag bridge; null when the file cannot be read as
    // a tagged audio file. Both live as long as this object, and are only ever read.
    TagLib::File *tagFile();
    TagLib::IOStream *tagStream();

private:
    struct Parse;
    Parse *parse();
    void probe();

    QString m_path;
    FactSource m_factSource;
    std::unique_ptr<Parse> m_parse;
    bool m_metadataRead = false;
    std::optional<std::vector<Item>> m_metadata;
    std::optional<Facts> m_facts;
};

} // namespace moravel
