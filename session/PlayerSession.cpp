// The session's start-up in its order, the observers that keep it in step with the settings,
// the drives and the folder grants, and what it does at termination.
#include "session/PlayerSession.h"

#include "core/access/FolderAccess.h"
#include "core/analysis/WaveformCache.h"
#include "core/base/FileName.h"
#include "core/files/Fingerprint.h"
#include "core/tracks/HeardTracks.h"
#include "platform/AudioFileReader.h"
#include "platform/StateFile.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"
#include "session/DamagedFiles.h"
#include "session/NowPlayingSink.h"
#include "session/SettingsDefaults.h"

#include <QDateTime>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <limits>

namespace moravel {

namespace K = SettingKey;

namespace {

// Copies every row of a cache for this run into the cache on disk; failures leave the run
// with its cache in memory.
void copyIntoDiskCache(const std::shared_ptr<WaveformCache> &cache, const QUrl &location)
{
    if (!cache)
        return;
    try {
        WaveformCache disk(location);
        cache->copyAllInto(disk);
    } catch (const std::exception &) {
        // Nothing more to be done.
    }
}

} // namespace

PlayerSession::PlayerSession(SessionServices services, QObject *parent)
    : QObject(parent)
    , m_defaults(services.defaults)
    , m_clock(services.clock)
    , m_prompts(services.prompts)
    , m_folderAccess(services.folderAccess)
    , m_volumes(services.volumes)
    , m_places(std::move(services.places))
    , m_detach(services.detach ? std::move(services.detach)
                               : [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); })
    , m_deliverPlan(std::move(services.deliverPlan))
    , m_reveal(std::move(services.reveal))
    , m_runFileWork(std::move(services.runFileWork))
    , m_files(std::move(services.files))
{
    // Every read below finds the registered defaults.
    registerSettingsDefaults(m_defaults);

    // The session's own values are stored directly: no effect of a property runs for them
    // (nothing is written back, no shuffle order is built, the list is not rebuilt).

    // 1. The list: empty, folder order ascending, grouping as the setting says, no selection.
    m_isGrouping = m_defaults.boolean(K::groupByAlbum);

    // 2. Shuffle and repeat; a repeat text that is none of the three means off.
    m_isShuffling = m_defaults.boolean(K::shuffle);
    m_repeatMode = RepeatModes::fromRawValue(m_defaults.string(K::repeatMode)).value_or(RepeatMode::off);

    // 3. Transport: nothing loaded, not playing, no artwork or waveform, counters at 0, not
    //    muted, no source name or message, not loading (the fields' initial values).

    // 4. The key bindings, migrated when stored by an older layout, and their key map.
    m_keyBindings = loadKeyBindings();
    m_commands = m_keyBindings.commandMap();

    // 5. The player.
    m_player = services.makePlayer ? services.makePlayer() : std::make_unique<AudioPlayer>();

    // 6. No index, no tag, rating, ticker or artwork task, no now-playing bridge yet.

    // 7. The heard-tracks store; none for the run when it cannot open.
    m_heardStore = openHeardStore();

    // 8. No heard, skim, loudness or facts state, no plan or save task, nothing saved yet.
    m_saver = std::make_unique<PlaylistSaver>(m_clock, m_places.savedPlaylist, [this] { return playlistSnapshot(); });

    // 9. The toast centre, whose Undo buttons follow the newest step of the history.
    m_toasts = std::make_unique<ToastCenter>(m_clock);
    m_toasts->setNewestStep(std::nullopt);
    m_history.setOnChange([this] {
        m_toasts->setNewestStep(m_history.newestSerial());
        emit historyChanged();
    });

    // 10. No slot highlighted; nine slot states, all none.

    // 11. The key guide opens on a run where it has not been seen.
    m_isKeyGuideShown = !m_defaults.boolean(K::hasSeenKeyGuide);

    // 12. Filter, request counters, ready and failed sets, output device, recent folders,
    //     access request and pending playlist: empty.

    // 13.
    m_showsDestinations = m_defaults.boolean(K::showsDestinations);

    // 14. An empty undo history; the file actions as given.

    // 15. The settings the settings observer compares against.
    m_savedSessionCache = false;
    m_sortsInsideAlbums = m_defaults.boolean(K::sortInsideAlbums);
    m_measuresMusic = m_defaults.boolean(K::measureMusic);

    // 16. Every stored grant is opened before anything reads a file.
    m_folderAccess.openAll();

    // 17. The waveform cache: on disk, else in memory, else none.
    m_startedSessionOnly = m_defaults.boolean(K::sessionOnlyCache);
    m_waveformCache = openWaveformCache(m_startedSessionOnly);

    // 18. The analysis queue sharing that cache.
    m_waveforms = std::make_unique<WaveformQueue>(m_waveformCache, analysisBackgroundPause,
                                                  m_defaults.boolean(K::measureMusic));

    // 19.
    m_destinations = loadDestinations();

    // 20. The volume, not muted.
    m_volume = storedVolume();
    m_player->setVolume(m_volume);

    // 21. The end of a track, and the files `play` opens; the player outlives no session,
    //     but the calls hold it weakly.
    m_player->onFinished = [session = QPointer<PlayerSession>(this)] {
        if (session)
            session->trackEnded();
    };
    m_player->onLoaded = [session = QPointer<PlayerSession>(this)](const QUrl &url) {
        if (session)
            session->trackOpened(url);
    };
    m_player->onLoadFailed = [session = QPointer<PlayerSession>(this)](const QUrl &url, const AudioFileError &) {
        if (session)
            session->trackFailed(url);
    };
    // A length counted while the track already plays.
    m_player->onDurationChanged = [session = QPointer<PlayerSession>(this)] {
        if (session)
            session->setDuration(session->m_player->duration());
    };

    // 22.
    m_player->setFades(m_defaults.boolean(K::fades));

    // 23. The now-playing bridge.
    if (services.makeNowPlaying)
        m_nowPlaying = services.makeNowPlaying(*this);

    // 24. Heard marks, through the setter so that `heardIDs` follows.
    setHeardKeys(readHeardKeys());

    // 25. A background prune of the cache.
    startCachePruning();

    // 26. Readers of the analysis queue's waveform and facts streams.
    startWaveformAndFactsReaders();

    // 27. The slots resolved for the first time.
    refreshSlotStates();

    // 28.
    setRecentOpened(loadRecentFolders());

    // 29. The remembered output device, when it is connected.
    restoreOutputDevice(services.findOutputDevice);

    // 30. Readers of the queue's ready and activity streams.
    startReadyAndActivityReaders();

    // 31. The saved playlist, when every folder in it may still be read.
    restoreSavedPlaylist();

    // 32–34. Observers of the settings, the drives and the folder grants.
    observeSettings();
    observeDrives();
    observeFolderAccess();

    // What could not be read of the program's own files waits to be told until the window is
    // there to show it (tellOfDamagedFiles).
    using DamagedFiles::Kind;
    if (m_defaults.startedFromUnreadableFile())
        m_damageNotices.insert(m_damageNotices.begin(),
                               DamagedFiles::keptAside(Kind::settings, FileName::lastComponent(StateFile::keptAsidePath(m_defaults.filePath()))));
    if (const std::optional<QString> keptAs = m_folderAccess.unreadableStoreKeptAs())
        m_damageNotices.push_back(DamagedFiles::keptAside(Kind::folderAccess, *keptAs));
}

PlayerSession::~PlayerSession() = default;

std::unique_ptr<HeardTracks> PlayerSession::openHeardStore()
{
    QString keptAs;
    try {
        std::unique_ptr<HeardTracks> store = HeardTracks::openKeepingDamage(m_places.heardStore, keptAs);
        if (!keptAs.isEmpty())
            noteDamagedFile(DamagedFiles::keptAside(DamagedFiles::Kind::heardTracks, keptAs));
        return store;
    } catch (const std::exception &) {
        noteDamagedFile(DamagedFiles::heardTracksNotOpened());
        return nullptr;
    }
}

void PlayerSession::tellOfDamagedFiles()
{
    m_tellsOfDamage = true;
    std::vector<DamagedFiles::Notice> notices;
    notices.swap(m_damageNotices);
    for (const DamagedFiles::Notice &notice : notices)
        m_toasts->show(notice.title, notice.detail, std::nullopt, false, true);
}

void PlayerSession::noteDamagedFile(const DamagedFiles::Notice &notice)
{
    m_damageNotices.push_back(notice);
    if (m_tellsOfDamage)
        tellOfDamagedFiles();
}

std::shared_ptr<WaveformCache> PlayerSession::openWaveformCache(bool sessionOnly) const
{
    if (!sessionOnly) {
        try {
            return std::make_shared<WaveformCache>(m_places.waveformCache);
        } catch (const std::exception &) {
            // On to a cache for this run only.
        }
    }
    try {
        return std::make_shared<WaveformCache>(std::nullopt);
    } catch (const std::exception &) {
        return nullptr;
    }
}

float PlayerSession::storedVolume() const
{
    const std::optional<double> stored = m_defaults.doubleValue(K::volume);
    if (!stored || *stored < double(std::numeric_limits<float>::lowest()) || *stored > double(std::numeric_limits<float>::max()))
        return defaultVolume;
    return float(*stored);
}

QSet<QString> PlayerSession::readHeardKeys() const
{
    if (!m_heardStore)
        return {};
    try {
        return m_heardStore->allKeys();
    } catch (const std::exception &) {
        return {};
    }
}

void PlayerSession::startCachePruning()
{
    const qint64 limit = m_defaults.integer(K::cacheLimitMB);
    const qint64 days = m_defaults.integer(K::cacheDays);
    m_detach([cache = m_waveformCache, limit, days] { cachePruner(cache, limit, days); });
}

PlayerSession::CacheTrim PlayerSession::cacheTrim(qint64 cacheLimitMB, qint64 cacheDays)
{
    // A negative limit or age is no setting the program offers: the defaults stand in.
    if (cacheLimitMB < 0)
        cacheLimitMB = 2048;
    if (cacheDays < 0)
        cacheDays = 180;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t bytes = cacheLimitMB > most / bytesPerCacheMB ? most : cacheLimitMB * bytesPerCacheMB;
    return {bytes, double(cacheDays) * secondsPerCacheDay};
}

void PlayerSession::cachePruner(const std::shared_ptr<WaveformCache> &cache, qint64 cacheLimitMB, qint64 cacheDays)
{
    if (!cache)
        return;
    const CacheTrim trim = cacheTrim(cacheLimitMB, cacheDays);
    try {
        cache->trim(trim.byteBudget, QDateTime::currentDateTimeUtc(), trim.maximumAge);
    } catch (const std::exception &) {
        // A cache that cannot be pruned now is pruned at the next start.
    }
}

void PlayerSession::restoreOutputDevice(const std::function<std::optional<OutputDevice>(const QString &)> &find)
{
    const std::optional<QString> uid = m_defaults.stringValue(K::outputDevice);
    if (!uid || !find)
        return;
    // An unplugged device leaves the system default; its uid stays stored for the next run.
    if (std::optional<OutputDevice> device = find(*uid)) {
        setOutputDevice(device);
        m_player->selectOutput(device);
    }
}

void PlayerSession::observeSettings()
{
    m_settingsObserver = connect(&m_defaults, &UserDefaults::changed, this, [this] { settingsChanged(); });
}

void PlayerSession::observeDrives()
{
    if (!m_volumes)
        return;
    m_volumeObservers = {
        connect(m_volumes, &Volumes::mounted, this, [this] { drivesChanged(); }),
        connect(m_volumes, &Volumes::unmounted, this, [this] { drivesChanged(); }),
        connect(m_volumes, &Volumes::renamed, this, [this] { drivesChanged(); }),
    };
}

void PlayerSession::observeFolderAccess()
{
    // Grants change on any thread; the notice arrives here on the main thread.
    m_accessObserver = connect(&m_folderAccess.notifier(), &FolderAccessNotifier::folderAccessDidChange, this,
                               [this] { accessChanged(); });
}

// Compares the three watched settings with what the session last saw; the session's own
// writes come through here too and change nothing.
void PlayerSession::settingsChanged()
{
    // 1. A session-only cache is saved once the user turns that off.
    if (m_startedSessionOnly && !m_defaults.boolean(K::sessionOnlyCache) && !m_savedSessionCache) {
        m_savedSessionCache = true;
        m_detach([cache = m_waveformCache, location = m_places.waveformCache] { copyIntoDiskCache(cache, location); });
    }
    // 2.
    if (const bool measure = m_defaults.boolean(K::measureMusic); measure != m_measuresMusic) {
        m_measuresMusic = measure;
        m_waveforms->setMeasuresMusic(measure);
    }
    // 3.
    if (const bool inside = m_defaults.boolean(K::sortInsideAlbums); inside != m_sortsInsideAlbums) {
        m_sortsInsideAlbums = inside;
        refreshOrder();
    }
}

void PlayerSession::drivesChanged()
{
    // Grants on a drive that came back open again.
    m_folderAccess.openAll();
    refreshSlotStates();
    setVolumesChanged(m_volumesChanged + 1);
}

void PlayerSession::accessChanged()
{
    refreshSlotStates();
    setVolumesChanged(m_volumesChanged + 1);
}

void PlayerSession::shutDown()
{
    // The playlist as it is now, before the program ends.
    flushPendingSave();
    // The copy comes first, so the disk keeps the rows of tracks trashed in this run; the
    // forgetting then removes them from the in-memory cache only.
    if (m_startedSessionOnly && !m_defaults.boolean(K::sessionOnlyCache))
        copyIntoDiskCache(m_waveformCache, m_places.waveformCache);
    forgetTrashedWaveforms();
}

// Files trashed in this run whose step can still be undone leave the cache; those whose step
// was undone (on the redo stack) or fell off the history keep their rows.
void PlayerSession::forgetTrashedWaveforms()
{
    if (!m_waveformCache)
        return;
    for (const UndoStep &step : m_history.undoStack()) {
        const auto *files = step.as<UndoStep::Files>();
        if (!files)
            continue;
        for (const HistoryEntry &entry : files->entries) {
            const auto *trashed = entry.action.as<FileAction::Trashed>();
            if (!trashed)
                continue;
            for (const auto &[track, url] : restoreItems(entry, trashed->trashed)) {
                try {
                    m_waveformCache->remove(Fingerprint::of(url));
                } catch (const std::exception &) {
                    // A file that cannot be read or a row that will not go is skipped.
                }
            }
        }
    }
}

} // namespace moravel
