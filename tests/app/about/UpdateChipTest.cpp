#include "app/about/CheckForUpdatesCommand.h"
#include "app/about/UpdateChip.h"
#include "session/Updater.h"
#include "tests/app/ControlTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualClock.h"

#include <QAction>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// A service that can find updates and report whether it can check, as the real one would.
class FindingService final : public SoftwareUpdater {
public:
    using SoftwareUpdater::SoftwareUpdater;
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    void find(const QString &version) { delegate().willHandleShowingUpdate(false, FoundUpdate{version}); }
    void finish() { delegate().willFinishUpdateSession(); }
    void reportCanCheck(bool value)
    {
        // The value is set before the signal, so a receiver that asks canCheckForUpdates() gets
        // the new answer.
        canCheck = value;
        emit canCheckForUpdatesChanged(value);
    }
    bool canCheck = false;
    int checks = 0;
};

// Member order matters. The factory uses `dir` and stores into `service` while the updater is
// constructed, so both come first; were `service` initialised later, its nullptr would overwrite
// the stored pointer. The updater receives the object, and `service` only points to it.
struct UpdateChipRig {
    TempFolder dir;
    VirtualClock clock;
    FindingService *service = nullptr;
    Updater updater{[this](UpdateUserDriverDelegate &delegate) {
                        auto made = std::make_unique<FindingService>(delegate, dir.path("updates.json"));
                        service = made.get();
                        return made;
                    },
                    clock};
};

} // namespace

TEST(UpdateChip, showsOnlyWhileAnUpdateWaitsAndAClickRunsTheCheck)
{
    UpdateChipRig rig;
    QWidget bar;
    auto *chip = new UpdateChip(rig.updater, &bar);
    // A child of a hidden parent is never visible, so the bar must be shown for the next check to
    // mean anything.
    bar.show();
    EXPECT_FALSE(chip->isVisible());

    rig.service->find(QStringLiteral("2.1"));
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->text(), QStringLiteral("Version 2.1 is ready"));
    EXPECT_EQ(chip->toolTip(), QString::fromUtf16(u"See what’s new in 2.1 and install it"));
    EXPECT_EQ(chip->accessibleName(), chip->text());
    // Without focus, a click on the chip leaves the keyboard where it was.
    EXPECT_EQ(chip->focusPolicy(), Qt::NoFocus);

    // The service still reports that it cannot check, yet the click must reach it, because an
    // update is already waiting.
    chip->click();
    EXPECT_EQ(rig.service->checks, 1);

    rig.service->finish();
    EXPECT_FALSE(chip->isVisible());
}

TEST(UpdateChip, lightsUnderThePointer)
{
    UpdateChipRig rig;
    // Found before the chip exists, so the chip must take the waiting update from the updater when
    // it is made and not just react to a later change.
    rig.service->find(QString());
    UpdateChip chip(rig.updater);
    chip.resize(chip.sizeHint());
    EXPECT_EQ(chip.text(), QStringLiteral("A new version is ready"));

    // Inside the capsule, left of the symbol.
    const QPoint middleOfLeftEnd(3, chip.height() / 2);
    // Drawn before the pointer arrives, as the plain state to compare with: the same pixel shows
    // the window background now and the hover colour laid over it afterwards.
    const QImage idle = drawn(chip);
    EXPECT_TRUE(closeColours(idle.pixelColor(middleOfLeftEnd), windowBackground()));
    hoverOver(chip);
    EXPECT_TRUE(chip.isHovered());
    const QImage hovered = drawn(chip);
    EXPECT_TRUE(closeColours(hovered.pixelColor(middleOfLeftEnd),
                             composed(Theme::colour(ThemeColour::rowHover, ColourScheme::light), windowBackground())));
}

TEST(CheckForUpdatesCommand, theItemFollowsTheReminderAndWhetherACheckCanStart)
{
    UpdateChipRig rig;
    QAction item;
    CheckForUpdatesCommand::follow(item, rig.updater);
    QCoreApplication::processEvents();
    EXPECT_EQ(item.text(), QString::fromUtf16(u"Check for Updates…"));
    EXPECT_FALSE(item.isEnabled());

    rig.service->reportCanCheck(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(item.isEnabled());

    rig.service->reportCanCheck(false);
    // The spaces and the line break around the version must not reach the title. Checking was
    // switched off just before, so the item is enabled by the found update alone.
    rig.service->find(QStringLiteral(" 2.1\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(item.text(), QString::fromUtf16(u"Install Version 2.1…"));
    EXPECT_TRUE(item.isEnabled());

    item.trigger();
    EXPECT_EQ(rig.service->checks, 1);

    rig.service->finish();
    // With the update gone, the item depends on canCheck again, which is still false.
    EXPECT_EQ(item.text(), QString::fromUtf16(u"Check for Updates…"));
    EXPECT_FALSE(item.isEnabled());
}
