#pragma once

#include "core/tags/TagField.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace moravel {

// What a write does with the front cover.
struct ArtworkChange {
    enum class Kind { replace, remove };

    Kind kind = Kind::remove;
    // The new image; empty unless `kind` is replace.
    QByteArray image;

    static ArtworkChange replace(QByteArray image) { return {Kind::replace, std::move(image)}; }
    static ArtworkChange remove() { return {Kind::remove, {}}; }

    bool isReplace() const { return kind == Kind::replace; }

    friend bool operator==(const ArtworkChange &a, const ArtworkChange &b)
    {
        return a.kind == b.kind && (a.kind == Kind::remove || a.image == b.image);
    }
};

// One write into a file: the fields to set (an empty text, after trimming, erases the field;
// absent fields are left as they are) and what happens to the cover (absent: nothing).
struct TagChanges {
    std::map<TagField, QString> fields;
    std::optional<ArtworkChange> artwork;

    // Writers do nothing for empty changes.
    bool isEmpty() const { return fields.empty() && !artwork; }

    friend bool operator==(const TagChanges &, const TagChanges &) = default;
};

} // namespace moravel
