#pragma once

#include "session/WorkerPool.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <deque>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace moravel {

struct FileAction;
class DamageNotices;
class HeardTracks;
class SessionList;
class ToastCenter;

// The heard marks: the keys (file name and size) of every track ever heard, the playlist's
// tracks that have one, and the store they are kept in between runs, written behind on a
// worker of its own, one write after another, so that a mark and an unmark of one key land in
// the order given.
//
// Follows the list: the rebuild of the visible order that follows a change of the tracks finds
// the playlist's heard tracks anew.
//
// Main thread only.
class HeardMarks : public QObject {
    Q_OBJECT

public:
    // Opens the store at `store` and reads its keys; without a store (one that cannot open)
    // the marks live for this run only. A store that was there but could not be read is kept
    // aside, and either is noted in `damage` (when given).
    HeardMarks(SessionList &list, ToastCenter &toasts, const QUrl &store, DamageNotices *damage = nullptr,
               QObject *parent = nullptr);
    ~HeardMarks() override;

    // Heard keys (file name and size); assigning them rebuilds `heardIDs`.
    const QSet<QString> &heardKeys() const { return m_heardKeys; }
    void setHeardKeys(QSet<QString> keys);
    // The playlist's heard tracks.
    const QSet<QUrl> &heardIDs() const { return m_heardIDs; }
    void setHeardIDs(QSet<QUrl> ids);
    // None when the store could not open: marks then live for this run only.
    HeardTracks *heardStore() const { return m_store.get(); }

    // `heardIDs` from the playlist's tracks and `heardKeys`.
    void refreshHeardIDs();
    // Marks the playlist's tracks of the URLs heard or not heard (in the store behind).
    void markHeard(const std::vector<QUrl> &urls, bool heard);
    // A heard file that got a new name or size keeps its mark under the new key.
    void carryHeardMark(const QString &oldKey, const QString &newKey);
    // Gives each new key the heard mark of its old key, where the old one is heard.
    void carryHeardMarks(const std::vector<std::pair<QString, QString>> &carries);
    // The old and new heard keys of the files the actions gave a new name, by the new file's
    // size. Reads the disk: call it off the main thread.
    static std::vector<std::pair<QString, QString>> heardCarries(const std::vector<FileAction> &actions);

    // Forgets every heard mark: once the writes already on their way have reached the store,
    // every row of it is deleted, on its own worker; then the keys heard when this was asked
    // leave `heardKeys` (marks made meanwhile stay, as the store keeps them). A store that
    // cannot be cleared keeps its marks, and so does `heardKeys`: a warning says so. `done`
    // gets whether the marks were forgotten, on the main thread. Without a store the marks of
    // this run are forgotten at once.
    void forgetAll(std::function<void(bool forgotten)> done = {});

signals:
    void heardKeysChanged();
    void heardIDsChanged();

private:
    void storeHeardMarks(const std::vector<QString> &keys, bool heard);
    // `heardKeys` and `heardIDs` as `setHeardKeys` leaves them, looking only at the tracks of
    // the keys' sizes.
    void changeHeardKeys(const std::vector<QString> &keys, bool heard);
    void forgetEnded(bool forgotten, const std::function<void(bool)> &done);

    SessionList &m_list;
    ToastCenter &m_toasts;
    std::unique_ptr<HeardTracks> m_store;
    QSet<QString> m_heardKeys;
    QSet<QUrl> m_heardIDs;
    // The tracks changed since the heard tracks were last found.
    bool m_stale = true;
    // Per forget under way, oldest first (they end in that order): the keys marked since it
    // was asked, which the store keeps after it.
    std::deque<QSet<QString>> m_markedSinceForgets;
    // The store's writes, one after another; last, so that it ends (and waits) first.
    WorkerPool m_writes{1};
};

} // namespace moravel
