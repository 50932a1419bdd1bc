/*
 * Builds one reading of an audio file's tags and audio facts by asking a Source a series of
 * questions and merging the answers. Metadata items become entries, entries become fields through
 * the key table, and `fill` writes a field only while it is empty, so the order of the calls sets
 * the precedence. Duration and sample rate are settled before the bitrate, because the averages
 * divide by the duration. FileSource answers for a local file over one shared asset, and `read`
 * and `artwork` turn exceptions into an empty result.
 */
#include "core/tags/TagReader.h"

#include "core/base/FileName.h"
#include "core/base/FiniteNumber.h"
#include "core/base/Text.h"
#include "core/tags/MusicHints.h"
#include "core/tags/TagFile.h"
#include "core/tracks/Track.h"
#include "platform/AssetMetadata.h"
#include "platform/AudioCodecs.h"
#include "platform/AudioFileReader.h"
#include "platform/FileBlocks.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

namespace moravel::TagReader {

namespace {

using AudioCodecs::fourCC;

// Bitrates worked out from the whole file's size count only within these bounds.
constexpr int highestLossyKbps = 640;
constexpr int highestLosslessKbps = 24'576;

// The whole text as a decimal integer with an optional sign, within 64 bits.
bool isWholeInteger(QStringView text)
{
    return Text::plainNumber<long long>(text).has_value();
}

// Built on first use and then shared; the initialisation of a function's static runs once even
// when several threads arrive together.
const QRegularExpression &yearPattern()
{
    // Digits in the Unicode sense, as the tag world's regular expressions read \d.
    static const QRegularExpression pattern = [] {
        // No word boundaries, so a year is found inside longer runs too: "120195" gives "2019".
        QRegularExpression expression(QStringLiteral(R"((1[89]|20)\d\d)"),
                                      QRegularExpression::UseUnicodePropertiesOption);
        // The pattern is a fixed literal, so a failure here can only be a mistake in the code, not
        // bad input.
        if (!expression.isValid())
            std::abort();
        expression.optimize();
        return expression;
    }();
    return pattern;
}

} // namespace

// The table ---------------------------------------------------------------------------------

const QHash<QString, Field> &fieldTable()
{
    // Each key must be spelled as `fieldKey` returns it: lower case, without "/" or ".". A key
    // written otherwise would never be found.
    static const QHash<QString, Field> table = [] {
        const QChar copyright(0xA9);
        const struct {
            Field field;
            std::initializer_list<QString> keys;
        } rows[] = {
            {Field::artist, {"tpe1", copyright + QString("art"), "artist"}},
            {Field::title, {"tit2", copyright + QString("nam"), "title"}},
            {Field::album, {"talb", copyright + QString("alb"), "album", "albumname"}},
            {Field::genre, {"tcon", copyright + QString("gen"), "gnre", "genre"}},
            {Field::bpm, {"tbpm", "tmpo", "bpm", "tempo"}},
            {Field::key, {"tkey", "initialkey", "key"}},
            {Field::year, {"tyer", "tdrc", "tdor", copyright + QString("day"), "year", "date", "creationdate"}},
            {Field::comment, {"comm", copyright + QString("cmt"), "comment", "description"}},
        };
        QHash<QString, Field> built;
        // `insert` replaces, so a key listed in two rows would end up with the later row's field.
        for (const auto &row : rows)
            for (const QString &key : row.keys)
                built.insert(key, row.field);
        return built;
    }();
    return table;
}

QString fieldKey(const QString &identifier)
{
    // Lower-casing comes first, so that "%A9" and "%a9" are both caught by the one replacement
    // below.
    QString key = identifier.toLower();
    key.replace(QLatin1String("%a9"), QString(QChar(0xA9)));
    // The slash is cut before the dot: "itsk/%A9nam" gives "©nam", and "a/b.title" gives "title".
    // An identifier that ends in either sign gives an empty key, which the table does not hold.
    if (const qsizetype slash = key.lastIndexOf(u'/'); slash >= 0)
        key = key.mid(slash + 1);
    if (const qsizetype dot = key.lastIndexOf(u'.'); dot >= 0)
        key = key.mid(dot + 1);
    return key;
}

namespace {

// The table's rows, for looking keys up without making strings of them.
const std::vector<std::pair<QString, Field>> &fieldRows()
{
    // Copied from the hash in no particular order, which does not matter because its keys are
    // unique.
    static const std::vector<std::pair<QString, Field>> rows = [] {
        std::vector<std::pair<QString, Field>> made;
        const QHash<QString, Field> &table = fieldTable();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            made.emplace_back(it.key(), it.value());
        return made;
    }();
    return rows;
}

} // namespace

std::optional<Field> field(const QString &identifier)
{
    // An identifier of ASCII letters (as tags give them) made into its key as fieldKey makes
    // it, without the copies: lower case, "%a9" as "©", what follows the last "/" and ".".
    QVarLengthArray<char16_t, 64> key;
    // Cleared by the first non-ASCII input character, which ends the loop; the half-made key is
    // then dropped and `fieldKey` does the work, as only it applies Unicode lower-casing. The 0xA9
    // written below does not clear it, since the test looks at the input.
    bool ascii = true;
    for (qsizetype i = 0; i < identifier.size() && ascii; ++i) {
        char16_t c = identifier[i].unicode();
        ascii = c < 0x80;
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        // The following letter is still in its original case here, hence the test for both "a" and
        // "A". In "itsk/%A9nam" the "%" is at 5, `i` moves to 7, and the loop goes on at 8 with
        // "n".
        if (c == u'%' && i + 2 < identifier.size() && (identifier[i + 1] == u'a' || identifier[i + 1] == u'A')
            && identifier[i + 2] == u'9') {
            c = 0xA9;
            i += 2;
        }
        key.append(c);
    }
    if (!ascii) {
        const QHash<QString, Field> &table = fieldTable();
        const auto found = table.constFind(fieldKey(identifier));
        if (found == table.constEnd())
            return std::nullopt;
        return *found;
    }
    // Only a view into `key`, cut in the same order as in `fieldKey`; the two ways must stay in
    // step, or the same identifier could name different fields.
    QStringView rest(key.constData(), key.size());
    if (const qsizetype slash = rest.lastIndexOf(u'/'); slash >= 0)
        rest = rest.sliced(slash + 1);
    if (const qsizetype dot = rest.lastIndexOf(u'.'); dot >= 0)
        rest = rest.sliced(dot + 1);
    // A plain walk over the few rows, since a hash lookup would need a QString made from the view.
    for (const auto &[name, named] : fieldRows())
        if (rest == name)
            return named;
    return std::nullopt;
}

// Values --------------------------------------------------------------------------------------

std::optional<QString> year(const QString &text)
{
    const QRegularExpressionMatch match = yearPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(0);
}

std::optional<QString> genre(const QString &text)
{
    // "(17)" is sliced to "17" and refused; "(Rock)" and "(17)Rock" are kept as they are. The size
    // test keeps the slice's length from going below 0.
    if (text.size() >= 2 && text.startsWith(u'(') && text.endsWith(u')')
        && isWholeInteger(QStringView(text).sliced(1, text.size() - 2)))
        return std::nullopt;
    return text;
}

std::optional<double> tagBPM(const QString &text)
{
    // Works on a copy: "128,5" becomes "128.5". Every comma is replaced, so "1,280.5" turns into
    // "1.280.5", which is no number and gives none.
    const auto value = Text::plainNumber<double>(QString(text).replace(u',', u'.'));
    // "inf" and "nan" are no tempo.
    if (!value || !std::isfinite(*value) || *value <= 0)
        return std::nullopt;
    return value;
}

LosslessInfo losslessInfo(std::uint32_t formatID, std::uint32_t formatFlags, std::uint32_t bitsPerChannel)
{
    // For these two formats the depth is worked out by the stream description from the flags and
    // the bits, not taken from the bits alone.
    if (formatID == fourCC("alac") || formatID == fourCC("flac")) {
        AssetMetadata::StreamDescription description;
        description.formatFlags = formatFlags;
        description.bitsPerChannel = bitsPerChannel;
        return {true, description.losslessDepth()};
    }
    // Uncompressed audio states its depth directly; 0 bits means an unknown depth, yet the stream
    // still counts as lossless.
    if (formatID == fourCC("lpcm"))
        return {true, bitsPerChannel != 0 ? std::optional(int(bitsPerChannel)) : std::nullopt};
    return {false, std::nullopt};
}

std::optional<int> dataRateKbps(float bitsPerSecond)
{
    // 127,500 bits per second is 127.5 and rounds to 128.
    const double rounded = std::round(bitsPerSecond / 1000.0f);
    // Checked before the cast, because converting a double outside the range of int is undefined.
    // The bounds are compared as doubles, which hold INT_MAX exactly; as a float it would round up
    // to 2^31 and let that value through.
    if (!std::isfinite(rounded) || rounded > double(INT_MAX) || rounded < double(INT_MIN))
        return std::nullopt;
    return int(rounded);
}

std::optional<int> fileSizeKbps(std::int64_t fileSize, std::optional<double> duration, bool isLossless)
{
    // The whole size includes tags and pictures, which can inflate the average. 8,000,000 bytes
    // over 60 seconds come to 1,067 kbps: refused for a lossy stream, accepted for a lossless one.
    const std::optional<int> k = MP3Header::averageKbps(fileSize, duration);
    if (k && *k <= (isLossless ? highestLosslessKbps : highestLossyKbps))
        return k;
    return std::nullopt;
}

// Entries -----------------------------------------------------------------------------------

Entries entries(const std::vector<AssetMetadata::Item> &items)
{
    Entries result;
    for (const AssetMetadata::Item &item : items) {
        if (!item.identifier)
            continue;
        // User texts share one identifier, so the field they mean can be told only from their
        // description, held in `info`.
        if (item.identifier->compare(QLatin1String("id3/txxx"), Qt::CaseInsensitive) == 0) {
            if (!item.info || !item.stringValue)
                continue;
            // "Initial Key" becomes "txxx/InitialKey", which the lookup reduces to "initialkey"
            // and so names the key.
            QString description = Text::trimmedBlanks(*item.info);
            description.remove(u' ');
            Entry entry{QStringLiteral("txxx/") + description, *item.stringValue};
            const std::optional<Field> named = field(entry.identifier);
            // Other user texts are dropped, even one described as "Title", so they cannot fill an
            // ordinary field. `named` is taken before the entry is moved away.
            if (named == Field::bpm || named == Field::key)
                result.userTexts.push_back(std::move(entry));
            continue;
        }
        // A text wins over a number when an item has both; an item with neither, such as a
        // picture, leaves no entry.
        if (item.stringValue)
            result.ordinary.push_back({*item.identifier, *item.stringValue});
        else if (item.numberValue)
            result.ordinary.push_back({*item.identifier, *item.numberValue});
    }
    return result;
}

namespace {

// One field of a reading from a trimmed, non-empty text, unless the field holds a value already.
void fill(TrackTags &reading, Field field, const QString &value)
{
    const auto fillText = [&value](std::optional<QString> &into) {
        if (!into)
            into = value;
    };
    switch (field) {
    case Field::artist:
        return fillText(reading.artist);
    case Field::title:
        return fillText(reading.title);
    case Field::album:
        return fillText(reading.album);
    case Field::key:
        return fillText(reading.key);
    case Field::comment:
        return fillText(reading.comment);
    // Genre, tempo and year may refuse the value and then stay empty, so a later entry can still
    // fill them: "(17)" followed by "House" gives "House".
    case Field::genre:
        if (!reading.genre)
            reading.genre = genre(value);
        return;
    case Field::bpm:
        if (!reading.bpm)
            reading.bpm = tagBPM(value);
        return;
    case Field::year:
        if (!reading.year)
            reading.year = year(value);
        return;
    }
}

} // namespace

TrackTags tags(const std::vector<Entry> &entries)
{
    TrackTags reading;
    for (const Entry &entry : entries) {
        // Blank values are skipped before the lookup; otherwise an empty first frame would take
        // the field and shut out a later one with text.
        const QString value = entry.value.trimmed();
        if (value.isEmpty())
            continue;
        if (const std::optional<Field> named = field(entry.identifier))
            fill(reading, *named, value);
    }
    return reading;
}

// The bridge --------------------------------------------------------------------------------

std::optional<QString> bridgeText(const EditableTags &bridge, TagField field)
{
    const std::optional<QString> value = bridge.value(field);
    if (!value)
        return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

void fillMissing(TrackTags &tags, const EditableTags &bridge)
{
    // The rating is not in this list, as `fill` has no field for it; `readFrom` takes it from the
    // bridge itself.
    static constexpr std::pair<Field, TagField> fromBridge[] = {
        {Field::artist, TagField::artist}, {Field::title, TagField::title}, {Field::album, TagField::album},
        {Field::key, TagField::key},       {Field::comment, TagField::comment}, {Field::genre, TagField::genre},
        {Field::bpm, TagField::bpm},       {Field::year, TagField::year},
    };
    // Passes through `fill`, so bridge values meet the same genre, tempo and year checks as
    // metadata entries.
    for (const auto &[field, from] : fromBridge)
        if (const std::optional<QString> text = bridgeText(bridge, from))
            fill(tags, field, *text);
}

// Reading -----------------------------------------------------------------------------------

namespace {

// The local file a URL names.
class FileSource final : public Source {
public:
    explicit FileSource(const QUrl &url);

    std::optional<std::vector<AssetMetadata::Item>> metadata() override;
    std::optional<EditableTags> editableTags() override;
    std::optional<MP3Header::Stream> mp3Stream() override;
    std::optional<double> duration() override;
    std::optional<AssetMetadata::AudioTrack> firstAudioTrack() override;
    std::optional<AudioFile> audioFile() override;
    std::optional<std::int64_t> fileSize() override;
    std::optional<std::int64_t> audioDataByteCount() override;

private:
    QUrl m_url;
    // Empty when the URL is not a local file; every question then answers none. Must stay declared
    // before `m_asset`, which is constructed from it.
    QString m_path;
    // One asset serves every question about the file.
    AssetMetadata m_asset;
};

} // namespace

TrackTags readFrom(Source &source, const QString &fileStem)
{
    // Unreadable metadata is treated as no entries, which leaves the fields to the bridge and the
    // hints.
    const std::optional<std::vector<AssetMetadata::Item>> items = source.metadata();
    const Entries found = items ? entries(*items) : Entries{};

    // Ordinary items first, so that a user text gives a tempo or key only when no frame did.
    std::vector<Entry> all = found.ordinary;
    all.insert(all.end(), found.userTexts.begin(), found.userTexts.end());
    TrackTags reading = tags(all);

    // Gathers every ordinary comment, while `reading.comment` holds only the first with text,
    // because a hint may stand in a later one.
    std::vector<QString> comments;
    for (const Entry &entry : found.ordinary)
        if (field(entry.identifier) == Field::comment)
            comments.push_back(entry.value);

    const std::optional<EditableTags> bridge = source.editableTags();
    if (bridge) {
        // Must come before the hints, so that a real tag from the bridge takes the key or tempo
        // first and the title is known to them.
        fillMissing(reading, *bridge);
        if (comments.empty())
            if (const auto comment = bridgeText(*bridge, TagField::comment))
                comments.push_back(*comment);
    }

    MusicHints::fill(reading, comments, reading.title, fileStem);

    std::optional<MP3Header::Stream> stream = source.mp3Stream();

    if (bridge && !bridge->values.empty())
        if (const auto text = bridge->value(TagField::rating)) {
            // "4" gives 4 stars; "4.5", "0" and "6" leave the rating empty.
            bool isNumber = false;
            const int stars = text->toInt(&isNumber);
            if (isNumber && stars >= 1 && stars <= 5)
                reading.rating = stars;
        }

    reading.duration = positiveFiniteValue(source.duration());

    // Kept outside the block below because the decoding check, the VBR flag and the bitrate still
    // need them.
    std::optional<float> dataRate;
    std::optional<std::uint32_t> formatID;
    if (const std::optional<AssetMetadata::AudioTrack> track = source.firstAudioTrack()) {
        dataRate = track->estimatedDataRate;
        if (const auto &description = track->description) {
            if (isPositiveFinite(description->sampleRate))
                reading.sampleRate = description->sampleRate;
            const LosslessInfo lossless
                = losslessInfo(description->formatID, description->formatFlags, description->bitsPerChannel);
            // Stays unset when the track has no description; the bitrate bound at the end then
            // treats the stream as lossy.
            reading.isLossless = lossless.isLossless;
            reading.bitDepth = lossless.bitDepth;
            formatID = description->formatID;
        }
    }

    // Only a file whose length or rate the framework could not tell is opened for decoding,
    // and a lossless stream deeper than 24 bits, which not every decoder reads.
    const bool deep = (formatID == fourCC("flac") || formatID == fourCC("alac")) && reading.bitDepth && *reading.bitDepth > 24;
    // For a deep stream whose length and rate are known, opening is purely a test of whether it
    // decodes: the values already set are not overwritten, and a failure only clears `isPlayable`.
    if (!reading.duration || !reading.sampleRate || deep) {
        if (const std::optional<Source::AudioFile> file = source.audioFile()) {
            const double rate = file->sampleRate;
            if (!reading.sampleRate)
                reading.sampleRate = rate;
            // 441,000 frames at 44,100 Hz give 10 seconds; the test on the rate avoids a division
            // by zero.
            if (rate > 0 && !reading.duration)
                reading.duration = double(file->length) / rate;
        } else {
            reading.isPlayable = false;
        }
    }

    // The MP3 header's answer wins. When it has none and the format is neither Opus nor Vorbis,
    // the flag stays unset, meaning unknown.
    if (stream && stream->isVariableBitrate.has_value())
        reading.isVariableBitrate = stream->isVariableBitrate;
    else if (formatID == fourCC("opus") || formatID == fourCC("vorb"))
        reading.isVariableBitrate = true;

    std::optional<int> mp3Bitrate;
    if (stream) {
        // Needs the final duration, so it must follow the decoding fallback above.
        stream->fillBitrate(reading.duration);
        mp3Bitrate = stream->bitrate;
    }

    const std::optional<std::int64_t> fileSize = source.fileSize();

    // From here the sources run from the most direct to the roughest: the framework's rate, the
    // MP3 header, the audio bytes, the whole file. A rate of 0 or NaN fails this test and passes
    // on to the next.
    if (dataRate && *dataRate > 0) {
        reading.bitrate = dataRateKbps(*dataRate);
    } else if (stream && mp3Bitrate) {
        reading.bitrate = mp3Bitrate;
    } else {
        // These bytes exclude tags, so no upper bound is applied: 2,400,000 bytes over 60 seconds
        // give 320 kbps.
        const std::optional<std::int64_t> audioBytes = source.audioDataByteCount();
        const std::optional<int> fromAudio = audioBytes ? MP3Header::averageKbps(*audioBytes, reading.duration) : std::nullopt;
        if (fromAudio) {
            reading.bitrate = fromAudio;
        } else if (fileSize) {
            reading.bitrate = fileSizeKbps(*fileSize, reading.duration, reading.isLossless == true);
        }
    }
    return reading;
}

TrackTags read(const QUrl &url)
{
    // For a URL that is not local the path serves only to give hints a file name; the source
    // answers none throughout, so the reading comes back as not playable.
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    try {
        FileSource source(url);
        return readFrom(source, FileName::stem(path));
    } catch (const std::exception &) {
        // Reading never fails as a whole; what a failed part would have set stays empty.
        TrackTags reading;
        reading.isPlayable = false;
        return reading;
    }
}

std::optional<QByteArray> artwork(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    try {
        // Declared before the bridge handle and so destroyed after it, since the handle works over
        // this asset's parse.
        AssetMetadata asset(url.toLocalFile());
        // Takes the first artwork item that has data; an artwork item without data is passed over
        // rather than ending the search.
        if (const std::optional<std::vector<AssetMetadata::Item>> common = asset.commonMetadata())
            for (const AssetMetadata::Item &item : *common)
                if (item.commonKey == QLatin1String(AssetMetadata::artworkKey) && item.dataValue)
                    return item.dataValue;
        // Over the asset's own parse: the file is parsed once for both. A file that holds no
        // valid stream (a download of zeros) is searched to the tag library's bound, seconds
        // of reading, and the lookup comes back to it more than once.
        const std::unique_ptr<tagb_handle, decltype(&tagb_close)> handle(tagb_open_asset(asset), &tagb_close);
        if (!handle)
            return std::nullopt;
        return TagFile::readArtwork(handle.get());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The file source ---------------------------------------------------------------------------

namespace {

FileSource::FileSource(const QUrl &url)
    : m_url(url)
    , m_path(url.isLocalFile() ? url.toLocalFile() : QString())
    , m_asset(m_path)
{
}

std::optional<std::vector<AssetMetadata::Item>> FileSource::metadata()
{
    if (m_path.isEmpty())
        return std::nullopt;
    return m_asset.metadata();
}

std::optional<EditableTags> FileSource::editableTags()
{
    if (m_path.isEmpty())
        return std::nullopt;
    // Over the asset's own parse of the file: one parse serves the metadata and the bridge.
    const std::unique_ptr<tagb_handle, decltype(&tagb_close)> handle(tagb_open_asset(m_asset), &tagb_close);
    if (!handle)
        return std::nullopt;
    // Caught here, so that a failure in the bridge costs only its own answer; let through to
    // `read`, it would discard the framework's tags as well.
    try {
        return TagFile::readFrom(handle.get(), false);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<MP3Header::Stream> FileSource::mp3Stream()
{
    // The extension is compared in lower case, so "SONG.MP3" qualifies too.
    if (m_path.isEmpty() || FileName::extension(m_path).toLower() != u"mp3")
        return std::nullopt;
    // Through the file the asset has open.
    const FileBlocks *file = m_asset.fileBlocks();
    if (!file)
        return std::nullopt;
    MP3Header::BlocksInput input(*file);
    return MP3Header::readQuickly(input);
}

std::optional<double> FileSource::duration()
{
    if (m_path.isEmpty())
        return std::nullopt;
    return m_asset.duration();
}

std::optional<AssetMetadata::AudioTrack> FileSource::firstAudioTrack()
{
    if (m_path.isEmpty())
        return std::nullopt;
    return m_asset.firstAudioTrack();
}

std::optional<Source::AudioFile> FileSource::audioFile()
{
    if (m_path.isEmpty())
        return std::nullopt;
    // A failed open becomes none, which `readFrom` takes as the sign that the file cannot be
    // played.
    try {
        const auto reader = AudioFileReader::open(m_path);
        return AudioFile{reader->fileFormat().sampleRate, reader->length()};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> FileSource::fileSize()
{
    if (m_path.isEmpty())
        return std::nullopt;
    // The size of the file the asset opened, which is a regular file.
    return m_asset.fileSize();
}

std::optional<std::int64_t> FileSource::audioDataByteCount()
{
    if (m_path.isEmpty())
        return std::nullopt;
    return m_asset.audioDataByteCount();
}

} // namespace

} // namespace moravel::TagReader
