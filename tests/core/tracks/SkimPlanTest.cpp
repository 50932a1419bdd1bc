/*
 * Checks when a skimmed track moves on and where a long track begins to play. A SkimPlan takes a
 * track length and an excerpt length and holds the starts of its excerpts; step() weighs a
 * playback position against them and answers keep playing, jump or next track. StartPoint stands
 * apart and turns a percentage into a time. Both fall back to plain playback from the beginning
 * when the track is short or its length is not finite.
 */
#include "core/tracks/SkimPlan.h"
#include "core/tracks/StartPoint.h"
#include "tests/support/NonFinite.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <limits>

using namespace moravel;
using test::infinity;
using test::notANumber;

namespace {
using Step = SkimPlan::Step;
} // namespace

TEST(SkimPlan, startsAtFourFractionsOfTracksLongEnough)
{
    // The starts lie at 20, 40, 60 and 80 % of the track. The shortest track that gets them is
    // eight excerpts long: 64 for 8, 40 for 5, 96 for 12.
    EXPECT_EQ(SkimPlan(64, 8).starts, (std::vector<double>{12.8, 25.6, 38.4, 51.2}));
    EXPECT_TRUE(SkimPlan(63.9, 8).starts.empty());
    EXPECT_EQ(SkimPlan(40, 5).starts.size(), 4u);
    EXPECT_TRUE(SkimPlan(39.9, 5).starts.empty());
    EXPECT_EQ(SkimPlan(96, 12).starts.size(), 4u);
    EXPECT_TRUE(SkimPlan(95.9, 12).starts.empty());
    EXPECT_TRUE(SkimPlan(infinity, 8).starts.empty());
    EXPECT_TRUE(SkimPlan(notANumber, 8).starts.empty());
    EXPECT_EQ(SkimPlan(10, 5).length, 5); // a plan without starts keeps its length
    EXPECT_EQ(SkimPlan(64, 8), SkimPlan(64, 8));
    EXPECT_NE(SkimPlan(64, 8), SkimPlan(64, 5));
}

TEST(SkimPlan, stepsThroughTheExcerptsThenOnToTheNextTrack)
{
    // An excerpt from 12.8 is over at 20.8, so 20 plays on and 21 jumps. The jump takes the next
    // start ahead of the position: from 30 it goes to 38.4 and passes over 12.8 and 25.6.
    const SkimPlan plan(64, 8); // 12.8, 25.6, 38.4, 51.2
    struct Case {
        double position, excerptStart;
        Step expected;
    } cases[] = {
        {21, 12.8, Step::jump(25.6)},
        {20, 12.8, Step::keepPlaying()},
        {59.3, 51.2, Step::nextTrack()},
        {30, 0, Step::jump(38.4)},     // the first excerpt starts where playback began
        {8, 0, Step::jump(12.8)},      // exactly at e + L moves on
        {7.99, 0, Step::keepPlaying()},
        {52, 44, Step::nextTrack()},   // beyond the last start
        {51.5, 50, Step::keepPlaying()}, // beyond the last start, excerpt not over yet
        {notANumber, 0, Step::keepPlaying()},
        {30, notANumber, Step::keepPlaying()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plan.step(c.position, c.excerptStart), c.expected) << c.position << " from " << c.excerptStart;

    // Without starts there is nothing to skim, so even position 100, far past the end of a first
    // excerpt, must not lead to the next track.
    for (const SkimPlan &tooShort : {SkimPlan(infinity, 8), SkimPlan(notANumber, 8), SkimPlan(30, 8)}) {
        EXPECT_EQ(tooShort.step(100, 0), Step::keepPlaying());
        EXPECT_EQ(tooShort.step(5, 0), Step::keepPlaying());
    }
    EXPECT_NE(Step::jump(1), Step::jump(2));
    EXPECT_NE(Step::keepPlaying(), Step::nextTrack());
}

TEST(StartPoint, startsLongTracksPartWayIn)
{
    // A track of 60 is long enough and starts at 33 % of 60 = 19.8, while one of 59 plays from 0.
    EXPECT_EQ(StartPoint(33).startTime(300), 99);
    EXPECT_EQ(StartPoint(33).startTime(59), 0);
    EXPECT_EQ(StartPoint(33).startTime(60), 19.8);
    EXPECT_EQ(StartPoint(0).startTime(300), 0);
    EXPECT_EQ(StartPoint(50).startTime(infinity), 0);
    EXPECT_EQ(StartPoint(50).startTime(notANumber), 0);
    EXPECT_EQ(StartPoint(90).startTime(100), 90);
}

TEST(StartPoint, outOfRangePercentagesMeanTheBeginning)
{
    // 90 is the highest percentage kept. 95 becomes 0 and is not pulled back to 90.
    EXPECT_EQ(StartPoint(95).percent, 0);
    EXPECT_EQ(StartPoint(-5).percent, 0);
    EXPECT_EQ(StartPoint(90).percent, 90);
    EXPECT_EQ(StartPoint(95), StartPoint());
}

TEST(StartPoint, labelsForTheSettings)
{
    QStringList labels;
    for (int p : StartPoint::choices)
        labels << StartPoint(p).label();
    EXPECT_EQ(labels.join('|').toStdString(), "The beginning|10 %|20 %|25 %|33 %|50 %");
}
