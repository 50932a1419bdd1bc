// Fitting a column to its content: what each column's cell needs for a track, and the fitted
// width over a list with the title, the space between columns and the column's limits.
#include "app/tracklist/TrackColumnFit.h"
#include "core/display/FormatBadge.h"
#include "tests/app/TrackTableTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace moravel;
using C = TrackColumn;

namespace {

// Every character is half the font size wide (FixedMetrics): 6 in the list font at 12 points,
// 5.5 in the numeric and header fonts at 11, 5 in the badge font at 10.
const test::FixedMetrics metrics;
const ListFonts fonts{12};
const KeyChipWidths chips(metrics);

double content(C column, const Track &track, bool playing = false)
{
    return TrackColumnFit::contentWidth(column, track, playing, fonts, metrics, chips);
}

Track tagged()
{
    Track t = test::track(QStringLiteral("song.mp3"), 122);
    t.title = QStringLiteral("Song (Club Mix)");
    t.artist = QStringLiteral("Somebody");
    t.bpm = 128;
    t.key = QStringLiteral("Am");
    t.bitrate = 320;
    t.isLossless = false;
    return t;
}

} // namespace

TEST(TrackColumnFit, whatEachCellNeeds)
{
    const Track t = tagged();
    Track oddKey = t;
    oddKey.key = QStringLiteral("weird");
    Track measured = t;
    measured.key.reset();
    MusicFacts measuredFacts;
    measuredFacts.key = CamelotKey{5, CamelotKey::Mode::b};
    measured.measured = measuredFacts;
    Track unplayable = t;
    unplayable.isUnplayable = true;
    Track plainTitle = t;
    plainTitle.title = QStringLiteral("Song");

    struct Case {
        const char *what;
        C column;
        Track track;
        double width;
    };
    const double badge = 5 * double(FormatBadge(t).text.size()) + 0.2 * double(FormatBadge(t).text.size()) + 11;
    const Case cases[] = {
        {"the artist in the list font", C::artist, t, 8 * 6},
        {"the title and its version part", C::title, t, 5 * 6 + 10 * 6},
        {"a title without a version, with its space", C::title, plainTitle, 5 * 6},
        {"the folder place in the numeric font", C::index, t, 3 * 5.5},
        {"the tempo", C::bpm, t, 3 * 5.5},
        {"a key that reads as one: the chip", C::key, t, std::ceil(3 * 5.5) + 10},
        {"a measured key: the chip", C::key, measured, std::ceil(3 * 5.5) + 10},
        {"a key tag that is no key: its text", C::key, oddKey, 5 * 5.5},
        {"the format badge", C::format, t, badge},
        {"“Can't play”", C::format, unplayable, 10 * 5.5},
        {"five stars", C::rating, t, 62},
        {"no artist: nothing", C::genre, t, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(content(c.column, c.track), c.width) << c.what;

    // "#" needs at least 12 even for a one-digit place.
    Track first = t;
    first.folderIndex = 0;
    EXPECT_DOUBLE_EQ(content(C::index, first), 12);
}

TEST(TrackColumnFit, theWidestCellTheTitleAndTheLimits)
{
    const auto fit = [](C column, const std::vector<Track> &tracks, std::optional<QUrl> playing = std::nullopt) {
        const TrackIndices all = allTrackIndices(tracks.size());
        return TrackColumnFit::fittedWidth(column, TrackRows{tracks, all}, playing, fonts, metrics);
    };
    // An empty list fits the title with its room: "Title" 27.5 + 20 + 4, rounded up.
    EXPECT_EQ(fit(C::title, {}), 52);
    // "#" alone would be narrower than the column may be.
    EXPECT_EQ(fit(C::index, {}), 32);

    std::vector<Track> tracks{tagged(), tagged(), tagged()};
    tracks[1].artist = QStringLiteral("A much longer artist name"); // 25 characters
    tracks[2].artist.reset();
    // The widest cell, the space between columns and 4: 150 + 8 + 4.
    EXPECT_EQ(fit(C::artist, tracks), 162);
    // Five stars win over "Rating" (33 + 20): 62 + 8 + 4.
    EXPECT_EQ(fit(C::rating, tracks), 74);
    // A comment no column is wide enough for.
    tracks[0].comment = QString(1000, QLatin1Char('x'));
    EXPECT_EQ(fit(C::comment, tracks), 2000);
    // The cover columns are never fitted.
    EXPECT_FALSE(fit(C::cover, tracks));
    EXPECT_FALSE(fit(C::rowCover, tracks));
}

TEST(TrackColumnFit, quickBoundsFindTheSameWidestCell)
{
    // A measure that narrows every "AV" by a point, and bounds texts without it.
    class Kerning final : public TextMetrics {
    public:
        double width(QStringView text, const ListFont &font) const override
        {
            return double(text.size()) * font.size / 2 - double(QString(text.toString()).count(QStringLiteral("AV")));
        }
        double lineHeight(const ListFont &font) const override { return font.size + 4; }
        double widthBound(QStringView text, const ListFont &font) const override
        {
            return double(text.size()) * font.size / 2;
        }
    } kerning;
    std::vector<Track> tracks(3, tagged());
    tracks[0].artist = QStringLiteral("AVAVAVAVAVAVAV"); // bound 84, width 77
    tracks[1].artist = QStringLiteral("Ccccccccccccc");  // 78 both
    tracks[2].artist = QStringLiteral("Dddd");
    const TrackIndices all = allTrackIndices(tracks.size());
    EXPECT_EQ(TrackColumnFit::fittedWidth(C::artist, TrackRows{tracks, all}, std::nullopt, fonts, kerning), 78 + 8 + 4);
    tracks[1].artist = QStringLiteral("Cccccccccc"); // 60: the kerned one is the widest
    EXPECT_EQ(TrackColumnFit::fittedWidth(C::artist, TrackRows{tracks, all}, std::nullopt, fonts, kerning), 77 + 8 + 4);
}

TEST(TrackColumnFit, theDesktopFontsBoundsAreNeverNarrowerThanTheText)
{
    const QStringList texts{QStringLiteral("AVAVA WAVY Tokyo"), QStringLiteral("office ffi fl"),
                            QStringLiteral("Électrique Ångström Café"), QStringLiteral("e\u0301te\u0301"),
                            QStringLiteral("東京の夜 서울"), QStringLiteral("مرحبا بالعالم"), QStringLiteral("नमस्ते"),
                            QStringLiteral("Emoji \U0001F3B5 track"), QStringLiteral("128.5"), QString()};
    const FontTextMetrics &real = FontTextMetrics::shared();
    for (const ListFont &font : {fonts.text(), fonts.text(true), fonts.numeric(), fonts.badge()})
        for (const QString &text : texts)
            EXPECT_GE(real.widthBound(text, font) + 1e-9, real.width(text, font)) << text.toStdString();
}
