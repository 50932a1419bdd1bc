// The properties window's decisions: its header, its bar, the texts of its tabs and what the
// artwork tab says and offers.
#include "app/properties/PropertiesRules.h"

#include "core/tracks/TrackFormat.h"
#include "tests/app/PictureBytes.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace moravel;
using test::encodedPicture;

// Inside the namespace under test rather than using it: test files are compiled several to a
// unit, and a using-directive would carry its names into the files after this one.
namespace moravel::PropertiesRules {

namespace {

// Makes a track at a path under /music. Tags that are not given stay unset, so that the fallbacks
// for missing tags can be tested. The album is set afterwards because the constructor call takes
// just the artist and the title.
Track trackNamed(const QString &name, std::optional<QString> artist = {}, std::optional<QString> title = {},
            std::optional<QString> album = {})
{
    Track t(QUrl::fromLocalFile("/music/" + name), 0, std::move(artist), std::move(title));
    t.album = std::move(album);
    return t;
}

} // namespace

TEST(PropertiesRules, tabsAreKnownByTheirExactTitles)
{
    // Each title must lead back to its own tab, so no two tabs may share one.
    for (const Tab tab : allTabs)
        EXPECT_EQ(tabNamed(title(tab)), tab);
    EXPECT_EQ(title(Tab::spectrum), "Spectrum");
    // Neither another case nor a trailing space is forgiven.
    EXPECT_EQ(tabNamed("metadata"), std::nullopt);
    EXPECT_EQ(tabNamed("Details "), std::nullopt);
}

TEST(PropertiesRules, shownTracksSkipFilesNoLongerInThePlaylist)
{
    const Track a = trackNamed("a.mp3"), c = trackNamed("c.mp3");
    // Plays the part of the playlist: it knows a and c, and answers nothing for the b asked for
    // below.
    const auto lookup = [&](const QUrl &url) -> std::optional<Track> {
        if (url == a.url)
            return a;
        if (url == c.url)
            return c;
        return std::nullopt;
    };
    // Asks for c, b and a. The missing b leaves no gap, and c stays before a because the order of
    // the addresses counts.
    const std::vector<Track> shown = shownTracks({c.url, QUrl::fromLocalFile("/music/b.mp3"), a.url}, lookup);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].url, c.url) << "in the editor's order";
    EXPECT_EQ(shown[1].url, a.url);
}

TEST(PropertiesRules, theHeaderNamesNoneOneOrSeveralTracks)
{
    struct Case {
        std::vector<Track> shown;
        QString title, subtitle, symbol;
        bool badge;
    };
    const QString note = "Fields they share show their value. Mixed ones stay as they are unless you type in them.";
    // Artist and album are joined by a dot only when both are there, so a missing artist leaves
    // "Blue" with no separator before it. Without a title the file's name is used, less its
    // extension. The badge belongs to a single track, so neither none nor three show it.
    const std::vector<Case> cases = {
        {{}, "No track", "", "music.note", false},
        {{trackNamed("x.flac", "Ana", "Dawn", "Blue")}, "Dawn", "Ana · Blue", "music.note", true},
        {{trackNamed("x.flac", std::nullopt, "Dawn", "Blue")}, "Dawn", "Blue", "music.note", true},
        {{trackNamed("Late Hours.flac")}, "Late Hours", "", "music.note", true},
        {{trackNamed("a.flac"), trackNamed("b.flac"), trackNamed("c.flac")}, "3 tracks", note, "square.stack", false},
    };
    for (const Case &c : cases) {
        const Header h = header(c.shown);
        EXPECT_EQ(h.title, c.title);
        EXPECT_EQ(h.subtitle, c.subtitle) << c.title.toStdString();
        EXPECT_EQ(h.symbol, c.symbol) << c.title.toStdString();
        EXPECT_EQ(h.showsBadge, c.badge) << c.title.toStdString();
    }
}

TEST(PropertiesRules, theBarSaysWhatIsPendingAndForHowManyFiles)
{
    struct Case {
        bool loading;
        int readable;
        bool changes;
        QString status;
    };
    // Reading comes before everything else: the first row has pending changes as well and still
    // says "Reading tags…". A single file is not counted in the text, while 2 and 12 are.
    const std::vector<Case> cases = {
        {true, 3, true, "Reading tags…"},
        {false, 0, false, ""},
        {false, 1, false, ""},
        {false, 1, true, "Unsaved changes · Ctrl+S saves"},
        {false, 2, false, "Editing 2 tracks"},
        {false, 12, true, "Unsaved changes for 12 tracks · Ctrl+S saves"},
    };
    // The number of shown tracks stays 1 while the readable ones go up to 12, so the count in the
    // text must come from the readable files.
    for (const Case &c : cases)
        EXPECT_EQ(bar(Tab::metadata, 1, c.readable, c.loading, false, c.changes).status, c.status)
            << c.readable << " " << c.changes;
}

TEST(PropertiesRules, theBarsButtonsFollowThePendingChanges)
{
    // After the tab come the shown and the readable tracks, then whether tags are loading, whether
    // a save is running and whether changes are pending.
    const Bar idle = bar(Tab::metadata, 2, 2, false, false, false);
    EXPECT_TRUE(idle.isShown);
    EXPECT_TRUE(idle.showsRename);
    EXPECT_TRUE(idle.renameEnabled);
    EXPECT_EQ(idle.renameTip, "Name the files from their tags");
    EXPECT_FALSE(idle.revertEnabled);
    EXPECT_FALSE(idle.saveEnabled);
    EXPECT_TRUE(idle.faded);
    EXPECT_EQ(idle.saveTitle, "Save");

    const Bar pending = bar(Tab::metadata, 2, 2, false, false, true);
    // Renaming takes the names from the tags, so it waits until pending changes are saved or
    // reverted; the tip says so.
    EXPECT_FALSE(pending.renameEnabled);
    EXPECT_EQ(pending.renameTip, "Save or revert the changes first");
    EXPECT_TRUE(pending.revertEnabled);
    EXPECT_TRUE(pending.saveEnabled);
    EXPECT_FALSE(pending.faded);

    const Bar saving = bar(Tab::metadata, 2, 2, false, true, true);
    EXPECT_EQ(saving.saveTitle, "Saving…");
    // The changes still count as pending during a save, but the button is off, so a second save
    // cannot be started from it.
    EXPECT_FALSE(saving.saveEnabled);

    EXPECT_FALSE(bar(Tab::metadata, 0, 0, false, false, false).renameEnabled) << "no track shown";
    // Off the metadata tab the bar shows only while something is pending, without Rename.
    for (const Tab tab : {Tab::details, Tab::artwork, Tab::spectrum}) {
        EXPECT_FALSE(bar(tab, 1, 1, false, false, false).isShown);
        // A pending change brings the bar up on the other tabs too, so that it can be saved or
        // reverted without going back.
        const Bar other = bar(tab, 1, 1, false, false, true);
        EXPECT_TRUE(other.isShown);
        EXPECT_FALSE(other.showsRename);
    }
}

TEST(PropertiesRules, theTabsTextsCountTheShownTracks)
{
    EXPECT_EQ(spectrumText(0), "");
    EXPECT_EQ(spectrumText(2), "The spectrum shows one track at a time. Select one track to see it.");
    // The first number counts the files whose tags cannot be edited, the second the files shown.
    EXPECT_EQ(unreadableNotice(0, 3), "");
    EXPECT_EQ(unreadableNotice(1, 1), "Moravel can’t edit this file’s tags.");
    // A lone file is called "this file", but 1 of 3 is counted. The total decides the wording and
    // does not appear in it.
    EXPECT_EQ(unreadableNotice(1, 3), "Moravel can’t edit the tags of 1 of these files. They’re left as they are.");
    EXPECT_EQ(unreadableNotice(2, 2), "Moravel can’t edit the tags of 2 of these files. They’re left as they are.");
}

TEST(PropertiesRules, theCoverStatusFollowsThePendingChangeFirst)
{
    struct Case {
        std::optional<ArtworkChange> change;
        bool mixed, bytes;
        QString status;
    };
    // A pending change wins over differing covers, and those win over a cover's bytes. The first
    // row has all three and speaks of the new cover; the second is mixed too and still says that
    // there will be none.
    const std::vector<Case> cases = {
        {ArtworkChange::replace("x"), true, true, "New cover, saved with the tags"},
        {ArtworkChange::remove(), true, false, "No cover after saving"},
        {std::nullopt, true, false, "Different covers"},
        {std::nullopt, false, true, "Front cover"},
        {std::nullopt, false, false, "No cover"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(coverStatus(c.change, c.mixed, c.bytes), c.status);
    EXPECT_EQ(wellText(true), "The covers differ");
    EXPECT_EQ(wellText(false), "No cover. Drop an image here.");
}

TEST(PropertiesRules, coverFactsGiveTheSizeTheKindAndTheBytes)
{
    const QByteArray jpeg = encodedPicture(1200, 1200, "JPEG", QColor(200, 80, 40));
    // The expected size is worked out from the encoded bytes, since their number depends on the
    // encoder.
    EXPECT_EQ(coverFacts(QImage::fromData(jpeg), jpeg),
              (QStringList{"1200 × 1200", "JPEG", TrackFormat::size(jpeg.size())}));
    const QByteArray png = encodedPicture(3, 2, "PNG", QColor(200, 80, 40));
    // Only the first two facts are compared, which leaves out the size in bytes.
    EXPECT_EQ(coverFacts(QImage::fromData(png), png).mid(0, 2), (QStringList{"3 × 2", "PNG"}));
    // Bytes that are no image still tell their label and size.
    const QByteArray junk("GIF89a-not-really");
    // These bytes begin like a GIF but do not decode, and they are labelled just "Image", with no
    // pixel size.
    EXPECT_EQ(coverFacts(QImage::fromData(junk), junk), (QStringList{"Image", TrackFormat::size(junk.size())}));
}

TEST(PropertiesRules, coverButtonsAndTheProposedName)
{
    struct Case {
        int shown;
        bool bytes, decodes, mixed;
        bool remove;
        QString removeTitle;
        bool save;
    };
    // Remove is offered when there are bytes or the covers differ, so the second row has it
    // without any bytes. Save also needs bytes that decode: in the third row the cover can be
    // removed but not saved. The title follows the number of tracks, even in the last row, where
    // the button is hidden.
    const std::vector<Case> cases = {
        {1, true, true, false, true, "Remove the cover", true},
        {2, false, false, true, true, "Remove the covers", false},
        {1, true, false, false, true, "Remove the cover", false},
        {3, false, false, false, false, "Remove the covers", false},
    };
    for (const Case &c : cases) {
        const CoverButtons b = coverButtons(c.shown, c.bytes, c.decodes, c.mixed);
        EXPECT_EQ(b.showsRemove, c.remove);
        EXPECT_EQ(b.removeTitle, c.removeTitle);
        EXPECT_EQ(b.showsSave, c.save);
    }
    // The album comes first, then the title. Three files without either fall back to "Cover".
    EXPECT_EQ(coverName({trackNamed("x.flac", "A", "Dawn", "Blue")}), "Blue");
    EXPECT_EQ(coverName({trackNamed("x.flac", "A", "Dawn")}), "Dawn");
    EXPECT_EQ(coverName({trackNamed("a.flac"), trackNamed("b.flac"), trackNamed("c.flac")}), "Cover");
}

TEST(PropertiesRules, thePictureListShowsForOneFileWithSeveralPicturesAndNoPendingCover)
{
    TrackProperties two;
    // A label and any bytes are enough here, since the rule looks at how many pictures there are
    // and not at what they hold.
    two.pictures = {{"Front cover", "a"}, {"Back cover", "b"}};
    TrackProperties one;
    one.pictures = {{"Front cover", "a"}};
    EXPECT_TRUE(showsPictureList(1, two, std::nullopt));
    // Each case from here on breaks one condition of the case above: a single picture, no
    // properties, two files, a pending replacement and a pending removal.
    EXPECT_FALSE(showsPictureList(1, one, std::nullopt));
    EXPECT_FALSE(showsPictureList(1, std::nullopt, std::nullopt));
    EXPECT_FALSE(showsPictureList(2, two, std::nullopt));
    EXPECT_FALSE(showsPictureList(1, two, ArtworkChange::replace("x")));
    EXPECT_FALSE(showsPictureList(1, two, ArtworkChange::remove()));
}

} // namespace moravel::PropertiesRules
