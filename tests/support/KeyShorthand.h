/*
 * Gives key strokes in tests brief spellings for their modifiers and character keys.
 */
#pragma once

#include "core/commands/KeyStroke.h"

#include <QString>

// Short names for writing key strokes in tests.
namespace moravel::test::keys {

using Key = KeyStroke::Key;
inline const KeyModifiers none = KeyModifiers::none();
inline const KeyModifiers shift = KeyModifiers::shift();
inline const KeyModifiers option = KeyModifiers::option();
inline const KeyModifiers command = KeyModifiers::command();
inline const KeyModifiers control = KeyModifiers::control();

// Takes a zero-terminated UTF-16 literal, as in ch(u"a"), so a character outside the basic plane
// fits too.
inline Key ch(const char16_t *c) { return Key::characterKey(QString::fromUtf16(c)); }

} // namespace moravel::test::keys
