// The heard marks: the set of heard keys, the playlist's heard tracks, and the store written
// behind on a worker of its own.
#include "session/playback/HeardMarks.h"

#include "core/base/FileName.h"
#include "core/files/FileAction.h"
#include "core/tracks/HeardTracks.h"
#include "platform/FileStatus.h"
#include "session/DamagedFiles.h"
#include "session/Property.h"
#include "session/ToastCenter.h"
#include "session/list/SessionList.h"

#include <QDateTime>
#include <QMetaObject>

#include <exception>

namespace moravel {

namespace {

// A store that was there but could not be read is kept aside and the user hears of it.
std::unique_ptr<HeardTracks> openStore(const QUrl &location, DamageNotices *damage)
{
    QString keptAs;
    try {
        std::unique_ptr<HeardTracks> store = HeardTracks::openKeepingDamage(location, keptAs);
        if (!keptAs.isEmpty() && damage)
            damage->note(DamagedFiles::keptAside(DamagedFiles::Kind::heardTracks, keptAs));
        return store;
    } catch (const std::exception &) {
        if (damage)
            damage->note(DamagedFiles::heardTracksNotOpened());
        return nullptr;
    }
}

QSet<QString> readKeys(HeardTracks *store)
{
    if (!store)
        return {};
    try {
        return store->allKeys();
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

HeardMarks::HeardMarks(SessionList &list, ToastCenter &toasts, const QUrl &store, DamageNotices *damage,
                       QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_toasts(toasts)
    , m_store(openStore(store, damage))
    , m_heardKeys(readKeys(m_store.get()))
{
    // The marks follow the tracks' names and sizes: found again at the rebuild that follows a
    // change of the tracks, while a new filter or sort, or tags merged where the tracks stand,
    // leave them be.
    connect(&m_list, &SessionList::tracksChanged, this, [this] {
        if (!m_list.mergedPositions())
            m_stale = true;
    });
    connect(&m_list, &SessionList::orderRebuilding, this, [this] {
        if (m_stale)
            refreshHeardIDs();
    });
    // The playlist may already hold tracks the store knows as heard.
    refreshHeardIDs();
}

HeardMarks::~HeardMarks() = default;

void HeardMarks::setHeardKeys(QSet<QString> keys)
{
    if (assignProperty(m_heardKeys, std::move(keys)))
        emit heardKeysChanged();
    refreshHeardIDs();
}

void HeardMarks::setHeardIDs(QSet<QUrl> ids)
{
    if (assignProperty(m_heardIDs, std::move(ids)))
        emit heardIDsChanged();
}

void HeardMarks::refreshHeardIDs()
{
    m_stale = false;
    QSet<QUrl> heard;
    if (!m_heardKeys.isEmpty()) {
        for (const Track &t : m_list.tracks()) {
            // A track of unknown size has no key, so it is never heard.
            if (const std::optional<QString> key = HeardTracks::trackKey(t); key && m_heardKeys.contains(*key))
                heard.insert(t.url);
        }
    }
    setHeardIDs(std::move(heard));
}

void HeardMarks::markHeard(const std::vector<QUrl> &urls, bool heard)
{
    std::vector<QString> keys;
    for (const QUrl &url : urls) {
        if (const Track *t = m_list.playlistTrack(url)) {
            if (std::optional<QString> key = HeardTracks::trackKey(*t))
                keys.push_back(std::move(*key));
        }
    }
    if (keys.empty())
        return;
    for (QSet<QString> &marked : m_markedSinceForgets) {
        for (const QString &key : keys) {
            if (heard)
                marked.insert(key);
            else
                marked.remove(key);
        }
    }
    storeHeardMarks(keys, heard);
    changeHeardKeys(keys, heard);
}

// `heardKeys` and `heardIDs` as `setHeardKeys` leaves them, but looking only at the tracks
// that can have one of the keys: those of the same size. The rest of a long playlist is not
// keyed again, so that a track becoming heard is no pause in playback.
void HeardMarks::changeHeardKeys(const std::vector<QString> &keys, bool heard)
{
    QSet<QString> marks = m_heardKeys;
    QSet<QString> changed;
    QSet<qint64> sizes;
    for (const QString &key : keys) {
        if (heard)
            marks.insert(key);
        else
            marks.remove(key);
        changed.insert(key);
        sizes.insert(QStringView(key).mid(key.lastIndexOf(u'|') + 1).toLongLong());
    }
    QSet<QUrl> ids = m_heardIDs;
    for (const Track &t : m_list.tracks()) {
        if (!t.size || !sizes.contains(*t.size))
            continue;
        if (const std::optional<QString> key = HeardTracks::trackKey(t); key && changed.contains(*key)) {
            if (heard)
                ids.insert(t.url);
            else
                ids.remove(t.url);
        }
    }
    if (assignProperty(m_heardKeys, std::move(marks)))
        emit heardKeysChanged();
    setHeardIDs(std::move(ids));
}

// A failed write is dropped and the marks stay for this run.
void HeardMarks::storeHeardMarks(const std::vector<QString> &keys, bool heard)
{
    HeardTracks *store = m_store.get();
    if (!store)
        return;
    m_writes.start([store, keys, heard, date = QDateTime::currentDateTimeUtc()](std::stop_token) {
        try {
            if (heard)
                store->mark(keys, date);
            else
                store->unmark(keys);
        } catch (const std::exception &) {
        }
    });
}

// Decided here from `heardKeys`, which holds what the store holds: the new key becomes heard
// when the old one is and the new one is not yet; the store follows behind.
void HeardMarks::carryHeardMark(const QString &oldKey, const QString &newKey)
{
    HeardTracks *store = m_store.get();
    if (!store || oldKey == newKey || !m_heardKeys.contains(oldKey) || m_heardKeys.contains(newKey))
        return;
    // While a forget runs, the store carries only what was marked after it.
    for (QSet<QString> &marked : m_markedSinceForgets) {
        if (marked.contains(oldKey))
            marked.insert(newKey);
    }
    m_writes.start([store, oldKey, newKey](std::stop_token) {
        try {
            store->carryOver(oldKey, newKey);
        } catch (const std::exception &) {
        }
    });
    changeHeardKeys({newKey}, true);
}

void HeardMarks::carryHeardMarks(const std::vector<std::pair<QString, QString>> &carries)
{
    for (const auto &[oldKey, newKey] : carries)
        carryHeardMark(oldKey, newKey);
}

std::vector<std::pair<QString, QString>> HeardMarks::heardCarries(const std::vector<FileAction> &actions)
{
    std::vector<std::pair<QString, QString>> carries;
    for (const FileAction &action : actions) {
        QUrl from, to;
        if (const auto *moved = action.as<FileAction::Moved>()) {
            from = moved->from;
            to = moved->to;
        } else if (const auto *renamed = action.as<FileAction::Renamed>()) {
            from = renamed->from;
            to = renamed->to;
        } else if (const auto *copied = action.as<FileAction::Copied>()) {
            from = copied->source;
            to = copied->copy;
        } else {
            continue;
        }
        const QString oldName = FileName::lastComponent(FileName::pathOf(from));
        const QString newName = FileName::lastComponent(FileName::pathOf(to));
        // A mark belongs to a name and a size: under the same name nothing changed.
        if (oldName == newName)
            continue;
        // Only a file has a size that makes a key; an album folder has none.
        const std::optional<FileStatus> status = FileStatus::of(FileName::pathOf(to));
        if (!status || !status->isRegular())
            continue;
        const std::optional<QString> oldKey = HeardTracks::key(oldName, status->size);
        const std::optional<QString> newKey = HeardTracks::key(newName, status->size);
        if (oldKey && newKey)
            carries.emplace_back(*oldKey, *newKey);
    }
    return carries;
}

// ---- forgetting

void HeardMarks::forgetAll(std::function<void(bool)> done)
{
    HeardTracks *store = m_store.get();
    if (!store) {
        setHeardKeys({});
        if (done)
            done(true);
        return;
    }
    m_markedSinceForgets.emplace_back();
    // Behind every write already asked for, so that none of them lands after the clear.
    m_writes.start([this, store, done = std::move(done)](std::stop_token) {
        bool forgotten = true;
        try {
            store->clear();
        } catch (const std::exception &) {
            forgotten = false;
        }
        QMetaObject::invokeMethod(
            this, [this, forgotten, done] { forgetEnded(forgotten, done); }, Qt::QueuedConnection);
    });
}

void HeardMarks::forgetEnded(bool forgotten, const std::function<void(bool)> &done)
{
    const QSet<QString> markedSince = std::move(m_markedSinceForgets.front());
    m_markedSinceForgets.pop_front();
    if (forgotten) {
        // What the store holds now: the keys marked after the forget was asked.
        QSet<QString> kept = m_heardKeys;
        kept.intersect(markedSince);
        setHeardKeys(std::move(kept));
    } else {
        m_toasts.show(QStringLiteral("Couldn’t forget the heard tracks"), QStringLiteral("The heard marks stay as they are."),
                      std::nullopt, false, true);
    }
    if (done)
        done(forgotten);
}

} // namespace moravel
