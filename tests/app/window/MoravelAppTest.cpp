/*
 * Checks how command line arguments become file URLs, with relative paths resolved against a given
 * working directory.
 */
#include "app/window/MoravelApp.h"

#include <gtest/gtest.h>

namespace moravel {
namespace {

TEST(MoravelApp, commandLineArgumentsBecomeFileURLs)
{
    // The option and the empty argument are dropped, the trailing slash goes, and "../Promos" seen
    // from /home/me/work gives /home/me/Promos.
    const QList<QUrl> files = MoravelApp::filesFrom(
        {"Incoming", "/music/Keepers/", "../Promos/a b.mp3", "file:///music/x.flac", "--verbose", ""}, "/home/me/work");
    EXPECT_EQ(files, (QList<QUrl>{QUrl::fromLocalFile("/home/me/work/Incoming"), QUrl::fromLocalFile("/music/Keepers"),
                                  QUrl::fromLocalFile("/home/me/Promos/a b.mp3"), QUrl("file:///music/x.flac")}));
    EXPECT_TRUE(MoravelApp::filesFrom({}, "/").isEmpty());
}

} // namespace
} // namespace moravel
