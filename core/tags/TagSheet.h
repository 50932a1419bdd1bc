#pragma once

#include "core/tags/EditableTags.h"
#include "core/tags/TagChanges.h"
#include "core/tags/TagField.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace moravel {

// The tags of one or more files side by side, as the tag editor shows them: per field either
// the one value all files share or "mixed".
struct TagSheet {
    struct Value {
        bool isMixed = false;
        // The shared text; none when no file has the field. Always none when mixed.
        std::optional<QString> text;

        static Value same(std::optional<QString> text) { return {false, std::move(text)}; }
        static Value mixed() { return {true, std::nullopt}; }

        friend bool operator==(const Value &, const Value &) = default;
    };

    struct Artwork {
        bool isMixed = false;
        // The shared cover; none when no file has one. Always none when mixed.
        std::optional<QByteArray> image;

        static Artwork same(std::optional<QByteArray> image) { return {false, std::move(image)}; }
        static Artwork mixed() { return {true, std::nullopt}; }

        friend bool operator==(const Artwork &, const Artwork &) = default;
    };

    std::map<TagField, Value> values;
    Artwork artwork;

    TagSheet() = default;
    // The sheet of these files, in any order; it has an entry for every field. A field one
    // file has and another lacks is mixed. No files give "same, none" everywhere.
    explicit TagSheet(const std::vector<EditableTags> &files);

    // The entry of a field; "same, none" when the sheet has none.
    Value value(TagField field) const;

    // The write for what the user typed. Each edited text is trimmed; it is written when the
    // field is mixed (even empty, which erases the field everywhere) or when it differs from
    // the shared value (none counting as the empty text). The cover change passes through.
    TagChanges changes(const std::map<TagField, QString> &edits, std::optional<ArtworkChange> artwork) const;

    friend bool operator==(const TagSheet &, const TagSheet &) = default;
};

} // namespace moravel
