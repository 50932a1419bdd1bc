/*
 * Checks the path rules through tables of inputs and expected results: standardizing paths and
 * file URLs, splitting a path into its parts, and joining a folder with a name. The expectations
 * are on strings alone, and none of the paths is created on disk.
 */
#include "core/base/FileName.h"

#include <gtest/gtest.h>

using namespace moravel;

// The one rule every comparison and every stored path goes by.
TEST(FileName, standardizedPaths)
{
    // Dot segments are resolved from left to right. In /a/./b/../c//d/ the single dot goes, b is
    // taken back by the double dot and the extra slashes vanish, leaving /a/c/d. Above the root
    // there is nothing to climb to, so /../a is /a, while a relative path that cancels out becomes
    // a single dot.
    const struct {
        const char *path;
        const char *standard;
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"/a/b", "/a/b"},
        {"/a/b/", "/a/b"},
        {"/a//b///", "/a/b"},
        {"/a/./b/../c//d/", "/a/c/d"},
        {"/a/b/..", "/a"},
        {"/a/b/.", "/a/b"},
        {"/a/..", "/"},
        {"/..", "/"},
        {"/../a", "/a"},
        {"/../../a/../b", "/b"},
        {"/a/b/../../../m/x.mp3", "/m/x.mp3"},
        {"/a/...", "/a/..."},          // only "." and ".." themselves are special
        {"/a/.hidden/..x", "/a/.hidden/..x"},
        {"a/./b/", "a/b"},
        {"a/..", "."},
        {"./", "."},
        {"../a", "../a"},              // a relative path keeps what lies above it
        {"a/../../b", "../b"},
        {"/Mus\u00e9e/ \u00e9t\u00e9 /", "/Mus\u00e9e/ \u00e9t\u00e9 "},
    };
    for (const auto &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(FileName::standardizedPath(path), QString::fromUtf8(c.standard)) << c.path;
        // A second pass must change nothing, or a stored path would stop matching the same path
        // standardized again.
        EXPECT_EQ(FileName::standardizedPath(FileName::standardizedPath(path)), FileName::standardizedPath(path))
            << c.path << " is standard once standardized";
    }
}

TEST(FileName, standardizedFileUrlsAndOtherUrls)
{
    EXPECT_EQ(FileName::standardizedFileUrl(QUrl::fromLocalFile("/music/x/../y.mp3")), QUrl::fromLocalFile("/music/y.mp3"));
    EXPECT_EQ(FileName::standardizedFileUrl(QUrl::fromLocalFile("/../a b.mp3")), QUrl::fromLocalFile("/a b.mp3"));
    // This address has both a double dot and a trailing slash, which the file rules would remove;
    // a URL that is not a file must come back unchanged.
    const QUrl web("https://example.invalid/a/../b/");
    EXPECT_EQ(FileName::standardizedFileUrl(web), web);
}

TEST(FileName, namesStemsExtensionsAndParents)
{
    // The extension follows the last dot, so a.tar.gz gives a.tar and gz. A dot in first or last
    // place starts no extension, a trailing slash is ignored, and the root is its own parent with
    // an empty name.
    const struct {
        const char *path;
        const char *name;
        const char *stem;
        const char *extension;
        const char *parent;
    } cases[] = {
        {"/m/Track.mp3", "Track.mp3", "Track", "mp3", "/m"},
        {"/m/a.tar.gz", "a.tar.gz", "a.tar", "gz", "/m"},
        {"/m/.hidden", ".hidden", ".hidden", "", "/m"},
        {"/m/name.", "name.", "name.", "", "/m"},
        {"/m/Album/", "Album", "Album", "", "/m"},
        {"/x.flac", "x.flac", "x", "flac", "/"},
        {"/", "", "", "", "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileName::lastComponent(c.path), c.name);
        EXPECT_EQ(FileName::stem(c.path), c.stem);
        EXPECT_EQ(FileName::extension(c.path), c.extension);
        EXPECT_EQ(FileName::parentPath(c.path), c.parent);
    }
    // Exactly one slash joins the two, whether or not the folder already ends in one.
    EXPECT_EQ(FileName::childPath("/", "a"), "/a");
    EXPECT_EQ(FileName::childPath("/m", "a"), "/m/a");
    EXPECT_EQ(FileName::childPath("/m/", "a"), "/m/a");
    EXPECT_EQ(FileName::pathOf(QUrl::fromLocalFile("/m/a b.mp3")), "/m/a b.mp3");
    // The path comes back percent-decoded, and its trailing slash is kept.
    EXPECT_EQ(FileName::pathOf(QUrl("https://example.invalid/a%20b/")), "/a b/");
}
