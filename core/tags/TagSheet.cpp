/*
 * Merges the editable tags of several files into one sheet and turns edits of that sheet back into
 * changes to write. The constructor reduces each field and the cover to the value the files share
 * or to a mixed mark, and `changes` compares typed texts with that result.
 */
#include "core/tags/TagSheet.h"

namespace moravel {

namespace {
// Whether every one of the values equals the first; none counts as a value of its own.
template<typename T>
bool allEqual(const std::vector<std::optional<T>> &values)
{
    // With no values the loop does not run, so `front` is not called on an empty vector.
    for (const auto &v : values)
        if (v != values.front())
            return false;
    return true;
}
} // namespace

TagSheet::TagSheet(const std::vector<EditableTags> &files)
{
    for (TagField field : TagFields::allCases) {
        std::vector<std::optional<QString>> seen;
        seen.reserve(files.size());
        for (const EditableTags &tags : files)
            seen.push_back(tags.value(field));
        // Handled apart because `seen.front()` needs an element. "House", "House" and a missing
        // value make a mixed field; missing everywhere makes a shared none.
        if (seen.empty())
            values[field] = Value::same(std::nullopt);
        else
            values[field] = allEqual(seen) ? Value::same(seen.front()) : Value::mixed();
    }
    std::vector<std::optional<QByteArray>> covers;
    covers.reserve(files.size());
    for (const EditableTags &tags : files)
        covers.push_back(tags.artwork);
    if (covers.empty())
        artwork = Artwork::same(std::nullopt);
    else
        artwork = allEqual(covers) ? Artwork::same(covers.front()) : Artwork::mixed();
}

TagSheet::Value TagSheet::value(TagField field) const
{
    const auto found = values.find(field);
    if (found == values.end())
        return Value::same(std::nullopt);
    return found->second;
}

TagChanges TagSheet::changes(const std::map<TagField, QString> &edits, std::optional<ArtworkChange> artworkChange) const
{
    TagChanges result;
    // Passed on without comparing it to the current cover, unlike the texts.
    result.artwork = std::move(artworkChange);
    for (const auto &[field, typed] : edits) {
        const QString text = typed.trimmed();
        const Value current = value(field);
        // A mixed field takes any edit, even an empty one. Otherwise "House " over "House" is no
        // change, nor is an empty text over a missing value.
        if (current.isMixed || text != current.text.value_or(QString()))
            result.fields[field] = text;
    }
    return result;
}

} // namespace moravel
