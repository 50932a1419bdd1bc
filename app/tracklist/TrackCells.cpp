/*
 * Decides what each track cell, album header and row highlight shows, without drawing anything.
 * cell() is the centre: it sets font, colour, alignment and tooltip by general rules, then its
 * switch fills in the column's content and overrides those defaults where needed. Fields left
 * unset tell the painter to skip that part, so a mark, a badge or stars go with an empty text. The
 * functions keep no state between calls; results follow from the arguments and the helpers they
 * call.
 */
#include "app/tracklist/TrackCells.h"

#include "app/look/KeyColourTable.h"
#include "core/base/FileName.h"
#include "core/display/QualityCheck.h"
#include "core/tracks/TrackFormat.h"

namespace moravel::TrackCells {

namespace {

QString valueOrEmpty(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// Every break tested here is a single UTF-16 unit, so joinedLines can scan unit by unit without
// splitting a surrogate pair.
bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

const QString measuredTip = QStringLiteral("Measured by Moravel, not in the file’s tags");
const QString measuredLowTip = QStringLiteral("Measured by Moravel, low confidence. Not in the file’s tags");

std::optional<QString> sourceTip(const std::optional<MusicInfoSource> &source)
{
    if (!source)
        return std::nullopt;
    switch (*source) {
    case MusicInfoSource::comment:
        return QStringLiteral("From the comment");
    case MusicInfoSource::title:
        return QStringLiteral("From the title");
    case MusicInfoSource::fileName:
        return QStringLiteral("From the file name");
    // A value from its own tag needs no explanation and gets no tip, just like an unknown source.
    case MusicInfoSource::tag:
        break;
    }
    return std::nullopt;
}

} // namespace

QString joinedLines(QStringView text)
{
    QString joined;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Appends the run from `start` to `end` unless it is empty, with a space only between runs. So
    // "a", CR, LF, LF, "b" becomes "a b", and breaks at either end leave no stray space. A line of
    // blanks is not empty and is kept.
    auto take = [&](qsizetype end) {
        if (end > start) {
            if (!joined.isEmpty())
                joined += QLatin1Char(' ');
            joined += text.mid(start, end - start);
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (!isLineBreak(text[i].unicode()))
            continue;
        take(i);
        // CR LF is one break (the empty line between them would be dropped anyway).
        start = i + 1;
    }
    // The last line has no break after it, so the loop has not taken it yet.
    take(n);
    return joined;
}

QString ratingText(std::optional<int> rating)
{
    // Only an absent rating gives empty text, which cell() turns into "Not rated"; a stored 0
    // reads "0 stars".
    if (!rating)
        return {};
    if (*rating == 1)
        return QStringLiteral("1 star");
    return QString::number(*rating) + QStringLiteral(" stars");
}

QString text(TrackColumn column, const Track &track, const QLocale &locale)
{
    switch (column) {
    case TrackColumn::cover:
    case TrackColumn::rowCover:
        return {};
    case TrackColumn::index:
        // Shown counting from 1, so index 0 reads "1". Widening before the addition keeps the sum
        // in 64 bits.
        return QString::number(qint64(track.folderIndex) + 1);
    case TrackColumn::artist:
        return valueOrEmpty(track.artist);
    case TrackColumn::title:
        return track.displayTitle().trimmed();
    case TrackColumn::time:
        return track.duration ? TrackFormat::time(track.duration) : QString();
    case TrackColumn::bpm:
        return TrackFormat::bpm(track.effectiveBPM());
    case TrackColumn::key:
        return valueOrEmpty(track.keyText());
    case TrackColumn::format:
        return track.formatName();
    case TrackColumn::bitrate:
        return TrackFormat::bitrate(track.bitrate);
    case TrackColumn::sampleRate:
        return TrackFormat::sampleRate(track.sampleRate);
    case TrackColumn::size:
        return TrackFormat::size(track.size);
    case TrackColumn::genre:
        return valueOrEmpty(track.genre);
    case TrackColumn::album:
        return valueOrEmpty(track.album);
    case TrackColumn::year:
        return valueOrEmpty(track.year);
    case TrackColumn::fileName:
        return FileName::lastComponent(FileName::pathOf(track.url));
    case TrackColumn::dateAdded:
        return TrackFormat::date(track.dateAdded, locale);
    case TrackColumn::comment:
        return track.comment ? joinedLines(*track.comment) : QString();
    case TrackColumn::loudness: {
        QString text = TrackFormat::loudness(track.loudness);
        // The unit is dropped only when it is there: "-9.1 LUFS" becomes "-9.1", and a text
        // without the unit passes through unchanged.
        const QLatin1String unit(" LUFS");
        if (text.endsWith(unit))
            text.chop(unit.size());
        return text;
    }
    case TrackColumn::cutoff:
        return TrackFormat::cutoff(track.cutoff);
    case TrackColumn::rating:
        return ratingText(track.rating);
    }
    return {};
}

std::optional<QString> toolTip(TrackColumn column, const Track &track)
{
    // Comes first so that "Can't play" replaces any source tip or quality message.
    if (track.isUnplayable)
        return QStringLiteral("Can't play");
    switch (column) {
    case TrackColumn::key:
        // Reading `measured` without a check relies on keyIsMeasured() being true only when a
        // measurement exists; the BPM case below relies on bpmIsMeasured() in the same way.
        if (track.keyIsMeasured())
            return track.measured->hasReliableKey() ? measuredTip : measuredLowTip;
        return track.key ? sourceTip(track.keySource) : std::nullopt;
    case TrackColumn::bpm:
        if (track.bpmIsMeasured())
            return track.measured->hasReliableBPM() ? measuredTip : measuredLowTip;
        return track.bpm ? sourceTip(track.bpmSource) : std::nullopt;
    case TrackColumn::format:
        return QualityCheck::message(track);
    default:
        return std::nullopt;
    }
}

ThemeColour textColour(TrackColumn column, const Track &track, bool heard, bool playing)
{
    // The order of the tests is their priority: a measured key on an unplayable track stays
    // inkMuted, not inkMeasured. cell() may still replace the result, for a coloured key chip or
    // the "Can't play" text.
    if (track.isUnplayable)
        return ThemeColour::inkMuted;
    // A measured value is fainter than a tagged one, and still a value one reads.
    if ((column == TrackColumn::key && track.keyIsMeasured()) || (column == TrackColumn::bpm && track.bpmIsMeasured()))
        return ThemeColour::inkMeasured;
    if ((column == TrackColumn::artist || column == TrackColumn::title) && (!heard || playing))
        return ThemeColour::ink;
    return ThemeColour::inkMuted;
}

TrackCell cell(TrackColumn column, const Track &track, const TrackRowState &row, const KeyChipStyle &keyStyle,
               const ListFonts &fonts, const KeyChipWidths &chipWidths, const QLocale &locale)
{
    TrackCell cell;
    // These four are defaults for every column; the switch below may overwrite font, colour and
    // alignment, so they have to be set before it.
    cell.font = fonts.forColumn(column, row.playing);
    cell.colour = textColour(column, track, row.heard, row.playing);
    cell.alignment = TrackColumns::isNumeric(column) ? CellAlignment::right : CellAlignment::left;
    cell.toolTip = toolTip(column, track);

    // Sets the shown and the spoken value together. Cases that skip it set accessibleValue
    // themselves where they have one.
    auto plainText = [&] {
        cell.text = text(column, track, locale);
        cell.accessibleValue = cell.text;
    };

    switch (column) {
    case TrackColumn::cover:
    case TrackColumn::rowCover:
        break;
    case TrackColumn::index:
        // The first match wins: playing, then unplayable, then analysing. The row number is filled
        // in only when none applies, because the painter would draw it over the mark.
        if (row.playing) {
            cell.mark = TrackCell::Mark::playing;
            cell.symbol = QStringLiteral("play.fill");
            cell.symbolColour = ThemeColour::accentInk;
            cell.symbolDescription = QStringLiteral("Playing");
        } else if (track.isUnplayable) {
            cell.mark = TrackCell::Mark::unplayable;
            cell.symbol = QStringLiteral("exclamationmark.triangle");
            cell.symbolColour = ThemeColour::danger;
            cell.symbolDescription = QStringLiteral("Can't play");
        } else if (row.analysing) {
            cell.mark = TrackCell::Mark::spinner;
        } else {
            plainText();
        }
        break;
    case TrackColumn::title:
        // The title of an unplayable track is not split, so it is drawn in one piece and one font.
        if (!track.isUnplayable) {
            const TrackFormat::TitleParts parts = TrackFormat::titleParts(text(column, track, locale));
            if (parts.version) {
                // The space belongs to the text because drawTwoParts puts the version directly
                // after it. "Song" and "(Live)" are then drawn and read as "Song (Live)".
                cell.text = parts.mainTitle + QLatin1Char(' ');
                cell.version = *parts.version;
                cell.accessibleValue = cell.text + *cell.version;
                // Leaves the switch, so the plainText() below cannot overwrite the split title.
                break;
            }
        }
        plainText();
        break;
    case TrackColumn::key:
        plainText();
        // A key tag that does not read as a key hides a measured one and is shown as it is.
        if (const std::optional<CamelotKey> key = track.camelotKey()) {
            // Setting the key is what sends the painter down its chip branch. Without it the text
            // is drawn like any other column's.
            cell.key = key;
            // Looked up by the cell's font, which can differ for the playing row, so cell.font
            // must be settled first.
            cell.chipWidth = chipWidths.width(cell.font);
            // When the style declines to colour this key, `chip` stays unset and the text keeps
            // the colour from textColour.
            if (keyStyle.colours(*key, row.playing)) {
                cell.chip = KeyColourTable::tokenFor(key->number, key->mode);
                cell.colour = ThemeColour::keyInk;
            }
            cell.alignment = CellAlignment::centred;
        }
        break;
    case TrackColumn::format:
        if (track.isUnplayable) {
            // Text takes the badge's place here. The numeric or tagged defaults are overridden so
            // that the notice looks the same in its own font, in the danger colour and at the
            // left.
            cell.text = QStringLiteral("Can't play");
            cell.accessibleValue = cell.text;
            cell.font = fonts.cantPlay();
            cell.colour = ThemeColour::danger;
            cell.alignment = CellAlignment::left;
        } else {
            cell.badge = FormatBadge(track);
            cell.badgeFont = fonts.badge();
            cell.accessibleValue = cell.badge->text;
        }
        break;
    case TrackColumn::rating: {
        // Set even for an unrated track, since an absent value would stop the painter from
        // offering empty stars on hover.
        cell.stars = track.rating.value_or(0);
        const QString rating = ratingText(track.rating);
        cell.accessibleValue = rating.isEmpty() ? QStringLiteral("Not rated") : rating;
        break;
    }
    default:
        plainText();
        break;
    }
    return cell;
}

AlbumHeaderText albumHeader(const AlbumGroup::HeaderTitle &title, const std::optional<QString> &artist,
                            const ListFonts &fonts)
{
    AlbumHeaderText header;
    header.title = title.text;
    // One flag picks both font and colour, so a heading that is not an album title differs from a
    // real one in both.
    header.titleFont = fonts.text(title.isAlbumTitle);
    header.titleColour = title.isAlbumTitle ? ThemeColour::ink : ThemeColour::inkMuted;
    // The three spaces are the gap between title and artist; drawTwoParts adds none of its own.
    if (artist)
        header.artist = QStringLiteral("   ") + *artist;
    header.artistFont = fonts.secondary();
    return header;
}

int ratingAfterStarClick(std::optional<int> current, int clicked)
{
    // An unrated track never equals `clicked`, so it takes the clicked count. With 3 stars,
    // clicking star 3 gives 0 and star 4 gives 4.
    return current == clicked ? 0 : clicked;
}

std::vector<ThemeColour> rowHighlights(bool playing, bool selected, bool hovered, bool isTrack)
{
    std::vector<ThemeColour> fills;
    if (playing)
        fills.push_back(ThemeColour::rowPlaying);
    else if (hovered && isTrack && !selected)
        fills.push_back(ThemeColour::rowHover);
    // Independent of the chain above, so a playing row that is selected yields rowPlaying twice,
    // while a hovered row that is selected yields rowSelected alone.
    if (selected)
        fills.push_back(playing ? ThemeColour::rowPlaying : ThemeColour::rowSelected);
    return fills;
}

double badgeTextWidth(const TextMetrics &metrics, QStringView text, const ListFont &font)
{
    // Adds the spacing once per UTF-16 unit, the last included: a text of 4 letters grows by 0.8.
    // It must keep in step with the letter spacing set on the painter's badge font.
    return metrics.width(text, font) + badgeKerning * double(text.size());
}

} // namespace moravel::TrackCells
