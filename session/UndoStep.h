#pragma once

#include "core/files/FileAction.h"
#include "core/tags/TagChanges.h"
#include "core/tracks/Track.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>
#include <vector>

namespace moravel {

// A whole album folder that was moved, copied or trashed as one item.
struct AlbumEntry {
    // The album folder before the action.
    QUrl root;
    // The album's tracks as they stood in the playlist.
    std::vector<Track> tracks;

    friend bool operator==(const AlbumEntry &, const AlbumEntry &) = default;
};

// One file action of a files step.
struct HistoryEntry {
    FileAction action;
    // The track as it stood before the action (its URL is the file's place then). For an album
    // entry one of the album's tracks; the album's own list is in `album`.
    Track track;
    // The place for messages: the slot's label, the folder's name, or "Trash".
    QString placeName;
    // Present when `action` acts on a whole album folder.
    std::optional<AlbumEntry> album;

    friend bool operator==(const HistoryEntry &, const HistoryEntry &) = default;
};

// One file whose tags were written: `before` puts the old values back, `after` writes the new.
struct TagEntry {
    QUrl url;
    TagChanges before;
    TagChanges after;

    friend bool operator==(const TagEntry &, const TagEntry &) = default;
};

// One step of the session's undo history.
struct UndoStep {
    // Sends, drag-outs, trash and conversion runs: one entry per file or album folder, in the
    // order they were done.
    struct Files {
        std::vector<HistoryEntry> entries;
        friend bool operator==(const Files &, const Files &) = default;
    };
    // Removed from the playlist or cleared; the files were not touched.
    struct Removed {
        std::vector<Track> tracks;
        friend bool operator==(const Removed &, const Removed &) = default;
    };
    // Ratings, tag edits, saved key and BPM: one entry per file written.
    struct Tags {
        std::vector<TagEntry> entries;
        friend bool operator==(const Tags &, const Tags &) = default;
    };
    // Rename from tags: each a FileAction::Renamed.
    struct Renamed {
        std::vector<FileAction> actions;
        friend bool operator==(const Renamed &, const Renamed &) = default;
    };
    // A manual reorder: every playlist URL in folder order before and after.
    struct Reordered {
        std::vector<QUrl> before;
        std::vector<QUrl> after;
        friend bool operator==(const Reordered &, const Reordered &) = default;
    };

    // In the order of the alternatives below.
    enum class Kind { files, removed, tags, renamed, reordered };

    std::variant<Files, Removed, Tags, Renamed, Reordered> value;

    static UndoStep files(std::vector<HistoryEntry> entries) { return {Files{std::move(entries)}}; }
    static UndoStep removed(std::vector<Track> tracks) { return {Removed{std::move(tracks)}}; }
    static UndoStep tags(std::vector<TagEntry> entries) { return {Tags{std::move(entries)}}; }
    static UndoStep renamed(std::vector<FileAction> actions) { return {Renamed{std::move(actions)}}; }
    static UndoStep reordered(std::vector<QUrl> before, std::vector<QUrl> after)
    {
        return {Reordered{std::move(before), std::move(after)}};
    }

    Kind kind() const { return Kind(value.index()); }
    // The payload when the step is of that case, else null.
    template<typename Case>
    const Case *as() const
    {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const UndoStep &, const UndoStep &) = default;
};

} // namespace moravel
