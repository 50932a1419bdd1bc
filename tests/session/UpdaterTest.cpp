/*
 * Runs an Updater against a scripted update service and a clock moved by hand. The service asks
 * through its delegate whether it should show a found update itself; the Updater says yes or keeps
 * a reminder, from the time since start, the focus and whether something plays. Reports on whether
 * a check can start take the other way, from the service's signal to the Updater on a later turn
 * of the event loop, so those tests call processEvents before they look.
 */
#include "session/Updater.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualClock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::VirtualClock;

namespace {

// An update service that finds what the test tells it to, as the real service would report.
class ScriptedService final : public SoftwareUpdater {
public:
    ScriptedService(UpdateUserDriverDelegate &delegate, const QString &settingsPath)
        : SoftwareUpdater(delegate, settingsPath)
    {
    }

    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool checks) override
    {
        // Calls are counted apart from the value, so a test can see a write that sets what was
        // already set.
        automatic = checks;
        ++automaticWrites;
    }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }

    // A scheduled check found an update: the service asks whether to show it itself, then
    // says it is about to show it; returns whether it shows it itself.
    bool find(const QString &version, bool immediateFocus)
    {
        const bool showsItself = delegate().shouldHandleShowingScheduledUpdate(immediateFocus);
        delegate().willHandleShowingUpdate(showsItself, FoundUpdate{version});
        return showsItself;
    }
    void attend() { delegate().didReceiveUserAttention(); }
    void finish() { delegate().willFinishUpdateSession(); }
    void reportCanCheck(bool value)
    {
        // The value changes before the signal goes out, so a receiver that asks the service back
        // gets the new one.
        canCheck = value;
        emit canCheckForUpdatesChanged(value);
    }

    bool automatic = true;
    int automaticWrites = 0;
    bool canCheck = true;
    int checks = 0;
};

// The folder and the clock are declared before the updater, which uses both, and so outlive it.
// The updater receives the service as a unique_ptr; the bare pointer here is for steering it and
// may be used only while the updater exists.
struct Rig {
    TempFolder dir;
    VirtualClock clock;
    ScriptedService *service = nullptr;
    std::unique_ptr<Updater> updater;

    Rig()
    {
        updater = std::make_unique<Updater>(
            [this](UpdateUserDriverDelegate &delegate) {
                auto made = std::make_unique<ScriptedService>(delegate, dir.path("updates.json"));
                service = made.get();
                return made;
            },
            clock);
    }
    void after(double seconds) { clock.advance(seconds); }
};

} // namespace

TEST(Updater, anUpdateFoundSoonAfterStartInFocusWhileNothingPlaysIsTheServicesToShow)
{
    Rig rig;
    // 59 s still counts as soon after start; the next test shows that 60 s no longer does.
    rig.after(59.0);
    EXPECT_TRUE(rig.service->find(QStringLiteral("2.1"), true));
    EXPECT_FALSE(rig.updater->reminder().isPending());
    EXPECT_EQ(rig.updater->reminder().menuTitle(), QString::fromUtf16(u"Check for Updates…"));
}

TEST(Updater, everyOtherUpdateBecomesAQuietReminder)
{
    // Each row breaks one of the three conditions and meets the other two: the first two are too
    // late, the third has something playing, the fourth lacks focus.
    struct Case {
        double seconds;
        bool immediateFocus;
        bool playing;
    } cases[] = {
        {60.0, true, false},
        {600.0, true, false},
        {10.0, true, true},
        {10.0, false, false},
    };
    for (const Case &c : cases) {
        Rig rig;
        rig.updater->setIsPlaying([playing = c.playing] { return playing; });
        QSignalSpy changed(rig.updater.get(), &Updater::reminderChanged);
        rig.after(c.seconds);
        // The version comes with a space before it and a line break after it; the texts below show
        // it trimmed.
        EXPECT_FALSE(rig.service->find(QStringLiteral(" 2.1\n"), c.immediateFocus)) << c.seconds;
        EXPECT_EQ(rig.updater->reminder().chipText(), QStringLiteral("Version 2.1 is ready"));
        EXPECT_EQ(rig.updater->reminder().menuTitle(), QString::fromUtf16(u"Install Version 2.1…"));
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST(Updater, nothingCountsAsPlayingUntilTheProgramSaysHowToAsk)
{
    Rig rig;
    EXPECT_FALSE(rig.updater->isPlaying());
    EXPECT_TRUE(rig.service->find(QStringLiteral("2.1"), true));

    // Time and focus are as in the call before, so the changed answer comes from the playing state
    // alone.
    rig.updater->setIsPlaying([] { return true; });
    EXPECT_FALSE(rig.service->find(QStringLiteral("2.1"), true));
    EXPECT_TRUE(rig.updater->reminder().isPending());
}

TEST(Updater, theReminderLastsUntilTheUserAttendsOrTheServiceFinishes)
{
    Rig rig;
    rig.after(120.0);
    rig.service->find(QStringLiteral("2.1"), true);
    // A second find replaces the waiting reminder, so only the newer version is offered.
    rig.service->find(QStringLiteral("2.2"), false);
    EXPECT_EQ(rig.updater->reminder(), UpdateReminder(QStringLiteral("2.2")));

    // Asking for a check is passed on to the service but does not clear the reminder; that waits
    // for the service to report the user's attention or the end of its session.
    rig.updater->checkForUpdates();
    EXPECT_EQ(rig.service->checks, 1);
    EXPECT_TRUE(rig.updater->reminder().isPending());

    rig.service->attend();
    EXPECT_FALSE(rig.updater->reminder().isPending());
    EXPECT_EQ(rig.updater->reminder().menuTitle(), QString::fromUtf16(u"Check for Updates…"));

    rig.service->find(QStringLiteral(""), false);
    EXPECT_EQ(rig.updater->reminder().chipText(), QStringLiteral("A new version is ready"));
    EXPECT_EQ(rig.updater->reminder().menuTitle(), QString::fromUtf16(u"Install Update…"));
    rig.service->finish();
    EXPECT_FALSE(rig.updater->reminder().isPending());
}

TEST(Updater, canCheckFollowsTheServiceByLaterCallsOnTheMainThread)
{
    Rig rig;
    QSignalSpy changed(rig.updater.get(), &Updater::canCheckChanged);
    // The first value arrives after construction, not during it.
    EXPECT_FALSE(rig.updater->canCheck());
    // The first value was queued during construction, so it needs this turn of the event loop to
    // arrive.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.updater->canCheck());

    rig.service->reportCanCheck(false);
    // The service already says false, but its report is still queued and the Updater keeps its
    // last value.
    EXPECT_TRUE(rig.updater->canCheck());
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.updater->canCheck());
    // One change from false to true for the first value, and one back to false for the report.
    EXPECT_EQ(changed.count(), 2);

    // The menu item stays usable while a reminder waits, even when no check can start.
    EXPECT_FALSE(rig.updater->reminder().allowsCheck(rig.updater->canCheck()));
    rig.after(100.0);
    // No check can start at this point, so it is the reminder alone that makes allowsCheck true.
    rig.service->find(QStringLiteral("2.1"), true);
    EXPECT_TRUE(rig.updater->reminder().allowsCheck(rig.updater->canCheck()));
}

TEST(Updater, aReportArrivingAfterTheUpdaterIsGoneIsDropped)
{
    Rig rig;
    // The order is the point: the report is queued first, then its receiver is destroyed, and only
    // then does the event loop run. The call must be dropped with the updater, and the test passes
    // by getting through.
    rig.service->reportCanCheck(false);
    rig.updater.reset();
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST(Updater, settingAutomaticChecksAlwaysReachesTheServiceButNotifiesOnlyAChange)
{
    Rig rig;
    EXPECT_TRUE(rig.updater->checksAutomatically());
    QSignalSpy changed(rig.updater.get(), &Updater::checksAutomaticallyChanged);

    // The value is already true, so nothing is signalled, yet the service still gets the write.
    rig.updater->setChecksAutomatically(true);
    EXPECT_EQ(rig.service->automaticWrites, 1);
    EXPECT_EQ(changed.count(), 0);

    rig.updater->setChecksAutomatically(false);
    EXPECT_EQ(rig.service->automaticWrites, 2);
    EXPECT_FALSE(rig.service->automatic);
    EXPECT_EQ(changed.count(), 1);
}

TEST(Updater, onTheProgramsOwnServiceNoCheckCanStart)
{
    TempFolder dir;
    // Both updaters below get a service on the same settings path, which is how the second can see
    // what the first one set.
    auto standIn = [&](UpdateUserDriverDelegate &delegate) {
        return std::make_unique<SoftwareUpdater>(delegate, dir.path("updates.json"));
    };
    VirtualClock clock;
    {
        // The inner scope ends the first updater and its service before the later one is built, as
        // between two runs of the program.
        Updater updater(standIn, clock);
        QCoreApplication::processEvents();
        EXPECT_FALSE(updater.canCheck());
        EXPECT_FALSE(updater.checksAutomatically());
        EXPECT_FALSE(updater.reminder().allowsCheck(updater.canCheck()));
        updater.checkForUpdates();
        updater.setChecksAutomatically(true);
    }
    // The setting is the service's: a later run reads it from there.
    Updater later(standIn, clock);
    EXPECT_TRUE(later.checksAutomatically());
}
