#pragma once

#include "core/bridge/TagBridge.h"
#include "core/tags/EditableTags.h"
#include "core/tags/TagChanges.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <string>

namespace moravel {

// A tag operation failed on the file at `url`.
class TagFileError : public std::exception {
public:
    enum class Kind {
        // The file could not be opened for tagging: missing, unreadable, or of a type the tag
        // library does not handle.
        unreadable,
        // The changes could not be saved, or the changed copy did not pass its check.
        notSaved,
    };

    TagFileError(Kind kind, QUrl url);
    static TagFileError unreadable(QUrl url) { return {Kind::unreadable, std::move(url)}; }
    static TagFileError notSaved(QUrl url) { return {Kind::notSaved, std::move(url)}; }

    Kind kind() const noexcept { return m_kind; }
    const QUrl &url() const noexcept { return m_url; }
    const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const TagFileError &a, const TagFileError &b)
    {
        return a.m_kind == b.m_kind && a.m_url == b.m_url;
    }

private:
    Kind m_kind;
    QUrl m_url;
    std::string m_what;
};

// Reading and writing one file's editable tags, rating and cover through the tag bridge.
// Every call is synchronous, opens its own bridge handle and shares nothing, so calls for
// different files may run on different threads. Writes to one file are not guarded here.
namespace TagFile {

// The file's editable tags, with its front cover when `withArtwork`. Throws TagFileError
// (unreadable).
EditableTags read(const QUrl &url, bool withArtwork);

// Writes the changes safely: into a temporary copy beside the file, which replaces the file
// only once it saved, reads back as the changes ask (holdsChanges: tags and cover read again
// from the written copy) and still holds as many sample frames as the file. Tags the format
// cannot hold (a FLAC picture of 16 MiB or more) are refused as notSaved. Empty changes touch
// nothing. A link is written through to the file it points to; the file keeps its permissions
// (and its owner where the process may set it). On every failure the file is left as it was
// and no temporary file remains. The copy is an unnamed file where the file system has them,
// so that even a killed write leaves nothing; elsewhere it is ".moravel-<UUID>.<ext>", and
// what a killed write left under such a name goes when a write next comes to that folder.
// Throws TagFileError (unreadable, notSaved, with `url`) or SystemError for a failed copy or
// replacement.
void write(const TagChanges &changes, const QUrl &url);

// Whether a file that read as `before` reads as `after` once `changes` were written: every
// field and the cover not changed as before; a changed field there when given a text, gone
// when given an empty one (a format may keep a value in its own form, a whole-number tempo in
// MP4, so a changed text need not come back letter for letter); stars given read back as
// given; a new cover byte for byte, a removed one gone.
bool holdsChanges(const TagChanges &changes, const EditableTags &before, const EditableTags &after);

// Writes the changes into the file in place; the inner step of `write`. Throws TagFileError
// (unreadable, notSaved).
void apply(const TagChanges &changes, const QUrl &url);

// Writes the changes in place into a file that is still being made and that nobody else sees
// (an unnamed file's /proc/self/fd/N), whose type the extension of `typeName` tells, and checks
// that it reads back as the changes ask (holdsChanges). Throws TagFileError with `url`.
void applyToUnfinished(const TagChanges &changes, const QString &path, const QString &typeName, const QUrl &url);

// The star rating (1–5), or none when there is none or the file cannot be opened.
std::optional<int> rating(const QUrl &url);
// The front cover, or none when there is none or the file cannot be opened.
std::optional<QByteArray> artwork(const QUrl &url);

// The editable tags (and front cover when `withArtwork`) on a handle the caller opened.
EditableTags readFrom(tagb_handle *handle, bool withArtwork);

// The same two readings on a handle the caller opened. Popularimeter frames come first, then
// the MP4 item "rate", then the property "RATING".
std::optional<int> readRating(tagb_handle *handle);
std::optional<QByteArray> readArtwork(tagb_handle *handle);

// Removes the temporary copy of a write (errors ignored) and then its folder, when that is not
// the target file's own folder and is left empty.
void discardTemporary(const QString &temporaryPath, const QString &folder, const QUrl &target);

} // namespace TagFile
} // namespace moravel
