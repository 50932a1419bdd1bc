// The playlist as it outlives the run: the debounced save and the restore at launch.
#include "session/opening/SessionOpening.h"

#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "platform/FileSystem.h"
#include "platform/StateFile.h"
#include "platform/UserDefaults.h"
#include "session/DamagedFiles.h"
#include "session/SettingsDefaults.h"
#include "session/list/SessionList.h"
#include "session/playback/SessionPlayback.h"

#include <QMetaObject>

namespace moravel {

// ---- saving

void SessionOpening::scheduleSave()
{
    m_saver->schedule();
}

void SessionOpening::flushPendingSave()
{
    m_saver->flush();
}

std::optional<SavedPlaylist> SessionOpening::lastSaved() const
{
    if (const std::optional<PlaylistCapture> &last = m_saver->lastSaved())
        return last->saved();
    return std::nullopt;
}

std::optional<PlaylistCapture> SessionOpening::playlistSnapshot() const
{
    // A saved playlist that waits for access, could not be read or is still being restored
    // is not replaced by what the window holds meanwhile.
    if (m_keepsSavedPlaylist)
        return std::nullopt;
    return PlaylistCapture::of(m_list.tracks(), m_playback.playingURL());
}

// ---- the restore at launch

void SessionOpening::restoreSavedPlaylist()
{
    // Read off the main thread, with the folders still to be granted.
    ++m_restoringPlaylist;
    m_workers.start([this, file = m_savedPlaylist, &access = m_folderAccess](std::stop_token) {
        const std::optional<SavedPlaylist> saved = SavedPlaylist::load(file);
        const bool present = saved || FileSystem::isNameTaken(FileName::pathOf(file));
        std::vector<QUrl> folders;
        if (saved) {
            std::vector<QUrl> urls;
            urls.reserve(saved->paths.size());
            for (const QString &path : saved->paths)
                urls.push_back(QUrl::fromLocalFile(path));
            folders = access.foldersToAsk(urls);
        }
        // Something there that is no saved playlist: the user hears where it is kept.
        const QString keptAs
            = !saved && present ? FileName::lastComponent(StateFile::keptAsidePath(FileName::pathOf(file))) : QString();
        QMetaObject::invokeMethod(
            this,
            [this, saved, present, folders, keptAs] {
                if (!keptAs.isEmpty())
                    m_damage.note(DamagedFiles::keptAside(DamagedFiles::Kind::savedPlaylist, keptAs));
                savedPlaylistRead(saved, present, folders);
            },
            Qt::QueuedConnection);
    });
}

void SessionOpening::savedPlaylistRead(const std::optional<SavedPlaylist> &saved, bool present,
                                       const std::vector<QUrl> &folders)
{
    --m_restoringPlaylist;
    // Nothing saved: nothing to keep either. Something there that could not be read stays as
    // it is until a playlist is opened; its next write keeps it aside
    // ("playlist.json.unreadable").
    if (!present)
        m_keepsSavedPlaylist = false;
    if (!saved)
        return;
    // Whatever was opened meanwhile wins.
    if (!m_list.tracks().empty() || m_openScans > 0)
        return;
    if (!folders.empty()) {
        m_pendingPlaylist = saved;
        setAccessRequest(AccessRequest{folders, int(saved->paths.size())});
        return;
    }
    loadSavedPlaylist(saved->paths, saved->playingPath);
}

void SessionOpening::loadSavedPlaylist(const std::vector<QString> &paths, const std::optional<QString> &playingPath)
{
    ++m_restoringPlaylist;
    const SessionList::OrderRequest order = m_list.freshOrderRequest(m_defaults.boolean(SettingKey::groupByAlbum));
    m_workers.start([this, saved = SavedPlaylist{paths, playingPath}, order](std::stop_token) {
        SessionList::Indexed tracks = SessionList::indexed(saved.tracks(), order);
        QMetaObject::invokeMethod(
            this,
            [this, tracks = std::move(tracks), playingPath = saved.playingPath]() mutable {
                --m_restoringPlaylist;
                // A playlist opened meanwhile stays; nothing left of the saved one leaves the
                // window empty, without a word.
                if (!m_list.tracks().empty() || tracks.tracks.empty())
                    return;
                const std::optional<QUrl> selecting =
                    playingPath ? std::optional<QUrl>(QUrl::fromLocalFile(*playingPath)) : std::nullopt;
                replacePlaylist(std::move(tracks), false, selecting);
            },
            Qt::QueuedConnection);
    });
}

} // namespace moravel
