/*
 * These tests drive a whole now-playing header through a session and read back what its widgets
 * show. Most build a rig, start its session, bind a header to it, then change the session or click
 * a widget and check the other side, so both directions of the binding are covered. Some go
 * further and compare drawn pixels, count repaints or send mouse events to a shown window. The
 * title and volume widgets are also tested on their own, without a bound header.
 */
#include "app/bindings/NowPlayingBinding.h"
#include "app/look/OneLineText.h"
#include "app/look/PlayButton.h"
#include "app/look/QuietButton.h"
#include "app/look/TrackTitle.h"
#include "app/look/TransportButton.h"
#include "app/look/ValueSlider.h"
#include "app/look/WindowDragArea.h"
#include "app/nowplaying/CoverArt.h"
#include "app/nowplaying/NowPlayingHeader.h"
#include "app/nowplaying/PlaybackSwitches.h"
#include "app/nowplaying/TimeReadout.h"
#include "app/nowplaying/VolumeControl.h"
#include "platform/LocalPath.h"
#include "session/SettingsDefaults.h"
#include "tests/app/AroundTestSupport.h"
#include "tests/app/ControlTestSupport.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// A header bound to the rig's session. The rig has to be started first, because the constructor
// dereferences its session, and it has to outlive the header; declaring the rig before the header
// in each test gives both.
struct Header {
    explicit Header(SessionRig &rig)
        : header(*rig.defaults)
    {
        // Binding in the constructor means a test can load tracks before or after it makes the
        // header: the header shows the session's state either way.
        NowPlayingBinding::bind(*rig.session, header);
        // Only the width is forced, to leave room for every control. The height stays the header's
        // own, so the first test can check it.
        header.resize(1100, header.height());
    }
    NowPlayingHeader header;
};

// The darkest pixel of a part of an image: the colour its text is drawn in.
QColor darkest(const QImage &image, const QRect &part)
{
    // White is the lightest start there is, so a part with nothing drawn in it, or an empty
    // rectangle, gives white back.
    QColor best = Qt::white;
    // QRect's bottom and right are the last row and column inside it, not one past them, hence the
    // inclusive bounds.
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Antialiased edges mix the text colour with the background and come out lighter, so
            // on a light background the darkest pixel is the nearest to the pure text colour.
            if (c.lightness() < best.lightness())
                best = c;
        }
    return best;
}

} // namespace

// Nothing is loaded and nothing can be played, so every transport button and the cover are
// disabled, and the subtitle tells the user how to begin.
TEST(NowPlayingHeader, withAnEmptyPlaylist)
{
    SessionRig rig;
    rig.start();
    Header h(rig);
    EXPECT_EQ(h.header.title()->title(), "Nothing playing");
    EXPECT_EQ(h.header.subtitle()->text(), "Open a folder or audio files to start");
    EXPECT_EQ(h.header.time()->texts().whole(), "0:00 / 0:00");
    EXPECT_FALSE(h.header.previous()->isEnabled());
    EXPECT_FALSE(h.header.play()->isEnabled());
    EXPECT_FALSE(h.header.next()->isEnabled());
    EXPECT_FALSE(h.header.cover()->isEnabled());
    // A cover without a picture promises nothing on a click, so it has no tooltip, but a screen
    // reader still gets a name for it.
    EXPECT_EQ(h.header.cover()->toolTip(), "");
    EXPECT_EQ(h.header.cover()->accessibleName(), "No cover art");
    EXPECT_EQ(h.header.height(), 72);
}

// The subtitle and the play button rest on different things: the line counts the whole playlist,
// while play needs at least one track that the filter lets through.
TEST(NowPlayingHeader, countsTheWholePlaylistWhileNothingIsLoaded)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    Header h(rig);
    // One track is the singular case: "1 track", not "1 tracks".
    loadPlaylist(s, someTracks(1));
    EXPECT_EQ(h.header.subtitle()->text(), "1 track in the playlist. Space plays");
    EXPECT_TRUE(h.header.play()->isEnabled());
    loadPlaylist(s, someTracks(250));
    EXPECT_EQ(h.header.subtitle()->text(), "250 tracks in the playlist. Space plays");

    // A filter that hides every track: nothing to play, but the line counts them all.
    s.setFilterText(QStringLiteral("no such track"));
    // The order is what remains after filtering. The checks below mean something only if it is
    // really empty, so this is an assertion that stops the test.
    ASSERT_TRUE(s.order().empty());
    EXPECT_FALSE(h.header.play()->isEnabled());
    EXPECT_EQ(h.header.subtitle()->text(), "250 tracks in the playlist. Space plays");
    EXPECT_FALSE(h.header.previous()->isEnabled());
}

TEST(NowPlayingHeader, showsTheLoadedTrack)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    Header h(rig);
    std::vector<Track> tracks = someTracks(3);
    // Without an album the subtitle must join artist and year directly, with one dot and no gap
    // where the album would stand.
    tracks[1].album.reset();
    tracks[1].year = QStringLiteral("2021");
    loadPlaylist(s, tracks);
    // The session knows the loaded track by its URL. This is the middle one of three, so there is
    // a track on both sides and previous and next are both enabled.
    s.setPlayingID(tracks[1].url);
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, read as 1:02:03. The position of 65.5
    // loses its fraction and reads 1:05.
    s.setDuration(3723);
    s.setCurrentTime(65.5);
    s.setIsPlaying(true);
    EXPECT_EQ(h.header.title()->title(), "Title 1");
    EXPECT_EQ(h.header.subtitle()->text(), QString::fromUtf16(u"Artist 1 \u00B7 2021"));
    EXPECT_EQ(h.header.time()->texts().whole(), "1:05 / 1:02:03");
    EXPECT_TRUE(h.header.previous()->isEnabled());
    EXPECT_TRUE(h.header.next()->isEnabled());
    EXPECT_TRUE(h.header.play()->isPlaying());

    // A loaded track that left the playlist is nothing to show.
    loadPlaylist(s, {tracks[0]});
    EXPECT_EQ(h.header.title()->title(), "Nothing playing");
    EXPECT_EQ(h.header.subtitle()->text(), "1 track in the playlist. Space plays");
}

// A track without tags whose file name is not UTF-8 (an old archive's Latin-1): its title is the
// name, drawn and told with the replacement character where the byte is.
TEST(NowPlayingHeader, aNameThatIsNotUtf8ShowsTheReplacementCharacter)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    Header h(rig);
    // The name is given as raw bytes, with 0xE9 alone, which is not valid UTF-8. The space after
    // the escape ends it; a hex digit there would be read as part of it.
    const QString folder = LocalPath::decode("/m/Caf\xe9 del Mar");
    loadPlaylist(s, {Track(QUrl::fromLocalFile(folder + LocalPath::decode("/Beyonc\xe9 - Halo.mp3")), 0)});
    s.setPlayingID(s.tracks()[0].url);
    EXPECT_EQ(h.header.title()->accessibleName(), QStringLiteral("Beyonc\uFFFD - Halo"));

    // Drawn as that character: the same pixels as the title spelt with it.
    TrackTitle name(Theme::system15Semibold());
    TrackTitle shown(Theme::system15Semibold());
    // One widget gets the title as the header holds it, the other the same words with U+FFFD typed
    // in. Font and size are equal, so any difference in the images comes from the text.
    name.setTitle(h.header.title()->title());
    shown.setTitle(QStringLiteral("Beyonc\uFFFD - Halo"));
    name.resize(400, 30);
    shown.resize(400, 30);
    EXPECT_TRUE(drawn(name) == drawn(shown));
}

// The cover reacts to a click only once the session has artwork. The same click is made before and
// after the picture is set, so the picture is what makes the difference.
TEST(NowPlayingHeader, coverOpensTheLightboxOnlyWithAPicture)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    Header h(rig);
    loadPlaylist(s, someTracks(2));
    s.setPlayingID(s.tracks()[0].url);
    QTest::mouseClick(h.header.cover(), Qt::LeftButton);
    EXPECT_FALSE(s.isLightboxShown());

    // The picture is wider than it is high, so it does not have the shape of the square cover it
    // has to fill.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    s.setArtwork(picture);
    EXPECT_TRUE(h.header.cover()->isEnabled());
    EXPECT_EQ(h.header.cover()->toolTip(), "Click for a large view");
    EXPECT_EQ(h.header.cover()->accessibleName(), "Cover art. Click for a large view");
    EXPECT_EQ(h.header.cover()->cursor().shape(), Qt::PointingHandCursor);
    // The cover never takes the keyboard focus, so clicking it leaves the focus where it was.
    EXPECT_EQ(h.header.cover()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(h.header.cover()->size(), QSize(56, 56));
    QTest::mouseClick(h.header.cover(), Qt::LeftButton);
    EXPECT_TRUE(s.isLightboxShown());

    // The picture fills the square: its middle is the picture's colour.
    const QImage face = drawn(*h.header.cover());
    // The cover is 56 by 56, so pixel 28, 28 is its centre. Colours are compared with some
    // tolerance.
    EXPECT_TRUE(closeColours(face.pixelColor(28, 28), Qt::red));
}

// A bracketed ending is split off as the version and drawn muted. The test checks the split
// itself, then the colours in the drawn title, then what is cut when room runs out.
TEST(NowPlayingHeader, titleSplitsOffItsVersionInTwoColours)
{
    SessionRig rig;
    rig.start();
    TrackTitle title(Theme::system15Semibold());
    // The main run keeps its trailing space, so the two runs joined give the title back. A title
    // that is nothing but brackets stays whole in the main run, and markup is taken as plain text.
    struct Case {
        QString title;
        QString main;
        QString version;
    } cases[] = {
        {"Intro (Extended Mix)", "Intro ", "(Extended Mix)"},
        {"Song [Remix]", "Song ", "[Remix]"},
        {"(Live)", "(Live)", ""},
        {"Plain", "Plain", ""},
        {"<i>Tagged</i> (Dub)", "<i>Tagged</i> ", "(Dub)"},
    };
    for (const Case &c : cases) {
        title.setTitle(c.title);
        EXPECT_EQ(title.mainRun(), c.main) << c.title.toStdString();
        EXPECT_EQ(title.versionRun(), c.version) << c.title.toStdString();
    }

    title.setTitle(QStringLiteral("Intro (Extended Mix)"));
    // The 20 extra pixels make sure that neither run is shortened before its colour is read.
    title.resize(title.sizeHint() + QSize(20, 0));
    const QImage image = drawn(title);
    // The width of "Intro " is where the version begins. The two parts looked at below stop 2
    // pixels short of it and start 2 pixels after it, so that a glyph edge of one run does not
    // count for the other.
    const int split = int(QFontMetricsF(Theme::system15Semibold()).horizontalAdvance(QStringLiteral("Intro ")));
    const QColor ink = Theme::colour(ThemeColour::ink, ColourScheme::light);
    const QColor muted = Theme::colour(ThemeColour::inkMuted, ColourScheme::light);
    EXPECT_TRUE(closeColours(darkest(image, QRect(0, 0, split - 2, image.height())), ink, 12));
    EXPECT_TRUE(closeColours(darkest(image, QRect(split + 2, 0, image.width() - split - 2, image.height())), muted, 12));

    // Too narrow: the version gives way first.
    const TrackTitle::Fitted narrow = TrackTitle::fitted("Intro ", "(Extended Mix)", Theme::system15Semibold(),
                                                         title.versionFont(), split + 30);
    EXPECT_EQ(narrow.main, "Intro ");
    EXPECT_TRUE(narrow.version.endsWith(QChar(0x2026))) << narrow.version.toStdString();
    // With 20 pixels in all there is no room for even a shortened version, so it is dropped
    // altogether.
    const TrackTitle::Fitted tiny = TrackTitle::fitted("Intro ", "(Extended Mix)", Theme::system15Semibold(),
                                                       title.versionFont(), 20);
    EXPECT_EQ(tiny.version, "");
}

// Each click goes from the switch to the session and back into the label, symbol and on state of
// the switch.
TEST(NowPlayingHeader, switchesFollowAndFlipTheSession)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    Header h(rig);
    RepeatSwitch *repeat = h.header.switches()->repeat();
    // The steps stand in the order the clicks reach them: off, all, one and off again. The last
    // row closes the circle, so a fourth click would begin it anew.
    const std::pair<RepeatMode, const char *> steps[] = {
        {RepeatMode::all, "Repeating all (R)"}, {RepeatMode::one, "Repeating this track (R)"}, {RepeatMode::off, "Repeat is off (R)"}};
    EXPECT_EQ(repeat->label(), "Repeat is off (R)");
    for (const auto &[mode, label] : steps) {
        QTest::mouseClick(repeat, Qt::LeftButton);
        EXPECT_EQ(s.repeatMode(), mode);
        EXPECT_EQ(repeat->label(), label);
        EXPECT_EQ(repeat->toolTip(), label);
        EXPECT_EQ(repeat->symbol(), mode == RepeatMode::one ? "repeat.1" : "repeat");
        EXPECT_EQ(repeat->isOn(), mode != RepeatMode::off);
    }

    QTest::mouseClick(h.header.switches()->shuffle(), Qt::LeftButton);
    EXPECT_TRUE(s.isShuffling());
    EXPECT_TRUE(h.header.switches()->shuffle()->isOn());
    // Shuffling is also written to the settings, not just held by the session.
    EXPECT_EQ(rig.defaults->boolValue(SettingKey::shuffle), true);

    QTest::mouseClick(h.header.switches()->skim(), Qt::LeftButton);
    EXPECT_TRUE(s.isSkimming());
    EXPECT_EQ(h.header.switches()->skim()->label(), "Skimming (K)");
    EXPECT_TRUE(h.header.switches()->skim()->isOn());
    QTest::mouseClick(h.header.switches()->skim(), Qt::LeftButton);
    EXPECT_FALSE(s.isSkimming());
    EXPECT_EQ(h.header.switches()->skim()->label(), "Skim (K)");
}

TEST(NowPlayingHeader, volumeControl)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    Header h(rig);
    VolumeControl *volume = h.header.volume();
    EXPECT_EQ(volume->toolTip(), QString::fromUtf16(u"Volume (\u2212 and =)"));
    // The track is 84 wide, and the slider adds knobRoom at each end so that the knob fits at both
    // extremes.
    EXPECT_EQ(volume->slider()->width(), 84 + 2 * int(ValueSlider::knobRoom));

    // Each row gives level, muted, symbol, label and slider opacity. 0.49 and 0.5 lie on either
    // side of the change from one wave to two. At level 0 the speaker is crossed out, yet its
    // label stays "Mute", since it is not muted.
    const std::tuple<float, bool, const char *, const char *, double> cases[] = {
        {0.0f, false, "speaker.slash", "Mute", 1.0},   {0.49f, false, "speaker.wave.1", "Mute", 1.0},
        {0.5f, false, "speaker.wave.2", "Mute", 1.0},  {0.8f, true, "speaker.slash", "Unmute", 0.5},
    };
    for (const auto &[level, muted, symbol, label, opacity] : cases) {
        // The mute is set last, so that the row's own value stands whatever setting the volume
        // does to it.
        s.setIsMuted(false);
        s.setVolume(level);
        s.setIsMuted(muted);
        EXPECT_EQ(volume->speaker()->symbol(), symbol) << level;
        EXPECT_EQ(volume->speaker()->label(), label) << level;
        EXPECT_DOUBLE_EQ(volume->sliderOpacity(), opacity) << level;
        // A muted slider is dimmed but keeps its level: 0.8 stays 0.8.
        EXPECT_DOUBLE_EQ(volume->slider()->value(), double(level)) << level;
    }

    // The speaker unmutes; a slider change sets the volume and unmutes too.
    QTest::mouseClick(volume->speaker(), Qt::LeftButton);
    EXPECT_FALSE(s.isMuted());
    s.setIsMuted(true);
    volume->slider()->editValue(0.25);
    EXPECT_FLOAT_EQ(s.volume(), 0.25f);
    EXPECT_FALSE(s.isMuted());
    EXPECT_EQ(volume->speaker()->symbol(), "speaker.wave.1");
}

// Position updates come many times a second, so they must cost little: only the time readout may
// repaint, and only when its text changes.
TEST(NowPlayingHeader, positionUpdatesRepaintOnlyTheTimeReadout)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    loadPlaylist(s, someTracks(3));
    s.setPlayingID(s.tracks()[0].url);
    s.setDuration(200);
    s.setCurrentTime(10);
    // The header is made after the track, duration and position are set, so those changes cause no
    // paints once counting starts.
    Header h(rig);
    h.header.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.header));
    // Paints still waiting from showing the window are handled here, before the counter exists.
    QApplication::processEvents();

    PaintCounter paints(&h.header);
    // Three seconds at ten updates a second.
    for (int tick = 1; tick <= 30; ++tick) {
        s.setCurrentTime(10 + tick * 0.1);
        // Qt merges pending updates into one paint. Handling events after every tick lets each
        // unneeded repaint show up in the count.
        QApplication::processEvents();
    }
    // 10.1 … 13.0: the text changes at 11, 12 and 13.
    EXPECT_EQ(paints.of(h.header.time()), 3);
    // If the total equals the readout's own count, no other widget in the header was painted.
    EXPECT_EQ(paints.total(), paints.of(h.header.time()));
}

// The stored setting picks what a double click does. The match is by exact case: "Minimize"
// minimizes, while "minimize", like a missing value, falls back to maximizing.
TEST(NowPlayingHeader, doubleClickOnTheBandActsAsTheSettingSays)
{
    SessionRig rig;
    rig.start();
    const std::pair<std::optional<QString>, Qt::WindowState> cases[] = {
        {std::nullopt, Qt::WindowMaximized},
        {QStringLiteral("Maximize"), Qt::WindowMaximized},
        {QStringLiteral("minimize"), Qt::WindowMaximized},
        {QStringLiteral("Minimize"), Qt::WindowMinimized},
        {QStringLiteral("None"), Qt::WindowNoState},
    };
    for (const auto &[stored, state] : cases) {
        if (stored)
            rig.defaults->set(SettingKey::actionOnDoubleClick, *stored);
        else
            rig.defaults->remove(SettingKey::actionOnDoubleClick);
        // A new header for every case starts as a normal window, so the state left by one case
        // does not reach the next.
        Header h(rig);
        h.header.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.header));
        // An empty part of the band: above the transport buttons.
        QWidget *target = h.header.childAt(h.header.width() / 2, 2);
        ASSERT_TRUE(target);
        // childAt gives the widget that lies at the point, and a mouse event carries the position
        // in that widget's coordinates, so the point has to be mapped.
        const QPoint at = target->mapFrom(&h.header, QPoint(h.header.width() / 2, 2));
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        // The window state may carry other flags, such as the active one. The mask leaves just the
        // two compared here.
        EXPECT_EQ(h.header.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), state)
            << (stored ? stored->toStdString() : "none");
    }
    EXPECT_EQ(WindowDragArea::doubleClickAction(QStringLiteral("None")), WindowDragArea::DoubleClickAction::none);
}

// The drag starts on the subtitle, which shows that the text does not swallow it and the band can
// be grabbed there too.
TEST(NowPlayingHeader, draggingTheBandMovesTheWindow)
{
    SessionRig rig;
    rig.start();
    Header h(rig);
    h.header.move(40, 30);
    h.header.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.header));
    QWidget *target = h.header.childAt(h.header.subtitle()->mapTo(&h.header, QPoint(4, 4)));
    ASSERT_TRUE(target);
    const QPoint local = target->mapFrom(&h.header, h.header.subtitle()->mapTo(&h.header, QPoint(4, 4)));
    // Read after the window is exposed, so the comparison starts from where the window really is.
    const QPoint start = h.header.frameGeometry().topLeft();
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    QTest::mouseMove(target, local + QPoint(30, 20));
    QTest::mouseRelease(target, Qt::LeftButton, {}, local + QPoint(30, 20));
    QApplication::processEvents();
    // Moved with the pointer (the offscreen platform has no window manager to hand it to).
    EXPECT_EQ(h.header.frameGeometry().topLeft(), start + QPoint(30, 20));
}

// The control is used alone, with callbacks that only record. It asks through them and shows what
// setValue gives it, so its owner decides whether a request takes effect.
TEST(VolumeControl, theSpeakerAsksForTheOppositeOfTheMuteItShows)
{
    VolumeControl volume;
    std::vector<bool> asked;
    std::vector<float> levels;
    volume.setCallbacks({.setMuted = [&](bool muted) { asked.push_back(muted); },
                         .setVolume = [&](float level) { levels.push_back(level); }});
    volume.setValue({.volume = 0.4f, .isMuted = false});
    // The control shows unmuted, so the click asks for true. After it is told that it is muted,
    // the next click asks for false.
    volume.speaker()->click();
    EXPECT_EQ(volume.sliderOpacity(), 1.0) << "asking changes nothing until the value comes back";
    volume.setValue({.volume = 0.4f, .isMuted = true});
    EXPECT_EQ(volume.speaker()->symbol(), "speaker.slash");
    EXPECT_EQ(volume.sliderOpacity(), 0.5);
    volume.speaker()->click();
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    // Values set from outside and clicks on the speaker must not be reported as volume changes.
    EXPECT_TRUE(levels.empty());
}
