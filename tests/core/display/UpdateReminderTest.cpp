/*
 * Pins down who shows a waiting update, the service or the program, and what the program's chip,
 * help and menu item say meanwhile. The tests build a reminder from an optional version or feed it
 * through noteShowing, then read it back through its texts, its version and equality. An absent
 * version means that nothing waits, while a blank one still counts as a waiting update, and
 * several tests guard that difference.
 */
#include "core/display/UpdateReminder.h"

#include <gtest/gtest.h>

#include <optional>

using namespace moravel;

namespace {
// Wrapping the string keeps an empty version distinct from std::nullopt. The UTF-16 literals carry
// the curly quote, the ellipsis and the no-break space exactly as the texts need them.
std::optional<QString> text(const char16_t *s) { return QString::fromUtf16(s); }
} // namespace

TEST(UpdateReminder, theServiceShowsAnUpdateOnlyInFocusSoonAfterStartWhileNothingPlays)
{
    // Each condition can refuse by itself: the playing row and the unfocused rows use 1.0 second,
    // well inside the period, so the time cannot be what turns them down.
    struct Case {
        bool immediateFocus;
        bool isPlaying;
        double seconds;
        bool shows;
    } cases[] = {
        {true, false, 0.0, true},
        {true, false, 59.0, true},
        {true, false, 59.999, true},
        // The grace period ends at 60 seconds: from then on the reminder is quiet.
        {true, false, 60.0, false},
        {true, false, 60.001, false},
        {true, false, 3600.0, false},
        {true, true, 1.0, false},
        {false, false, 1.0, false},
        {false, true, 1.0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateReminder::shouldFrameworkShow(c.immediateFocus, c.isPlaying, c.seconds), c.shows)
            << c.immediateFocus << ' ' << c.isPlaying << ' ' << c.seconds;
}

TEST(UpdateReminder, textsFollowTheWaitingVersion)
{
    struct Case {
        std::optional<QString> version;
        std::optional<QString> chip;
        std::optional<QString> help;
        QString menu;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, QString::fromUtf16(u"Check for Updates…")},
        {text(u"2.1"), text(u"Version 2.1 is ready"), text(u"See what’s new in 2.1 and install it"),
         QString::fromUtf16(u"Install Version 2.1…")},
        // White space and line breaks around the version never reach the texts.
        {text(u"  2.1 (45)\n\t"), text(u"Version 2.1 (45) is ready"),
         text(u"See what’s new in 2.1 (45) and install it"), QString::fromUtf16(u"Install Version 2.1 (45)…")},
        // A blank version still says that an update waits.
        {text(u""), text(u"A new version is ready"), text(u"See what’s new and install it"),
         QString::fromUtf16(u"Install Update…")},
        {text(u" \n\u00A0\r\n "), text(u"A new version is ready"), text(u"See what’s new and install it"),
         QString::fromUtf16(u"Install Update…")},
    };
    for (const Case &c : cases) {
        const UpdateReminder reminder(c.version);
        // Pending follows the presence of a version and not its content, so the blank rows expect
        // true here.
        EXPECT_EQ(reminder.isPending(), c.version.has_value());
        EXPECT_EQ(reminder.chipText(), c.chip);
        EXPECT_EQ(reminder.chipHelp(), c.help);
        EXPECT_EQ(reminder.menuTitle(), c.menu);
    }
}

TEST(UpdateReminder, takesTheVersionOnlyWhenTheServiceLeavesTheShowingToTheProgram)
{
    UpdateReminder reminder;
    // The flag says that the service shows the update itself; with true the reminder must stay
    // equal to a fresh one.
    reminder.noteShowing(QStringLiteral("2.0"), true);
    EXPECT_EQ(reminder, UpdateReminder());
    EXPECT_FALSE(reminder.isPending());

    reminder.noteShowing(QStringLiteral(" 2.0\n"), false);
    EXPECT_EQ(reminder.version(), text(u"2.0"));

    // A second update replaces the first; one the service shows itself leaves it.
    reminder.noteShowing(QStringLiteral("2.1"), false);
    EXPECT_EQ(reminder.version(), text(u"2.1"));
    reminder.noteShowing(QStringLiteral("2.2"), true);
    EXPECT_EQ(reminder.version(), text(u"2.1"));

    // Clearing has to bring back the absent version, not a blank one, or the menu would still
    // offer to install.
    reminder.clear();
    EXPECT_EQ(reminder, UpdateReminder());
    EXPECT_EQ(reminder.menuTitle(), QString::fromUtf16(u"Check for Updates…"));
}

TEST(UpdateReminder, equalityComparesTheTrimmedVersions)
{
    EXPECT_EQ(UpdateReminder(), UpdateReminder(std::nullopt));
    EXPECT_EQ(UpdateReminder(text(u"2.1")), UpdateReminder(text(u" 2.1 ")));
    // Trimming must not turn a blank version into an absent one, or a waiting update without a
    // name would be lost.
    EXPECT_NE(UpdateReminder(text(u"")), UpdateReminder());
    EXPECT_NE(UpdateReminder(text(u"2.1")), UpdateReminder(text(u"2.2")));
}

TEST(UpdateReminder, theMenuItemWorksWhileAnUpdateWaitsEvenWhenNoCheckCanStart)
{
    // The argument tells whether a check can start. It decides alone while nothing waits; a
    // waiting update, even a blank one, overrides a false.
    EXPECT_FALSE(UpdateReminder().allowsCheck(false));
    EXPECT_TRUE(UpdateReminder().allowsCheck(true));
    EXPECT_TRUE(UpdateReminder(text(u"")).allowsCheck(false));
    EXPECT_TRUE(UpdateReminder(text(u"2.1")).allowsCheck(true));
}
