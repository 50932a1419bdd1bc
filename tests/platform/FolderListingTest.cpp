/*
 * Checks that a folder listing gives each entry with its name, type and hidden state, and that it
 * closes its descriptor however it ends. The callback of forEach decides whether to go on, and
 * open or read errors come back as errno values, not as exceptions.
 */
#include "platform/FolderListing.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <stdexcept>

using namespace moravel;
using moravel::test::TempFolder;
using Type = FolderListing::Entry::Type;

namespace {

// The count includes the descriptor that this listing itself opens, which cancels out when two
// counts are compared. QDir::System is needed because descriptors of pipes and sockets look like
// broken links, which Qt otherwise leaves out.
int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace

TEST(FolderListing, givesEveryEntryButTheDotsWithItsType)
{
    TempFolder root;
    root.write("f/a.mp3");
    root.write("f/.hidden");
    root.makeFolder("f/sub");
    root.link("a.mp3", "f/link");
    // A folder is listed in no fixed order, so the entries are collected by name before they are
    // compared.
    std::map<QByteArray, std::pair<Type, bool>> seen;
    const int error = FolderListing::forEach(QFile::encodeName(root.path("f")), [&](const FolderListing &listing, const FolderListing::Entry &e) {
        EXPECT_EQ(std::strlen(e.name), e.length);
        const auto type = listing.typeOf(e);
        EXPECT_TRUE(type);
        seen[QByteArray(e.name)] = {type.value_or(Type::other), e.isHidden()};
        return true;
    });
    EXPECT_EQ(error, 0);
    const std::map<QByteArray, std::pair<Type, bool>> expected{
        {"a.mp3", {Type::regular, false}},
        {".hidden", {Type::regular, true}},
        {"sub", {Type::directory, false}},
        {"link", {Type::symlink, false}},
    };
    EXPECT_EQ(seen, expected);
}

TEST(FolderListing, closesTheFolderHoweverTheListingEnds)
{
    TempFolder root;
    for (int i = 0; i < 50; ++i)
        root.write(QString("f/%1.mp3").arg(i));
    const QByteArray folder = QFile::encodeName(root.path("f"));
    const int before = openDescriptors();

    int visited = 0;
    // Returning false at the third entry ends the listing early, which is not an error: the result
    // is still 0.
    EXPECT_EQ(FolderListing::forEach(folder, [&](const FolderListing &, const FolderListing::Entry &) { return ++visited < 3; }),
              0);
    EXPECT_EQ(visited, 3) << "stopped early";
    EXPECT_THROW(FolderListing::forEach(folder, [](const FolderListing &, const FolderListing::Entry &) -> bool {
                     throw std::runtime_error("stop");
                 }),
                 std::runtime_error);
    {
        // Dropped after one of 50 entries, so closing is up to the destructor.
        FolderListing listing(folder);
        EXPECT_TRUE(listing.isOpen());
        EXPECT_TRUE(listing.next());
    }
    int error = 0;
    EXPECT_EQ(FolderListing::names(folder, error).size(), 50u);
    EXPECT_EQ(error, 0);
    // Any of the four endings above that kept the folder open would raise this count.
    EXPECT_EQ(openDescriptors(), before);

    EXPECT_TRUE(FolderListing::names(QFile::encodeName(root.path("missing")), error).empty());
    EXPECT_EQ(error, ENOENT);
    FolderListing file(QFile::encodeName(root.path("f/1.mp3")));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.error(), ENOTDIR);
    EXPECT_EQ(file.next(), nullptr);
}
