/*
 * Checks two kinds of bookkeeping with plain values in place of real pictures: a cache that evicts
 * by cost and recency, and a record of which cover loads are running, stored or failed. The load
 * tests follow a ticket: begin hands one out or refuses, and finish takes it back together with
 * whether a picture was found and answers what to do with the result. Each key has an entry whose
 * generation rises on invalidation, so a ticket issued earlier comes back as stale.
 */
#include "core/base/CostLimitedCache.h"
#include "core/tags/CoverLoads.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {
using Cache = CostLimitedCache<QString, int>;

// The keys held, in sorted order, for compact expectations.
std::string held(const Cache &cache)
{
    // The sort makes the text independent of the order in which the cache lists its keys.
    QStringList keys = cache.items().keys();
    keys.sort();
    return keys.join(',').toStdString();
}

// Builds a source list of local file URLs. The order of the paths is kept, which matters because
// tickets with reordered sources are unequal.
std::vector<QUrl> files(std::initializer_list<const char *> paths)
{
    std::vector<QUrl> urls;
    for (const char *p : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromUtf8(p)));
    return urls;
}

using Outcome = CoverLoads::Outcome;
} // namespace

TEST(CostLimitedCache, evictsTheLeastRecentlyUsedUntilUnderTheLimit)
{
    // insert takes the value, then the key, then the cost. A and B cost 90 together; C raises the
    // sum to 120, and dropping A, the oldest, brings it to 60, so B may stay.
    Cache cache(100);
    cache.insert(1, QStringLiteral("A"), 60);
    cache.insert(2, QStringLiteral("B"), 30);
    cache.insert(3, QStringLiteral("C"), 30);
    EXPECT_EQ(held(cache), "B,C");
    EXPECT_EQ(cache.totalCost(), 60);
    // An item dearer than the limit evicts every other one and stays.
    cache.insert(4, QStringLiteral("D"), 200);
    EXPECT_EQ(held(cache), "D");
    EXPECT_EQ(cache.totalCost(), 200);
    // … until a later insertion evicts it in turn.
    cache.insert(5, QStringLiteral("E"), 10);
    // With E the sum was 210, so D had to go and only E's cost of 10 is left.
    EXPECT_EQ(held(cache), "E");
    EXPECT_EQ(cache.totalCost(), 10);
    EXPECT_EQ(cache.count(), 1);
}

TEST(CostLimitedCache, aHitProtectsAnItem)
{
    Cache cache(100);
    // The three costs add up to exactly 100, which is not over the limit, so nothing is evicted
    // yet.
    cache.insert(1, QStringLiteral("A"), 40);
    cache.insert(2, QStringLiteral("B"), 30);
    cache.insert(3, QStringLiteral("C"), 30);
    // The hit makes A newer than B and C. D then raises the sum to 120, and B is the one to go,
    // which leaves 90.
    EXPECT_EQ(cache.value(QStringLiteral("A")), 1);
    cache.insert(4, QStringLiteral("D"), 20);
    EXPECT_EQ(held(cache), "A,C,D");
    EXPECT_EQ(cache.totalCost(), 90);
}

TEST(CostLimitedCache, replacingAKeyTakesItsOldCostOutAndMakesItNewest)
{
    Cache cache(100);
    cache.insert(1, QStringLiteral("A"), 50);
    cache.insert(2, QStringLiteral("B"), 40);
    // The old 50 must leave the sum when the new 45 enters: 90 - 50 + 45 = 85. Counting both would
    // give 135 and force an eviction.
    cache.insert(10, QStringLiteral("A"), 45);
    EXPECT_EQ(cache.totalCost(), 85);
    EXPECT_EQ(cache.value(QStringLiteral("A")), 10);
    EXPECT_EQ(cache.count(), 2);
    cache.insert(3, QStringLiteral("C"), 20); // B is now the oldest
    EXPECT_EQ(held(cache), "A,C");
}

TEST(CostLimitedCache, clockAndCostsKeepTheirInvariants)
{
    Cache cache(100);
    // A negative cost is stored as 0; kept as it is, it would lower the sum and let other items
    // exceed the limit.
    cache.insert(1, QStringLiteral("A"), -5);
    cache.insert(2, QStringLiteral("B"), 0);
    EXPECT_EQ(cache.totalCost(), 0);
    EXPECT_EQ(cache.items()[QStringLiteral("A")].cost, 0);
    EXPECT_EQ(cache.clock(), 2);

    // Misses and removing an absent key change nothing.
    EXPECT_FALSE(cache.value(QStringLiteral("Z")));
    cache.remove(QStringLiteral("Z"));
    EXPECT_EQ(cache.clock(), 2);
    EXPECT_EQ(cache.count(), 2);

    // Unlike a miss, a hit advances the clock, here from 2 to 3, and stamps the item with the new
    // reading.
    EXPECT_TRUE(cache.value(QStringLiteral("A")));
    EXPECT_EQ(cache.clock(), 3);
    EXPECT_EQ(cache.items()[QStringLiteral("A")].lastUse, 3);
    cache.insert(3, QStringLiteral("C"), 70);
    // Inserting C moved the clock to 4. Removing it takes its 70 out of the sum but leaves the
    // clock alone.
    cache.remove(QStringLiteral("C"));
    EXPECT_EQ(cache.totalCost(), 0);
    EXPECT_EQ(cache.clock(), 4);
}

TEST(CoverLoads, oneLoadPerKeyAtATime)
{
    CoverLoads loads;
    const auto album = files({"/m/a/1.mp3", "/m/a/2.mp3"});
    // The arguments are the key, the sources, the wanted pixels and whether the caller holds a
    // picture. A new entry starts at generation 0.
    const auto ticket = loads.begin(QStringLiteral("k"), album, 256, false);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(*ticket, (CoverLoads::Ticket{QStringLiteral("k"), 256, album, 0}));
    // The key alone blocks: even a request for a larger picture is refused while the load runs,
    // but another key may start its own.
    EXPECT_FALSE(loads.begin(QStringLiteral("k"), album, 512, false));
    EXPECT_TRUE(loads.begin(QStringLiteral("other"), album, 256, false));
    EXPECT_EQ(loads.finish(*ticket, true), Outcome::store);
    EXPECT_FALSE(loads.entry(QStringLiteral("k")).loading);
}

TEST(CoverLoads, aHeldPictureIsReloadedOnlyWhenItIsNotGoodEnough)
{
    const auto s = files({"/m/a/1.mp3"});
    const auto other = files({"/m/a/1.mp3", "/m/a/2.mp3"});
    struct Case {
        const char *name;
        std::vector<QUrl> tracks;
        qint64 pixels;
        bool holds;
        bool ticket;
    } cases[] = {
        {"smaller", s, 200, true, false},
        {"same size", s, 256, true, false},
        {"larger", s, 512, true, true},
        {"other sources", other, 200, true, true},
        {"nothing held", s, 200, false, true},
    };
    // Each case starts from a stored 256-pixel picture made from one file. If the caller holds it,
    // 200 and 256 need no load but 512 does. Other sources, or no held picture, call for one even
    // at 200.
    for (const auto &c : cases) {
        CoverLoads loads;
        ASSERT_EQ(loads.finish(*loads.begin(QStringLiteral("k"), s, 256, false), true), Outcome::store);
        EXPECT_EQ(loads.begin(QStringLiteral("k"), c.tracks, c.pixels, c.holds).has_value(), c.ticket) << c.name;
    }
}

TEST(CoverLoads, threeFailuresInARowGiveUpOnTheseSources)
{
    CoverLoads loads;
    const QString k = QStringLiteral("k");
    const auto s = files({"/m/a/1.mp3"});
    const auto t = files({"/m/b/1.mp3"});
    // The lambda dereferences what begin returns, so it may be called only while a load is
    // allowed. After the third failure begin returns nothing, so the check below calls it
    // directly.
    auto fail = [&](const std::vector<QUrl> &tracks) { return loads.finish(*loads.begin(k, tracks, 64, false), false); };

    EXPECT_EQ(fail(s), Outcome::retryLater);
    EXPECT_EQ(fail(s), Outcome::retryLater);
    EXPECT_EQ(fail(s), Outcome::gaveUp);
    EXPECT_FALSE(loads.begin(k, s, 64, false));
    EXPECT_EQ(fail(t), Outcome::retryLater); // a new source list counts from 1
    EXPECT_EQ(loads.entry(k).misses, 1);

    // A success clears the count.
    EXPECT_EQ(fail(t), Outcome::retryLater);
    // Two failures for t are on record here. If the success did not reset them, the next failure
    // would be the third and give up at once.
    EXPECT_EQ(loads.finish(*loads.begin(k, t, 64, false), true), Outcome::store);
    EXPECT_EQ(fail(t), Outcome::retryLater);
    EXPECT_EQ(fail(t), Outcome::retryLater);
    EXPECT_EQ(fail(t), Outcome::gaveUp);

    // A failure drops the held picture's record.
    const CoverLoads::Entry e = loads.entry(k);
    EXPECT_FALSE(e.imageSource);
    EXPECT_EQ(e.pixels, 0);
}

TEST(CoverLoads, invalidatingAllMakesRunningLoadsStaleAndReleasesTheKey)
{
    // A stale load gets the same answer whether or not it found a picture, so both results are
    // run.
    for (bool found : {true, false}) {
        CoverLoads loads;
        const auto s = files({"/m/a/1.mp3"});
        const auto first = loads.begin(QStringLiteral("k"), s, 64, false);
        loads.invalidateAll();
        EXPECT_FALSE(loads.begin(QStringLiteral("k"), s, 64, false)); // the old load still runs
        EXPECT_EQ(loads.finish(*first, found), Outcome::stale);
        // The caller claims to hold a picture and still gets a ticket, because the stale result
        // was not recorded as a stored one.
        const auto second = loads.begin(QStringLiteral("k"), s, 64, true);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->generation, 1);
        EXPECT_EQ(loads.finish(*second, found), found ? Outcome::store : Outcome::retryLater);
    }
}

TEST(CoverLoads, finishingAnUnknownKeyIsStaleAndCreatesNothing)
{
    CoverLoads loads;
    // finish has to look the key up without inserting it, or entries would appear for keys that no
    // begin asked for.
    EXPECT_EQ(loads.finish({QStringLiteral("never"), 64, {}, 0}, true), Outcome::stale);
    EXPECT_TRUE(loads.entries.isEmpty());
}

TEST(CoverLoads, anOlderTicketDoesNotReleaseANewerLoad)
{
    CoverLoads loads;
    const auto s = files({"/m/a/1.mp3"});
    const auto old = loads.begin(QStringLiteral("k"), s, 64, false);
    loads.invalidateAll();
    EXPECT_EQ(loads.finish(*old, true), Outcome::stale);
    const auto current = loads.begin(QStringLiteral("k"), s, 64, false);
    // The old ticket has generation 0 and the running load generation 1. If the duplicate released
    // the key, a second load could start beside the running one.
    EXPECT_EQ(loads.finish(*old, true), Outcome::stale); // a late duplicate of the old result
    EXPECT_EQ(loads.entry(QStringLiteral("k")).loading, current);
}

TEST(CoverLoads, invalidateConcernsOnlyEntriesThatMentionTheFiles)
{
    CoverLoads loads;
    // Held picture from /m/a, failures for /m/b, a running load over /m/c, and a key that is a path.
    loads.finish(*loads.begin(QStringLiteral("held"), files({"/m/a/1.mp3", "/m/a/2.mp3"}), 64, false), true);
    loads.finish(*loads.begin(QStringLiteral("missed"), files({"/m/b/1.mp3"}), 64, false), false);
    loads.begin(QStringLiteral("running"), files({"/m/c/1.mp3"}), 64, false);
    loads.finish(*loads.begin(QStringLiteral("/m/d/1.mp3"), files({"/m/x/9.mp3"}), 64, false), true);
    const CoverLoads before = loads;

    struct Case {
        const char *file;
        const char *concerned;
    } cases[] = {
        {"/m/a/2.mp3", "held"},
        {"/m/b/1.mp3", "missed"},
        {"/m/c/1.mp3", "running"},
        {"/m/d/1.mp3", "/m/d/1.mp3"},
        {"/m/z/1.mp3", nullptr},
    };
    // An entry can mention a file in its stored, failed or running sources, or as its key:
    // /m/d/1.mp3 is concerned though its picture came from /m/x/9.mp3. Each case works on its own
    // copy, so every entry starts at generation 0.
    for (const auto &c : cases) {
        CoverLoads l = before;
        l.invalidate({QUrl::fromLocalFile(QString::fromUtf8(c.file))});
        for (auto it = before.entries.cbegin(); it != before.entries.cend(); ++it) {
            const CoverLoads::Entry after = l.entry(it.key());
            if (c.concerned && it.key() == QString::fromUtf8(c.concerned)) {
                EXPECT_EQ(after.generation, 1) << c.file;
                EXPECT_FALSE(after.imageSource);
                EXPECT_FALSE(after.missSource);
                EXPECT_EQ(after.misses, 0);
                EXPECT_EQ(after.pixels, 0);
                EXPECT_EQ(after.loading, it->loading); // a running load stays recorded
            } else {
                EXPECT_EQ(after, *it) << c.file << " touched " << it.key().toStdString();
            }
        }
    }
    // The held picture is out of date: the next request loads again though a picture is held.
    loads.invalidate({QUrl::fromLocalFile(QStringLiteral("/m/a/1.mp3"))});
    // Sources and size equal those of the stored picture, which would normally mean no load.
    EXPECT_TRUE(loads.begin(QStringLiteral("held"), files({"/m/a/1.mp3", "/m/a/2.mp3"}), 64, true));
}

TEST(CoverLoads, ticketsCompareAndHashByAllFourFields)
{
    const CoverLoads::Ticket a{QStringLiteral("k"), 64, files({"/a", "/b"}), 2};
    CoverLoads::Ticket b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The same files in another order count as a different source.
    b.source = files({"/b", "/a"});
    EXPECT_NE(a, b);
    b = a;
    b.generation = 3;
    EXPECT_NE(a, b);
    // b now differs from a only in its generation, so the set merges the two copies of a and keeps
    // b.
    EXPECT_EQ(QSet<CoverLoads::Ticket>({a, a, b}).size(), 2);
}
