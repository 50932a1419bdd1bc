/*
 * Feeds damaged audio files to TagFile and checks that reading and writing them fail in an orderly
 * way. For each audio format a tagged file is made once, then damaged copies of it take its place
 * one after another and go through reading, rating, artwork and writing. A write that throws must
 * leave the file's bytes as they were, and no extra file may remain in the folder.
 */
#include "core/tags/TagFile.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <gtest/gtest.h>

#include <random>

using namespace moravel;
using namespace moravel::test;

namespace {

// Damaged copies of a file: cut short at a few places, and with a few bits flipped, mostly
// near the start where the headers and tags lie. The same seed gives the same copies.
std::vector<QByteArray> mutants(const QByteArray &original, unsigned seed)
{
    // The original must not be empty, since its size bounds the random positions through a
    // remainder.
    std::vector<QByteArray> result;
    const qsizetype size = original.size();
    for (qsizetype cut : {qsizetype(0), qsizetype(1), qsizetype(4), qsizetype(12), size / 8, size / 3, size / 2, size - 1})
        result.push_back(original.left(cut));
    std::mt19937 random(seed);
    for (int i = 0; i < 16; ++i) {
        QByteArray copy = original;
        // Even rounds hit the first 4096 bytes, or the whole of a shorter file; odd rounds may hit
        // any byte.
        const qsizetype span = i % 2 == 0 ? std::min<qsizetype>(size, 4096) : size;
        const int flips = 1 + int(random() % 8);
        for (int f = 0; f < flips; ++f) {
            const qsizetype at = qsizetype(random() % size_t(span));
            copy[at] = char(copy[at] ^ char(1 << (random() % 8)));
        }
        result.push_back(copy);
    }
    return result;
}

class TagFileFuzz : public testing::TestWithParam<AudioFormat> {};

} // namespace

TEST_P(TagFileFuzz, damagedFilesNeitherCrashNorChangeOnAFailedWrite)
{
    const AudioFormat format = GetParam();
    TempFolder folder;
    const QString name = "track." + fileExtension(format);
    const QString path = taggableFile(folder, format);
    // Tags and a cover, so that the damage also lands in them.
    const QUrl url = QUrl::fromLocalFile(path);
    TagFile::write({{{TagField::title, "Original"}, {TagField::artist, "Someone"}, {TagField::rating, "2"}},
                    ArtworkChange::replace(QByteArray(300, 'c'))},
                   url);
    // Read back after the write, so the copies carry its tags and cover.
    const QByteArray original = contents(path);
    const TagChanges changes{{{TagField::title, "Fuzz"}, {TagField::rating, "3"}, {TagField::comment, "c"}},
                             ArtworkChange::replace(QByteArray::fromHex("89504E47") + QByteArray(500, 'p'))};

    int index = 0;
    for (const QByteArray &mutant : mutants(original, unsigned(format) + 1)) {
        SCOPED_TRACE("mutant " + std::to_string(index++) + " of " + std::to_string(mutant.size()) + " bytes");
        ASSERT_NO_THROW(writeFile(path, mutant));
        // TagFileError is the one exception a read may throw; another type fails the test, as does
        // any from rating or artwork below.
        try {
            (void)TagFile::read(url, true);
        } catch (const TagFileError &) {
        }
        (void)TagFile::rating(url);
        (void)TagFile::artwork(url);
        bool written = false;
        try {
            TagFile::write(changes, url);
            written = true;
        } catch (const std::exception &) {
        }
        if (!written) {
            EXPECT_EQ(contents(path), mutant);
        }
        // Hidden entries are listed too, so a leftover temporary file would show up.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({name}));
    }
}

INSTANTIATE_TEST_SUITE_P(, TagFileFuzz, testing::ValuesIn(allAudioFormats()),
                         [](const testing::TestParamInfo<AudioFormat> &info) {
                             // The extension becomes part of the test's name, so it must differ
                             // between formats.
                             return fileExtension(info.param).toStdString();
                         });
