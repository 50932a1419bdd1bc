/*
 * Checks whether a remembered path can still be reached, builds the text that says where it lies,
 * and turns a list of entries into JSON and back. The first two work from the path on each call
 * and store nothing. Encoding and decoding both keep the order of the entries, and decoding
 * returns the complete list or none.
 */
#include "session/RecentFolder.h"

#include "core/access/DestinationSlot.h"
#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "core/base/JsonText.h"
#include "platform/FileStatus.h"
#include "platform/Volumes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace moravel {

bool RecentFolder::isReachable(const FolderAccess &access) const
{
    if (access.hasAccess(QUrl::fromLocalFile(path)))
        return FileStatus::of(path).has_value();
    return !DestinationSlot::isOnMissingDrive(path);
}

QString RecentFolder::place() const
{
    QStringList parts;
    if (const std::optional<Volumes::Volume> volume = Volumes::volumeOf(path)) {
        // A volume without a label is named by its mount point: its folder's name, and none
        // for the system's own volume at "/".
        const QString name = volume->name == volume->rootPath ? FileName::lastComponent(volume->rootPath) : volume->name;
        if (!name.isEmpty() && name != QStringLiteral("/"))
            parts << name;
    }
    const QString parent = FileName::parentPath(FileName::standardizedPath(path));
    if (const QString name = FileName::lastComponent(parent); !name.isEmpty())
        parts << name;
    // With only one part found the join adds no separator, and with none the text is empty.
    return parts.join(QStringLiteral(" / "));
}

QByteArray RecentFolder::encodedList(const std::vector<RecentFolder> &folders)
{
    QByteArray json = "[";
    for (const RecentFolder &folder : folders) {
        // The opening bracket alone has size 1, so the first entry gets no comma and an empty list
        // becomes "[]".
        if (json.size() > 1)
            json += ',';
        json += "{\"path\":" + JsonText::string(folder.path) + ",\"trackCount\":" + QByteArray::number(folder.trackCount)
            + '}';
    }
    return json + ']';
}

std::optional<std::vector<RecentFolder>> RecentFolder::decodedList(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    std::vector<RecentFolder> folders;
    for (const QJsonValue &item : document.array()) {
        const QJsonObject object = item.toObject();
        const QJsonValue path = object.value(u"path");
        const QJsonValue count = object.value(u"trackCount");
        // For an item that is not an object, toObject gives an empty one, so the lookups above are
        // harmless before this check.
        if (!item.isObject() || !path.isString() || !count.isDouble())
            return std::nullopt;
        // 12.0 is kept as 12, while 12.5 differs from its truncated 12 and rejects the whole list.
        const double n = count.toDouble();
        // Whole numbers only, and only those that JSON carries exactly.
        if (n != std::trunc(n) || std::fabs(n) > 9007199254740992.0)
            return std::nullopt;
        // The bound above also keeps this cast within the range of qint64.
        folders.push_back({path.toString(), qint64(n)});
    }
    return folders;
}

} // namespace moravel
