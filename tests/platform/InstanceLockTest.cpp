#include "platform/InstanceLock.h"

#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace moravel;
using moravel::test::FilePermissionsHold;
using moravel::test::TempFolder;

// One owner at a time: a second run finds the state files taken until the first lets go, and a
// folder where no lock can be made keeps nobody out.
TEST(InstanceLock, keepsOneOwnerOfTheStateFolderAtATime)
{
    TempFolder dir;
    const QString folder = dir.path("data/Moravel");
    {
        const InstanceLock first(folder);
        EXPECT_EQ(first.state(), InstanceLock::State::held);
        EXPECT_EQ(InstanceLock(folder).state(), InstanceLock::State::heldByAnother);
        EXPECT_EQ(InstanceLock(dir.path("elsewhere")).state(), InstanceLock::State::held) << "other state files";
    }
    EXPECT_EQ(InstanceLock(folder).state(), InstanceLock::State::held) << "let go with the run";

    ::chmod(dir.path("data").toLocal8Bit().constData(), 0500);
    {
        const FilePermissionsHold asAUser;
        EXPECT_EQ(InstanceLock(dir.path("data/Other")).state(), InstanceLock::State::unavailable);
    }
    ::chmod(dir.path("data").toLocal8Bit().constData(), 0700);
}
