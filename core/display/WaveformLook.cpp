/*
 * Builds a look from the stored settings, leaving the style and colour names to their own
 * resolvers.
 */
#include "core/display/WaveformLook.h"

namespace moravel {

WaveformLook WaveformLook::fromSettings(std::optional<QStringView> style, std::optional<QStringView> colour,
                                        std::optional<QStringView> custom, bool half)
{
    WaveformLook look;
    look.style = WaveformStyles::resolve(style);
    look.colour = WaveformColors::resolve(colour);
    if (custom) {
        // A text that does not parse leaves the default already in `custom`.
        if (const auto parsed = HexColour::parse(*custom))
            look.custom = *parsed;
    }
    look.half = half;
    return look;
}

} // namespace moravel
