// The session's start-up in its order, the parts it is made of, the settings observer, and
// what it does at termination.
#include "session/PlayerSession.h"

#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "core/playback/AudioPlayer.h"
#include "platform/StateFile.h"
#include "platform/UserDefaults.h"
#include "session/DamagedFiles.h"
#include "session/FileWork.h"
#include "session/NowPlayingSink.h"
#include "session/SessionServices.h"
#include "session/SettingsDefaults.h"
#include "session/ToastCenter.h"
#include "session/analysis/SessionAnalysis.h"
#include "session/commands/SessionCommands.h"
#include "session/filework/SessionFileWork.h"
#include "session/history/SessionUndo.h"
#include "session/keys/SessionKeys.h"
#include "session/list/SessionList.h"
#include "session/opening/SessionOpening.h"
#include "session/playback/HeardMarks.h"
#include "session/playback/SessionPlayback.h"
#include "session/shell/ShellState.h"
#include "session/slots/SessionSlots.h"
#include "session/tagwork/SessionTagWork.h"

namespace moravel {

namespace K = SettingKey;

const float PlayerSession::defaultVolume = SessionPlayback::defaultVolume;
const std::chrono::milliseconds PlayerSession::analysisBackgroundPause = SessionAnalysis::analysisBackgroundPause;
const double PlayerSession::tickInterval = SessionPlayback::tickInterval;
const double PlayerSession::factsFlushDelay = SessionAnalysis::factsFlushDelay;
const int PlayerSession::measuresInFlight = SessionTagWork::measuresInFlight;
const std::size_t PlayerSession::convertsInFlight = SessionTagWork::convertsInFlight;

PlayerSession::PlayerSession(SessionServices services, QObject *parent)
    : QObject(parent)
    , m_defaults(services.defaults)
    , m_folderAccess(services.folderAccess)
    , m_volumes(services.volumes)
{
    UserDefaults &defaults = services.defaults;
    Clock &clock = services.clock;
    SessionPrompts &prompts = services.prompts;
    FolderAccess &access = services.folderAccess;

    // Every read below finds the registered defaults.
    registerSettingsDefaults(defaults);

    // The parts take the stored values as they are: no effect of a property runs for them
    // (nothing is written back, no shuffle order is built, the list is not rebuilt).

    // 1. The list: empty, folder order ascending, grouping as the setting says, no selection;
    //    "sortInsideAlbums" as it is now.
    m_list = std::make_unique<SessionList>(defaults);
    // 4. The key bindings, migrated when stored by an older layout, and their key map.
    m_keys = std::make_unique<SessionKeys>(defaults);
    // 9. The toast centre, whose Undo buttons follow the newest step of an empty history.
    m_toasts = std::make_unique<ToastCenter>(clock);
    m_undo = std::make_unique<SessionUndo>(*m_toasts);
    // What could not be read of the program's own files waits to be told until the window is
    // there to show it (tellOfDamagedFiles).
    m_damage = std::make_unique<DamageNotices>(*m_toasts);
    if (defaults.startedFromUnreadableFile())
        m_damage->note(DamagedFiles::keptAside(DamagedFiles::Kind::settings,
                                               FileName::lastComponent(StateFile::keptAsidePath(defaults.filePath()))));
    // 11, 13. The window's state: the key guide opens on a run where it has not been seen;
    //     the destinations panel as last shown; no message, the request counters at 0.
    m_shell = std::make_unique<ShellState>(defaults);
    // 7, 24. The heard-tracks store (none for the run when it cannot open) and its marks.
    m_heard = std::make_unique<HeardMarks>(*m_list, *m_toasts, services.places.heardStore, m_damage.get());
    // 2, 3, 5, 20–22. Shuffle and repeat as stored; nothing loaded; the player with the stored
    //     volume, not muted, reporting the end of a track and the files it opens; its fades.
    m_playback = std::make_unique<SessionPlayback>(*m_list, *m_heard, *m_shell, *m_toasts, defaults, clock,
                                                   services.makePlayer ? services.makePlayer()
                                                                       : std::make_unique<AudioPlayer>());
    // 16. Every stored grant is opened before anything reads a file.
    access.openAll();
    // 17, 18, 26, 30. The waveform cache (on disk, else in memory, else none), the analysis
    //     queue sharing it, and the reader of the queue's four streams.
    m_analysis = std::make_unique<SessionAnalysis>(
        *m_list, *m_playback, *m_toasts, defaults, clock,
        SessionAnalysis::Services{services.places.waveformCache, std::move(services.deliverPlan), std::move(services.detach)});
    // 19. The destination slots; nine slot states, all none; no slot highlighted.
    m_slots = std::make_unique<SessionSlots>(*m_keys, *m_toasts, prompts, access, defaults, clock, services.reveal);
    // 14. The file actions as given, and where file work runs.
    m_work = std::make_unique<FileWork>(std::move(services.files), access, prompts, std::move(services.runFileWork));
    m_tagWork = std::make_unique<SessionTagWork>(*m_list, *m_heard, *m_playback, *m_analysis, *m_undo, *m_work, *m_toasts,
                                                 defaults, clock);
    m_fileWork = std::make_unique<SessionFileWork>(*m_list, *m_heard, *m_playback, *m_analysis, *m_slots, *m_tagWork,
                                                   *m_undo, *m_work, *m_toasts, defaults,
                                                   std::move(services.places.standardFolders));
    // 28. The recent folders; the saved playlist's save, nothing waiting.
    m_opening = std::make_unique<SessionOpening>(*m_list, *m_playback, *m_analysis, *m_tagWork, *m_shell, *m_toasts, *m_damage, prompts, access,
                                                 defaults, clock, services.places.savedPlaylist);
    m_commands = std::make_unique<SessionCommands>(
        SessionCommands::Parts{*m_keys, *m_shell, *m_list, *m_heard, *m_playback, *m_tagWork, *m_fileWork, *m_undo},
        prompts, access, defaults, std::move(services.reveal));
    forwardSignals();

    // 23. The now-playing bridge.
    if (services.makeNowPlaying)
        m_playback->setNowPlaying(services.makeNowPlaying(*this));
    // 25. A background prune of the cache.
    m_analysis->startCachePruning();
    // 27. The slots resolved for the first time.
    m_slots->refreshSlotStates();
    // 29. The remembered output device, when it is connected.
    m_playback->restoreOutputDevice(services.findOutputDevice);
    // 31. The saved playlist, when every folder in it may still be read.
    m_opening->restoreSavedPlaylist();
    // 32–34. Observers of the settings, the drives and the folder grants.
    m_settingsObserver = connect(&m_defaults, &UserDefaults::changed, this, [this] { settingsChanged(); });
    m_slots->observeDrivesAndAccess(m_volumes);
    if (const std::optional<QString> keptAs = access.unreadableStoreKeptAs())
        m_damage->note(DamagedFiles::keptAside(DamagedFiles::Kind::folderAccess, *keptAs));
}

void PlayerSession::tellOfDamagedFiles()
{
    m_damage->tell();
}

PlayerSession::~PlayerSession() = default;

void PlayerSession::forwardSignals()
{
    const auto pass = [this](auto *part, auto partSignal, auto sessionSignal) { connect(part, partSignal, this, sessionSignal); };

    SessionList *list = m_list.get();
    pass(list, &SessionList::tracksChanged, &PlayerSession::tracksChanged);
    pass(list, &SessionList::orderChanged, &PlayerSession::orderChanged);
    pass(list, &SessionList::groupsChanged, &PlayerSession::groupsChanged);
    pass(list, &SessionList::orderRebuilt, &PlayerSession::orderRebuilt);
    pass(list, &SessionList::sortChanged, &PlayerSession::sortChanged);
    pass(list, &SessionList::isGroupingChanged, &PlayerSession::isGroupingChanged);
    pass(list, &SessionList::selectedIDsChanged, &PlayerSession::selectedIDsChanged);
    pass(list, &SessionList::selectedIDChanged, &PlayerSession::selectedIDChanged);
    pass(list, &SessionList::filterTextChanged, &PlayerSession::filterTextChanged);
    pass(list, &SessionList::scrollRequestChanged, &PlayerSession::scrollRequestChanged);
    pass(list, &SessionList::staleCoversChanged, &PlayerSession::staleCoversChanged);
    pass(list, &SessionList::urlsReplacedDone, &PlayerSession::urlsReplaced);

    SessionPlayback *playback = m_playback.get();
    pass(playback, &SessionPlayback::isShufflingChanged, &PlayerSession::isShufflingChanged);
    pass(playback, &SessionPlayback::repeatModeChanged, &PlayerSession::repeatModeChanged);
    pass(playback, &SessionPlayback::playingIDChanged, &PlayerSession::playingIDChanged);
    pass(playback, &SessionPlayback::isPlayingChanged, &PlayerSession::isPlayingChanged);
    pass(playback, &SessionPlayback::currentTimeChanged, &PlayerSession::currentTimeChanged);
    pass(playback, &SessionPlayback::durationChanged, &PlayerSession::durationChanged);
    pass(playback, &SessionPlayback::artworkChanged, &PlayerSession::artworkChanged);
    pass(playback, &SessionPlayback::artworkDataChanged, &PlayerSession::artworkDataChanged);
    pass(playback, &SessionPlayback::volumeChanged, &PlayerSession::volumeChanged);
    pass(playback, &SessionPlayback::isMutedChanged, &PlayerSession::isMutedChanged);
    pass(playback, &SessionPlayback::isSkimmingChanged, &PlayerSession::isSkimmingChanged);
    pass(playback, &SessionPlayback::outputDeviceChanged, &PlayerSession::outputDeviceChanged);
    pass(playback, &SessionPlayback::waveformChanged, &PlayerSession::waveformChanged);
    pass(playback, &SessionPlayback::playingLoudnessChanged, &PlayerSession::playingLoudnessChanged);

    HeardMarks *heard = m_heard.get();
    pass(heard, &HeardMarks::heardKeysChanged, &PlayerSession::heardKeysChanged);
    pass(heard, &HeardMarks::heardIDsChanged, &PlayerSession::heardIDsChanged);

    SessionAnalysis *analysis = m_analysis.get();
    pass(analysis, &SessionAnalysis::readyURLsChanged, &PlayerSession::readyURLsChanged);
    pass(analysis, &SessionAnalysis::analyzingURLChanged, &PlayerSession::analyzingURLChanged);

    pass(m_keys.get(), &SessionKeys::keyBindingsChanged, &PlayerSession::keyBindingsChanged);
    pass(m_undo.get(), &SessionUndo::historyChanged, &PlayerSession::historyChanged);

    SessionSlots *destinations = m_slots.get();
    pass(destinations, &SessionSlots::destinationsChanged, &PlayerSession::destinationsChanged);
    pass(destinations, &SessionSlots::activeSlotChanged, &PlayerSession::activeSlotChanged);
    pass(destinations, &SessionSlots::slotStatesChanged, &PlayerSession::slotStatesChanged);
    pass(destinations, &SessionSlots::volumesChangedChanged, &PlayerSession::volumesChangedChanged);

    SessionTagWork *tagWork = m_tagWork.get();
    pass(tagWork, &SessionTagWork::filesRewritten, &PlayerSession::filesRewritten);
    pass(tagWork, &SessionTagWork::tagsSavedChanged, &PlayerSession::tagsSavedChanged);
    pass(tagWork, &SessionTagWork::failedMeasuresChanged, &PlayerSession::failedMeasuresChanged);

    SessionOpening *opening = m_opening.get();
    pass(opening, &SessionOpening::sourceNameChanged, &PlayerSession::sourceNameChanged);
    pass(opening, &SessionOpening::isLoadingChanged, &PlayerSession::isLoadingChanged);
    pass(opening, &SessionOpening::recentOpenedChanged, &PlayerSession::recentOpenedChanged);
    pass(opening, &SessionOpening::accessRequestChanged, &PlayerSession::accessRequestChanged);

    ShellState *shell = m_shell.get();
    pass(shell, &ShellState::messageChanged, &PlayerSession::messageChanged);
    pass(shell, &ShellState::showsDestinationsChanged, &PlayerSession::showsDestinationsChanged);
    pass(shell, &ShellState::isKeyGuideShownChanged, &PlayerSession::isKeyGuideShownChanged);
    pass(shell, &ShellState::isCompactChanged, &PlayerSession::isCompactChanged);
    pass(shell, &ShellState::isLightboxShownChanged, &PlayerSession::isLightboxShownChanged);
    pass(shell, &ShellState::filterFocusRequestChanged, &PlayerSession::filterFocusRequestChanged);
    pass(shell, &ShellState::propertiesRequestChanged, &PlayerSession::propertiesRequestChanged);
    pass(shell, &ShellState::renameRequestChanged, &PlayerSession::renameRequestChanged);
    pass(shell, &ShellState::analyzeRequestChanged, &PlayerSession::analyzeRequestChanged);
    pass(shell, &ShellState::convertOptionsRequestChanged, &PlayerSession::convertOptionsRequestChanged);
    pass(shell, &ShellState::convertLastRequestChanged, &PlayerSession::convertLastRequestChanged);
}

// Compares the three watched settings with what the session last saw; the session's own
// writes come through here too and change nothing.
void PlayerSession::settingsChanged()
{
    // 1. A session-only cache is saved once the user turns that off.
    m_analysis->saveSessionCacheWhenTurnedOff();
    // 2.
    m_analysis->setMeasuresMusic(m_defaults.boolean(K::measureMusic));
    // 3.
    m_list->setSortsInsideAlbums(m_defaults.boolean(K::sortInsideAlbums));
}

void PlayerSession::shutDown()
{
    // The playlist as it is now, before the program ends.
    m_opening->flushPendingSave();
    // The copy comes first, so the disk keeps the rows of tracks trashed in this run; the
    // forgetting then removes them from the in-memory cache only.
    m_analysis->saveSessionCacheAtEnd();
    m_fileWork->forgetTrashedWaveforms();
}

} // namespace moravel
