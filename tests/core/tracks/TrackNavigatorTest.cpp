/*
 * Checks how the player finds the track to move to from the current one. The current track is
 * given by its URL, or as none, and the step by an offset. nextPlayable() and firstPlayable() pass
 * over unplayable tracks and may find nothing, while clampedStep() stops at the ends and ignores
 * playability. Each function works on a plain list or on an order of positions into a store, and
 * the cases are run through both forms, which must agree.
 */
#include "core/tracks/TrackNavigator.h"
#include "tests/support/TrackNames.h"

#include <gtest/gtest.h>

#include <climits>

using namespace moravel;
using test::nameOf;

namespace {
// Rows a to e; the ones named in `unplayable` are marked so.
std::vector<Track> list(const QString &unplayable = {})
{
    std::vector<Track> tracks;
    for (int i = 0; i < 5; ++i) {
        const QChar name = QChar(u'a' + i);
        Track t(QUrl::fromLocalFile(QString("/m/%1.mp3").arg(name)), i);
        t.isUnplayable = unplayable.contains(name);
        tracks.push_back(t);
    }
    return tracks;
}

// A null name stands for no current track. A name outside a to e gives a URL that the list does
// not hold.
std::optional<QUrl> at(const char *name)
{
    if (!name)
        return std::nullopt;
    return QUrl::fromLocalFile(QString("/m/%1.mp3").arg(name));
}

// A list as a visible order over a store that holds its tracks the other way round, with a
// playable track "z" that the order leaves out (filtered away).
struct Stored {
    std::vector<Track> tracks;
    // The visible rows from top to bottom, each a position in `tracks`.
    TrackIndices order;
};

Stored stored(const std::vector<Track> &list)
{
    Stored s;
    s.tracks.emplace_back(QUrl::fromLocalFile("/m/z.mp3"), 99);
    // The store now reads z, e, d, c, b, a.
    s.tracks.insert(s.tracks.end(), list.rbegin(), list.rend());
    // With five tracks, row 0 (a) lies at 5 - 0 = 5 and row 4 (e) at 5 - 4 = 1. Position 0, which
    // is z, is left out.
    for (size_t i = 0; i < list.size(); ++i)
        s.order.push_back(TrackIndex(list.size() - i));
    return s;
}

QString nameOf(const Stored &s, std::optional<TrackIndex> position)
{
    // The position counts in the store and not among the visible rows, so it must not be looked up
    // through `order`.
    return position ? s.tracks[*position].fileStem() : QString("none");
}
} // namespace

TEST(TrackNavigator, nextPlayable)
{
    // The offset's size says where the search begins and its sign which way it goes on. From d by
    // -2 it begins at b; if a and b are unplayable it runs off the top and finds none.
    struct Case {
        const char *unplayable;
        const char *from;
        int offset;
        const char *expected;
    } cases[] = {
        {"", "a", 1, "b"},
        {"b", "a", 1, "c"},
        {"bcde", "a", 1, "none"},
        {"", "e", 1, "none"},     // no wrapping
        {"", "a", -1, "none"},
        {"", "b", 3, "e"},
        {"e", "b", 3, "none"},    // the walk starts three rows on
        {"", "b", 4, "none"},     // the start lies past the end
        {"", "c", 0, "none"},
        {"", "d", -2, "b"},
        {"ab", "d", -2, "none"},
        {"", "x", -1, "e"},       // unknown: from the bottom, upwards
        {"e", "x", -1, "d"},
        {"", nullptr, 1, "a"},    // none: from the top, downwards
        {"a", nullptr, 2, "b"},
        {"", "a", INT_MAX, "none"},
        {"", "e", INT_MIN, "none"},
    };
    // The cases with INT_MAX and INT_MIN overflow an int if the offset is added or negated
    // carelessly.
    for (const auto &c : cases) {
        EXPECT_EQ(nameOf(TrackNavigator::nextPlayable(at(c.from), list(c.unplayable), c.offset)), c.expected)
            << (c.from ? c.from : "-") << " " << c.offset << " unplayable " << c.unplayable;
        const Stored s = stored(list(c.unplayable));
        EXPECT_EQ(nameOf(s, TrackNavigator::nextPlayable(at(c.from), s.tracks, s.order, c.offset)), c.expected)
            << (c.from ? c.from : "-") << " " << c.offset << " unplayable " << c.unplayable << " over positions";
    }
    EXPECT_FALSE(TrackNavigator::nextPlayable(at("a"), {}, 1));
    // The store still holds playable tracks, z among them, but with an empty order none can be
    // reached.
    EXPECT_FALSE(TrackNavigator::nextPlayable(at("z"), stored(list()).tracks, {}, 1));
}

TEST(TrackNavigator, firstPlayable)
{
    EXPECT_EQ(nameOf(TrackNavigator::firstPlayable(list())), "a");
    EXPECT_EQ(nameOf(TrackNavigator::firstPlayable(list("ab"))), "c");
    EXPECT_EQ(nameOf(TrackNavigator::firstPlayable(list("abcde"))), "none");
    EXPECT_EQ(nameOf(TrackNavigator::firstPlayable({})), "none");
    for (const char *unplayable : {"", "ab", "abcde"}) {
        const Stored s = stored(list(unplayable));
        EXPECT_EQ(nameOf(s, TrackNavigator::firstPlayable(s.tracks, s.order)),
                  nameOf(TrackNavigator::firstPlayable(list(unplayable))));
    }
}

TEST(TrackNavigator, clampedStep)
{
    // From an unknown track, a positive offset leads to the top row; zero or a negative one leads
    // to the bottom row.
    struct Case {
        const char *from;
        int offset;
        const char *expected;
    } cases[] = {
        {"b", -5, "a"}, {"b", 1, "c"},   {"d", 9, "e"},  {"c", 0, "c"},   {"x", 0, "e"},
        {"x", -1, "e"}, {"x", 1, "a"},   {nullptr, 2, "a"}, {"a", INT_MIN, "a"}, {"e", INT_MAX, "e"},
    };
    // With each row unplayable, a step that took playability into account would find nothing.
    const Stored s = stored(list("abcde"));
    for (const auto &c : cases) {
        EXPECT_EQ(nameOf(TrackNavigator::clampedStep(at(c.from), list("abcde"), c.offset)), c.expected)
            << (c.from ? c.from : "-") << " " << c.offset;
        EXPECT_EQ(nameOf(s, TrackNavigator::clampedStep(at(c.from), s.tracks, s.order, c.offset)), c.expected)
            << (c.from ? c.from : "-") << " " << c.offset << " over positions";
    }
    // An empty list has no end to stop at, so there is no result.
    EXPECT_FALSE(TrackNavigator::clampedStep(at("a"), {}, 1));
}
