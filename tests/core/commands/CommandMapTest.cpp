/*
 * Checks the built-in table that turns a key stroke into a command, and the modifier, key and
 * command values it relies on. A stroke is a key plus a set of modifier bits; it is looked up by
 * equality and hash, so the first tests fix those rules before the later ones trust the lookups.
 * Expected results are written as debug texts or as command values, and a missing match is an
 * ordinary result.
 */
#include "core/commands/CommandMap.h"

#include "tests/support/KeyShorthand.h"

#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test::keys;

namespace {

// Turns a missing match into the text "none", so bound and unbound strokes can share one expected
// column.
std::string lookup(KeyStroke stroke)
{
    const auto c = CommandMap::defaults().command(stroke);
    return c ? c->debugText().toStdString() : "none";
}
} // namespace

TEST(KeyModifiers, bitsAndSetOperations)
{
    EXPECT_EQ(KeyModifiers::shift().rawValue, 1);
    EXPECT_EQ(KeyModifiers::option().rawValue, 2);
    EXPECT_EQ(KeyModifiers::command().rawValue, 4);
    EXPECT_EQ(KeyModifiers::control().rawValue, 8);
    // The values are single bits, so sets combine by or: 1 | 4 = 5.
    KeyModifiers m = shift | command;
    EXPECT_EQ(m.rawValue, 5);
    EXPECT_TRUE(m.contains(command));
    EXPECT_FALSE(m.contains(option));
    EXPECT_TRUE(shift.isSubset(m));
    m.remove(shift);
    EXPECT_EQ(m, command);
    EXPECT_EQ((m ^ command).rawValue, 0);
    // Unknown bits are kept and count.
    const KeyModifiers odd{command.rawValue | 64};
    // 4 | 64 = 68, which differs from 4. A stroke carrying such a stray bit therefore misses the
    // binding for the plain modifier.
    EXPECT_NE(odd, command);
    EXPECT_EQ((KeyStroke{Key::space(), odd} == KeyStroke{Key::space(), command}), false);
}

TEST(KeyStroke, charactersCompareByCanonicalEquivalence)
{
    EXPECT_EQ(ch(u"\u00E9"), ch(u"e\u0301"));
    // A hash lookup needs equal keys to have equal hashes. If the one-character and the
    // two-character spelling of é hashed apart, equality alone would not find the binding.
    EXPECT_EQ(qHash(KeyStroke{ch(u"\u00E9"), none}), qHash(KeyStroke{ch(u"e\u0301"), none}));
    EXPECT_NE(ch(u"a"), ch(u"b"));
    EXPECT_NE(Key::space(), ch(u" "));
}

TEST(CommandMap, defaultStrokes)
{
    // One digit shows how modifiers choose the command: plain 5 jumps to half, option 5 rates.
    // Send positions count from zero, so command 1 is send(0) and command 9 is send(8).
    struct Case {
        KeyStroke stroke;
        const char *expected;
    } cases[] = {
        {{Key::space(), none}, "playPause"},
        {{Key::left(), none}, "seek(-10)"},
        {{Key::right(), none}, "seek(10)"},
        {{Key::left(), shift}, "seek(-30)"},
        {{Key::right(), shift}, "seek(30)"},
        {{Key::left(), option}, "previousTrack"},
        {{Key::right(), option}, "nextTrack"},
        {{Key::up(), none}, "moveSelection(-1)"},
        {{Key::down(), none}, "moveSelection(1)"},
        {{Key::enter(), none}, "playSelected"},
        {{ch(u"0"), none}, "jump(0)"},
        {{ch(u"0"), option}, "rate(0)"},
        {{ch(u"0"), command}, "none"},
        {{ch(u"5"), none}, "jump(0.5)"},
        {{ch(u"5"), option}, "rate(5)"},
        {{ch(u"6"), option}, "none"},
        {{ch(u"9"), option}, "none"},
        {{ch(u"1"), command}, "send(0)"},
        {{ch(u"9"), shift | command}, "send(8, opposite)"},
        {{ch(u"-"), none}, "volume(-0.05)"},
        {{ch(u"="), none}, "volume(0.05)"},
        {{ch(u"+"), shift}, "volume(0.05)"},
        {{ch(u"_"), shift}, "none"},
        {{ch(u"r"), none}, "cycleRepeat"},
        {{ch(u"r"), command}, "revealInFinder"},
        {{ch(u"l"), command}, "showPlaying"},
        {{ch(u"s"), none}, "toggleShuffle"},
        {{ch(u"k"), none}, "toggleSkim"},
        {{Key::deleteKey(), none}, "removeFromPlaylist"},
        {{Key::deleteKey(), command}, "removeFromPlaylist"},
        {{Key::deleteKey(), option | command}, "trash"},
        {{Key::deleteKey(), option}, "none"},
        {{ch(u"z"), command}, "undo"},
        {{ch(u"z"), shift | command}, "redo"},
        {{ch(u"d"), shift | command}, "toggleDestinations"},
        {{ch(u"f"), command}, "filter"},
        {{ch(u"m"), shift | command}, "toggleCompact"},
        {{Key::escape(), none}, "dismiss"},
        {{ch(u"i"), command}, "properties"},
        {{ch(u"R"), none}, "none"}, // producers lower-case characters
    };
    for (const auto &c : cases)
        EXPECT_EQ(lookup(c.stroke), c.expected) << c.expected;
}

TEST(CommandMap, holdsSixtyTwoStrokesAndControlMatchesNothing)
{
    const auto &bindings = CommandMap::defaults().bindings;
    // The sixty catalog actions have one default stroke apiece, except volume up and remove, which
    // have two: 60 + 2 = 62.
    EXPECT_EQ(bindings.size(), 62);
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        // A copy, because the key inside the hash must not change. No default stroke uses control,
        // so adding it must turn every hit into a miss.
        KeyStroke withControl = it.key();
        withControl.modifiers.insert(control);
        EXPECT_FALSE(CommandMap::defaults().command(withControl)) << it.value().debugText().toStdString();
        EXPECT_EQ(CommandMap::defaults().command(it.key()), it.value());
    }
}

TEST(CommandMap, jumpFractionsEqualTheDigitOverTen)
{
    // Starts at 1 because 0 is covered by the default strokes. Commands compare their numbers
    // exactly, so the expected value is made by the same division.
    for (int d = 1; d <= 9; ++d)
        EXPECT_EQ(CommandMap::defaults().command({Key::characterKey(QString::number(d)), none}), Command::jump(double(d) / 10));
    EXPECT_NE(Command::jump(0.3), Command::jump(0.1 + 0.2)); // why the fraction is computed one way only
    EXPECT_EQ(Command::volume(0.05f), Command::volume(0.05f));
    // The flag and the kind of command both count in equality, even when the numbers are the same.
    EXPECT_NE(Command::send(1, false), Command::send(1, true));
    EXPECT_NE(Command::rate(0), Command::moveSelection(0));
}

TEST(CommandMap, emptyMapFindsNothing)
{
    // A map made directly has no bindings; the built-in ones come from defaults().
    const CommandMap empty;
    EXPECT_FALSE(empty.command({Key::space(), none}));
}
