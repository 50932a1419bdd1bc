#pragma once

#include "app/look/KeyChipStyle.h"
#include "app/look/Theme.h"
#include "app/tracklist/ListFonts.h"
#include "app/tracklist/TrackColumn.h"
#include "core/display/FormatBadge.h"
#include "core/tracks/AlbumGroup.h"
#include "core/tracks/Track.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace moravel {

// How a cell's text sits in its box: left and right truncate at the tail, centred clips.
enum class CellAlignment { left, right, centred };

// What one track cell shows, decided from the track and the row's state alone: the views
// only draw it. Every text here is plain text, whatever it holds.
struct TrackCell {
    // The status mark of the "#" column, in place of its text.
    enum class Mark { none, playing, unplayable, spinner };

    // The text drawn in `font` and `colour`; empty when the cell shows a mark, badge or stars.
    QString text;
    // A title's bracketed version part, drawn after `text` (which then ends in one space) in
    // the same font at regular weight and in the muted ink.
    std::optional<QString> version;
    ListFont font;
    ThemeColour colour = ThemeColour::ink;
    CellAlignment alignment = CellAlignment::left;
    std::optional<QString> toolTip;
    // What assistive technology reads as the cell's value.
    QString accessibleValue;

    Mark mark = Mark::none;
    // The symbol of the mark, its tint and its description.
    QString symbol;
    ThemeColour symbolColour = ThemeColour::ink;
    QString symbolDescription;

    // The key column's chip: the key, its width (the same for every chip of a font) and its
    // fill, none for a chip drawn without colour.
    std::optional<CamelotKey> key;
    double chipWidth = 0;
    std::optional<ThemeColour> chip;

    // The format column's badge and its font.
    std::optional<FormatBadge> badge;
    ListFont badgeFont;

    // The rating column's filled stars, 0 to 5.
    std::optional<int> stars;
};

// The state of a track's row that its cells depend on.
struct TrackRowState {
    bool playing = false;
    bool analysing = false;
    bool heard = false;
};

// The album header row: the header title, and the artist after three spaces.
struct AlbumHeaderText {
    QString title;
    ListFont titleFont;
    ThemeColour titleColour = ThemeColour::ink;
    // "   " and the artist, when the group has one.
    std::optional<QString> artist;
    ListFont artistFont;

    // The whole label as one plain text.
    QString plainText() const { return artist ? title + *artist : title; }
};

namespace TrackCells {

// The text of a column for a track; empty when the track has no value (also for a missing
// duration, which the time format alone would show as 0:00).
QString text(TrackColumn column, const Track &track, const QLocale &locale = QLocale());

// The tooltip of a track cell: "Can't play" on every cell of an unplayable track; where a
// key or BPM came from; the quality warning on the format of a file whose highs are cut.
std::optional<QString> toolTip(TrackColumn column, const Track &track);

// The text colour of a track cell, the first rule that applies: unplayable tracks muted;
// measured (untagged) keys and tempos faint; artist and title in full ink unless heard and
// not playing; everything else muted.
ThemeColour textColour(TrackColumn column, const Track &track, bool heard, bool playing);

// "1 star", "3 stars"; empty for no rating.
QString ratingText(std::optional<int> rating);

// The lines of a text joined with single spaces, empty lines dropped. Lines end at LF, VT,
// FF, CR, CR LF, NEL, U+2028 and U+2029.
QString joinedLines(QStringView text);

// Everything one track cell shows.
TrackCell cell(TrackColumn column, const Track &track, const TrackRowState &row, const KeyChipStyle &keyStyle,
               const ListFonts &fonts, const KeyChipWidths &chipWidths, const QLocale &locale = QLocale());

// The header row of an album group.
AlbumHeaderText albumHeader(const AlbumGroup::HeaderTitle &title, const std::optional<QString> &artist,
                            const ListFonts &fonts);

// The rating a click on star `clicked` (1 to 5) of a track rated `current` asks for: that many
// stars, or 0 (no rating) when the track already has exactly that many.
int ratingAfterStarClick(std::optional<int> current, int clicked);

// The colours a row's highlight is filled with, in the order they are painted over each other:
// the playing colour for the playing row, the hover colour for a hovered track row that is not
// selected; then, when selected, the playing colour again for the playing row, else the
// selected colour. So playing beats selected beats hovered, and header and filler rows never
// show the hover colour.
std::vector<ThemeColour> rowHighlights(bool playing, bool selected, bool hovered, bool isTrack);

// The width of a format badge's text: the text in the badge font with 0.2 points between
// characters.
double badgeTextWidth(const TextMetrics &metrics, QStringView text, const ListFont &font);
inline constexpr double badgeKerning = 0.2;

} // namespace TrackCells

} // namespace moravel
