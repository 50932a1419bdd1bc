#pragma once

#include "core/files/TransferMode.h"

namespace moravel {

// One entry of the track list's context menu, as the list hands it to the session
// (`PlayerSession::handleMenuAction`).
struct TrackMenuAction {
    // In the order of the menu's model.
    enum class Kind {
        // To a destination slot with the given mode, whatever the slot's own mode.
        send,
        // Copy or move to a folder chosen in a panel.
        chooseFolder,
        markHeard,
        rate,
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

    static TrackMenuAction send(int slot, TransferMode mode) { return {Kind::send, slot, mode}; }
    static TrackMenuAction chooseFolder(TransferMode mode) { return {Kind::chooseFolder, 0, mode}; }
    // Heard (true) or not heard.
    static TrackMenuAction markHeard(bool heard) { return {Kind::markHeard, 0, TransferMode::copy, heard}; }
    // 1–5 stars; any other count clears the rating.
    static TrackMenuAction rate(int stars) { return {Kind::rate, 0, TransferMode::copy, false, stars}; }
    static TrackMenuAction play() { return {Kind::play}; }
    static TrackMenuAction reveal() { return {Kind::reveal}; }
    static TrackMenuAction removeFromPlaylist() { return {Kind::removeFromPlaylist}; }
    static TrackMenuAction trash() { return {Kind::trash}; }
    static TrackMenuAction properties() { return {Kind::properties}; }
    static TrackMenuAction renameFromTags() { return {Kind::renameFromTags}; }
    static TrackMenuAction analyzeMusic() { return {Kind::analyzeMusic}; }
    static TrackMenuAction convertLast() { return {Kind::convertLast}; }
    static TrackMenuAction convertOptions() { return {Kind::convertOptions}; }
    // Any entry without values by its kind.
    static TrackMenuAction plain(Kind kind) { return {kind}; }

    // The payloads; each is meaningful only for the kinds named.
    int slot = 0;                           // send: 0–8
    TransferMode mode = TransferMode::copy; // send, chooseFolder
    bool heard = false;                     // markHeard
    int stars = 0;                          // rate

    friend bool operator==(const TrackMenuAction &, const TrackMenuAction &) = default;
};

} // namespace moravel
