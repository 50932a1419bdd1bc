#pragma once

#include "app/look/Theme.h"
#include "core/music/CamelotKey.h"

#include <array>

namespace moravel {

// One colour per Camelot key, for key chips and the key wheel: the tokens key1a, key1b, key2a,
// … key12b in that order, so that a key's entry is 2 × (number − 1), plus 1 for B.
namespace KeyColourTable {

inline constexpr int size = 24;

// The 24 tokens in table order.
const std::array<ThemeColour, size> &tokens();
// 0 for 1A, 1 for 1B, 15 for 8B, 23 for 12B. `number` must be 1…12.
int indexOf(int number, CamelotKey::Mode mode);
ThemeColour tokenFor(int number, CamelotKey::Mode mode);

// The key's colour in the current scheme. `number` must be 1…12.
const QColor &keyColour(int number, CamelotKey::Mode mode);
inline const QColor &keyColour(const CamelotKey &key) { return keyColour(key.number, key.mode); }

} // namespace KeyColourTable

} // namespace moravel
