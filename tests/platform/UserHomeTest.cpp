/*
 * Checks that UserHome takes the home folder and the user name from the user database, even while
 * HOME points somewhere else.
 */
#include "platform/UserHome.h"

#include <QDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace moravel;

TEST(UserHome, comesFromTheUserDatabaseNotFromHOME)
{
    // The tests run with HOME pointing at a temporary folder.
    ASSERT_TRUE(QDir::homePath().contains("moravel-test-"));
    // The entry is tested for null before pw_dir is read.
    if (!getpwuid(getuid()) || !*getpwuid(getuid())->pw_dir)
        GTEST_SKIP() << "this user has no entry in the user database";
    EXPECT_NE(UserHome::path(), QDir::homePath());
    EXPECT_TRUE(QDir::isAbsolutePath(UserHome::path()));
    EXPECT_EQ(UserHome::userName(), QString::fromLocal8Bit(getpwuid(getuid())->pw_name));
}
