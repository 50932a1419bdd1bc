/*
 * Builds the rows and pictures shown for one audio file by putting a series of independent
 * questions to a Source and formatting whatever answers come back. Metadata items are split into
 * pictures and raw entries, and tagFields turns the entries into labelled, deduplicated and sorted
 * rows. Location and audio rows follow, and their order matters: the file size and the duration
 * found on the way are needed later to work out a bitrate. A missing answer drops only the rows
 * built from it. FileSource answers for a real file, while readFrom works with any other Source as
 * well.
 */
#include "core/tags/PropertiesReader.h"

#include "core/base/FileName.h"
#include "core/tags/TagReader.h"
#include "core/tracks/Track.h"
#include "core/tracks/TrackFormat.h"
#include "platform/AudioCodecs.h"
#include "platform/AudioFileReader.h"
#include "platform/FileStatus.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace moravel::PropertiesReader {

namespace {

using AudioCodecs::fourCC;
using Field = TrackProperties::Field;

const QString frontCover = QStringLiteral("Front cover");

// Texts in plain code-point order after canonical composition: upper-case letters before
// lower-case ones, the same whatever the locale.
bool textLess(const QString &a, const QString &b)
{
    // Comparing whole code points matters outside the basic plane: in UTF-16 a surrogate pair
    // starts at D800 and would sort before U+FF21, although its code point is higher. Composing
    // first makes an accented letter compare equal whether it is stored as one character or two.
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

int rank(const QString &label)
{
    const std::vector<QString> &order = tagOrder();
    const auto found = std::find(order.begin(), order.end(), label);
    return int(found - order.begin()); // unlisted labels rank after every listed one
}

// Some items carry the common artwork key, others are known only by the end of their identifier,
// so either is enough.
bool isPicture(const AssetMetadata::Item &item, const QString &identifier)
{
    return item.commonKey == QLatin1String(AssetMetadata::artworkKey) || identifier.endsWith(QLatin1String("/APIC"))
        || identifier.endsWith(QLatin1String("/covr")) || identifier.endsWith(QLatin1String("/PIC"));
}

// A date or time format of the locale, cut into runs of one field letter, quoted literals
// and separators, so that fields can be taken out or shortened.
struct FormatToken {
    QString text;
    QChar field; // the letter of a field run; null for literals and separators
    bool isSeparator = false;
};

// Joining the tokens gives back the same format, so a caller can change one field and leave the
// rest alone. "dddd, MMMM d" becomes "dddd", ",", " ", "MMMM", " ", "d".
std::vector<FormatToken> formatTokens(const QString &format)
{
    std::vector<FormatToken> tokens;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype end = i + 1;
        if (c == u'\'') {
            while (end < format.size()) {
                if (format[end] == u'\'') {
                    // A doubled quote inside a literal stands for one quote character and does not
                    // end it. A literal that is never closed runs to the end of the format.
                    if (end + 1 < format.size() && format[end + 1] == u'\'') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            tokens.push_back({format.mid(i, end - i), QChar(), false});
        } else if (c.isLetter()) {
            while (end < format.size() && format[end] == c)
                ++end;
            tokens.push_back({format.mid(i, end - i), c, false});
        } else {
            // Each separator becomes a token of its own, which lets removeField take a run of them
            // one by one.
            tokens.push_back({QString(c), QChar(), true});
        }
        // Every branch leaves end at least one past i, so the loop always moves on.
        i = end;
    }
    return tokens;
}

// Takes out every run of `field` of at least `length` letters with the separators that tie it
// to its neighbours.
void removeField(std::vector<FormatToken> &tokens, QChar field, int length)
{
    for (size_t i = 0; i < tokens.size();) {
        // The minimum length tells apart fields that share a letter: with 'd' and 4, "dddd" is
        // taken out while the day of the month, "d" or "dd", stays.
        if (tokens[i].field != field || tokens[i].text.size() < length) {
            ++i;
            continue;
        }
        size_t from = i;
        size_t to = i + 1;
        // Only separators are taken along. A quoted literal stops the scan and stays in the
        // format.
        while (to < tokens.size() && tokens[to].isSeparator)
            ++to;
        // A field that ends the format takes the separators before it instead.
        if (to == tokens.size())
            while (from > 0 && tokens[from - 1].isSeparator)
                --from;
        tokens.erase(tokens.begin() + std::ptrdiff_t(from), tokens.begin() + std::ptrdiff_t(to));
        // The tokens behind the gap have moved down to this index, so it is looked at again
        // without stepping forward.
        i = from;
    }
}

QString joined(const std::vector<FormatToken> &tokens)
{
    QString text;
    for (const FormatToken &token : tokens)
        text += token.text;
    return text.trimmed();
}

// "dddd, MMMM d, yyyy" loses "dddd, " and then has its month shortened, giving "MMM d, yyyy". The
// order of the fields remains that of the locale.
QString abbreviatedDateFormat(const QLocale &locale)
{
    std::vector<FormatToken> tokens = formatTokens(locale.dateFormat(QLocale::LongFormat));
    removeField(tokens, u'd', 4); // the weekday
    for (FormatToken &token : tokens)
        if (token.field == u'M' && token.text.size() >= 4)
            token.text = QStringLiteral("MMM");
    return joined(tokens);
}

// The zone goes at any length, from "t" up. In "h:mm:ss AP t" it is the last field, so the space
// before it goes too and "h:mm:ss AP" is left.
QString standardTimeFormat(const QLocale &locale)
{
    std::vector<FormatToken> tokens = formatTokens(locale.timeFormat(QLocale::LongFormat));
    removeField(tokens, u't', 1); // the time zone
    return joined(tokens);
}

// The file at a local URL.
class FileSource final : public Source {
public:
    // A URL that is not local leaves the path empty, and the methods that work from the path then
    // answer none. m_asset is built from m_path, so m_path has to stay declared before it.
    explicit FileSource(const QUrl &url)
        : m_url(url)
        , m_path(url.isLocalFile() ? url.toLocalFile() : QString())
        , m_asset(m_path)
    {
    }

    std::optional<std::vector<AssetMetadata::Item>> metadata() override
    {
        if (m_path.isEmpty())
            return std::nullopt;
        return m_asset.metadata();
    }

    std::optional<FileFacts> fileFacts() override
    {
        if (m_path.isEmpty())
            return std::nullopt;
        const std::optional<FileStatus> status = FileStatus::of(m_path);
        if (!status)
            return std::nullopt;
        FileFacts facts;
        // A size is given only for a regular file, and each date only when it is valid, so one of
        // these facts can be absent while the others are still shown.
        if (status->isRegular())
            facts.size = status->size;
        if (status->modified.isValid())
            facts.modified = status->modified;
        if (status->born && status->born->isValid())
            facts.created = status->born;
        return facts;
    }

    std::optional<AudioFile> audioFile() override
    {
        if (m_path.isEmpty())
            return std::nullopt;
        // A file that cannot be opened for decoding may still have readable tags and dates, so the
        // exception ends here and becomes a missing answer.
        try {
            const auto reader = AudioFileReader::open(m_path);
            const AudioFileReader::FileFormat &format = reader->fileFormat();
            return AudioFile{format.sampleRate, format.channelCount, reader->length()};
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }

    std::optional<AssetMetadata::AudioTrack> firstAudioTrack() override
    {
        if (m_path.isEmpty())
            return std::nullopt;
        return m_asset.firstAudioTrack();
    }

    std::optional<MP3Header::Stream> mp3Stream() override { return MP3Header::read(m_url); }

private:
    QUrl m_url;
    QString m_path;
    // One asset serves every question about the file.
    AssetMetadata m_asset;
};

// The file's name and folder: the rows every reading has, even of a file that is gone.
std::vector<Field> placeOf(const QString &path)
{
    // Both the normal reading and the fallback in read start the location from these two rows, so
    // they come first either way.
    return {{QStringLiteral("File name"), FileName::lastComponent(path)},
            {QStringLiteral("Folder"), FileName::parentPath(path)}};
}

} // namespace

// Tables ------------------------------------------------------------------------------------

const QHash<QString, QString> &labelTable()
{
    static const QHash<QString, QString> table = [] {
        const QString c(QChar(0xA9));
        const struct {
            const char *label;
            std::initializer_list<QString> keys;
        } rows[] = {
            {"Artist", {"tpe1", c + "art", "artist"}},
            {"Title", {"tit2", c + "nam", "title"}},
            {"Album", {"talb", c + "alb", "albumname"}},
            {"Album artist", {"tpe2", "aart", "albumartist"}},
            {"Date", {"tdrc", "tyer", c + "day", "date", "creationdate"}},
            {"Genre", {"tcon", c + "gen", "gnre", "type"}},
            {"Composer", {"tcom", c + "wrt", "creator"}},
            {"Track number", {"trck", "trkn"}},
            {"Disc number", {"tpos", "disk"}},
            {"BPM", {"tbpm", "tmpo"}},
            {"Key", {"tkey", "initialkey"}},
            {"Comment", {"comm", c + "cmt", "description"}},
            {"Publisher", {"tpub", "publisher"}},
            {"ISRC", {"tsrc", "isrc"}},
            {"Copyright", {"tcop", "cprt", "copyrights"}},
            {"Encoded by", {"tenc"}},
            {"Encoder settings", {"tsse", c + "too"}},
            {"Conductor", {"tpe3"}},
            {"Lyricist", {"text"}},
            {"Grouping", {"tit1", c + "grp"}},
            {"Compilation", {"tcmp", "cpil"}},
        };
        // The rows are turned round here, from one label with many keys to one entry per key, so
        // that a lookup by key is direct.
        QHash<QString, QString> built;
        for (const auto &row : rows)
            for (const QString &key : row.keys)
                built.insert(key, QString::fromLatin1(row.label));
        return built;
    }();
    return table;
}

const std::vector<QString> &tagOrder()
{
    static const std::vector<QString> order = {
        "Artist", "Title", "Album", "Album artist", "Compilation", "Date", "Genre", "Composer",
        "Track number", "Disc number", "BPM", "Key", "Comment", "Publisher", "ISRC", "Copyright",
    };
    return order;
}

const std::vector<QString> &encoderKeys()
{
    static const std::vector<QString> keys = {"tsse", QString(QChar(0xA9)) + "too", "tenc"};
    return keys;
}

const std::vector<QString> &yesValues()
{
    static const std::vector<QString> values = {"1", "true", "yes"};
    return values;
}

// Rows --------------------------------------------------------------------------------------

std::vector<Field> tagFields(const std::vector<RawEntry> &entries)
{
    const QString comment = QStringLiteral("Comment");
    std::vector<Field> known;
    std::vector<Field> custom;
    QSet<QString> seen;
    for (const RawEntry &entry : entries) {
        const QString key = TagReader::fieldKey(entry.identifier);
        QString label;
        bool isKnown = false;
        // These two keys are shared by all user-defined texts, so the key says nothing about the
        // content and the description becomes the label. Upper-casing lets "Mood" and "MOOD" count
        // as one label.
        if (key == u"txxx" || key == u"----") {
            label = entry.description && !entry.description->isEmpty() ? *entry.description : QStringLiteral("Custom");
            label = label.toUpper();
        } else if (const auto found = labelTable().constFind(key); found != labelTable().constEnd()) {
            label = *found;
            isKnown = true;
        } else {
            label = key.toUpper();
        }

        QString value = entry.value;
        // The flag is stored as text, and whatever is not among the yes values, compared in lower
        // case, is shown as "No".
        if (isKnown && label == u"Compilation") {
            const std::vector<QString> &yes = yesValues();
            value = std::find(yes.begin(), yes.end(), value.toLower()) != yes.end() ? QStringLiteral("Yes")
                                                                                       : QStringLiteral("No");
        }

        if (isKnown && label == comment) {
            // Later comments are added to the row of the first, which itself passes through to the
            // code below. The test is for contained text, so "Good" after "Good mix" adds nothing.
            const auto row = std::find_if(known.begin(), known.end(), [&](const Field &f) { return f.name == comment; });
            if (row != known.end()) {
                if (!row->value.contains(value))
                    row->value += QStringLiteral("; ") + value;
                continue;
            }
        }

        // A known label is its own key, so its first value wins: "tpe1" followed by "artist" keeps
        // the value of "tpe1". Other labels include the value, with a NUL between them so that
        // "AB" with "C" and "A" with "BC" stay different.
        const QString seenKey = isKnown ? label : label + QChar(u'\0') + value;
        if (seen.contains(seenKey))
            continue;
        seen.insert(seenKey);
        (isKnown ? known : custom).push_back({label, value});
    }

    // A user text named like a known label ("BPM") can repeat a known row exactly; one row
    // is enough, and no two rows may share an id.
    QSet<QString> knownIds;
    for (const Field &row : known)
        knownIds.insert(row.id());
    // This waits until all entries are read, because a user text can come before the known tag it
    // repeats, and a comment row can still grow.
    custom.erase(std::remove_if(custom.begin(), custom.end(), [&](const Field &row) { return knownIds.contains(row.id()); }),
                 custom.end());

    std::stable_sort(known.begin(), known.end(), sortsBefore);
    // Custom rows are compared by name only, so the stable sort keeps several values of one label
    // in the order they were read.
    std::stable_sort(custom.begin(), custom.end(), [](const Field &a, const Field &b) { return textLess(a.name, b.name); });
    known.insert(known.end(), custom.begin(), custom.end());
    return known;
}

// Known labels outside tagOrder share one rank, so the text decides between them: "Conductor"
// comes before "Lyricist".
bool sortsBefore(const Field &a, const Field &b)
{
    const int x = rank(a.name);
    const int y = rank(b.name);
    if (x != y)
        return x < y;
    return textLess(a.name, b.name);
}

// Rounding comes before the split so that a carry reaches the seconds: 59.9996 becomes 60000 ms
// and shows 60 seconds and .000, where rounding the fraction alone would give 1000.
QString durationText(double seconds)
{
    const double rounded = std::round(seconds * 1000);
    // Converting a value that is not finite or does not fit a long long is undefined, so such
    // input gives an empty text. The limit lies just below the largest long long, about 9.22e18.
    if (!std::isfinite(rounded) || std::fabs(rounded) > 9.0e18)
        return {};
    const long long ms = (long long)rounded;
    // The remainder has the sign of the dividend, and the absolute value keeps a minus out of the
    // digits after the point.
    return TrackFormat::time(double(ms / 1000)) + QString::asprintf(".%03lld", std::llabs(ms % 1000));
}

// IDs are compared as four characters including spaces, as in "aac ". PCM says nothing about the
// container, so the extension is added to it.
QString codecName(std::uint32_t formatID, const QString &pathExtension)
{
    if (formatID == fourCC(".mp3"))
        return QStringLiteral("MP3");
    if (formatID == fourCC("aac ") || formatID == fourCC("aach") || formatID == fourCC("aacp"))
        return QStringLiteral("AAC");
    if (formatID == fourCC("alac"))
        return QStringLiteral("Apple Lossless (ALAC)");
    if (formatID == fourCC("flac"))
        return QStringLiteral("FLAC");
    if (formatID == fourCC("lpcm"))
        return QStringLiteral("PCM (") + pathExtension.toUpper() + u')';
    if (formatID == fourCC("opus"))
        return QStringLiteral("Opus");
    if (formatID == fourCC("vorb"))
        return QStringLiteral("Vorbis");
    return pathExtension.toUpper();
}

QString dateText(const QDateTime &date, const QLocale &locale)
{
    // The conversion comes before date and time are taken apart, since it can change the day:
    // 23:30 UTC is 01:30 on the next day in a zone two hours ahead.
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), abbreviatedDateFormat(locale)) + u' '
        + locale.toString(local.time(), standardTimeFormat(locale));
}

// Reading -----------------------------------------------------------------------------------

TrackProperties readFrom(Source &source, const QUrl &url)
{
    TrackProperties properties;
    const QLocale locale;

    // Metadata items: pictures, tag entries and the encoder.
    std::vector<RawEntry> raw;
    std::optional<QString> encoder;
    const std::vector<QString> &encoders = encoderKeys();
    if (const std::optional<std::vector<AssetMetadata::Item>> items = source.metadata()) {
        for (const AssetMetadata::Item &item : *items) {
            const QString identifier = item.identifier.value_or(QString());
            // A picture item never goes on to the text rows, even when it has no data to show.
            if (isPicture(item, identifier)) {
                if (item.dataValue)
                    properties.pictures.push_back({frontCover, *item.dataValue});
                continue;
            }
            // The text form is preferred, and the number is used only when there is no text. Items
            // with neither, or with only spaces, are left out, which keeps the rule that a
            // RawEntry value is not empty.
            const std::optional<QString> &text = item.stringValue ? item.stringValue : item.numberValue;
            if (!text)
                continue;
            const QString value = text->trimmed();
            if (value.isEmpty())
                continue;
            raw.push_back({identifier, item.info, value});
            // The first encoder entry wins. It is also in raw, so it appears both among the tags
            // and as the "Encoder" row of the audio list.
            if (!encoder && std::find(encoders.begin(), encoders.end(), TagReader::fieldKey(identifier)) != encoders.end())
                encoder = value;
        }
    }
    properties.tags = tagFields(raw);

    // Location.
    const QString path = FileName::pathOf(url);
    properties.location = placeOf(path);
    const std::optional<Source::FileFacts> facts = source.fileFacts();
    // facts is kept beyond this block because the bitrate may have to be worked out from the size
    // further down.
    if (facts) {
        if (facts->size)
            properties.location.push_back({QStringLiteral("File size"), TrackFormat::size(*facts->size) + QStringLiteral(" (")
                                                                            + locale.toString(*facts->size) + QStringLiteral(" bytes)")});
        if (facts->modified)
            properties.location.push_back({QStringLiteral("Modified"), dateText(*facts->modified, locale)});
        if (facts->created)
            properties.location.push_back({QStringLiteral("Created"), dateText(*facts->created, locale)});
    }

    // Audio.
    std::optional<double> duration;
    if (const std::optional<Source::AudioFile> file = source.audioFile()) {
        const double rate = file->sampleRate;
        // The check guards the division. With an unusable rate the duration stays empty, and the
        // steps below that take it are told so. For example, 9043896 frames at 44100 Hz are
        // 205.077 seconds.
        if (rate > 0 && std::isfinite(rate)) {
            duration = double(file->length) / rate;
            properties.audio.push_back({QStringLiteral("Duration"), durationText(*duration) + QStringLiteral(" (")
                                                                        + locale.toString(qlonglong(file->length))
                                                                        + QStringLiteral(" samples)")});
            properties.audio.push_back({QStringLiteral("Sample rate"), QString::number(qlonglong(rate)) + QStringLiteral(" Hz")});
        }
        // This row does not depend on the rate and is given whenever the file could be opened.
        const int channels = file->channelCount;
        properties.audio.push_back({QStringLiteral("Channels"), channels == 2   ? QStringLiteral("2 (stereo)")
                                                                : channels == 1 ? QStringLiteral("1 (mono)")
                                                                                : QString::number(channels)});
    }

    // Bitrate, codec, encoding and bit depth all need an audio track, so without one the list goes
    // straight on to the encoder.
    if (const std::optional<AssetMetadata::AudioTrack> track = source.firstAudioTrack()) {
        std::optional<MP3Header::Stream> stream = source.mp3Stream();
        std::optional<int> mp3Bitrate;
        if (stream) {
            // The duration is handed over first, and the bitrate is read only after this call.
            stream->fillBitrate(duration);
            mp3Bitrate = stream->bitrate;
        }

        std::optional<TagReader::LosslessInfo> lossless;
        std::uint32_t formatID = 0;
        if (const auto &description = track->description) {
            lossless = TagReader::losslessInfo(description->formatID, description->formatFlags, description->bitsPerChannel);
            formatID = description->formatID;
        }

        std::optional<int> bitrate;
        // Three sources are tried in order: the track's own data rate, the MP3 stream, and last an
        // estimate from file size and duration. A data rate of zero counts as missing and moves on
        // to the next.
        if (track->estimatedDataRate && *track->estimatedDataRate > 0) {
            bitrate = TagReader::dataRateKbps(*track->estimatedDataRate);
        } else if (stream && mp3Bitrate) {
            bitrate = mp3Bitrate;
        } else if (facts && facts->size) {
            // An unknown encoding is passed on as not lossless.
            bitrate = TagReader::fileSizeKbps(*facts->size, duration, lossless && lossless->isLossless);
        }
        if (bitrate)
            properties.audio.push_back({QStringLiteral("Bitrate"), QString::number(*bitrate) + QStringLiteral(" kbps")});

        // lossless is set only from a stream description, so formatID then holds that
        // description's ID and not the initial 0.
        if (lossless) {
            properties.audio.push_back({QStringLiteral("Codec"), codecName(formatID, FileName::extension(path))});
            properties.audio.push_back({QStringLiteral("Encoding"),
                                        lossless->isLossless ? QStringLiteral("Lossless") : QStringLiteral("Lossy")});
            if (lossless->bitDepth)
                properties.audio.push_back({QStringLiteral("Bit depth"), QString::number(*lossless->bitDepth) + QStringLiteral(" bit")});
        }
    }

    // The encoder comes from the tags, so it is listed even when no audio track was found.
    if (encoder)
        properties.audio.push_back({QStringLiteral("Encoder"), *encoder});
    return properties;
}

TrackProperties read(const QUrl &url)
{
    // The source is created inside the try as well, so an exception while setting it up also ends
    // in the fallback.
    try {
        FileSource source(url);
        return readFrom(source, url);
    } catch (const std::exception &) {
        // Reading never fails as a whole: what cannot be read is left out.
        TrackProperties properties;
        // The fallback starts from fresh properties, so rows gathered before the exception are not
        // returned.
        properties.location = placeOf(FileName::pathOf(url));
        return properties;
    }
}

} // namespace moravel::PropertiesReader
