/*
 * Makes, labels and finds again the folders that files are sent to. make records a bookmark, a
 * path and a default label; resolve later turns the bookmark back into a folder, checks access and
 * then existence, and updates the slot when the folder has moved. When the folder cannot be used,
 * the result tells a missing drive from a missing grant or a missing folder.
 */
#include "core/access/DestinationSlot.h"

#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "platform/FileStatus.h"
#include "platform/Volumes.h"

#include <QStringList>

#include <limits>

namespace moravel {

namespace {

// What a signed 64-bit decimal parse accepts in full: a sign, then ASCII digits, in range.
bool isWholeNumber(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-')) {
        negative = text.at(i) == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    // Magnitudes up to 2^63 (the negative end of the range).
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        const quint64 digit = c - u'0';
        // Tested before multiplying, so value * 10 + digit cannot pass the limit:
        // 9223372036854775808 is refused at its last digit, but accepted after a minus sign, where
        // the limit is one higher.
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// Composed and decomposed accents count as the same text, so a change of Unicode form alone is not
// taken for a move.
bool sameText(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool isFolderAt(const QString &path)
{
    const auto status = FileStatus::of(path);
    return status && status->isDirectory();
}

} // namespace

const FolderBookmarks &FolderBookmarks::platform()
{
    // The same plain bookmarks the folder-access registry keeps.
    static const FolderBookmarks bookmarks{
        [](const QUrl &url) { return SecurityScopedBookmarks().bookmark(url); },
        [](const QByteArray &bytes) { return SecurityScopedBookmarks().resolve(bytes); }};
    return bookmarks;
}

DestinationSlot DestinationSlot::make(const QUrl &folder, TransferMode mode, const FolderBookmarks &bookmarks)
{
    DestinationSlot slot;
    slot.bookmark = bookmarks.make(folder);
    slot.path = folder.toLocalFile();
    slot.label = defaultLabel(folder);
    slot.hasCustomLabel = false;
    slot.mode = mode;
    return slot;
}

QString DestinationSlot::defaultLabel(const QUrl &folder)
{
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    const QStringList parts = FileName::standardizedPath(path).split('/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return path;
    const qsizetype n = parts.size();
    const bool numbered = isWholeNumber(parts.at(n - 1)) || (n >= 2 && isWholeNumber(parts.at(n - 2)));
    // Capped at the number of parts: "/Music/2024/House" gives "Music / 2024 / House", while "/12"
    // gives just "12".
    const qsizetype take = std::min<qsizetype>(numbered ? 3 : 2, n);
    return parts.mid(n - take).join(QStringLiteral(" / "));
}

bool DestinationSlot::isOnMissingDrive(const QString &path)
{
    const auto root = Volumes::driveRoot(path);
    return root && !FileStatus::of(*root, false);
}

DestinationSlot::Resolution DestinationSlot::resolve(const FolderAccess &access, const FolderBookmarks &bookmarks)
{
    std::optional<std::pair<QUrl, bool>> resolved;
    try {
        resolved = bookmarks.resolve(bookmark);
    } catch (...) {
        resolved.reset();
    }
    // A bookmark that fails to resolve, by throwing or by finding nothing, leaves the saved path
    // to stand in, so the access and drive checks below still have a folder to test.
    const QUrl folder = resolved ? resolved->first : QUrl::fromLocalFile(path);

    // Access comes before existence, so a folder without a grant is reported as needing access
    // even when its bookmark did not resolve, unless its drive is missing.
    if (access.isEnforced() && !access.hasAccess(folder)) {
        if (isOnMissingDrive(folder.toLocalFile()))
            return Resolution::driveNotConnected();
        return Resolution::needsAccess(folder);
    }

    // Only a folder will do: a folder that was replaced by a file is gone.
    if (!resolved || !isFolderAt(folder.toLocalFile()))
        return isOnMissingDrive(path) ? Resolution::driveNotConnected() : Resolution::missing();

    const QString now = folder.toLocalFile();
    if (resolved->second || !sameText(now, path)) {
        try {
            bookmark = bookmarks.make(folder);
        } catch (...) {
            // The old bookmark still finds the folder; the next resolution tries again.
        }
        // The path follows the folder even if no new bookmark could be made; a custom label
        // survives the move.
        path = now;
        if (!hasCustomLabel)
            label = defaultLabel(folder);
    }
    return Resolution::available(folder);
}

} // namespace moravel
