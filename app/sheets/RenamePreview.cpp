#include "app/sheets/RenamePreview.h"

#include "core/base/FileName.h"
#include "core/tags/TagField.h"

namespace moravel::RenamePreview {

namespace {

const QString keepsPrefix = QStringLiteral("Keeps its name: ");

} // namespace

namespace {

// Why a file keeps its name, given the fields the pattern uses and the file's extension.
QString reasonFor(const RenamePattern &pattern, const std::vector<TagField> &used, const QString &extension,
                  const EditableTags *tags, bool isLoaded)
{
    if (!tags)
        return isLoaded ? keepsPrefix + QStringLiteral("Moravel can’t read its tags") : QString();
    if (used.empty())
        return keepsPrefix + QStringLiteral("the pattern has no tags in it");
    // The first missing field in token order, not in the order the pattern names them.
    for (TagField field : used) {
        const std::optional<QString> value = tags->value(field);
        if (!value || value->isEmpty())
            return keepsPrefix + QStringLiteral("no ") + TagFields::label(field).toLower() + QStringLiteral(" tag");
    }
    // Every tag is there, yet the name they make may be nothing a file can be called (a title
    // of only question marks); saying it already matches would then be untrue.
    if (!pattern.fileName(*tags, extension))
        return keepsPrefix + QStringLiteral("its tags make no usable name");
    return keepsPrefix + QStringLiteral("it already matches");
}

} // namespace

QString reason(const RenamePattern &pattern, const QUrl &url, const EditableTags *tags, bool isLoaded)
{
    return reasonFor(pattern, pattern.usedFields(), FileName::extension(FileName::pathOf(url)), tags, isLoaded);
}

QString buttonTitle(int renameCount)
{
    if (renameCount <= 1)
        return QStringLiteral("Rename");
    return QStringLiteral("Rename ") + QString::number(renameCount) + QStringLiteral(" files");
}

QString summary(int renameCount, int trackCount)
{
    QString text = QString::number(renameCount) + QStringLiteral(" of ") + QString::number(trackCount)
        + QStringLiteral(" renamed");
    if (trackCount - renameCount > 0)
        text += QStringLiteral(", ") + QString::number(trackCount - renameCount) + QStringLiteral(" keep their names");
    return text;
}

QString appending(const QString &pattern, const QString &token)
{
    return pattern + token;
}

Preview make(const std::vector<QUrl> &tracks, const QString &patternText, const QHash<QUrl, EditableTags> &tags,
             bool isLoaded)
{
    const RenamePattern pattern{patternText};
    const std::vector<TagField> used = pattern.usedFields();
    Preview preview;
    preview.rows.reserve(tracks.size());
    for (const QUrl &url : tracks) {
        const QString path = FileName::pathOf(url);
        const FileName::NameParts parts = FileName::nameParts(path);
        Row row;
        row.url = url;
        row.currentName = parts.name.toString();
        const QString extension = parts.extension.toString();
        const auto found = tags.constFind(url);
        const EditableTags *entry = found == tags.cend() ? nullptr : &*found;
        if (entry)
            row.name = pattern.newFileName(parts.name, extension, *entry);
        if (row.name)
            ++preview.renameCount;
        else
            row.reason = reasonFor(pattern, used, extension, entry, isLoaded);
        preview.rows.push_back(std::move(row));
    }
    preview.isReading = !isLoaded;
    preview.summary = isLoaded ? summary(preview.renameCount, int(tracks.size())) : QString();
    preview.buttonTitle = buttonTitle(preview.renameCount);
    preview.canRename = preview.renameCount > 0;
    return preview;
}

} // namespace moravel::RenamePreview
