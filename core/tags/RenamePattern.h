#pragma once

#include "core/tags/EditableTags.h"
#include "core/tags/TagField.h"

#include <QString>
#include <QUrl>
#include <QStringView>

#include <optional>
#include <vector>

namespace moravel {

// A file-name pattern with placeholders for tag fields, such as "{artist} - {title}", and the
// names it builds from a file's tags.
//
// Tokens match literally, in exact letter case; any other text in braces is ordinary text.
// Everything here is safe to use from any thread.
struct RenamePattern {
    QString text;

    // "{artist} - {title}".
    static RenamePattern defaultPattern();

    struct Token {
        QString text; // "{artist}"
        TagField field;

        friend bool operator==(const Token &, const Token &) = default;
    };
    // The nine tokens in the order names are built in: artist, title, album, albumartist,
    // year, track, bpm, key, genre. There is none for the rating or the comment.
    static const std::vector<Token> &tokens();

    // The fields whose tokens the pattern holds, in token order, each once.
    std::vector<TagField> usedFields() const;

    // The new name of a file with these tags, followed by "." and the extension when that is
    // not empty; none when the pattern uses no field, the file lacks a used field, nothing is
    // left of the name after cleaning, or the extension holds "/" or a control character. The
    // whole name is at most 255 bytes of UTF-8: the cleaned name is cut further, at a whole
    // character, to leave room for the extension. Only `tags.values` is read.
    //
    // Tokens are replaced in token order, each in the text built so far, so a tag value that
    // itself holds a later token's text has that replaced too.
    std::optional<QString> fileName(const EditableTags &tags, const QString &extension) const;

    // The name the file at `url` is renamed to: `fileName` with the file's own extension (letter
    // case and all), or none when that gives none or the file is named so already (canonically
    // equivalent texts count as equal, as the rename itself takes them). The preview and the
    // rename both ask this, so that what is shown is what is done.
    std::optional<QString> newFileName(const QUrl &url, const EditableTags &tags) const;
    // The same for a file named `currentName` whose extension is `extension`.
    std::optional<QString> newFileName(QStringView currentName, const QString &extension, const EditableTags &tags) const;

    // The text a tag value stands for in a name: the first year from 1800 to 2099 in a year,
    // the first number of a track number with at least two digits ("3/12" → "03"), a tempo
    // rounded to a whole number ("127,6" → "128"), a key in Camelot notation ("A minor" →
    // "8A"); any other value, or one these do not read, unchanged.
    static QString tokenValue(TagField field, const QString &value);

    // The text made fit to be a file name: white space runs as one space; " * < > ? | and
    // control and format characters dropped; / : \ each as "-"; no spaces or dots at either
    // end; at most 200 bytes of UTF-8, cut at a whole character.
    static QString cleanName(QStringView text);

    friend bool operator==(const RenamePattern &, const RenamePattern &) = default;
};

} // namespace moravel
