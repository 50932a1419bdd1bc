// What the rename sheet shows for a pattern: rows, reasons, the summary and the button title.
#include "app/sheets/RenamePreview.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {

// Nothing has to exist at this path, as the tags are handed in. Equal names give equal URLs, which
// is how a track finds its tags.
QUrl inboxUrl(const QString &name)
{
    return QUrl::fromLocalFile("/music/Inbox/" + name);
}

// A field left out of the map is missing, while one given as "" is present but empty. The tests
// need both.
EditableTags tagsOf(std::map<TagField, QString> values)
{
    EditableTags tags;
    tags.values = std::move(values);
    return tags;
}

// The second line of each row: the new name, or the reason in brackets.
std::vector<QString> secondLines(const RenamePreview::Preview &preview)
{
    std::vector<QString> lines;
    for (const RenamePreview::Row &row : preview.rows)
        lines.push_back(row.name ? *row.name : "[" + row.reason + "]");
    return lines;
}

} // namespace

TEST(RenamePreview, eachFileGetsItsNewNameOrTheReasonItKeepsIts)
{
    // 05.wav has an entry without values and so lacks tags, while unreadable.ogg has no entry here
    // at all and so counts as unreadable. The empty artist of 08.mp3 counts as no artist. The bpm
    // "127,6" is read with its decimal comma and rounds to 128.
    const QHash<QUrl, EditableTags> tags = {
        {inboxUrl("01.mp3"), tagsOf({{TagField::artist, "Ann"}, {TagField::title, "One"}})},
        {inboxUrl("Ann - Two.mp3"), tagsOf({{TagField::artist, "Ann"}, {TagField::title, "Two"}})},
        {inboxUrl("ann - three.mp3"), tagsOf({{TagField::artist, "Ann"}, {TagField::title, "Three"}})},
        {inboxUrl("04.flac"), tagsOf({{TagField::title, "Four"}})},
        {inboxUrl("05.wav"), {}},
        {inboxUrl("06.mp3"), tagsOf({{TagField::artist, "Bo"}, {TagField::title, "???"}})},
        {inboxUrl("07.mp3"), tagsOf({{TagField::artist, "Bo"}, {TagField::title, "Seven"}, {TagField::bpm, "127,6"}})},
        {inboxUrl("08.mp3"), tagsOf({{TagField::artist, ""}, {TagField::title, "Eight"}})},
    };
    // The hash has no order, so the rows take theirs from this list, and the expected lines below
    // follow it one for one.
    const std::vector<QUrl> tracks = {inboxUrl("01.mp3"),  inboxUrl("Ann - Two.mp3"), inboxUrl("ann - three.mp3"),
                                      inboxUrl("04.flac"), inboxUrl("05.wav"),        inboxUrl("06.mp3"),
                                      inboxUrl("07.mp3"),  inboxUrl("08.mp3"),        inboxUrl("unreadable.ogg")};
    struct Case {
        QString pattern;
        std::vector<QString> lines;
    };
    const std::vector<Case> cases = {
        {"{artist} - {title}",
         {"Ann - One.mp3", "[Keeps its name: it already matches]", "Ann - Three.mp3", "[Keeps its name: no artist tag]",
          "[Keeps its name: no artist tag]", "Bo -.mp3", "Bo - Seven.mp3",
          "[Keeps its name: no artist tag]", "[Keeps its name: Moravel can’t read its tags]"}},
        // Missing fields are named in token order, whatever order the pattern has them in.
        {"{title} by {artist}",
         {"One by Ann.mp3", "Two by Ann.mp3", "Three by Ann.mp3", "[Keeps its name: no artist tag]",
          "[Keeps its name: no artist tag]", "by Bo.mp3", "Seven by Bo.mp3",
          "[Keeps its name: no artist tag]", "[Keeps its name: Moravel can’t read its tags]"}},
        {"{title} {bpm}",
         {"[Keeps its name: no bpm tag]", "[Keeps its name: no bpm tag]", "[Keeps its name: no bpm tag]",
          "[Keeps its name: no bpm tag]", "[Keeps its name: no title tag]", "[Keeps its name: no bpm tag]", "Seven 128.mp3",
          "[Keeps its name: no bpm tag]", "[Keeps its name: Moravel can’t read its tags]"}},
        // All tags there, but "???" leaves nothing to name a file by.
        {"{title}",
         {"One.mp3", "Two.mp3", "Three.mp3", "Four.flac", "[Keeps its name: no title tag]",
          "[Keeps its name: its tags make no usable name]", "Seven.mp3", "Eight.mp3",
          "[Keeps its name: Moravel can’t read its tags]"}},
        {"",
         {"[Keeps its name: the pattern has no tags in it]", "[Keeps its name: the pattern has no tags in it]",
          "[Keeps its name: the pattern has no tags in it]", "[Keeps its name: the pattern has no tags in it]",
          "[Keeps its name: the pattern has no tags in it]", "[Keeps its name: the pattern has no tags in it]",
          "[Keeps its name: the pattern has no tags in it]", "[Keeps its name: the pattern has no tags in it]",
          "[Keeps its name: Moravel can’t read its tags]"}},
        {"{Artist} {TITLE}", // tokens match in their own letter case only
         std::vector<QString>(8, "[Keeps its name: the pattern has no tags in it]")},
    };
    for (const Case &c : cases) {
        const RenamePreview::Preview preview = RenamePreview::make(tracks, c.pattern, tags, true);
        std::vector<QString> expected = c.lines;
        // A list of eight leaves out the unreadable track. Its line is the same for every pattern
        // here, because being unreadable comes before anything the pattern lacks.
        if (expected.size() == 8)
            expected.push_back("[Keeps its name: Moravel can’t read its tags]");
        EXPECT_EQ(secondLines(preview), expected) << c.pattern.toStdString();
        EXPECT_EQ(preview.rows[2].currentName, "ann - three.mp3");
    }
}

TEST(RenamePreview, countsSummarisesAndTitlesTheButton)
{
    struct Case {
        int renamed;
        int tracks;
        QString summary;
        QString button;
    };
    // The second half of the summary is tracks minus renamed, 4 - 1 = 3, and drops out at zero.
    // The button gives a number from two files up, and 12000 gets no digit separator.
    const std::vector<Case> cases = {
        {0, 0, "0 of 0 renamed", "Rename"},
        {0, 3, "0 of 3 renamed, 3 keep their names", "Rename"},
        {1, 1, "1 of 1 renamed", "Rename"},
        {1, 4, "1 of 4 renamed, 3 keep their names", "Rename"},
        {2, 2, "2 of 2 renamed", "Rename 2 files"},
        {12000, 12001, "12000 of 12001 renamed, 1 keep their names", "Rename 12000 files"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RenamePreview::summary(c.renamed, c.tracks), c.summary);
        EXPECT_EQ(RenamePreview::buttonTitle(c.renamed), c.button);
    }

    // a.mp3 becomes "A - B.mp3", a name the second track already has. That clash does not lower
    // the count: the first and third tracks count as renamed, the second as keeping its name, so 2
    // of 3.
    const QHash<QUrl, EditableTags> tags = {
        {inboxUrl("a.mp3"), tagsOf({{TagField::artist, "A"}, {TagField::title, "B"}})},
        {inboxUrl("A - B.mp3"), tagsOf({{TagField::artist, "A"}, {TagField::title, "B"}})},
        {inboxUrl("c.mp3"), tagsOf({{TagField::artist, "C"}, {TagField::title, "D"}})},
    };
    const RenamePreview::Preview preview =
        RenamePreview::make({inboxUrl("a.mp3"), inboxUrl("A - B.mp3"), inboxUrl("c.mp3")}, "{artist} - {title}", tags, true);
    EXPECT_EQ(preview.renameCount, 2);
    EXPECT_EQ(preview.summary, "2 of 3 renamed, 1 keep their names");
    EXPECT_EQ(preview.buttonTitle, "Rename 2 files");
    EXPECT_TRUE(preview.canRename);
    EXPECT_FALSE(preview.isReading);
}

TEST(RenamePreview, whileReadingNothingIsNamedWhateverThePattern)
{
    // With the last argument false the empty hash means "not read yet". Taken as a finished
    // reading, it would give both files the reason for unreadable tags.
    for (const QString pattern : {"{artist} - {title}", "", "plain"}) {
        const RenamePreview::Preview preview = RenamePreview::make({inboxUrl("a.mp3"), inboxUrl("b.mp3")}, pattern, {}, false);
        // Without this check an empty list of rows would pass the loop below unnoticed.
        ASSERT_EQ(preview.rows.size(), 2u);
        for (const RenamePreview::Row &row : preview.rows) {
            EXPECT_FALSE(row.name);
            EXPECT_TRUE(row.reason.isEmpty());
        }
        EXPECT_TRUE(preview.isReading);
        EXPECT_TRUE(preview.summary.isEmpty());
        EXPECT_EQ(preview.buttonTitle, "Rename");
        EXPECT_FALSE(preview.canRename);
    }
    // No track at all once read: 0 of 0, nothing to do.
    const RenamePreview::Preview none = RenamePreview::make({}, "{artist}", {}, true);
    EXPECT_EQ(none.summary, "0 of 0 renamed");
    EXPECT_FALSE(none.canRename);
}

TEST(RenamePreview, showsTheNameTheRenameMakes)
{
    // The row's name is the session's, extension case and normal form included.
    const RenamePattern pattern{"{artist} - {title} [{key}] {bpm}"};
    // Three values change on their way into the name: the slash becomes a hyphen, "A minor"
    // becomes 8A and 124.4 rounds to 124.
    const EditableTags tags =
        tagsOf({{TagField::artist, "Zoë"}, {TagField::title, "Night/Day"}, {TagField::key, "A minor"}, {TagField::bpm, "124.4"}});
    // The second name is the one the pattern makes, spelt with e and a combining diaeresis instead
    // of a single ë. "noext" has no extension to carry over.
    for (const QString name : {"x.MP3", "Zoe\u0308 - Night-Day [8A] 124.MP3", "noext"}) {
        const QUrl url = inboxUrl(name);
        const RenamePreview::Preview preview = RenamePreview::make({url}, pattern.text, {{url, tags}}, true);
        EXPECT_EQ(preview.rows.at(0).name, pattern.newFileName(url, tags)) << name.toStdString();
    }
    // The loop compares two results of the code with each other, so a mistake common to both would
    // slip by. This literal pins the name.
    EXPECT_EQ(RenamePreview::make({inboxUrl("x.MP3")}, pattern.text, {{inboxUrl("x.MP3"), tags}}, true).rows[0].name,
              "Zoë - Night-Day [8A] 124.MP3");
}

// The token is joined on as it is: a space at the end stays, and none is put in between two
// tokens.
TEST(RenamePreview, aTokenGoesRightAfterTheLastCharacter)
{
    EXPECT_EQ(RenamePreview::appending("{artist} - ", "{album}"), "{artist} - {album}");
    EXPECT_EQ(RenamePreview::appending("{artist}", "{title}"), "{artist}{title}");
    EXPECT_EQ(RenamePreview::appending("", "{year}"), "{year}");
}
