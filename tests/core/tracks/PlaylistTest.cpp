#include "core/tracks/Playlist.h"
#include "tests/support/TrackNames.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <map>
#include <random>

using namespace moravel;
using test::nameOf;

namespace {

QUrl url(const QString &name)
{
    return QUrl::fromLocalFile("/music/" + name);
}

// "a b !c" → tracks a, b and an unplayable c, numbered 0, 1, 2.
std::vector<Track> tracks(const QString &names)
{
    std::vector<Track> list;
    for (QString name : names.split(' ', Qt::SkipEmptyParts)) {
        const bool unplayable = name.startsWith('!');
        if (unplayable)
            name.remove(0, 1);
        Track track(url(name + ".mp3"), int(list.size()));
        track.isUnplayable = unplayable;
        list.push_back(track);
    }
    return list;
}

// "a:0 b:3" → tracks with those indexes, in that list order.
std::vector<Track> numbered(const QString &names)
{
    std::vector<Track> list;
    for (const QString &item : names.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(':');
        list.emplace_back(url(parts[0] + ".mp3"), parts[1].toInt());
    }
    return list;
}

// The list back as "a:0 b:1 …".
QString described(const std::vector<Track> &list)
{
    QStringList items;
    for (const Track &track : list)
        items << track.fileStem() + ':' + QString::number(track.folderIndex);
    return items.join(' ');
}

} // namespace

TEST(RepeatMode, cyclesAndKeepsItsStoredTexts)
{
    EXPECT_EQ(RepeatModes::next(RepeatMode::off), RepeatMode::all);
    EXPECT_EQ(RepeatModes::next(RepeatMode::all), RepeatMode::one);
    EXPECT_EQ(RepeatModes::next(RepeatMode::one), RepeatMode::off);
    EXPECT_EQ(RepeatModes::allCases, (std::array {RepeatMode::off, RepeatMode::all, RepeatMode::one}));
    for (RepeatMode mode : RepeatModes::allCases)
        EXPECT_EQ(RepeatModes::fromRawValue(RepeatModes::rawValue(mode)), mode);
    EXPECT_EQ(RepeatModes::rawValue(RepeatMode::all), "all");
    for (const char *text : {"", "Off", "ALL", "one ", "shuffle"})
        EXPECT_EQ(RepeatModes::fromRawValue(QString(text)), std::nullopt) << text;
}

TEST(Playlist, findsTheAdjacentPlayableTrackByRepeatMode)
{
    const std::vector<Track> order = tracks("!a b c !d e !f");
    const std::vector<Track> lone = tracks("!a b !c");
    const struct {
        const char *current; // "" for none
        const std::vector<Track> &order;
        int offset;
        RepeatMode repeat;
        bool automatic;
        const char *expected;
    } cases[] = {
        // Repeat off: unplayable tracks are passed over; the ends are the ends.
        {"b", order, +1, RepeatMode::off, false, "c"},
        {"c", order, +1, RepeatMode::off, true, "e"},
        {"e", order, -1, RepeatMode::off, false, "c"},
        {"e", order, +1, RepeatMode::off, true, "none"},
        {"b", order, -1, RepeatMode::off, false, "none"},
        {"b", order, +2, RepeatMode::off, false, "e"},
        // Repeat all comes round to the other end.
        {"e", order, +1, RepeatMode::all, false, "b"},
        {"e", order, +1, RepeatMode::all, true, "b"},
        {"b", order, -1, RepeatMode::all, false, "e"},
        // …but to the only playable track only when it has just ended by itself.
        {"b", lone, +1, RepeatMode::all, false, "none"},
        {"b", lone, -1, RepeatMode::all, false, "none"},
        {"b", lone, +1, RepeatMode::all, true, "b"},
        // Repeat one plays the track again at its end; the user's next and previous move on
        // as with repeat off; an unplayable track is not played again.
        {"c", order, +1, RepeatMode::one, true, "c"},
        {"c", order, +1, RepeatMode::one, false, "e"},
        {"e", order, +1, RepeatMode::one, false, "none"},
        {"b", order, -1, RepeatMode::one, false, "none"},
        {"d", order, +1, RepeatMode::one, true, "e"},
        {"e", order, 0, RepeatMode::one, true, "e"},
        // A current track that is not in the order (just removed), or none at all.
        {"gone", order, +1, RepeatMode::off, false, "b"},
        {"gone", order, -1, RepeatMode::off, false, "e"},
        {"", order, +1, RepeatMode::off, true, "b"},
        {"", order, -1, RepeatMode::one, true, "e"},
        {"gone", order, +1, RepeatMode::one, true, "b"},
        // An offset of 0 finds nothing but the repeat-one replay; an empty order nothing.
        {"b", order, 0, RepeatMode::all, true, "none"},
        {"b", order, 0, RepeatMode::off, false, "none"},
        {"b", {}, +1, RepeatMode::all, true, "none"},
        {"", tracks("!a !b"), +1, RepeatMode::all, true, "none"},
    };
    for (const auto &c : cases) {
        const QString current(c.current);
        const std::optional<QUrl> currentURL =
            current.isEmpty() ? std::nullopt : std::optional<QUrl>(url(current + ".mp3"));
        EXPECT_EQ(nameOf(Playlist::adjacentTrack(currentURL, c.order, c.offset, c.repeat, c.automatic)), c.expected)
            << "current " << c.current << ", offset " << c.offset << ", repeat "
            << RepeatModes::rawValue(c.repeat).toStdString() << (c.automatic ? ", automatic" : "");
        // The same order as positions into a list holding its tracks the other way round,
        // after a playable track the order leaves out.
        std::vector<Track> store = tracks("outside");
        store.insert(store.end(), c.order.rbegin(), c.order.rend());
        TrackIndices positions;
        for (size_t i = 0; i < c.order.size(); ++i)
            positions.push_back(TrackIndex(c.order.size() - i));
        const auto position = Playlist::adjacentTrack(currentURL, store, positions, c.offset, c.repeat, c.automatic);
        EXPECT_EQ(nameOf(position ? std::optional(store[*position]) : std::nullopt), c.expected)
            << "over positions: current " << c.current << ", offset " << c.offset;
    }
}

TEST(ShuffleOrder, putsThePlayingTrackFirstAndEveryOtherOnceAfterIt)
{
    const std::vector<Track> list = tracks("a b c d e f g h");
    std::mt19937_64 engine(42);
    const ShuffleOrder::RandomSource random = [&engine] { return quint64(engine()); };
    for (const char *playing : {"e", "gone", ""}) {
        SCOPED_TRACE(playing);
        const std::optional<QUrl> playingURL =
            *playing ? std::optional<QUrl>(url(QString(playing) + ".mp3")) : std::nullopt;
        const std::vector<Track> order = ShuffleOrder::make(list, playingURL, random);
        ASSERT_EQ(order.size(), list.size());
        if (QString(playing) == "e") {
            EXPECT_EQ(order.front().url, url("e.mp3"));
        }
        EXPECT_TRUE(std::is_permutation(order.begin(), order.end(), list.begin(), list.end()));
    }

    // One seed, one order; the order is really shuffled.
    std::mt19937_64 first(7), second(7);
    const auto once = ShuffleOrder::make(list, url("a.mp3"), [&] { return quint64(first()); });
    const auto twice = ShuffleOrder::make(list, url("a.mp3"), [&] { return quint64(second()); });
    EXPECT_EQ(once, twice);
    EXPECT_NE(described(once), described(list));

    EXPECT_TRUE(ShuffleOrder::make({}, url("a.mp3")).empty());
    EXPECT_EQ(ShuffleOrder::make(tracks("a"), std::nullopt), tracks("a"));
}

TEST(ShuffleOrder, everyOrderIsEquallyLikely)
{
    // Three tracks after the playing one: six orders, each drawn about a sixth of the time. A
    // skewed draw (a plain modulo of a small source, or the common off-by-one in the swap
    // range) gives some orders far more often.
    const std::vector<Track> list = tracks("p a b c");
    std::mt19937_64 engine(2024);
    std::map<QString, int> seen;
    const int draws = 6000;
    for (int i = 0; i < draws; ++i)
        ++seen[described(ShuffleOrder::make(list, url("p.mp3"), [&] { return quint64(engine()); }))];
    ASSERT_EQ(seen.size(), 6u);
    for (const auto &[order, count] : seen) {
        EXPECT_TRUE(order.startsWith("p:0")) << order.toStdString();
        EXPECT_NEAR(count, draws / 6, 120) << order.toStdString();
    }
}

TEST(ShuffleOrder, drawsWithoutFavouringLowValues)
{
    // A source with only a few values: a range that does not divide it evenly must throw the
    // surplus draws away rather than fold them onto the low values.
    quint64 next = 0;
    const ShuffleOrder::RandomSource cycling = [&next] { return next++; };
    std::map<quint64, int> seen;
    for (int i = 0; i < 300; ++i)
        ++seen[ShuffleOrder::uniformBelow(3, cycling)];
    // 2^64 mod 3 = 1: the single draw 0 is thrown away, then 1, 2, 3 … give 1, 2, 0 …
    EXPECT_EQ(seen, (std::map<quint64, int> {{0, 100}, {1, 100}, {2, 100}}));
    quint64 always = ~quint64(0);
    EXPECT_EQ(ShuffleOrder::uniformBelow(1, [&] { return always; }), 0u);
}

TEST(Playlist, appendsOnlyFilesThatAreNotInItYet)
{
    const std::vector<Track> playlist = numbered("a:0 c:4 b:2");
    const struct {
        const char *name;
        std::vector<Track> added;
        const char *expected;
    } cases[] = {
        {"nothing new", numbered("a:0 b:1"), "a:0 c:4 b:2"},
        {"new ones in their folder order, after the highest index", numbered("e:1 d:0 a:2"),
         "a:0 c:4 b:2 d:5 e:6"},
        {"a file given twice is taken at its first place", numbered("d:3 d:1 e:2"), "a:0 c:4 b:2 d:5 e:6"},
        {"into an empty playlist", {}, "a:0 c:4 b:2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(described(Playlist::appendingNew(playlist, c.added)), c.expected) << c.name;

    EXPECT_EQ(described(Playlist::appendingNew({}, numbered("b:7 a:3"))), "a:0 b:1");

    // The same file reached through redundant path parts is already there.
    std::vector<Track> roundabout {Track(QUrl::fromLocalFile("/music/./sub/../a.mp3"), 0),
                                   Track(QUrl::fromLocalFile("/music//b.mp3"), 1)};
    EXPECT_EQ(described(Playlist::appendingNew(playlist, roundabout)), "a:0 c:4 b:2");
}

TEST(Playlist, restoresRemovedTracksToTheirPlaces)
{
    const struct {
        const char *name;
        const char *removed;
        const char *playlist;
        const char *expected;
    } cases[] = {
        {"free indexes go back between their neighbours", "b:1 d:3", "a:0 c:2 e:4", "a:0 b:1 c:2 d:3 e:4"},
        {"in folder order whatever order they come in", "d:3 b:1", "a:0 c:2 e:4", "a:0 b:1 c:2 d:3 e:4"},
        {"past the end", "z:9", "a:0 c:2", "a:0 c:2 z:9"},
        {"a taken index gives a fresh one at the end", "b:1 x:0", "a:0 c:2",
         "a:0 b:1 c:2 x:3"},
        {"fresh indexes count the removed tracks too", "x:0 y:7", "a:0 c:2", "a:0 c:2 y:7 x:8"},
        {"into an empty playlist", "b:1 a:0", "", "a:0 b:1"},
        {"nothing to restore", "", "a:0 c:2", "a:0 c:2"},
        {"two removed tracks with one index", "x:1 y:1", "a:0 c:2", "a:0 x:1 c:2 y:3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(described(Playlist::restore(numbered(c.removed), numbered(c.playlist))), c.expected) << c.name;
}

TEST(Playlist, movesTracksTogetherAndRenumbers)
{
    const std::vector<Track> playlist = numbered("a:0 b:1 c:2 d:3 e:4");
    const struct {
        const char *name;
        QStringList moving;
        const char *target; // "" for none
        const char *expected;
    } cases[] = {
        {"before a track", {"d", "b"}, "a", "b:0 d:1 a:2 c:3 e:4"},
        {"before one of the moving tracks: before the next that stays", {"b", "c"}, "b", "a:0 b:1 c:2 d:3 e:4"},
        {"before a moving track further on", {"a", "d"}, "d", "b:0 c:1 a:2 d:3 e:4"},
        {"to the end without a target", {"a", "c"}, "", "b:0 d:1 e:2 a:3 c:4"},
        {"to the end when the target is not there", {"b"}, "gone", "a:0 c:1 d:2 e:3 b:4"},
        {"to the end when the target and all after it move", {"d", "e", "a"}, "d", "b:0 c:1 a:2 d:3 e:4"},
    };
    for (const auto &c : cases) {
        QSet<QUrl> moving;
        for (const QString &name : c.moving)
            moving.insert(url(name + ".mp3"));
        const QString target(c.target);
        const std::optional<QUrl> targetURL = target.isEmpty() ? std::nullopt : std::optional<QUrl>(url(target + ".mp3"));
        EXPECT_EQ(described(Playlist::move(moving, targetURL, playlist)), c.expected) << c.name;
    }

    // Out of folder order with gaps: sorted first, then numbered without gaps.
    EXPECT_EQ(described(Playlist::move({url("a.mp3")}, std::nullopt, numbered("c:9 a:2 b:5"))), "b:0 c:1 a:2");
    // When nothing moves the playlist comes back exactly as it was, not even sorted.
    EXPECT_EQ(described(Playlist::move({url("gone.mp3")}, url("a.mp3"), numbered("c:9 a:2 b:5"))), "c:9 a:2 b:5");
}

TEST(Playlist, appliesAnOrderOfURLsAndGivesItsOwnBack)
{
    const std::vector<Track> playlist = numbered("b:1 a:0 c:5 d:3");
    EXPECT_EQ(Playlist::orderedURLs(playlist), (std::vector {url("a.mp3"), url("b.mp3"), url("d.mp3"), url("c.mp3")}));
    EXPECT_TRUE(Playlist::orderedURLs({}).empty());

    const struct {
        const char *name;
        QStringList order;
        const char *expected;
    } cases[] = {
        {"every track listed", {"c", "a", "d", "b"}, "c:0 a:1 d:2 b:3"},
        {"unlisted tracks after the listed ones, in folder order", {"d"}, "d:0 a:1 b:2 c:3"},
        {"a URL listed twice counts at its first place", {"c", "b", "c", "a"}, "c:0 b:1 a:2 d:3"},
        {"URLs not in the playlist are passed over", {"gone", "b"}, "b:0 a:1 d:2 c:3"},
        {"nothing listed: folder order, renumbered", {}, "a:0 b:1 d:2 c:3"},
    };
    for (const auto &c : cases) {
        std::vector<QUrl> urls;
        for (const QString &name : c.order)
            urls.push_back(url(name + ".mp3"));
        EXPECT_EQ(described(Playlist::applyOrder(playlist, urls)), c.expected) << c.name;
    }

    // Undoing a reorder: the order taken before the move puts the playlist back.
    const std::vector<QUrl> before = Playlist::orderedURLs(playlist);
    const std::vector<Track> moved = Playlist::move({url("c.mp3")}, url("a.mp3"), playlist);
    EXPECT_EQ(Playlist::orderedURLs(Playlist::applyOrder(moved, before)), before);
}
