/*
 * Pins the complete look of four badge tones, one flag and two theme colours compared as a single
 * value, so a change to any part fails by tone.
 */
#include "app/look/FormatBadgeLook.h"

#include <gtest/gtest.h>

using namespace moravel;

TEST(FormatBadgeLook, theTrackListAndTheLabelShareOneLook)
{
    using T = FormatBadge::Tone;
    using C = ThemeColour;
    using L = FormatBadgeLook::Look;
    EXPECT_EQ(FormatBadgeLook::look(T::plain), (L{false, C::line, C::inkMuted}));
    EXPECT_EQ(FormatBadgeLook::look(T::lossless), (L{true, C::okSoft, C::ok}));
    EXPECT_EQ(FormatBadgeLook::look(T::low), (L{true, C::dangerSoft, C::danger}));
    EXPECT_EQ(FormatBadgeLook::look(T::cutShort), (L{false, C::danger, C::danger}));
}
