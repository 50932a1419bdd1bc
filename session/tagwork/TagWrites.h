#pragma once

#include "core/tags/EditableTags.h"
#include "core/tags/TagChanges.h"
#include "session/UndoStep.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace moravel {

// One file's part of a tag write.
struct TagJob {
    QUrl url;
    TagChanges changes;
    friend bool operator==(const TagJob &, const TagJob &) = default;
};

// Why a file did not take a tag write.
enum class TagWriteFailure {
    // Access to its folder was refused: nothing was tried.
    noAccess,
    // It could not be opened for tagging: missing, unreadable, or not of a type Moravel tags.
    unreadable,
    // Its tags could not be saved (a read-only file or folder, a full drive).
    notSaved,
};

// What a write pass did, each list in the order of the jobs.
struct TagWrites {
    // One file that could not be written, with its tags as read just before the write failed
    // (none when they could not be read).
    struct Failed {
        QUrl url;
        std::optional<EditableTags> held;
        TagWriteFailure why = TagWriteFailure::notSaved;
        friend bool operator==(const Failed &, const Failed &) = default;
    };

    // The files written: `before` holds what the file held in the changed fields, read from
    // the file itself just before the write, `after` the changes written.
    std::vector<TagEntry> written;
    // Files that already held what the changes ask: nothing was written into them.
    std::vector<QUrl> unchanged;
    // Files that could not be written (all of them when access was refused).
    std::vector<Failed> failed;
};

// What a save of tag edits came to for one file.
struct TagFileSave {
    enum class Outcome {
        written,
        // The file held the values already: nothing was written, and nothing is left to save.
        alreadyHeld,
        failed,
    };
    QUrl url;
    Outcome outcome = Outcome::failed;
    // Why the file was not written, in the words the warning toast uses; empty unless it failed.
    QString message;
    // Why it failed; none unless it did.
    std::optional<TagWriteFailure> failure;
    friend bool operator==(const TagFileSave &, const TagFileSave &) = default;
};

} // namespace moravel
