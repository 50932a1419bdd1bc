#pragma once

#include "core/commands/Command.h"
#include "core/commands/KeyStroke.h"

#include <QHash>

#include <optional>

namespace moravel {

// Key strokes to commands. Lookup is exact: key and the whole modifier set.
struct CommandMap {
    QHash<KeyStroke, Command> bindings;

    std::optional<Command> command(const KeyStroke &stroke) const;

    // The built-in map of 62 strokes, from which the default key bindings are made.
    static const CommandMap &defaults();
};

} // namespace moravel
