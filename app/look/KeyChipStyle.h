#pragma once

#include "core/music/CamelotKey.h"

#include <optional>

namespace moravel {

// How the track list draws key chips: coloured or not, whose mixing partners keep their
// colour, and whether a jump of two numbers counts as a partner. The list redraws its visible
// chips only when a new style differs from the last one.
struct KeyChipStyle {
    // Chips are filled with their key's colour; off leaves every chip uncoloured.
    bool showsColors = true;
    // While set, only this key's mixing partners (and the playing row) keep their colour.
    std::optional<CamelotKey> mixKey;
    bool energyBoost = false;

    // Whether a chip of `key` is filled: colours on, and no mix key, or the row plays, or the
    // key mixes with the mix key.
    bool colours(const CamelotKey &key, bool playing) const
    {
        if (!showsColors)
            return false;
        return !mixKey || playing || CamelotKey::isCompatible(*mixKey, key, energyBoost);
    }

    friend bool operator==(const KeyChipStyle &, const KeyChipStyle &) = default;
};

} // namespace moravel
