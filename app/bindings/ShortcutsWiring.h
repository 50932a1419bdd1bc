#pragma once

class QWidget;

namespace moravel {

class PlayerSession;
class ShortcutsPane;

// The shortcut editor over the session's key bindings: every change goes to the session's
// `setKeyBindings` (which rebuilds the key map and stores "keyBindings"), a change made elsewhere
// shows at once, import and export results are the session's toasts, and the file panels and
// the question before Restore defaults are the desktop's dialogs over the pane.
ShortcutsPane *makeShortcutsPane(PlayerSession &session, QWidget *parent = nullptr);

} // namespace moravel
