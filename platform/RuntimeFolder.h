#pragma once

#include <QString>

#include <optional>

namespace moravel {

// The folder for files the program hands to other processes of the same user (the cover that
// the desktop's media controls show): "moravel" in the user's runtime folder
// ($XDG_RUNTIME_DIR), private to the user (0700). Never a predictable place in /tmp: without a
// runtime folder that is the user's own, there is none, and such files are not written.
namespace RuntimeFolder {

// Makes the folder when needed and returns its path. None when $XDG_RUNTIME_DIR is unset, not
// absolute, not a folder owned by the user and closed to others, or when "moravel" in it is
// anything but a folder of the user's own (a link, a file) or cannot be made; an existing
// folder of the user's is closed to others again.
std::optional<QString> path();

// The same, under `runtimeDirectory` in place of $XDG_RUNTIME_DIR.
std::optional<QString> pathUnder(const QString &runtimeDirectory);

} // namespace RuntimeFolder
} // namespace moravel
