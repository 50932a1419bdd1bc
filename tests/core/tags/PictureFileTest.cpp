/*
 * Follows picture bytes from recognition to a file on disk. The leading bytes decide the kind,
 * which gives the extension and the dialog filter, and the tag text is cleaned into a name that is
 * joined to that extension. Saving is tried in a temporary folder: the bytes must arrive
 * unchanged, a taken name needs agreement, and a failed save must leave nothing extra behind.
 */
#include "core/tags/PictureFile.h"

#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Thrown.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using namespace moravel;
using test::contents;
using test::entries;

// Inside the namespace under test rather than using it: test files are compiled several to a
// unit, and a using-directive would carry its names into the files after this one.
namespace moravel::PictureFile {

namespace {

// The bytes `head`, padded to `size` when shorter.
QByteArray bytesStartingWith(std::initializer_list<unsigned char> head, qsizetype size = 0)
{
    QByteArray data;
    for (unsigned char b : head)
        data.append(char(b));
    if (data.size() < size)
        data.append(size - data.size(), 'x');
    return data;
}

} // namespace

TEST(PictureFile, theKindIsToldByTheFirstBytes)
{
    // Lengths are given for texts with zero bytes, because the plain constructor would stop at the
    // first zero. The cut-off cases show how much is needed: two bytes for JPEG, four for PNG and
    // twelve for WebP, whose name follows the first eight bytes of the RIFF header.
    struct Case {
        QByteArray data;
        std::optional<Kind> kind;
        QString extension;
    } cases[] = {
        {bytesStartingWith({0xFF, 0xD8, 0xFF, 0xE0}), Kind::jpeg, "jpg"},
        {bytesStartingWith({0xFF, 0xD8}), Kind::jpeg, "jpg"},
        {bytesStartingWith({0x89, 0x50, 0x4E, 0x47, 0x0D}), Kind::png, "png"},
        {QByteArray("GIF87a"), Kind::gif, "gif"},
        {QByteArray("GIF89a\x01\0", 8), Kind::gif, "gif"},
        {QByteArray("BM\x36\0\0\0", 6), Kind::bmp, "bmp"},
        {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), Kind::webp, "webp"},
        {QByteArray("II*\0", 4), Kind::tiff, "tiff"},
        {QByteArray("MM\0*", 4), Kind::tiff, "tiff"},
        // Near misses: no kind, offered as JPEG.
        {QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt, "jpg"},
        {QByteArray("RIFF\x10\0\0\0WEB", 11), std::nullopt, "jpg"},
        {bytesStartingWith({0x89, 0x50, 0x4E}), std::nullopt, "jpg"},
        {bytesStartingWith({0xFF}), std::nullopt, "jpg"},
        {QByteArray("B"), std::nullopt, "jpg"},
        {QByteArray(), std::nullopt, "jpg"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kind(c.data), c.kind) << c.data.toHex().toStdString();
        EXPECT_EQ(saveType(c.data).extension, c.extension) << c.data.toHex().toStdString();
    }
    EXPECT_EQ(saveType(QByteArray("II*\0", 4)).filter, "TIFF image (*.tiff *.tif)");
    EXPECT_EQ(saveType(QByteArray()).filter, "JPEG image (*.jpg *.jpeg)");
    EXPECT_EQ(kindName(Kind::webp), "WebP");
}

TEST(PictureFile, aTagBecomesOneCleanFileName)
{
    // Slashes, backslashes and colons become hyphens, and leading dots and spaces are dropped, so
    // "../../.bashrc" ends as "-..-.bashrc", a single name that is not hidden. Dots further on
    // stay. A name with nothing left becomes "Cover".
    struct Case {
        QString name;
        QString cleaned;
    } cases[] = {
        {"Late Hours", "Late Hours"},
        {"AC/DC Live", "AC-DC Live"},
        {"Side A: Dawn", "Side A- Dawn"},
        {"Back\\Slash", "Back-Slash"},
        {"  Padded  ", "Padded"},
        {"../../.bashrc", "-..-.bashrc"},
        {"...And Justice", "And Justice"},
        {". . hidden", "hidden"},
        {QStringLiteral("A") + QChar(u'\0') + "B", "AB"},
        {"Mid.dle. dots.", "Mid.dle. dots."},
        {"/", "-"},
        {"...", "Cover"},
        {"   ", "Cover"},
        {"", "Cover"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cleanedName(c.name), c.cleaned) << c.name.toStdString();
    EXPECT_EQ(proposedName(" Late/Hours ", saveType(bytesStartingWith({0x89, 0x50, 0x4E, 0x47}))), "Late-Hours.png");
    EXPECT_EQ(proposedName("", saveType(QByteArray("GIF89a"))), "Cover.gif");
}

TEST(PictureFile, savesTheBytesUnchangedAndLeavesNoTemporaryBehind)
{
    test::TempFolder dir;
    // Zero bytes and 0xFF would be cut off or altered if the data passed through text on its way.
    // All 6 + 5000 + 3 = 5,009 bytes must come out again.
    const QByteArray data = QByteArray("GIF89a") + QByteArray(5000, '\0') + QByteArray("\xFF\x00\x3B", 3);
    save(data, {dir.path("cover.gif")});
    EXPECT_EQ(contents(dir.path("cover.gif")), data);
    EXPECT_EQ(entries(dir.path()), QStringList{"cover.gif"});
}

TEST(PictureFile, neverReplacesAFileWithoutAgreement)
{
    test::TempFolder dir;
    const QString path = dir.write("cover.jpg", "the user's own picture");
    EXPECT_EQ(test::systemErrorOf([&] { save("new", {path}); }), EEXIST);
    EXPECT_EQ(contents(path), "the user's own picture");
    EXPECT_EQ(entries(dir.path()), QStringList{"cover.jpg"}) << "no temporary left";

    // A dangling link holds its name too.
    const QString link = dir.link("gone.jpg", "link.jpg");
    // A check that followed the link would find no file and take the name for free.
    EXPECT_EQ(test::systemErrorOf([&] { save("new", {link}); }), EEXIST);

    // The second value is the agreement to replace; left out, as above, it counts as refused.
    save("new", {path, true});
    EXPECT_EQ(contents(path), "new") << "replaced once the user agreed";
}

TEST(PictureFile, aFolderThatCannotTakeTheFileFailsCleanly)
{
    test::TempFolder dir;
    EXPECT_EQ(test::systemErrorOf([&] { save("x", {dir.path("missing/a.png")}); }), ENOENT);
    EXPECT_FALSE(QFile::exists(dir.path("missing")));
    dir.makeFolder("taken.png");
    // The exact error number is left open here; what matters is that agreeing to replace does not
    // extend to folders.
    EXPECT_NE(test::systemErrorOf([&] { save("x", {dir.path("taken.png"), true}); }), 0) << "a folder is never replaced";
    EXPECT_EQ(entries(dir.path()), QStringList{"taken.png"});
}

} // namespace moravel::PictureFile
