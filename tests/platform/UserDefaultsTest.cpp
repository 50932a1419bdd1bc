/*
 * Exercises a settings store that keeps values in memory, answers from registered defaults where
 * nothing is stored, and writes a JSON object to disk some time later. Most tests change values,
 * force the write with flush or by destroying the store, and then read the file directly or
 * through a second store. The rest start from files that are missing, malformed or not regular,
 * and check that such content is kept and never blocks the start.
 */
#include "platform/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {
// Gives an empty object when the file is missing or does not parse, so a caller can poll for a
// file that is yet to appear.
QJsonObject fileContents(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}
} // namespace

TEST(UserDefaults, registeredDefaultsAnswerButAreNeverWritten)
{
    TempFolder dir;
    const QString path = dir.path("settings.json");
    UserDefaults defaults(path);
    defaults.registerDefaults({{"shuffle", false}, {"seekStep", 10.0}, {"repeatMode", "off"}});
    EXPECT_EQ(defaults.boolValue("shuffle"), false);
    EXPECT_EQ(defaults.doubleValue("seekStep"), 10.0);
    EXPECT_EQ(defaults.stringValue("repeatMode"), "off");
    EXPECT_FALSE(defaults.boolValue("unknown"));
    // Neither registering defaults nor reading values may create the file.
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(defaults.set("shuffle", true));
    ASSERT_TRUE(defaults.flush());
    // The whole object is compared, so a default such as seekStep that leaked into the file would
    // fail here.
    EXPECT_EQ(fileContents(path), QJsonObject({{"shuffle", true}}));
    EXPECT_TRUE(defaults.remove("shuffle"));
    EXPECT_EQ(defaults.boolValue("shuffle"), false) << "removing brings the default back";
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(fileContents(path), QJsonObject());

    UserDefaults reopened(path);
    EXPECT_FALSE(reopened.boolValue("shuffle")) << "nothing registered in a new store";
}

TEST(UserDefaults, aValueOfTheWrongTypeReadsAsAbsent)
{
    TempFolder dir;
    UserDefaults defaults(dir.path("settings.json"));
    defaults.registerDefaults({{"fades", true}, {"cacheDays", 180}, {"appearance", "dark"}});
    defaults.set("fades", "yes");
    defaults.set("cacheDays", "many");
    defaults.set("appearance", 3);
    // The stored text does not hide the default: a value of another type is passed over and the
    // registered one answers.
    EXPECT_EQ(defaults.boolValue("fades"), true);
    EXPECT_EQ(defaults.integerValue("cacheDays"), 180);
    EXPECT_EQ(defaults.stringValue("appearance"), "dark");
    defaults.set("volume", QJsonArray{1, 2});
    // No default is registered for this key, so the wrong type leaves no value at all.
    EXPECT_FALSE(defaults.doubleValue("volume"));
    defaults.set("recentOpened", QJsonArray{"/a", 2});
    // One element that is no string makes the whole list absent. It is not shortened to the
    // elements that fit.
    EXPECT_FALSE(defaults.stringListValue("recentOpened"));
    defaults.set("recentOpened", QJsonArray{"/a", "/b"});
    EXPECT_EQ(defaults.stringListValue("recentOpened"), QStringList({"/a", "/b"}));
    // A string is not data, nor data a string.
    defaults.set("destinations", "[null]");
    // Both kinds hold text here, yet the store remembers which setter was used and answers only
    // the matching getter.
    EXPECT_FALSE(defaults.dataValue("destinations"));
    defaults.setData("keyBindings", "{}");
    EXPECT_FALSE(defaults.stringValue("keyBindings"));
}

TEST(UserDefaults, dataKeepsItsExactBytesAcrossRuns)
{
    TempFolder dir;
    const QString path = dir.path("settings.json");
    const QByteArray json = R"([{"path":"/m/ä","mode":"move"},null,null,null,null,null,null,null,null])";
    {
        UserDefaults defaults(path);
        ASSERT_TRUE(defaults.setData("destinations", json));
        // These two bytes are not valid UTF-8, and a JSON string can hold only Unicode text. The
        // call reports false instead of storing something altered.
        EXPECT_FALSE(defaults.setData("binary", QByteArray("\xff\xfe", 2)));
    }
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.dataValue("destinations"), json);
}

TEST(UserDefaults, signalsOncePerRealChange)
{
    TempFolder dir;
    UserDefaults defaults(dir.path("settings.json"));
    defaults.registerDefaults({{"volume", 0.8}});
    QSignalSpy spy(&defaults, &UserDefaults::changed);
    defaults.set("volume", 0.5);
    // The same value again changes nothing, so the count stays at one.
    defaults.set("volume", 0.5);
    EXPECT_EQ(spy.count(), 1);
    defaults.set("volume", 0.8); // stored, but it reads as before: the default's value
    EXPECT_EQ(spy.count(), 2);
    defaults.remove("volume");
    // The stored 0.8 goes, but the default 0.8 answers in its place. What counts is the value a
    // reader gets, not what is stored.
    EXPECT_EQ(spy.count(), 2) << "still reads 0.8";
    defaults.remove("volume");
    defaults.set("other", true);
    // The second removal found nothing stored and added no signal, so the third comes from the new
    // key.
    EXPECT_EQ(spy.count(), 3);
    // Index 2 is the third signal, and its first argument is the key that changed.
    EXPECT_EQ(spy.at(2).at(0).toString(), "other");
}

TEST(UserDefaults, undecodableFileIsLeftAloneUntilAChange)
{
    TempFolder dir;
    const QString path = dir.write("settings.json", "{not json");
    UserDefaults defaults(path);
    defaults.registerDefaults({{"shuffle", true}});
    EXPECT_EQ(defaults.boolValue("shuffle"), true);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Opening the store and reading through it must leave the broken text untouched, as the user
    // may still want to repair it.
    EXPECT_EQ(f.readAll(), "{not json");
    EXPECT_TRUE(defaults.startedFromUnreadableFile());
    // Valid JSON is not enough: the top level has to be an object to hold keys.
    EXPECT_TRUE(UserDefaults(dir.write("list.json", "[1, 2]")).startedFromUnreadableFile()) << "not an object";
    EXPECT_FALSE(UserDefaults(dir.write("good.json", "{}")).startedFromUnreadableFile());
    EXPECT_FALSE(UserDefaults(dir.path("none.json")).startedFromUnreadableFile()) << "no file is a first start";
    EXPECT_TRUE(UserDefaults(dir.makeFolder("folder.json")).startedFromUnreadableFile()) << "not a regular file";
}

TEST(UserDefaults, writesByReplacingTheWholeFile)
{
    TempFolder dir;
    const QString path = dir.path("settings.json");
    UserDefaults defaults(path);
    defaults.set("a", 1);
    ASSERT_TRUE(defaults.flush());
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &before), 0);
    // A different value, so that the second flush has something to write.
    defaults.set("a", 2);
    ASSERT_TRUE(defaults.flush());
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &after), 0);
    // A new file took the old one's place in one rename: a reader never sees half a file.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(fileContents(path), QJsonObject({{"a", 2}}));
}

// Setting a value never waits for the disk: the file is written behind, and at the latest when
// the store goes (a normal quit).
TEST(UserDefaults, changesAreWrittenBehindAndFlushedAtTheEnd)
{
    TempFolder dir;
    const QString path = dir.path("settings.json");
    {
        // With an hour's delay the timed write cannot happen during the test, so what is in the
        // file afterwards was written by the destructor.
        UserDefaults defaults(path, nullptr, std::chrono::hours(1));
        QSignalSpy spy(&defaults, &UserDefaults::changed);
        defaults.set("volume", 0.5);
        defaults.set("shuffle", true);
        EXPECT_EQ(spy.count(), 2) << "signalled at once";
        EXPECT_EQ(defaults.doubleValue("volume"), 0.5);
        EXPECT_FALSE(QFile::exists(path)) << "not written yet";
    }
    EXPECT_EQ(fileContents(path), QJsonObject({{"volume", 0.5}, {"shuffle", true}}));

    // With a short delay the write comes by itself.
    UserDefaults defaults(path, nullptr, std::chrono::milliseconds(10));
    defaults.set("volume", 0.25);
    // Looks every 10 ms for at most 10 seconds and stops as soon as the value arrives. The sleep
    // runs no event loop, so the delayed write must not depend on this thread's events.
    for (int i = 0; i < 1000 && fileContents(path).value("volume") != 0.25; ++i)
        QThread::msleep(10);
    // The shuffle value came from the file of the earlier store and has to survive a write
    // triggered by another key.
    EXPECT_EQ(fileContents(path), QJsonObject({{"volume", 0.25}, {"shuffle", true}}));
}

TEST(UserDefaults, aFlushThatCannotWriteSaysSoAndTheValuesStay)
{
    TempFolder dir;
    // A regular file under the folder's name makes it impossible to create the folder or anything
    // in it.
    const QString blocked = dir.write("Moravel", "a file where the folder should be");
    const QString path = dir.path("Moravel/settings.json");
    UserDefaults defaults(path, nullptr, std::chrono::hours(1));
    defaults.set("volume", 0.5);
    EXPECT_FALSE(defaults.flush());
    EXPECT_EQ(defaults.doubleValue("volume"), 0.5);
    QFile::remove(blocked);
    // The failed flush must leave the change pending. Once the obstacle is gone the same value is
    // written without being set again, and the missing folder is made on the way.
    EXPECT_TRUE(defaults.flush());
    EXPECT_EQ(fileContents(path), QJsonObject({{"volume", 0.5}}));
}

// A settings file that cannot be read as settings starts the store empty and is kept beside
// the new one when the first change replaces it.
TEST(UserDefaults, anUnreadableFileIsKeptBesideTheFirstWrite)
{
    TempFolder dir;
    const QString path = dir.write("settings.json", "{not json");
    {
        UserDefaults defaults(path);
        // The change is what allows the broken file to be replaced. The write happens at the
        // latest when the store is destroyed at the end of this scope.
        defaults.set("volume", 0.5);
    }
    EXPECT_EQ(fileContents(path), QJsonObject({{"volume", 0.5}}));
    QFile kept(dir.path("settings.json.unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{not json");
}

// A link to /dev/zero is not read (it would never end), a FIFO not waited on.
TEST(UserDefaults, aSettingsFileThatIsNoRegularFileIsNeitherReadNorWaitedOn)
{
    TempFolder dir;
    const QString zero = dir.link("/dev/zero", "zero.json");
    const QString fifo = dir.path("fifo.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {zero, fifo}) {
        {
            UserDefaults defaults(path);
            // The store starts empty. Had it opened the FIFO in the ordinary way, it would hang
            // here, since no one ever writes to it.
            EXPECT_FALSE(defaults.hasStoredValue("volume"));
            defaults.set("volume", 0.5);
        }
        // By now a regular file must have taken the name. Otherwise this read would itself wait on
        // the FIFO or run on through /dev/zero.
        EXPECT_EQ(fileContents(path), QJsonObject({{"volume", 0.5}}));
        // The link and the FIFO are moved aside as they are. exists follows a link to its target,
        // so a kept link is also accepted for being one.
        EXPECT_TRUE(QFileInfo::exists(path + ".unreadable") || QFileInfo(path + ".unreadable").isSymLink()) << path.toStdString();
    }
}
