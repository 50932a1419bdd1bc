#include "core/playback/ListenMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

using namespace moravel;

namespace {

// What the playback ticker would see, played on a virtual clock: the session ticks about ten
// times a second with the player's position, interrupts the meter after a seek or a resume,
// and never lets more than one second count as one step.
struct Play {
    double from;
    double to;
    double tick = 0.1;
};
struct Seek {
    double to;
    bool interrupts = true; // the session interrupts the meter after every seek it makes
};
struct Pause {
    int ticks; // the ticker keeps reading the same position
};
using Event = std::variant<Play, Seek, Pause>;

ListenMeter run(const std::vector<Event> &events)
{
    ListenMeter meter;
    double position = 0.0;
    for (const Event &event : events) {
        if (const auto *play = std::get_if<Play>(&event)) {
            // Positions from the tick count, not by adding up steps, as a player reports them.
            const int ticks = int(std::lround((play->to - play->from) / play->tick));
            for (int i = 0; i <= ticks; ++i) {
                position = play->from + i * play->tick;
                meter.advance(position, 1.0);
            }
        } else if (const auto *seek = std::get_if<Seek>(&event)) {
            position = seek->to;
            if (seek->interrupts)
                meter.interrupt();
            else
                meter.advance(position, 1.0);
        } else {
            for (int i = 0; i < std::get<Pause>(event).ticks; ++i)
                meter.advance(position, 1.0);
        }
    }
    return meter;
}

} // namespace

TEST(ListenMeter, countsOnlyForwardListeningInStepsOfAtMostOneSecond)
{
    const struct {
        const char *name;
        std::vector<Event> events;
        double seconds;
        bool heard;
    } cases[] = {
        {"8.5 s straight through", {Play {0.0, 8.5}}, 8.5, true},
        {"7.5 s straight through", {Play {0.0, 7.5}}, 7.5, false},
        {"exactly 8 s in whole-second ticks", {Play {0.0, 8.0, 1.0}}, 8.0, true},
        {"a jump of 15 s adds nothing, the ticks after it count",
         {Play {28.0, 30.0}, Seek {45.0, false}, Play {45.0, 47.0}}, 4.0, false},
        {"a jump the session interrupted for adds nothing",
         {Play {0.0, 5.0}, Seek {60.0}, Play {60.0, 64.0}}, 9.0, true},
        {"going back adds nothing", {Play {10.0, 14.0}, Seek {12.0, false}, Play {12.0, 13.0}}, 5.0, false},
        {"standing still adds nothing", {Play {0.0, 3.0}, Pause {50}, Play {3.0, 4.0}}, 4.0, false},
        {"a step of exactly 1 s counts", {Seek {30.0, false}, Seek {31.0, false}}, 1.0, false},
        {"a step of 1.01 s does not", {Seek {30.0, false}, Seek {31.01, false}}, 0.0, false},
        {"listening goes on counting after 8 s", {Play {0.0, 20.0}}, 20.0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ListenMeter meter = run(c.events);
        EXPECT_NEAR(meter.seconds, c.seconds, 1e-9);
        EXPECT_EQ(meter.isHeard(), c.heard);
    }
}

TEST(ListenMeter, theFirstTickAfterAnInterruptionOnlyTakesThePosition)
{
    ListenMeter meter;
    meter.advance(10.0, 1.0);
    meter.advance(10.5, 1.0);
    meter.interrupt();
    EXPECT_EQ(meter, (ListenMeter {0.5, std::nullopt}));
    meter.advance(10.9, 1.0);
    EXPECT_EQ(meter, (ListenMeter {0.5, 10.9}));
    meter.advance(11.4, 1.0);
    EXPECT_NEAR(meter.seconds, 1.0, 1e-9);

    EXPECT_EQ(ListenMeter(), (ListenMeter {0.0, std::nullopt}));
}
