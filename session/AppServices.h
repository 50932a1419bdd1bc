#pragma once

#include "core/access/FolderAccess.h"
#include "core/base/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"

namespace moravel {

// The services the program has one of: the settings, the folder grants, the drive watcher and
// the clock. main() makes them once, after the application object, and hands them by reference
// to whatever uses them; nothing else makes the program's own, so a test builds what it needs
// in its own temporary folders and no two share state.
struct AppServices {
    // The user's own: settings.json in the config folder, the grants in the application folder
    // (enforced in a sandbox only), the mount-table watcher, the steady clock.
    AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    // The journal of what a killed run may leave behind (Leftovers): "leftovers.journal" in the
    // application folder.
    static QString leftoversJournal();

    UserDefaults defaults;
    FolderAccess folderAccess;
    Volumes volumes;
    Clock &clock;
};

} // namespace moravel
