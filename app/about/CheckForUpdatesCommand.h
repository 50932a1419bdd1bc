#pragma once

class QAction;

namespace moravel {

class Updater;

// The update item of the Help menu: "Check for Updates…", or "Install Version 2.1…" while an
// update waits; enabled when a check can start or an update waits; choosing it runs the check.
namespace CheckForUpdatesCommand {

// Makes `action` that item: its title and enabled state follow the updater from now on.
void follow(QAction &action, Updater &updater);

} // namespace CheckForUpdatesCommand

} // namespace moravel
