// The status line, the count of ready waveforms, and the choice of the output device; moving
// tracks with the mouse: dragging them out of the list into a folder, and reordering them by
// hand within it.
#include "session/PlayerSession.h"

#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "core/display/ListSummary.h"
#include "core/tracks/Playlist.h"
#include "platform/Trash.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include <unistd.h>

namespace moravel {

namespace K = SettingKey;

namespace {

// The path with its symbolic links resolved; a path that does not exist (yet) as it is written.
QString resolvedPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

// ---- the status line

QString PlayerSession::statusText() const
{
    const QString summary = ListSummary::text(orderRows());
    if (m_filterText.trimmed().isEmpty())
        return summary;
    // The summary's count gives way to the filter's; its size and length follow. With nothing
    // to follow, the text still ends in the separator, as the bar shows it.
    QStringList rest;
    for (const QString &piece : summary.split(QChar(0x00B7), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            rest << trimmed;
    }
    if (!rest.isEmpty())
        rest.removeFirst();
    return QString::number(m_order.size()) + QStringLiteral(" of ") + QString::number(m_tracks.size())
        + QStringLiteral(" tracks shown \u00B7 ") + rest.join(QStringLiteral(" \u00B7 "));
}

int PlayerSession::readyCount() const
{
    // A track that cannot be played is never planned for analysis, so it counts as done: were
    // it counted only once the queue had tried it, the count would end short in a run where
    // the tags marked it before the queue came to it, and reach the total in another.
    // Fewer ready files than tracks (the usual case while the analysis runs): each is looked up
    // through the index, when the index can be trusted to find every track.
    if (qsizetype(m_readyURLs.size()) < qsizetype(m_tracks.size())) {
        if (const std::optional<std::vector<bool>> ready = markedPositions(m_readyURLs)) {
            int count = 0;
            for (size_t i = 0; i < m_tracks.size(); ++i)
                count += (*ready)[i] || m_tracks[i].isUnplayable ? 1 : 0;
            return count;
        }
    }
    int count = 0;
    for (const Track &t : m_tracks)
        count += t.isUnplayable || m_readyURLs.contains(t.url) ? 1 : 0;
    return count;
}

// ---- the output device

void PlayerSession::selectOutput(const std::optional<OutputDevice> &device)
{
    const bool switched = m_player->selectOutput(device);
    if (!switched && device) {
        // Playback stays where it was, and so does the choice.
        m_toasts->show(QStringLiteral("Couldn’t switch the output"), device->name, std::nullopt, false, true);
        return;
    }
    setOutputDevice(device);
    if (device)
        m_defaults.set(K::outputDevice, device->uid);
    else
        m_defaults.remove(K::outputDevice);
}

// ---- drag-out

bool PlayerSession::dragOut(const QUrl &url, const QUrl &folder, bool flipsMode)
{
    if (!track(url))
        return false;
    // Anything but "move", stored or not, copies.
    TransferMode mode = m_defaults.string(K::dragOutMode) == QLatin1String("move") ? TransferMode::move : TransferMode::copy;
    if (flipsMode)
        mode = opposite(mode);
    if (isTransientFolder(folder))
        mode = TransferMode::copy;
    send({url}, folder, DestinationSlot::defaultLabel(folder), mode);
    return true;
}

bool PlayerSession::isTransientFolder(const QUrl &folder)
{
    const QString path = resolvedPath(FileName::pathOf(folder));
    if (path.isEmpty())
        return false;

    // Plain string tests, not by path component: they err toward copying.
    const QStringList prefixes{
        resolvedPath(QDir::tempPath()),
        resolvedPath(FileName::pathOf(FolderAccess::homeFolder()) + QStringLiteral("/Library")),
        QStringLiteral("/private/var/folders"),
        resolvedPath(qEnvironmentVariable("XDG_RUNTIME_DIR")),
        // The home Trash where this program's own Trash puts files, and where it usually is.
        resolvedPath(Trash::homeTrashPath()),
        resolvedPath(FileName::pathOf(FolderAccess::homeFolder()) + QStringLiteral("/.local/share/Trash")),
    };
    for (const QString &prefix : prefixes) {
        if (!prefix.isEmpty() && path.startsWith(prefix))
            return true;
    }

    // A drive's Trash: the other system's, and the per-user ones of the desktop (the shared
    // ".Trash/<uid>" and ".Trash-<uid>"), the folder itself included.
    const QString uid = QString::number(::getuid());
    const QString within = path + u'/';
    return path.contains(QStringLiteral("/.Trashes/")) || path.contains(QStringLiteral("TemporaryItems"))
        || within.contains(QStringLiteral("/.Trash-") + uid + u'/')
        || within.contains(QStringLiteral("/.Trash/") + uid + u'/');
}

// ---- manual reorder

bool PlayerSession::canReorder() const
{
    // Filtering and grouping leave folder order in place; any other sort does not.
    return m_sort.key == TrackSortKey::folderOrder && m_sort.direction == SortDirection::ascending;
}

void PlayerSession::moveTracks(const std::vector<QUrl> &urls, const std::optional<QUrl> &before)
{
    if (!canReorder() || urls.empty())
        return;
    std::vector<QUrl> oldOrder = Playlist::orderedURLs(m_tracks);
    std::vector<Track> moved = Playlist::move(QSet<QUrl>(urls.begin(), urls.end()), before, m_tracks);
    std::vector<QUrl> newOrder = Playlist::orderedURLs(moved);
    // Rows dropped back onto their own place.
    if (newOrder == oldOrder)
        return;
    setTracks(std::move(moved));
    rebuildIndex();
    refreshOrder();
    m_history.record(UndoStep::reordered(std::move(oldOrder), std::move(newOrder)));
}

} // namespace moravel
