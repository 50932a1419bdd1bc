#include "core/tags/EditableTags.h"

namespace moravel {

std::optional<QString> EditableTags::value(TagField field) const
{
    const auto found = values.find(field);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

TagChanges EditableTags::changes(const TagChanges &changes) const
{
    TagChanges restore;
    for (const auto &[field, text] : changes.fields)
        restore.fields[field] = value(field).value_or(QString());
    if (changes.artwork)
        restore.artwork = artwork ? ArtworkChange::replace(*artwork) : ArtworkChange::remove();
    return restore;
}

EditableTags EditableTags::applying(const TagChanges &changes) const
{
    EditableTags after = *this;
    // A text that is blank after trimming erases the field, and an empty cover removes the
    // cover, as the write does.
    for (const auto &[field, text] : changes.fields) {
        if (text.trimmed().isEmpty())
            after.values.erase(field);
        else
            after.values[field] = text;
    }
    if (changes.artwork) {
        if (changes.artwork->isReplace() && !changes.artwork->image.isEmpty())
            after.artwork = changes.artwork->image;
        else
            after.artwork.reset();
    }
    return after;
}

} // namespace moravel
