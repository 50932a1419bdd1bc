#pragma once

#include "core/commands/Command.h"
#include "core/commands/KeyStroke.h"
#include "session/TrackMenuAction.h"

#include <QUrl>

#include <functional>
#include <vector>

namespace moravel {

class FolderAccess;
class HeardMarks;
class SessionFileWork;
class SessionKeys;
class SessionList;
class SessionPlayback;
class SessionPrompts;
class SessionTagWork;
class SessionUndo;
class ShellState;
class UserDefaults;

// The player's commands, from the keys and the menus: the one dispatcher of commands, key
// presses looked up in the key map, and the entries of the track list's context menu, each
// carried out by the part whose work it is.
//
// Main thread only.
class SessionCommands {
public:
    struct Parts {
        SessionKeys &keys;
        ShellState &shell;
        SessionList &list;
        HeardMarks &heard;
        SessionPlayback &playback;
        SessionTagWork &tagWork;
        SessionFileWork &fileWork;
        SessionUndo &undo;
    };

    SessionCommands(Parts parts, SessionPrompts &prompts, FolderAccess &folderAccess, UserDefaults &defaults,
                    std::function<void(const std::vector<QUrl> &)> reveal);

    // Carries out one command; one whose target is missing does nothing.
    void perform(const Command &command);
    // True when the stroke was used.
    bool handleKey(const KeyStroke &stroke);
    // "Analyze Key and BPM…": selects everything shown when nothing is, then asks for the sheet.
    void requestAnalyze();
    // Carries out the entry chosen in the track list's context menu on the action targets,
    // taken once before it runs. Sheets are asked for through their request counters.
    void handleMenuAction(const TrackMenuAction &action);
    // Shows the one file in the file manager, selected, whether or not it is in the playlist
    // (the properties window's location); nothing for a URL that is not a local file.
    void revealFile(const QUrl &url);

private:
    std::vector<QUrl> actionTargets() const;

    Parts m_parts;
    SessionPrompts &m_prompts;
    FolderAccess &m_folderAccess;
    UserDefaults &m_defaults;
    const std::function<void(const std::vector<QUrl> &)> m_reveal;
};

} // namespace moravel
