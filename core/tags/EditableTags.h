#pragma once

#include "core/tags/TagChanges.h"
#include "core/tags/TagField.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace moravel {

// One file's editable tags as read: a text per field it has (never empty) and its front cover.
struct EditableTags {
    std::map<TagField, QString> values;
    // Absent when the file has no cover or it was not asked for.
    std::optional<QByteArray> artwork;

    std::optional<QString> value(TagField field) const;

    // The write that would put these tags back after `changes` was written over them: every
    // changed field gets its current text (the empty text when it has none, so that the field
    // is erased again), and a cover change gets the current cover back or its removal.
    TagChanges changes(const TagChanges &changes) const;

    // The tags as they will be after `changes` was written.
    EditableTags applying(const TagChanges &changes) const;

    friend bool operator==(const EditableTags &, const EditableTags &) = default;
};

} // namespace moravel
