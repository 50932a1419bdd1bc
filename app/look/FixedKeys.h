#pragma once

#include "core/commands/KeyStroke.h"

#include <QString>

namespace moravel {

// The strokes that texts of the program name as they stand, whatever the user's bindings: the
// tooltips, hints and notes written with a key in them. Every text shows them through
// `KeyStroke::displayText`, as it shows bound keys.
namespace FixedKeys {

inline KeyStroke stroke(KeyStroke::Key key, KeyModifiers modifiers = KeyModifiers::none())
{
    return {std::move(key), modifiers};
}
// A character with Ctrl (the command bit), and more modifiers where given.
inline KeyStroke ctrl(char16_t character, KeyModifiers more = KeyModifiers::none())
{
    return {KeyStroke::Key::characterKey(QString(QChar(character))), KeyModifiers::command() | more};
}

inline QString previousTrack() { return stroke(KeyStroke::Key::left(), KeyModifiers::option()).displayText(); }
inline QString nextTrack() { return stroke(KeyStroke::Key::right(), KeyModifiers::option()).displayText(); }
inline QString remove() { return stroke(KeyStroke::Key::deleteKey()).displayText(); }
inline QString undo() { return ctrl(u'z').displayText(); }
inline QString open() { return ctrl(u'o').displayText(); }
inline QString settings() { return ctrl(u',').displayText(); }
inline QString paste() { return ctrl(u'v').displayText(); }
inline QString destinations() { return ctrl(u'd', KeyModifiers::shift()).displayText(); }
inline QString close() { return stroke(KeyStroke::Key::escape()).displayText(); }
inline QString compact() { return ctrl(u'm', KeyModifiers::shift()).displayText(); }
// The modifier that turns an adding drop into a replacing one.
inline QString replaceModifier() { return KeyStroke::modifiersText(KeyModifiers::option()); }

} // namespace FixedKeys

} // namespace moravel
