#pragma once

#include "core/base/Hashing.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace moravel {

class FolderAccess;

// One recently opened folder (or file) and how many tracks it gave. The list is kept under
// "recentOpened", newest first.
struct RecentFolder {
    // At most this many are kept.
    static constexpr int limit = 6;

    // The opened item's path; two entries with one path are one entry of the list.
    QString path;
    qint64 trackCount = 0;

    // Whether the row leads anywhere: with access to the path, whether something is there;
    // without it, whether the drive it lies on is plugged in (access may still be granted).
    // Looks at the disk.
    bool isReachable(const FolderAccess &access) const;
    // Where the item lies, for the row: the name of its volume and of the folder that holds
    // it, "Archive / Promos" for Promos/Week 12 on the drive Archive; what cannot be told is
    // left out. Looks at the disk.
    QString place() const;

    // [{"path":"/Music/Promos","trackCount":12},…]: compact, keys in this order.
    static QByteArray encodedList(const std::vector<RecentFolder> &folders);
    // None unless the text is an array of objects each with a text "path" and a whole-number
    // "trackCount": one bad entry makes the whole list unreadable. Other keys are ignored.
    static std::optional<std::vector<RecentFolder>> decodedList(const QByteArray &json);

    friend bool operator==(const RecentFolder &, const RecentFolder &) = default;
};

inline size_t qHash(const RecentFolder &folder, size_t seed = 0)
{
    return Hasher(seed).add(folder.path).add(folder.trackCount).result();
}

} // namespace moravel
