/*
 * Checks the path of a tag edit: the tags of several files are merged into a sheet, what the user
 * typed is compared with that sheet, and the difference becomes a set of changes. The changes can
 * then be applied to a file's tags or turned into the changes that undo them. Throughout, a
 * missing entry means "leave alone" and an empty text means "erase", and the tests guard that
 * difference.
 */
#include "core/tags/EditableTags.h"
#include "core/tags/TagChanges.h"
#include "core/tags/TagField.h"
#include "core/tags/TagSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace moravel;

namespace {
// Without a second argument the tags have no cover, which is not the same as a cover of zero
// bytes.
EditableTags tags(std::map<TagField, QString> values, std::optional<QByteArray> artwork = std::nullopt)
{
    return EditableTags{std::move(values), std::move(artwork)};
}
} // namespace

TEST(TagField, namesOfEveryField)
{
    // The rows follow the order of allCases, which the loop compares index by index, so a new
    // field must be added at the same place in both.
    struct Row {
        TagField field;
        const char *raw, *key, *label;
    } rows[] = {
        {TagField::title, "title", "TITLE", "Title"},
        {TagField::artist, "artist", "ARTIST", "Artist"},
        {TagField::album, "album", "ALBUM", "Album"},
        {TagField::albumArtist, "albumArtist", "ALBUMARTIST", "Album artist"},
        {TagField::year, "year", "DATE", "Year"},
        {TagField::genre, "genre", "GENRE", "Genre"},
        {TagField::trackNumber, "trackNumber", "TRACKNUMBER", "Track"},
        {TagField::bpm, "bpm", "BPM", "BPM"},
        {TagField::key, "key", "INITIALKEY", "Key"},
        {TagField::rating, "rating", "RATING", "Rating"},
        {TagField::comment, "comment", "COMMENT", "Comment"},
    };
    // Has to stop the test on a mismatch, because the loop indexes allCases by the number of rows
    // and could otherwise run past its end.
    ASSERT_EQ(TagFields::allCases.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &r = rows[i];
        EXPECT_EQ(TagFields::allCases[i], r.field);
        EXPECT_EQ(TagFields::rawValue(r.field), r.raw);
        EXPECT_EQ(TagFields::propertyKey(r.field), r.key);
        EXPECT_EQ(TagFields::label(r.field), r.label);
        EXPECT_EQ(TagFields::fromRawValue(r.raw), r.field);
    }
    // Only the exact raw value is accepted: "Title" is the label and "TITLE" the property key of
    // the same field, and neither is converted back.
    EXPECT_EQ(TagFields::fromRawValue("Title"), std::nullopt);
    EXPECT_EQ(TagFields::fromRawValue("albumartist"), std::nullopt);
    EXPECT_EQ(TagFields::fromRawValue("TITLE"), std::nullopt);
    EXPECT_EQ(TagFields::fromRawValue(""), std::nullopt);
}

// A field is "same" only if all files agree, and agreeing that it is missing counts too, as "same,
// none". A file without a title beside one with "T" makes the field mixed.
TEST(TagSheet, sameOrMixedPerField)
{
    const TagSheet both({tags({{TagField::title, "T"}}), tags({{TagField::title, "T"}})});
    EXPECT_EQ(both.value(TagField::title), TagSheet::Value::same("T"));
    EXPECT_EQ(both.value(TagField::artist), TagSheet::Value::same(std::nullopt));
    // Each of the 11 fields gets an entry, even those that no file has.
    EXPECT_EQ(both.values.size(), 11u);

    const TagSheet oneLacks({tags({{TagField::title, "T"}}), tags({})});
    EXPECT_EQ(oneLacks.value(TagField::title), TagSheet::Value::mixed());

    const TagSheet differ({tags({{TagField::title, "T"}}), tags({{TagField::title, "U"}})});
    EXPECT_EQ(differ.value(TagField::title), TagSheet::Value::mixed());

    // With no files there is nothing to disagree, so each field is "same, none" and not mixed.
    const TagSheet none(std::vector<EditableTags>{});
    for (TagField field : TagFields::allCases)
        EXPECT_EQ(none.value(field), TagSheet::Value::same(std::nullopt));
    EXPECT_EQ(none.artwork, TagSheet::Artwork::same(std::nullopt));
    // A sheet without entries answers "same, none" too.
    EXPECT_EQ(TagSheet().value(TagField::genre), TagSheet::Value::same(std::nullopt));
}

// Two separate arrays with the bytes "cover" are the same artwork, one more byte makes them
// differ, and a file without a cover beside one that has it is mixed.
TEST(TagSheet, artworkIsComparedByBytes)
{
    EXPECT_EQ(TagSheet({tags({}), tags({})}).artwork, TagSheet::Artwork::same(std::nullopt));
    EXPECT_EQ(TagSheet({tags({}, "cover"), tags({})}).artwork, TagSheet::Artwork::mixed());
    EXPECT_EQ(TagSheet({tags({}, "cover"), tags({}, QByteArray("cover"))}).artwork, TagSheet::Artwork::same("cover"));
    EXPECT_EQ(TagSheet({tags({}, "cover"), tags({}, "cover!")}).artwork, TagSheet::Artwork::mixed());
}

TEST(TagSheet, orderOfFilesDoesNotMatter)
{
    // Chosen to cover three outcomes: the title agrees, the genre differs and is missing once, and
    // the year is in one file only. The result must not depend on which file comes first.
    std::vector<EditableTags> files = {
        tags({{TagField::title, "A"}, {TagField::genre, "House"}}, "x"),
        tags({{TagField::title, "A"}, {TagField::genre, "Techno"}}, "x"),
        tags({{TagField::title, "A"}, {TagField::year, "2020"}}, "x"),
    };
    const TagSheet first(files);
    // The fixed seed gives the same random numbers in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 5; ++i) {
        std::shuffle(files.begin(), files.end(), random);
        EXPECT_EQ(TagSheet(files), first);
    }
    EXPECT_EQ(first.value(TagField::title), TagSheet::Value::same("A"));
    EXPECT_EQ(first.value(TagField::genre), TagSheet::Value::mixed());
    EXPECT_EQ(first.value(TagField::year), TagSheet::Value::mixed());
    EXPECT_EQ(first.artwork, TagSheet::Artwork::same("x"));
}

TEST(TagSheet, changesKeepOnlyWhatTheUserChanged)
{
    // Leaves the title the same, the artist mixed and the genre missing, which are the three
    // states the cases below start from.
    const TagSheet sheet({tags({{TagField::title, "T"}, {TagField::artist, "A"}}),
                          tags({{TagField::title, "T"}, {TagField::artist, "B"}})});
    struct Case {
        TagField field;
        QString typed;
        // The typed text is trimmed before it is compared, so " T \n" is no change to "T". An
        // empty text erases a shared title but does nothing to a genre that is already missing.
        // For the mixed artist any typed text is written: "A" has to reach the file that holds
        // "B", and an empty text clears both.
        std::optional<QString> written; // none: not in the changes
    } cases[] = {
        {TagField::title, " T \n", std::nullopt},
        {TagField::title, "T", std::nullopt},
        {TagField::title, "", ""},
        {TagField::title, "  New\t", "New"},
        {TagField::artist, "", ""},
        {TagField::artist, " A ", "A"},
        {TagField::genre, "", std::nullopt},
        {TagField::genre, "   ", std::nullopt},
        {TagField::genre, "House", "House"},
    };
    for (const Case &c : cases) {
        // Only one field is passed in, and the result may hold only that one: fields the user did
        // not touch must not be written.
        const TagChanges changes = sheet.changes({{c.field, c.typed}}, std::nullopt);
        if (c.written)
            EXPECT_EQ(changes.fields, (std::map<TagField, QString>{{c.field, *c.written}})) << c.typed.toStdString();
        else
            EXPECT_TRUE(changes.isEmpty()) << c.typed.toStdString();
    }
    // A field missing from the sheet counts as empty.
    EXPECT_TRUE(TagSheet().changes({{TagField::title, " "}}, std::nullopt).isEmpty());
    // The cover change passes through.
    const TagChanges cover = sheet.changes({}, ArtworkChange::remove());
    EXPECT_TRUE(cover.fields.empty());
    EXPECT_EQ(cover.artwork, ArtworkChange::remove());
}

TEST(TagChanges, emptiness)
{
    EXPECT_TRUE(TagChanges{}.isEmpty());
    EXPECT_FALSE((TagChanges{{}, ArtworkChange::remove()}.isEmpty()));
    // A field with an empty text is an order to erase, so these changes are not empty.
    EXPECT_FALSE((TagChanges{{{TagField::title, ""}}, std::nullopt}.isEmpty()));
    EXPECT_NE(ArtworkChange::replace("a"), ArtworkChange::replace("b"));
    // The two stay different as values, although applying either leaves a file without a cover.
    EXPECT_NE(ArtworkChange::replace(""), ArtworkChange::remove());
}

// The undo covers only what the write touches: the title goes back to "T", the genre, which was
// missing before, gets an empty text so that it is erased, and the artist does not appear. A cover
// that was not there before is undone by removing it.
TEST(EditableTags, changesThatRestoreTheTagsBefore)
{
    const EditableTags current = tags({{TagField::title, "T"}, {TagField::artist, "A"}});
    const TagChanges write{{{TagField::title, "New"}, {TagField::genre, "House"}}, ArtworkChange::replace("cover")};
    const TagChanges restore = current.changes(write);
    EXPECT_EQ(restore.fields, (std::map<TagField, QString>{{TagField::title, "T"}, {TagField::genre, ""}}));
    EXPECT_EQ(restore.artwork, ArtworkChange::remove());

    const EditableTags withCover = tags({}, "old");
    EXPECT_EQ(withCover.changes({{}, ArtworkChange::remove()}).artwork, ArtworkChange::replace("old"));
    // A write that leaves the cover alone needs no cover in its undo, even though the file has
    // one.
    EXPECT_EQ(withCover.changes({{{TagField::bpm, "128"}}, std::nullopt}).artwork, std::nullopt);
}

TEST(EditableTags, applyingAWrite)
{
    const EditableTags current = tags({{TagField::title, "T"}, {TagField::artist, "A"}}, "old");
    // The text is stored as given, spaces included, since trimming belongs to the sheet. The empty
    // artist is removed from the map and not kept as an empty entry, and the cover stays because
    // the write does not mention it.
    const EditableTags after = current.applying({{{TagField::title, " New "}, {TagField::artist, ""}}, std::nullopt});
    EXPECT_EQ(after, tags({{TagField::title, " New "}}, "old"));
    EXPECT_EQ(current.applying({{}, ArtworkChange::replace("new")}).artwork, "new");
    EXPECT_EQ(current.applying({{}, ArtworkChange::remove()}).artwork, std::nullopt);
    // What the write does: a blank text erases, an empty cover removes the cover.
    EXPECT_EQ(current.applying({{{TagField::title, " \n"}}, ArtworkChange::replace("")}),
              tags({{TagField::artist, "A"}}));
    // Undoing a write restores what was there.
    const TagChanges write{{{TagField::title, "New"}, {TagField::genre, "House"}}, ArtworkChange::remove()};
    // The undo must be worked out from the tags before the write, as the written tags no longer
    // hold the old title or cover. Here the title goes from "New" back to "T", the genre is erased
    // and the cover "old" returns.
    EXPECT_EQ(current.applying(write).applying(current.changes(write)), current);
}
