#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace moravel {

// One tag field the program edits. The order of the cases is the order fields are shown,
// read and written in.
enum class TagField { title, artist, album, albumArtist, year, genre, trackNumber, bpm, key, rating, comment };

namespace TagFields {

inline constexpr std::array<TagField, 11> allCases = {
    TagField::title, TagField::artist, TagField::album, TagField::albumArtist, TagField::year, TagField::genre,
    TagField::trackNumber, TagField::bpm, TagField::key, TagField::rating, TagField::comment,
};

// The stored name: "title", "albumArtist" ….
QString rawValue(TagField field);
// Exactly a raw value; anything else (a label, other letter case) gives none.
std::optional<TagField> fromRawValue(const QString &text);
// The key of the tag library's generic property map: "TITLE", "ALBUMARTIST", "DATE" ….
QString propertyKey(TagField field);
// The name shown to the user: "Title", "Album artist" ….
QString label(TagField field);

} // namespace TagFields

inline size_t qHash(TagField field, size_t seed = 0)
{
    return ::qHash(TagFields::rawValue(field), seed);
}

} // namespace moravel
