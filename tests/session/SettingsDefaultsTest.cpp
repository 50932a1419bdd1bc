/*
 * Checks the table of default settings and the stored form of the recent-folder list. The first
 * test compares the table with a literal copy; the second registers it in a UserDefaults on a
 * temporary path and follows one key from default to stored value and back. The folder tests turn
 * lists into JSON bytes and back in memory, and then feed the decoder input it has to refuse.
 */
#include "platform/UserDefaults.h"
#include "session/RecentFolder.h"
#include "session/SettingsDefaults.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::TempFolder;

TEST(SettingsDefaults, theFortyDefaultsInRegistrationOrder)
{
    // The rows are compared by position, so a default that is added, removed, moved or changed
    // needs the same edit here.
    const std::vector<std::pair<QString, QJsonValue>> expected = {
        {"groupByAlbum", true},
        {"sortInsideAlbums", false},
        {"shuffle", false},
        {"repeatMode", "off"},
        {"autoAdvance", true},
        {"fades", true},
        {"startPoint", 0},
        {"dimHeard", true},
        {"skimLength", 8.0},
        {"matchLoudness", true},
        {"albumWithFolder", true},
        {"showsCovers", true},
        {"colorKeys", true},
        {"highlightMixingKeys", true},
        {"mixEnergyBoost", false},
        {"dragOutMode", "copy"},
        {"showsDestinations", true},
        {"appearance", "dark"},
        {"includeSubfolders", true},
        {"autoplayOnOpen", true},
        {"nameClash", "keepBoth"},
        {"seekStep", 10.0},
        {"rowDensity", "normal"},
        {"listTextSize", 12.0},
        {"waveformStyle", "rgb"},
        {"waveformColour", "blue"},
        {"waveformCustomColour", "#ED5CBF"},
        {"waveformHalf", false},
        {"waveformHeight", 112.0},
        {"readouts", "quality,year,album,timeLeft"},
        {"renamePattern", "{artist} - {title}"},
        {"analyseAhead", true},
        {"analyseWhileIdle", true},
        {"measureMusic", true},
        {"keyNotation", "musical"},
        {"analyzeSkipsLowConfidence", true},
        {"easeOnPlayingDrive", true},
        {"cacheLimitMB", 2048},
        {"cacheDays", 180},
        {"sessionOnlyCache", false},
    };
    const std::vector<SettingDefault> &table = settingsDefaults();
    // A size mismatch has to stop the test here: the loop runs to the table's size and would index
    // past the end of a shorter expected list.
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].key, expected[i].first) << "row " << i + 1;
        EXPECT_EQ(table[i].value, expected[i].second) << qPrintable(expected[i].first);
    }
}

TEST(SettingsDefaults, registeredDefaultsAnswerEveryReadAndAreNeverWritten)
{
    TempFolder dir;
    const QString path = dir.path("settings.json");
    UserDefaults defaults(path);
    registerSettingsDefaults(defaults);
    registerSettingsDefaults(defaults); // again: nothing changes
    EXPECT_EQ(defaults.string(SettingKey::waveformCustomColour), "#ED5CBF");
    EXPECT_EQ(defaults.string(SettingKey::readouts), "quality,year,album,timeLeft");
    EXPECT_EQ(defaults.integer(SettingKey::cacheLimitMB), 2048);
    EXPECT_EQ(defaults.number(SettingKey::skimLength), 8.0);
    EXPECT_TRUE(defaults.boolean(SettingKey::groupByAlbum));
    // Registering twice and reading five values has left no file behind, so defaults are kept
    // apart from what is stored.
    EXPECT_FALSE(QFile::exists(path));

    defaults.set(SettingKey::groupByAlbum, false);
    EXPECT_FALSE(defaults.boolean(SettingKey::groupByAlbum)) << "a stored value wins";
    // This takes away the stored false, not the registered default, so the next read falls through
    // to true again.
    defaults.remove(SettingKey::groupByAlbum);
    EXPECT_TRUE(defaults.boolean(SettingKey::groupByAlbum)) << "removing it brings the default back";
}

TEST(RecentFolder, storedAsAnArrayOfPathAndTrackCount)
{
    const std::vector<RecentFolder> folders{{"/home/me/Music/Promos", 12}, {"/media/me/Ext/“New” week", 3}};
    const QByteArray json = RecentFolder::encodedList(folders);
    // The text is compared byte for byte: compact, path before trackCount, and the curly quotes
    // written as they are, since JSON needs an escape only for straight ones.
    EXPECT_EQ(json, R"([{"path":"/home/me/Music/Promos","trackCount":12},{"path":"/media/me/Ext/“New” week","trackCount":3}])");
    EXPECT_EQ(RecentFolder::decodedList(json), folders);
    // An empty array is a valid list with no folders, which is a different answer from a failed
    // decode.
    EXPECT_EQ(RecentFolder::decodedList("[]"), std::vector<RecentFolder>{});
    EXPECT_EQ(RecentFolder::decodedList(R"([{"trackCount":12,"path":"/a","extra":true}])"),
              (std::vector<RecentFolder>{{"/a", 12}}))
        << "key order and other keys do not matter";
}

TEST(RecentFolder, oneBadEntrySpoilsTheWholeList)
{
    // A failed decode gives no value at all, not the entries that could be read: in the first case
    // /a is complete but is lost because /b has no count. A count must be a whole number and not
    // text, a path must be text, and the outermost value must be an array.
    for (const char *json : {
             R"([{"path":"/a","trackCount":1},{"path":"/b"}])",
             R"([{"path":"/a","trackCount":"12"}])",
             R"([{"path":"/a","trackCount":1.5}])",
             R"([{"path":7,"trackCount":1}])",
             R"([{"path":"/a","trackCount":1},3])",
             R"({"path":"/a","trackCount":1})",
             R"(not json)",
         })
        EXPECT_FALSE(RecentFolder::decodedList(json)) << json;
}
