/*
 * Pins down how a pattern and a set of tags become a file name, from whole names down to the
 * single steps behind them. Small helpers build the tags and call fileName, and most tests run
 * through a table of rows. tokenValue and cleanName are also tested on their own: one gives a
 * field its form in a name, the other makes text fit for a file system and cuts it to 200 bytes.
 * Later tests add the extension, the 255-byte limit on the whole name and newFileName, which
 * compares the result with the file's present name. An empty optional means that no name can or
 * need be made.
 */
#include "core/tags/RenamePattern.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {

// A field left out of the map is a missing tag, and a pattern that uses it gives no name. A field
// mapped to an empty string has the same result.
EditableTags tagsOf(std::map<TagField, QString> values)
{
    EditableTags tags;
    tags.values = std::move(values);
    return tags;
}

// Without an extension the name gets no trailing dot either.
std::optional<QString> nameOf(const QString &pattern, std::map<TagField, QString> values, const QString &extension = {})
{
    return RenamePattern{pattern}.fileName(tagsOf(std::move(values)), extension);
}

TEST(RenamePattern, buildsNamesFromTags)
{
    using Values = std::map<TagField, QString>;
    struct Row {
        QString pattern;
        Values values;
        QString extension;
        std::optional<QString> name;
    };
    // The order of steps shows in the track rows: "7/12" must become "07" while its slash is still
    // there, since cleaning first would leave "7-12". "n/a" holds no year, so it passes through as
    // it is and cleaning then turns it into "n-a".
    const Row rows[] = {
        {"{artist} - {title}", {{TagField::artist, "Artist/Name"}, {TagField::title, "Song?"}}, "", "Artist-Name - Song"},
        {"{artist} - {title}", {{TagField::artist, "Artist/Name"}, {TagField::title, "Song?"}}, "mp3", "Artist-Name - Song.mp3"},
        {"{track} {title}", {{TagField::trackNumber, "7/12"}, {TagField::title, "Intro"}}, "flac", "07 Intro.flac"},
        {"{track} {title}", {{TagField::trackNumber, "A1"}, {TagField::title, "Intro"}}, "", "A1 Intro"},
        {"{albumartist} ({year}) {album} [{genre}]",
         {{TagField::albumArtist, "Various"}, {TagField::year, "2019-05-03"}, {TagField::album, "Hits"},
          {TagField::genre, "House"}},
         "", "Various (2019) Hits [House]"},
        {"{year}", {{TagField::year, "1799"}}, "", "1799"},
        {"{year}", {{TagField::year, "n/a"}}, "", "n-a"},
        {"{key} {bpm}", {{TagField::key, "Am"}, {TagField::bpm, "127,6"}}, "", "8A 128"},
        {"{key}", {{TagField::key, "8A"}}, "", "8A"},
        {"{key}", {{TagField::key, "weird"}}, "", "weird"},
        // Only the exact lower-case tokens count; other braces are ordinary text.
        {"{Artist} {title}", {{TagField::title, "Song"}}, "", "{Artist} Song"},
        {"{artist}{artist}", {{TagField::artist, "Echo"}}, "", "EchoEcho"},
        // A value holding a later token's text has it replaced too.
        {"{artist} x", {{TagField::artist, "{title}"}, {TagField::title, "T"}}, "", "T x"},
        // No name can be built.
        {"track", {{TagField::title, "Song"}}, "", std::nullopt},
        {"{Artist}", {{TagField::artist, "A"}}, "", std::nullopt},
        {"{artist} - {title}", {{TagField::artist, "Artist"}}, "mp3", std::nullopt},
        {"{artist} x", {{TagField::artist, "{title}"}}, "", std::nullopt},
        {"{artist}", {{TagField::artist, ""}}, "", std::nullopt},
        {"{artist}{title}", {{TagField::artist, "???"}, {TagField::title, " . "}}, "mp3", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(nameOf(row.pattern, row.values, row.extension), row.name) << row.pattern.toStdString();
}

TEST(RenamePattern, listsTheFieldsItUsesInTokenOrder)
{
    EXPECT_EQ(RenamePattern::defaultPattern().text, "{artist} - {title}");
    // The parentheses around the vector keep the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ(RenamePattern::defaultPattern().usedFields(), (std::vector<TagField>{TagField::artist, TagField::title}));
    // Fields come in the order of tokens(), not of the pattern, and a repeated token counts once:
    // {genre} stands first here but is listed last, and the two {title} give one entry.
    EXPECT_EQ((RenamePattern{"{genre} {title} {bpm} {title} {key}"}.usedFields()),
              (std::vector<TagField>{TagField::title, TagField::bpm, TagField::key, TagField::genre}));
    EXPECT_TRUE((RenamePattern{"{rating} {comment} {ARTIST}"}.usedFields().empty()));
    // Has to stop the test on failure, because the lines below index into the list.
    ASSERT_EQ(RenamePattern::tokens().size(), 9u);
    EXPECT_EQ(RenamePattern::tokens()[3], (RenamePattern::Token{"{albumartist}", TagField::albumArtist}));
    EXPECT_EQ(RenamePattern::tokens()[5], (RenamePattern::Token{"{track}", TagField::trackNumber}));
}

// tokenValue works on one raw value before any cleaning, so slashes and question marks may still
// be in its result. A value it can't interpret comes back unchanged rather than empty.
TEST(RenamePattern, givesEachFieldItsNameForm)
{
    struct Row {
        TagField field;
        QString value;
        QString name;
    };
    // A year is not just the first four digits: "12019" gives "2019", not "1201". A track number
    // loses its total and is padded to two digits, but "-3" and " 3" don't count as numbers and
    // stay. Tempos are rounded with halves going up, so 127.5 gives 128, while zero, negative,
    // huge and infinite ones are left as text.
    const Row rows[] = {
        {TagField::year, "Remaster 1999 (2011)", "1999"},
        {TagField::year, "12019", "2019"},
        {TagField::year, "unknown", "unknown"},
        {TagField::trackNumber, "3/12", "03"},
        {TagField::trackNumber, "12", "12"},
        {TagField::trackNumber, "123", "123"},
        {TagField::trackNumber, "+4", "04"},
        {TagField::trackNumber, "-3", "-3"},
        {TagField::trackNumber, "/5", "05"},
        {TagField::trackNumber, "/", "/"},
        {TagField::trackNumber, "B2/4", "B2"},
        {TagField::trackNumber, " 3", " 3"},
        {TagField::bpm, "127,6", "128"},
        {TagField::bpm, "127.5", "128"},
        {TagField::bpm, "126.4", "126"},
        {TagField::bpm, "0", "0"},
        {TagField::bpm, "-5", "-5"},
        {TagField::bpm, "128 BPM", "128 BPM"},
        {TagField::bpm, "1e30", "1e30"},
        {TagField::bpm, "inf", "inf"},
        {TagField::key, "F#m", "11A"},
        {TagField::key, "C major", "8B"},
        {TagField::key, "?", "?"},
        {TagField::title, "3/12", "3/12"},
        {TagField::genre, "(17)", "(17)"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(RenamePattern::tokenValue(row.field, row.value), row.name)
            << TagFields::rawValue(row.field).toStdString() << " " << row.value.toStdString();
}

TEST(RenamePattern, cleansNamesForTheFileSystem)
{
    struct Row {
        QString text;
        QString name;
    };
    // Tabs, line breaks and Unicode spaces turn into one plain space per run, but other control
    // characters vanish, the vertical tab among them. Runs are joined with removed characters out
    // of the way: dropping the quote from a " b leaves two spaces, which become one. Half a
    // surrogate pair is dropped, a whole pair is kept.
    const Row rows[] = {
        {"a\tb\n\n c", "a b c"},
        {QString("a") + QChar(0x00A0) + QChar(0x2028) + "b", "a b"},
        {"a \" b", "a b"},
        {"a*b<c>d?e|f", "abcdef"},
        {"AC/DC: Back\\Black", "AC-DC- Back-Black"},
        {QString("a") + QChar(0x0007) + QChar(0x200B) + QChar(0x0085) + "b", "ab"},
        {QString("a") + QChar(0x000B) + "b", "ab"},
        {" ..name.. ", "name"},
        {"... ", ""},
        {"Mr. ", "Mr"},
        {QString("x") + QChar(0xD800), "x"},
        {QString::fromUcs4(U"\U0001F3B5 Tune"), QString::fromUcs4(U"\U0001F3B5 Tune")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(RenamePattern::cleanName(row.text), row.name) << row.text.toStdString();
}

TEST(RenamePattern, cutsLongNamesAtWholeCharactersWithin200Bytes)
{
    // The limit counts UTF-8 bytes, not QChars: an a takes one byte, so 200 fit, and U+00E9 takes
    // two, so 100 fit.
    EXPECT_EQ(RenamePattern::cleanName(QString(300, u'a')), QString(200, u'a'));
    EXPECT_EQ(RenamePattern::cleanName(QString(150, QChar(0x00E9))), QString(100, QChar(0x00E9)));

    // e with a combining accent, 3 bytes a character: 66 of them fit, never a bare e.
    QString accented;
    for (int i = 0; i < 70; ++i)
        accented += QStringLiteral("e\u0301");
    const QString cut = RenamePattern::cleanName(accented);
    // Each accented letter is two QChars, so 66 of them make 132; a 67th would need 201 bytes.
    EXPECT_EQ(cut.size(), 132);
    EXPECT_EQ(cut.toUtf8().size(), 198);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("e\u0301")));

    // Spaces or dots the cut leaves at the end stay.
    EXPECT_EQ(RenamePattern::cleanName(QString(199, u'a') + " bc"), QString(199, u'a') + " ");

    // With the extension after it.
    const auto name = nameOf("{title}", {{TagField::title, QString(300, u'x')}}, "mp3");
    // The 200 bytes are for the name alone, so the extension brings this one to 204.
    EXPECT_EQ(name, QString(200, u'x') + ".mp3");
}

TEST(RenamePattern, wholeNamesStayWithin255BytesWithTheirExtension)
{
    // A long extension leaves less room: the name is cut at a whole character, the extension
    // kept whole.
    const QString extension(60, u'e');
    const auto name = nameOf("{title}", {{TagField::title, QString(150, QChar(0x00E9))}}, extension);
    // Stops the test here when there is no name, as the lines below dereference it.
    ASSERT_TRUE(name);
    EXPECT_LE(name->toUtf8().size(), 255);
    EXPECT_EQ(*name, QString(97, QChar(0x00E9)) + '.' + extension); // 194 + 1 + 60 bytes
    EXPECT_TRUE(name->endsWith('.' + extension));

    // No room left for any name, or an extension no file name can end in: no name.
    EXPECT_EQ(nameOf("{title}", {{TagField::title, "Song"}}, QString(254, u'e')), std::nullopt);
    EXPECT_EQ(nameOf("{title}", {{TagField::title, "Song"}}, "mp3/x"), std::nullopt);
    // The null is added as a QChar because a QString made from a plain literal would end at it.
    EXPECT_EQ(nameOf("{title}", {{TagField::title, "Song"}}, QString("mp") + QChar(0) + "3"), std::nullopt);
    EXPECT_EQ(nameOf("{title}", {{TagField::title, "Song"}}, QString("mp") + QChar(0x001B)), std::nullopt);

    // Names that would be hidden, or the folder itself or its parent, are never made.
    for (const QString &title : {QString("."), QString(".."), QString(".hidden"), QString(" ..")}) {
        const auto made = nameOf("{title}", {{TagField::title, title}}, "mp3");
        EXPECT_TRUE(!made || (!made->startsWith('.') && *made != "." && *made != "..")) << title.toStdString();
    }
    EXPECT_EQ(nameOf("{title}", {{TagField::title, ".hidden"}}, "mp3"), "hidden.mp3");
}

} // namespace

// newFileName takes the extension from the path in the URL. The rows are paths alone, with no
// files created for them.
TEST(RenamePattern, namesAFileWithItsOwnExtensionUnlessItIsNamedSoAlready)
{
    const RenamePattern pattern{"{artist} - {title}"};
    const EditableTags tags = tagsOf({{TagField::artist, "Ana"}, {TagField::title, "Café"}});
    // Spells the é as an e and a combining accent, so it differs from the composed form in the
    // tags code unit by code unit while being the same text.
    const QString nfd = QStringLiteral("Ana - Cafe\u0301.mp3");
    struct Row {
        QString path;
        std::optional<QString> name;
    };
    const Row rows[] = {
        {"/m/01.mp3", "Ana - Café.mp3"},
        {"/m/01.MP3", "Ana - Café.MP3"},       // the extension as the file has it
        {"/m/track", "Ana - Café"},            // no extension, none added
        {"/m/Ana - Café.mp3", std::nullopt},   // named so already
        {"/m/" + nfd, std::nullopt},           // the same name in another normal form
        {"/m/ana - café.mp3", "Ana - Café.mp3"}, // a change of letter case is a new name
    };
    for (const Row &row : rows)
        EXPECT_EQ(pattern.newFileName(QUrl::fromLocalFile(row.path), tags), row.name) << row.path.toStdString();
    // A missing tag gives no name, whatever the file is called.
    EXPECT_EQ(pattern.newFileName(QUrl::fromLocalFile("/m/01.mp3"), tagsOf({{TagField::artist, "Ana"}})), std::nullopt);
}

