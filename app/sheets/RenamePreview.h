#pragma once

#include "core/tags/EditableTags.h"
#include "core/tags/RenamePattern.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace moravel {

// What the rename sheet shows for a pattern: one row per track with the file's new name or why
// it keeps its name, the count of files that get a new name, the summary under the list and
// the Rename button's title. Rebuilt from scratch for every change of the pattern, the tags
// read or the tracks; nothing is kept between builds. Plain values, any thread.
namespace RenamePreview {

struct Row {
    QUrl url;
    // The file's name as it is now.
    QString currentName;
    // The name the rename gives it, or none when it keeps its name.
    std::optional<QString> name;
    // Why it keeps its name (empty while the tags are being read, and for a row with a name).
    QString reason;

    friend bool operator==(const Row &, const Row &) = default;
};

struct Preview {
    std::vector<Row> rows;
    int renameCount = 0;
    // Empty until the tags are read.
    QString summary;
    QString buttonTitle;
    bool canRename = false;
    // "Reading tags…" shows above the rows.
    bool isReading = false;
};

// The preview of `tracks` (the URLs of the job that are in the playlist, in order) under
// `pattern`, given the tags read so far (a file whose tags could not be read has no entry) and
// whether reading has ended. Each new name is `RenamePattern::newFileName`, the one the
// session's rename makes.
Preview make(const std::vector<QUrl> &tracks, const QString &pattern, const QHash<QUrl, EditableTags> &tags,
             bool isLoaded);

// Why a file keeps its name: `tags` is the file's entry, or null when it has none.
QString reason(const RenamePattern &pattern, const QUrl &url, const EditableTags *tags, bool isLoaded);

// "Rename" for none or one, else "Rename 12 files".
QString buttonTitle(int renameCount);
// "3 of 5 renamed, 2 keep their names"; "5 of 5 renamed".
QString summary(int renameCount, int trackCount);

// The pattern with a chip's token appended, exactly after its last character.
QString appending(const QString &pattern, const QString &token);

} // namespace RenamePreview

} // namespace moravel
