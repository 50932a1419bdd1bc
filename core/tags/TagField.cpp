/*
 * Ties each tag field to its three texts in a single switch, from which the public functions each
 * pick one. The lookup from text back to field runs through that same switch, so both directions
 * agree.
 */
#include "core/tags/TagField.h"

namespace moravel::TagFields {

namespace {
// Points at string literals, which live as long as the program, so copies need no freeing.
struct Names {
    const char *rawValue;
    const char *propertyKey;
    const char *label;
};

Names names(TagField field)
{
    switch (field) {
    case TagField::title:
        return {"title", "TITLE", "Title"};
    case TagField::artist:
        return {"artist", "ARTIST", "Artist"};
    case TagField::album:
        return {"album", "ALBUM", "Album"};
    case TagField::albumArtist:
        return {"albumArtist", "ALBUMARTIST", "Album artist"};
    case TagField::year:
        return {"year", "DATE", "Year"};
    case TagField::genre:
        return {"genre", "GENRE", "Genre"};
    case TagField::trackNumber:
        return {"trackNumber", "TRACKNUMBER", "Track"};
    case TagField::bpm:
        return {"bpm", "BPM", "BPM"};
    case TagField::key:
        return {"key", "INITIALKEY", "Key"};
    case TagField::rating:
        // TagFile.cpp also spells out "RATING" itself, so the property key must change in both
        // places.
        return {"rating", "RATING", "Rating"};
    case TagField::comment:
        return {"comment", "COMMENT", "Comment"};
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return {"", "", ""};
}
} // namespace

QString rawValue(TagField field)
{
    return QString::fromLatin1(names(field).rawValue);
}

std::optional<TagField> fromRawValue(const QString &text)
{
    // Compares exactly: "albumArtist" matches on the fourth step, "ALBUMARTIST" never.
    for (TagField field : allCases)
        if (text == QLatin1String(names(field).rawValue))
            return field;
    return std::nullopt;
}

QString propertyKey(TagField field)
{
    return QString::fromLatin1(names(field).propertyKey);
}

QString label(TagField field)
{
    return QString::fromLatin1(names(field).label);
}

} // namespace moravel::TagFields
