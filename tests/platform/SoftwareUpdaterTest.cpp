/*
 * Pins down an updater that offers no updates: it never calls its delegate or reports that
 * checking has become possible, yet it remembers the user's automatic check setting. A delegate
 * that counts calls and a signal spy show the silence. The setting is followed through successive
 * instances that share one file.
 */
#include "platform/SoftwareUpdater.h"
#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {
// Counts every call the service makes to the program.
struct CountingDelegate : UpdateUserDriverDelegate {
    int calls = 0;
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    // The comma operator counts the call first and then returns true.
    bool shouldHandleShowingScheduledUpdate(bool) override { return ++calls, true; }
    void willHandleShowingUpdate(bool, const FoundUpdate &) override { ++calls; }
    void didReceiveUserAttention() override { ++calls; }
    void willFinishUpdateSession() override { ++calls; }
};
} // namespace

TEST(SoftwareUpdater, neverFindsAnUpdateAndCanNeverCheck)
{
    TempFolder dir;
    CountingDelegate delegate;
    SoftwareUpdater service(delegate, dir.path("updates.json"));
    QSignalSpy canCheck(&service, &SoftwareUpdater::canCheckForUpdatesChanged);

    EXPECT_FALSE(service.canCheckForUpdates());
    service.checkForUpdates();
    service.setAutomaticallyChecksForUpdates(true);
    // Lets work queued by the two calls above run, so that a delayed delegate call or signal would
    // still be counted.
    QCoreApplication::processEvents();

    EXPECT_FALSE(service.canCheckForUpdates());
    EXPECT_EQ(delegate.calls, 0);
    EXPECT_EQ(canCheck.count(), 0);
}

TEST(SoftwareUpdater, keepsItsAutomaticCheckSettingAcrossRunsInItsOwnFile)
{
    TempFolder dir;
    CountingDelegate delegate;
    {
        // The inner scope destroys this instance before the next one opens the same file, as
        // between two runs.
        SoftwareUpdater first(delegate, dir.path("updates.json"));
        EXPECT_FALSE(first.automaticallyChecksForUpdates());
        first.setAutomaticallyChecksForUpdates(true);
    }
    {
        SoftwareUpdater second(delegate, dir.path("updates.json"));
        EXPECT_TRUE(second.automaticallyChecksForUpdates());
        second.setAutomaticallyChecksForUpdates(false);
    }
    // Switching off must be stored too, over the true that the first run left.
    EXPECT_FALSE(SoftwareUpdater(delegate, dir.path("updates.json")).automaticallyChecksForUpdates());
}
