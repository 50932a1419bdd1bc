#pragma once

#include "core/files/TransferMode.h"

namespace moravel {

// One command of the track list's context menu, which the list hands to the session
// (`PlayerSession::handleMenuAction`) to carry out on the selected tracks, or the playing one.
struct TrackMenuAction {
    enum class Kind {
        send,               // to slot `slot` (0–8) by `mode`, whatever the slot's own mode
        chooseFolder,       // to a folder chosen now, by `mode`
        markHeard,          // heard (`heard`) or not heard
        rate,               // `stars`, 0 clears
        play,
        reveal,
        removeFromPlaylist,
        trash,
        properties,
        renameFromTags,
        analyzeMusic,
        convertLast,
        convertOptions,
    };

    Kind kind = Kind::play;
    int slot = 0;
    TransferMode mode = TransferMode::copy;
    bool heard = true;
    int stars = 0;

    static TrackMenuAction send(int slot, TransferMode mode) { return {Kind::send, slot, mode}; }
    static TrackMenuAction chooseFolder(TransferMode mode) { return {Kind::chooseFolder, 0, mode}; }
    static TrackMenuAction markHeard(bool heard) { return {Kind::markHeard, 0, TransferMode::copy, heard}; }
    static TrackMenuAction rate(int stars) { return {Kind::rate, 0, TransferMode::copy, true, stars}; }
    static TrackMenuAction plain(Kind kind) { return {kind}; }

    friend bool operator==(const TrackMenuAction &, const TrackMenuAction &) = default;
};

} // namespace moravel
