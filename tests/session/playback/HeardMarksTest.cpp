// Forgetting every heard mark, on the marks' own worker behind the writes already asked for:
// none of them lands after the forget, a mark made meanwhile stays, and a store that cannot be
// cleared keeps its marks and says so.
#include "core/tracks/HeardTracks.h"
#include "platform/UserDefaults.h"
#include "session/ToastCenter.h"
#include "session/list/SessionList.h"
#include "session/playback/HeardMarks.h"
#include "tests/session/SessionRig.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/VirtualClock.h"

#include <QDateTime>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace moravel;
using moravel::test::taggedTrack;

namespace {

// The heard marks over a list of their own, the store in a temporary folder.
struct Marks {
    test::TempFolder dir;
    test::VirtualClock clock;
    UserDefaults defaults{dir.path("settings.json")};
    ToastCenter toasts{clock};
    SessionList list{defaults};
    std::unique_ptr<HeardMarks> heard;

    QUrl store() const { return dir.url("data/heard.sqlite"); }
    void open() { heard = std::make_unique<HeardMarks>(list, toasts, store()); }

    // Tracks "/m/<n>.mp3" of sizes 1000 + n.
    std::vector<QUrl> load(int count)
    {
        std::vector<Track> tracks;
        std::vector<QUrl> urls;
        for (int i = 0; i < count; ++i) {
            tracks.push_back(taggedTrack(QString("/m/%1.mp3").arg(i), i, "", "", "", 1000 + i));
            urls.push_back(tracks.back().url);
        }
        list.setTracks(std::move(tracks));
        list.rebuildIndex();
        list.refreshOrder();
        return urls;
    }
    QString key(const QUrl &url) const { return *HeardTracks::trackKey(*list.track(url)); }

    // Forgets and waits for the outcome.
    bool forget()
    {
        std::optional<bool> forgotten;
        heard->forgetAll([&](bool done) { forgotten = done; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return forgotten.has_value(); }, 60000));
        return forgotten.value_or(false);
    }
};

} // namespace

TEST(HeardMarksForget, marksStillOnTheirWayToTheStoreAreForgottenToo)
{
    Marks m;
    m.open();
    const std::vector<QUrl> urls = m.load(200);
    // One write each, all asked for before the forget, most of them still waiting for the worker.
    for (const QUrl &url : urls)
        m.heard->markHeard({url}, true);
    ASSERT_EQ(m.heard->heardKeys().size(), 200);

    EXPECT_TRUE(m.forget());
    EXPECT_TRUE(m.heard->heardKeys().isEmpty());
    EXPECT_TRUE(m.heard->heardIDs().isEmpty());
    EXPECT_TRUE(m.heard->heardStore()->allKeys().isEmpty()) << "no mark landed after the forget";
    EXPECT_TRUE(m.toasts.toasts().empty());
}

TEST(HeardMarksForget, aMarkMadeWhileTheForgetRunsStaysInTheListAndTheStore)
{
    Marks m;
    m.open();
    const std::vector<QUrl> urls = m.load(3);
    m.heard->markHeard({urls[0], urls[1]}, true);

    std::optional<bool> forgotten;
    m.heard->forgetAll([&](bool done) { forgotten = done; });
    // Asked after the forget: its write comes after the forget's.
    m.heard->markHeard({urls[2]}, true);
    m.heard->markHeard({urls[0]}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return forgotten.has_value(); }, 60000));

    EXPECT_TRUE(*forgotten);
    const QSet<QString> after{m.key(urls[2]), m.key(urls[0])};
    EXPECT_EQ(m.heard->heardKeys(), after);
    EXPECT_EQ(m.heard->heardIDs(), (QSet<QUrl>{urls[2], urls[0]}));
    EXPECT_EQ(m.heard->heardStore()->allKeys(), after) << "the list shows what the store holds";
}

TEST(HeardMarksForget, aStoreThatCannotBeClearedKeepsItsMarksAndSaysSo)
{
    Marks m;
    const std::vector<QUrl> urls = m.load(2);
    const QString key = m.key(urls[0]);
    {
        HeardTracks seeded(m.store());
        seeded.mark({key}, QDateTime::currentDateTimeUtc());
    }
    // A store the program may read but not write: the file and its folder read-only.
    const QString file = m.store().toLocalFile();
    const QString folder = m.dir.path("data");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    {
        // As root the store would be written all the same; its worker starts under this.
        test::FilePermissionsHold permissions;
        m.open();
        ASSERT_TRUE(m.heard->heardStore()) << "a read-only store opens for reading";
        ASSERT_EQ(m.heard->heardKeys(), QSet<QString>{key});

        EXPECT_FALSE(m.forget());
        EXPECT_EQ(m.heard->heardKeys(), QSet<QString>{key}) << "the marks stay";
        EXPECT_EQ(m.heard->heardIDs(), QSet<QUrl>{urls[0]});
        EXPECT_EQ(m.heard->heardStore()->allKeys(), QSet<QString>{key});
        ASSERT_EQ(m.toasts.toasts().size(), 1u);
        const Toast &toast = m.toasts.toasts().front();
        EXPECT_EQ(toast.title, "Couldn’t forget the heard tracks");
        EXPECT_EQ(toast.detail, QString("The heard marks stay as they are."));
        EXPECT_TRUE(toast.isWarning);
        m.heard.reset();
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}
