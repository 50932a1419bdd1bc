#pragma once

#include "core/commands/KeyBindings.h"

#include <QString>

#include <optional>

namespace moravel {

// The file the shortcut editor exports and imports: the bindings in the very form the settings
// store them in, {"keys":{…}}. Both block on the disk: call them off the main thread.
namespace ShortcutsFile {

// A shortcuts file is small; anything larger is not one, and is not read into memory whole.
inline constexpr qint64 maximumSize = 1 << 20;

// The bindings the file holds; none when it is no regular file, cannot be read, is larger than
// `maximumSize` or does not decode as a whole (one bad stroke spoils it all).
std::optional<KeyBindings> read(const QString &path);

// Writes the bindings so that the file is either replaced whole or left as it was; false when
// that failed.
bool write(const QString &path, const KeyBindings &bindings);

} // namespace ShortcutsFile
} // namespace moravel
