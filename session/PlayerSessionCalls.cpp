// The session's names handed through to the parts that own them, section by section in the
// order of the header.
#include "session/PlayerSession.h"

#include "core/access/Destinations.h"
#include "core/analysis/Waveform.h"
#include "core/commands/CommandMap.h"
#include "core/commands/KeyBindings.h"
#include "core/convert/TrackConverter.h"
#include "core/playback/ListenMeter.h"
#include "core/playback/OutputDevices.h"
#include "core/tags/EditableTags.h"
#include "core/tracks/SavedPlaylist.h"
#include "session/AccessRequest.h"
#include "session/AnalysisPlan.h"
#include "session/FileWork.h"
#include "session/MenuDestination.h"
#include "session/RecentFolder.h"
#include "session/StaleCovers.h"
#include "session/TrackSort.h"
#include "session/analysis/SessionAnalysis.h"
#include "session/commands/SessionCommands.h"
#include "session/filework/SessionFileWork.h"
#include "session/history/SessionUndo.h"
#include "session/history/StepPhrases.h"
#include "session/keys/SessionKeys.h"
#include "session/list/SessionList.h"
#include "session/opening/SessionOpening.h"
#include "session/playback/HeardMarks.h"
#include "session/playback/SessionPlayback.h"
#include "session/shell/ShellState.h"
#include "session/slots/SessionSlots.h"
#include "session/tagwork/SessionTagWork.h"

#include <QImage>
#include <QUuid>

namespace moravel {

// ---- the parts

ShellState &PlayerSession::shell()
{
    // The part is dereferenced with no null test, so m_shell has to be set before the first call.
    // The same holds for the accessors below that follow a pointer member, and for the forwarding
    // methods further down, which go through the same pointers.
    return *m_shell;
}

SessionKeys &PlayerSession::keys()
{
    return *m_keys;
}

// Named sessionUndo() because undo() is already taken by the method that performs a step. Use this
// one to reach the part itself, and undo(), redo() or undoToast() to act on the history.
SessionUndo &PlayerSession::sessionUndo()
{
    return *m_undo;
}

SessionList &PlayerSession::list()
{
    return *m_list;
}

// Picked when the session is reached through a const reference or pointer. Constness of a method
// does not spread through an ordinary pointer member to the object it points at, so it is the
// const return type that keeps such callers from changing the list.
const SessionList &PlayerSession::list() const
{
    return *m_list;
}

HeardMarks &PlayerSession::heardMarks()
{
    return *m_heard;
}

SessionPlayback &PlayerSession::playback()
{
    return *m_playback;
}

// Const twin of playback(), for read-only callers. Both overloads hand out the same object, so a
// change made through the other one shows up here at once.
const SessionPlayback &PlayerSession::playback() const
{
    return *m_playback;
}

SessionAnalysis &PlayerSession::analysis()
{
    return *m_analysis;
}

SessionSlots &PlayerSession::destinationSlots()
{
    return *m_slots;
}

SessionTagWork &PlayerSession::tagWork()
{
    return *m_tagWork;
}

SessionFileWork &PlayerSession::fileWork()
{
    return *m_fileWork;
}

SessionOpening &PlayerSession::opening()
{
    return *m_opening;
}

SessionCommands &PlayerSession::sessionCommands()
{
    return *m_commands;
}

ToastCenter &PlayerSession::toasts()
{
    return *m_toasts;
}

// Unlike the accessors above, this returns the member itself with no pointer to follow. The const
// return type lets callers read it but not change it through this reference.
const FolderAccess &PlayerSession::folderAccess() const
{
    return m_folderAccess;
}

// ---- list

const std::vector<Track> &PlayerSession::tracks() const
{
    return m_list->tracks();
}

// Taken by value and then moved on. A caller that passes a temporary or uses std::move hands its
// vector over without the tracks being copied at this layer, while a caller that passes a named
// vector pays for one copy and keeps its own.
void PlayerSession::setTracks(std::vector<Track> tracks)
{
    m_list->setTracks(std::move(tracks));
}

// The reference is passed straight on, with no snapshot taken. Copy the result before calling
// anything that may change the list if the old order is still needed afterwards.
const TrackIndices &PlayerSession::order() const
{
    return m_list->order();
}

TrackRows PlayerSession::orderRows() const
{
    return m_list->orderRows();
}

const std::vector<AlbumGrouping::Group> &PlayerSession::groups() const
{
    return m_list->groups();
}

// Returns positions, not Track objects, and a span owns nothing. It stays usable only while the
// storage behind it is alive and in place, so do not keep it across a call that rebuilds or
// reorders the list.
std::span<const TrackIndex> PlayerSession::tracksOf(const AlbumGrouping::Group &group) const
{
    return m_list->tracksOf(group);
}

const TrackSort &PlayerSession::sort() const
{
    return m_list->sort();
}

void PlayerSession::setSort(TrackSort sort)
{
    m_list->setSort(sort);
}

bool PlayerSession::isGrouping() const
{
    return m_list->isGrouping();
}

// Sets the flag to a given value, whereas toggleGrouping() names no target state. Code restoring a
// stored choice should use this one, since it passes the wanted value whatever the current state
// is.
void PlayerSession::setIsGrouping(bool grouping)
{
    m_list->setIsGrouping(grouping);
}

const QSet<QUrl> &PlayerSession::selectedIDs() const
{
    return m_list->selectedIDs();
}

// QSet shares its data implicitly, so even a plain copy would be cheap until one side writes.
// Moving also avoids that extra shared reference, which could otherwise force a deep copy at the
// next change.
void PlayerSession::setSelectedIDs(QSet<QUrl> ids)
{
    m_list->setSelectedIDs(std::move(ids));
}

const std::optional<QUrl> &PlayerSession::selectedID() const
{
    return m_list->selectedID();
}

// An empty optional is a real argument here and is passed on like any URL, so "nothing selected"
// needs no special QUrl value.
void PlayerSession::setSelectedID(std::optional<QUrl> id)
{
    m_list->setSelectedID(std::move(id));
}

const QString &PlayerSession::filterText() const
{
    return m_list->filterText();
}

void PlayerSession::setFilterText(QString text)
{
    m_list->setFilterText(std::move(text));
}

int PlayerSession::scrollRequest() const
{
    return m_list->scrollRequest();
}

// The number is forwarded as given and nothing is added to it here. To raise a request by one,
// read the getter and pass the sum: with 4 stored, pass 5, because passing 1 asks for the value 1.
void PlayerSession::setScrollRequest(int request)
{
    m_list->setScrollRequest(request);
}

const StaleCovers &PlayerSession::staleCovers() const
{
    return m_list->staleCovers();
}

void PlayerSession::setStaleCovers(StaleCovers covers)
{
    m_list->setStaleCovers(std::move(covers));
}

// Kept apart from selectedIDs(), with its own getter and setter on the list. Changing one through
// this class does not by itself send anything to the other.
const QSet<QUrl> &PlayerSession::pickedAlbum() const
{
    return m_list->pickedAlbum();
}

void PlayerSession::setPickedAlbum(QSet<QUrl> urls)
{
    m_list->setPickedAlbum(std::move(urls));
}

// Returns a Track by value inside the optional, so the caller holds its own copy and edits to it
// do not reach the list. Test the optional before reading it, as a URL can have no match.
std::optional<Track> PlayerSession::track(const QUrl &url) const
{
    return m_list->track(url);
}

std::optional<TrackIndex> PlayerSession::playlistPosition(const QUrl &url) const
{
    return m_list->playlistPosition(url);
}

// A reference to an optional that itself holds the positions: an empty optional and one holding an
// empty set of positions are different answers, so test has_value() before looking at the
// contents.
const std::optional<TrackIndices> &PlayerSession::mergedPositions() const
{
    return m_list->mergedPositions();
}

void PlayerSession::rebuildIndex()
{
    m_list->rebuildIndex();
}

// A separate question from isGrouping(), answered by its own method on the list. Do not swap one
// for the other, and note that setIsGrouping() is the counterpart of isGrouping().
bool PlayerSession::groupsByAlbum() const
{
    return m_list->groupsByAlbum();
}

void PlayerSession::refreshOrder()
{
    m_list->refreshOrder();
}

void PlayerSession::toggleGrouping()
{
    m_list->toggleGrouping();
}

bool PlayerSession::sortsInsideAlbums() const
{
    return m_list->sortsInsideAlbums();
}

bool PlayerSession::canReorder() const
{
    return m_list->canReorder();
}

QString PlayerSession::statusText() const
{
    return m_list->statusText();
}

// Each pair holds two values of the same type, so the compiler cannot catch a swapped pair. Build
// the pairs in the same order as those given to carryAnalysisResults(), which takes the same type.
void PlayerSession::replaceURLs(const std::vector<std::pair<QUrl, QUrl>> &pairs)
{
    m_list->replaceURLs(pairs);
}

std::vector<Track> PlayerSession::selectedTracks() const
{
    // The list is told which track is playing at the moment of the call, so it needs no link to
    // the playback part. Both m_list and m_playback must therefore exist. An empty playingID() is
    // passed on as it is.
    return m_list->selectedTracks(m_playback->playingID());
}

// Reads the playing ID afresh for each call, like selectedTracks() and actionTargets(). Results of
// the three agree with each other only if neither the list nor the playing track changed between
// the calls.
std::optional<Track> PlayerSession::cursorTrack() const
{
    return m_list->cursorTrack(m_playback->playingID());
}

// Goes to the list's select(), not to its setSelectedID(). The two take the same kind of value but
// are distinct operations, so keep existing callers on the one they use now.
void PlayerSession::select(const std::optional<QUrl> &url)
{
    m_list->select(url);
}

// Combines state from two parts: the list makes the choice and playback supplies the playing ID.
// The result is a vector of its own, so a caller can walk it safely while its action removes or
// renames tracks.
std::vector<QUrl> PlayerSession::actionTargets() const
{
    return m_list->actionTargets(m_playback->playingID());
}

// ---- playback

bool PlayerSession::isShuffling() const
{
    return m_playback->isShuffling();
}

void PlayerSession::setIsShuffling(bool shuffling)
{
    m_playback->setIsShuffling(shuffling);
}

RepeatMode PlayerSession::repeatMode() const
{
    return m_playback->repeatMode();
}

void PlayerSession::setRepeatMode(RepeatMode mode)
{
    m_playback->setRepeatMode(mode);
}

// Also feeds selectedTracks(), cursorTrack() and actionTargets(), which read the same value from
// m_playback. Setting the ID can therefore change what those three return without any call to the
// list.
const std::optional<QUrl> &PlayerSession::playingID() const
{
    return m_playback->playingID();
}

void PlayerSession::setPlayingID(std::optional<QUrl> id)
{
    m_playback->setPlayingID(std::move(id));
}

bool PlayerSession::isPlaying() const
{
    return m_playback->isPlaying();
}

void PlayerSession::setIsPlaying(bool playing)
{
    m_playback->setIsPlaying(playing);
}

double PlayerSession::currentTime() const
{
    return m_playback->currentTime();
}

// Stated in seconds, unlike seek(), which takes a fraction. Halfway through a 200 second track is
// 100 here and 0.5 there, and since both are doubles a mix-up compiles without a warning.
void PlayerSession::setCurrentTime(double seconds)
{
    m_playback->setCurrentTime(seconds);
}

double PlayerSession::duration() const
{
    return m_playback->duration();
}

void PlayerSession::setDuration(double seconds)
{
    m_playback->setDuration(seconds);
}

const QImage &PlayerSession::artwork() const
{
    return m_playback->artwork();
}

void PlayerSession::setArtwork(QImage artwork)
{
    m_playback->setArtwork(std::move(artwork));
}

// An empty optional and an optional holding an empty QByteArray are distinct values, so check
// has_value() rather than the size alone. The decoded picture is read separately through
// artwork().
const std::optional<QByteArray> &PlayerSession::artworkData() const
{
    return m_playback->artworkData();
}

void PlayerSession::setArtworkData(std::optional<QByteArray> data)
{
    m_playback->setArtworkData(std::move(data));
}

float PlayerSession::volume() const
{
    return m_playback->volume();
}

// The value is passed on without being clamped or rounded at this level. Mute has its own flag, so
// setting a volume here sends nothing to setIsMuted().
void PlayerSession::setVolume(float volume)
{
    m_playback->setVolume(volume);
}

bool PlayerSession::isMuted() const
{
    return m_playback->isMuted();
}

void PlayerSession::setIsMuted(bool muted)
{
    m_playback->setIsMuted(muted);
}

bool PlayerSession::isSkimming() const
{
    return m_playback->isSkimming();
}

void PlayerSession::setIsSkimming(bool skimming)
{
    m_playback->setIsSkimming(skimming);
}

const std::optional<OutputDevice> &PlayerSession::outputDevice() const
{
    return m_playback->outputDevice();
}

// Takes a different route from selectOutput(), although both accept an optional device. This one
// reaches the plain setter on playback, the other the method named for choosing an output.
void PlayerSession::setOutputDevice(std::optional<OutputDevice> device)
{
    m_playback->setOutputDevice(std::move(device));
}

const std::vector<QUrl> &PlayerSession::shuffledIDs() const
{
    return m_playback->shuffledIDs();
}

// Returns a reference that allows changes, which is why the method is not const and has no
// read-only twin. Code holding a const session cannot get at the player this way.
AudioPlayer &PlayerSession::player()
{
    return m_playback->player();
}

const std::optional<Waveform> &PlayerSession::waveform() const
{
    return m_playback->waveform();
}

void PlayerSession::setWaveform(std::optional<Waveform> waveform)
{
    m_playback->setWaveform(std::move(waveform));
}

const std::optional<double> &PlayerSession::playingLoudness() const
{
    return m_playback->playingLoudness();
}

void PlayerSession::setPlayingLoudness(std::optional<double> loudness)
{
    // Passed without std::move on purpose or not, the cost is the same: an optional double is
    // copied as a few plain bytes and has nothing to hand over.
    m_playback->setPlayingLoudness(loudness);
}

// The fraction goes on unchecked, with no clamp and no conversion to seconds here. Callers that
// compute it by dividing by duration() must deal with a zero duration first, or they pass on
// infinity or NaN.
void PlayerSession::seek(double fraction)
{
    m_playback->seek(fraction);
}

void PlayerSession::play(const QUrl &url)
{
    m_playback->play(url);
}

void PlayerSession::togglePlayPause()
{
    m_playback->togglePlayPause();
}

void PlayerSession::playGroup(const AlbumGrouping::Group &group)
{
    m_playback->playGroup(group);
}

void PlayerSession::stop()
{
    m_playback->stop();
}

// Gives positions and returns them by value, while shuffledIDs() gives URLs by reference.
// Positions refer to the list as it stands, so they go stale when tracks are added, removed or
// moved, and should be asked for again afterwards.
TrackIndices PlayerSession::playbackOrder() const
{
    return m_playback->playbackOrder();
}

bool PlayerSession::isOpeningTrack() const
{
    return m_playback->isOpeningTrack();
}

void PlayerSession::selectOutput(const std::optional<OutputDevice> &device)
{
    m_playback->selectOutput(device);
}

void PlayerSession::toggleSkim()
{
    m_playback->toggleSkim();
}

void PlayerSession::startTicker()
{
    m_playback->startTicker();
}

bool PlayerSession::isTicking() const
{
    return m_playback->isTicking();
}

void PlayerSession::tick()
{
    m_playback->tick();
}

void PlayerSession::countListening()
{
    m_playback->countListening();
}

void PlayerSession::skimStep()
{
    m_playback->skimStep();
}

const ListenMeter &PlayerSession::listenMeter() const
{
    return m_playback->listenMeter();
}

double PlayerSession::skimSnippetStart() const
{
    return m_playback->skimSnippetStart();
}

// The first two arguments are both QUrl, so swapping them still compiles. The file comes first and
// the id second.
void PlayerSession::loadArtwork(const QUrl &file, const QUrl &id, bool keepsLightbox)
{
    m_playback->loadArtwork(file, id, keepsLightbox);
}

void PlayerSession::applyLoudnessGain(bool ramp)
{
    m_playback->applyLoudnessGain(ramp);
}

const QHash<QUrl, double> &PlayerSession::loudnessByURL() const
{
    return m_playback->loudnessByURL();
}

// ---- heard marks

const QSet<QString> &PlayerSession::heardKeys() const
{
    return m_heard->heardKeys();
}

void PlayerSession::setHeardKeys(QSet<QString> keys)
{
    m_heard->setHeardKeys(std::move(keys));
}

const QSet<QUrl> &PlayerSession::heardIDs() const
{
    return m_heard->heardIDs();
}

void PlayerSession::setHeardIDs(QSet<QUrl> ids)
{
    m_heard->setHeardIDs(std::move(ids));
}

// Hands out a pointer to a store that can be changed, even from a const session. As a pointer it
// can be null, unlike the references returned around it, so test it before use.
HeardTracks *PlayerSession::heardStore() const
{
    return m_heard->heardStore();
}

void PlayerSession::refreshHeardIDs()
{
    m_heard->refreshHeardIDs();
}

void PlayerSession::markHeard(const std::vector<QUrl> &urls, bool heard)
{
    m_heard->markHeard(urls, heard);
}

// Old key first, new key second: both are QString, so the compiler does not notice a swap. Use
// carryHeardMarks() to hand over a whole batch in one call.
void PlayerSession::carryHeardMark(const QString &oldKey, const QString &newKey)
{
    m_heard->carryHeardMark(oldKey, newKey);
}

void PlayerSession::carryHeardMarks(const std::vector<std::pair<QString, QString>> &carries)
{
    m_heard->carryHeardMarks(carries);
}

std::vector<std::pair<QString, QString>> PlayerSession::heardCarries(const std::vector<FileAction> &actions)
{
    // Called on the type and not through m_heard, so it works from the given actions alone and
    // reads nothing from this session. The pairs it returns have the type that carryHeardMarks()
    // accepts.
    return HeardMarks::heardCarries(actions);
}

void PlayerSession::forgetHeardTracks(std::function<void(bool)> done)
{
    // The name changes on the way: this reaches forgetAll() on the part, so search for that when
    // following the call. The callback is moved so that whatever it captured is not copied again.
    m_heard->forgetAll(std::move(done));
}

// ---- analysis

const QSet<QUrl> &PlayerSession::readyURLs() const
{
    return m_analysis->readyURLs();
}

void PlayerSession::setReadyURLs(QSet<QUrl> urls)
{
    m_analysis->setReadyURLs(std::move(urls));
}

const std::optional<QUrl> &PlayerSession::analyzingURL() const
{
    return m_analysis->analyzingURL();
}

void PlayerSession::setAnalyzingURL(std::optional<QUrl> url)
{
    m_analysis->setAnalyzingURL(std::move(url));
}

int PlayerSession::readyCount() const
{
    return m_analysis->readyCount();
}

// Open to changes, so the queue can be driven directly by the caller. The cache next to it is
// returned as a pointer instead, which allows for null and needs a test before use.
WaveformQueue &PlayerSession::waveforms()
{
    return m_analysis->waveforms();
}

WaveformCache *PlayerSession::waveformCache() const
{
    return m_analysis->waveformCache();
}

bool PlayerSession::startedSessionOnly() const
{
    return m_analysis->startedSessionOnly();
}

bool PlayerSession::measuresMusic() const
{
    return m_analysis->measuresMusic();
}

void PlayerSession::planAnalysis()
{
    m_analysis->planAnalysis();
}

AnalysisPlan PlayerSession::analysisPlan() const
{
    return m_analysis->analysisPlan();
}

// Facts arrive one at a time here, while pendingFacts() shows those held by the analysis part and
// flushFacts() asks it to deal with them. Code that needs received facts to have been applied
// should not assume so before a flush.
void PlayerSession::receiveFacts(const TrackFacts &facts)
{
    m_analysis->receiveFacts(facts);
}

void PlayerSession::flushFacts()
{
    m_analysis->flushFacts();
}

const QHash<QUrl, TrackFacts> &PlayerSession::pendingFacts() const
{
    return m_analysis->pendingFacts();
}

void PlayerSession::carryAnalysisResults(const std::vector<std::pair<QUrl, QUrl>> &pairs)
{
    m_analysis->carryAnalysisResults(pairs);
}

void PlayerSession::clearWaveformCache(std::function<void(bool)> done)
{
    m_analysis->clearWaveformCache(std::move(done));
}

// The callback receives an optional, so it has to cope with being given no statistics. Nothing is
// returned from the call itself; the answer comes through done.
void PlayerSession::readCacheStats(std::function<void(std::optional<WaveformCacheStats>)> done)
{
    m_analysis->readCacheStats(std::move(done));
}

// The return type needs the PlayerSession:: prefix because it is read before the compiler enters
// the class scope; inside the body plain CacheTrim is enough. Limit comes first and days second,
// both qint64, so a swap would compile.
PlayerSession::CacheTrim PlayerSession::cacheTrim(qint64 cacheLimitMB, qint64 cacheDays)
{
    return CacheTrim::of(cacheLimitMB, cacheDays);
}

// Uses no member of the session: the cache comes in as an argument. It is passed by const
// reference, so this call does not raise the shared count, and any code that keeps the cache past
// the call needs its own shared_ptr copy.
void PlayerSession::cachePruner(const std::shared_ptr<WaveformCache> &cache, qint64 cacheLimitMB, qint64 cacheDays)
{
    SessionAnalysis::cachePruner(cache, cacheLimitMB, cacheDays);
}

// ---- keys

const KeyBindings &PlayerSession::keyBindings() const
{
    return m_keys->keyBindings();
}

void PlayerSession::setKeyBindings(KeyBindings bindings)
{
    m_keys->setKeyBindings(std::move(bindings));
}

// Read from the same part as keyBindings(), and there is a setter for the bindings but none here
// for the map. Changes to keys therefore go in through setKeyBindings().
const CommandMap &PlayerSession::commands() const
{
    return m_keys->commands();
}

// ---- slots

const Destinations &PlayerSession::destinations() const
{
    return m_slots->destinations();
}

void PlayerSession::setDestinations(Destinations destinations)
{
    m_slots->setDestinations(std::move(destinations));
}

// Slot 0 and no slot are different: an optional holding 0 still counts as true in a condition.
// Test the optional itself, not the number in it.
const std::optional<int> &PlayerSession::activeSlot() const
{
    return m_slots->activeSlot();
}

void PlayerSession::setActiveSlot(std::optional<int> slot)
{
    m_slots->setActiveSlot(slot);
}

// Each entry is itself optional, so a slot can be present in the vector and still have no
// resolution. Check the index against the size first, then has_value(), before reading the entry.
const std::vector<std::optional<PlayerSession::Resolution>> &PlayerSession::slotStates() const
{
    return m_slots->slotStates();
}

void PlayerSession::setSlotStates(std::vector<std::optional<Resolution>> states)
{
    m_slots->setSlotStates(std::move(states));
}

int PlayerSession::volumesChanged() const
{
    return m_slots->volumesChanged();
}

void PlayerSession::setVolumesChanged(int count)
{
    m_slots->setVolumesChanged(count);
}

void PlayerSession::refreshSlotStates()
{
    m_slots->refreshSlotStates();
}

void PlayerSession::chooseSlotFolder(int slot)
{
    m_slots->chooseSlotFolder(slot);
}

void PlayerSession::assignSlot(const QUrl &folder, int slot)
{
    m_slots->assignSlot(folder, slot);
}

// The optional has to be checked, since an access request can end with no folder. Use the URL that
// comes back instead of assuming it equals one read earlier from destinations().
std::optional<QUrl> PlayerSession::grantSlotAccess(int slot)
{
    return m_slots->grantSlotAccess(slot);
}

void PlayerSession::relabelSlot(int slot, const QString &label)
{
    m_slots->relabelSlot(slot, label);
}

void PlayerSession::setSlotMode(int slot, TransferMode mode)
{
    m_slots->setSlotMode(slot, mode);
}

void PlayerSession::revealSlot(int slot)
{
    m_slots->revealSlot(slot);
}

void PlayerSession::clearSlot(int slot)
{
    m_slots->clearSlot(slot);
}

std::vector<MenuDestination> PlayerSession::menuDestinations() const
{
    return m_slots->menuDestinations();
}

QString PlayerSession::slotKeyText(int slot) const
{
    return m_slots->slotKeyText(slot);
}

void PlayerSession::flashSlot(int slot)
{
    m_slots->flashSlot(slot);
}

void PlayerSession::drivesChanged()
{
    m_slots->drivesChanged();
}

void PlayerSession::accessChanged()
{
    m_slots->accessChanged();
}

// ---- tag work

int PlayerSession::tagsSaved() const
{
    return m_tagWork->tagsSaved();
}

void PlayerSession::setTagsSaved(int count)
{
    m_tagWork->setTagsSaved(count);
}

const QSet<QUrl> &PlayerSession::failedMeasures() const
{
    return m_tagWork->failedMeasures();
}

void PlayerSession::setFailedMeasures(QSet<QUrl> urls)
{
    m_tagWork->setFailedMeasures(std::move(urls));
}

void PlayerSession::loadTags(std::vector<QUrl> urls)
{
    m_tagWork->loadTags(std::move(urls));
}

void PlayerSession::applyTags(std::vector<TagReading> batch)
{
    m_tagWork->applyTags(std::move(batch));
}

// Both arguments are moved, so neither parameter may be read after this line. Any logging or
// counting of jobs added here has to come before the call.
void PlayerSession::writeTags(std::vector<TagJob> jobs, std::function<void(const TagWrites &)> then)
{
    m_tagWork->writeTags(std::move(jobs), std::move(then));
}

void PlayerSession::reportTagWrites(const std::vector<QUrl> &written, int failed, const std::optional<QString> &title, bool canUndo)
{
    m_tagWork->reportTagWrites(written, failed, title, canUndo);
}

void PlayerSession::rate(const std::vector<QUrl> &urls, int stars)
{
    m_tagWork->rate(urls, stars);
}

// The changes and URLs are passed by reference while done is handed over. References hold only as
// long as the caller's objects, so work that outlives the call must use copies of them.
void PlayerSession::saveTagEdits(const TagChanges &changes, const std::vector<QUrl> &urls, std::function<void(const std::vector<TagFileSave> &)> done)
{
    m_tagWork->saveTagEdits(changes, urls, std::move(done));
}

void PlayerSession::analyzeKeyAndBPM(std::vector<QUrl> urls, std::stop_token cancel, std::function<void()> done)
{
    // Copies of a stop_token refer to the same stop state, so a stop requested at the caller's
    // stop_source is still seen after the move. A default-made token has no stop state and never
    // reports a request, which suits callers that offer no cancel.
    m_tagWork->analyzeKeyAndBPM(std::move(urls), std::move(cancel), std::move(done));
}

void PlayerSession::writeKeyAndBPM(std::vector<TagJob> changes, std::function<void()> done)
{
    m_tagWork->writeKeyAndBPM(std::move(changes), std::move(done));
}

void PlayerSession::undoTags(std::vector<TagEntry> entries)
{
    m_tagWork->undoTags(std::move(entries));
}

void PlayerSession::redoTags(std::vector<TagEntry> entries)
{
    m_tagWork->redoTags(std::move(entries));
}

void PlayerSession::renameFromTags(const std::vector<QUrl> &urls, const RenamePattern &pattern, const QHash<QUrl, EditableTags> &tags)
{
    m_tagWork->renameFromTags(urls, pattern, tags);
}

// The FileActions object comes from the caller and is not taken from files(). Pass the one the
// renames should be undone with; the session does not fill in its own.
void PlayerSession::undoRenames(std::vector<FileAction> actions, FileActions files)
{
    m_tagWork->undoRenames(std::move(actions), std::move(files));
}

void PlayerSession::redoRenames(std::vector<FileAction> actions, FileActions files)
{
    m_tagWork->redoRenames(std::move(actions), std::move(files));
}

void PlayerSession::convert(const std::vector<QUrl> &urls, const ConvertSettings &settings)
{
    m_tagWork->convert(urls, settings);
}

void PlayerSession::applyConvertResult(const ConvertResult &result, const Track &source, bool originalGone)
{
    m_tagWork->applyConvertResult(result, source, originalGone);
}

// ---- file work

const FileActions &PlayerSession::files() const
{
    // Goes through m_work, a different member from the m_fileWork used by the rest of this
    // section. This getter and pendingFileWork() depend on m_work being set, and the methods below
    // depend on m_fileWork.
    return m_work->files();
}

int PlayerSession::pendingFileWork() const
{
    return m_work->pending();
}

void PlayerSession::trash(const std::vector<QUrl> &urls)
{
    m_fileWork->trash(urls);
}

void PlayerSession::removeFromPlaylist(const std::vector<QUrl> &urls)
{
    m_fileWork->removeFromPlaylist(urls);
}

void PlayerSession::clearPlaylist()
{
    m_fileWork->clearPlaylist();
}

// The flag is passed on for the part to act on, and removeTracks() is a separate call. Make sure
// of the flag's value before adding a removal of your own next to this call, so the same tracks
// are not handled twice.
void PlayerSession::advanceAfterRemoval(const std::vector<QUrl> &urls, bool removeFromList)
{
    m_fileWork->advanceAfterRemoval(urls, removeFromList);
}

void PlayerSession::removeTracks(const QSet<QUrl> &urls)
{
    m_fileWork->removeTracks(urls);
}

void PlayerSession::insertBack(const std::vector<std::pair<Track, QUrl>> &items)
{
    m_fileWork->insertBack(items);
}

// Depends on the entry and URL alone, with no session state read here. The returned pairs have the
// type insertBack() takes.
std::vector<std::pair<Track, QUrl>> PlayerSession::restoreItems(const HistoryEntry &entry, const QUrl &url)
{
    return SessionFileWork::restoreItems(entry, url);
}

bool PlayerSession::takesAlbumWhole(const std::vector<QUrl> &urls) const
{
    return m_fileWork->takesAlbumWhole(urls);
}

// Builds from its arguments and touches no member, which includes the standard folders: the caller
// supplies them. The same inputs can thus be tried without a session's list or slots being set up.
SendJobs PlayerSession::makeSendJobs(const std::vector<Track> &tracks, const std::optional<QUrl> &destination, bool wholeAlbum, const std::vector<QUrl> &standardFolders)
{
    return SessionFileWork::makeSendJobs(tracks, destination, wholeAlbum, standardFolders);
}

void PlayerSession::sendToSlot(int slot, bool opposite)
{
    m_fileWork->sendToSlot(slot, opposite);
}

void PlayerSession::send(const std::vector<QUrl> &urls, const QUrl &folder, const QString &placeName, TransferMode mode)
{
    m_fileWork->send(urls, folder, placeName, mode);
}

// No targets and an empty list of targets are different arguments. Leaving the optional empty
// gives no list at all, while an optional holding an empty vector names a list of zero tracks, so
// do not turn one into the other.
void PlayerSession::sendToAssignedSlot(int slot, TransferMode mode, const std::optional<std::vector<QUrl>> &targets)
{
    m_fileWork->sendToAssignedSlot(slot, mode, targets);
}

bool PlayerSession::dragOut(const QUrl &url, const QUrl &folder, bool flipsMode)
{
    return m_fileWork->dragOut(url, folder, flipsMode);
}

bool PlayerSession::isTransientFolder(const QUrl &folder)
{
    return SessionFileWork::isTransientFolder(folder);
}

// The optional keeps "no track to go before" apart from any URL. Pass std::nullopt for it and not
// an empty QUrl, which would arrive as a real value.
void PlayerSession::moveTracks(const std::vector<QUrl> &urls, const std::optional<QUrl> &before)
{
    m_fileWork->moveTracks(urls, before);
}

// Takes the entries and the FileActions from the caller and does not look at history(). Calling it
// directly leaves the choice of step to the caller, whereas undo() starts from the history part.
void PlayerSession::undoFiles(std::vector<HistoryEntry> entries, FileActions files)
{
    m_fileWork->undoFiles(std::move(entries), std::move(files));
}

void PlayerSession::redoFiles(std::vector<HistoryEntry> entries, FileActions files)
{
    m_fileWork->redoFiles(std::move(entries), std::move(files));
}

QString PlayerSession::undoTitle(const std::vector<HistoryEntry> &entries)
{
    return SessionFileWork::undoTitle(entries);
}

QString PlayerSession::redoTitle(const std::vector<HistoryEntry> &entries)
{
    return SessionFileWork::redoTitle(entries);
}

void PlayerSession::forgetTrashedWaveforms()
{
    m_fileWork->forgetTrashedWaveforms();
}

// ---- history

SessionHistory &PlayerSession::history()
{
    // The history lives in the undo part, so this is the same object reached by
    // sessionUndo().history(). It can be changed through this overload; the const one below gives
    // read-only access.
    return m_undo->history();
}

const SessionHistory &PlayerSession::history() const
{
    return m_undo->history();
}

void PlayerSession::undo()
{
    m_undo->undo();
}

void PlayerSession::redo()
{
    m_undo->redo();
}

void PlayerSession::undoToast(const QUuid &toast)
{
    m_undo->undoToast(toast);
}

// The wording helpers here go to StepPhrases and work from their arguments alone, while
// undoTitle() and redoTitle() go to SessionFileWork. Look in both places when changing how a step
// is described.
QString PlayerSession::stepCount(const std::vector<HistoryEntry> &entries)
{
    return StepPhrases::stepCount(entries);
}

std::optional<QString> PlayerSession::stepDetail(const std::vector<HistoryEntry> &entries)
{
    return StepPhrases::stepDetail(entries);
}

// The flag from is passed on untouched and selects which side of a rename is described, so the
// same actions can give two different texts.
std::optional<QString> PlayerSession::renameDetail(const std::vector<FileAction> &actions, bool from)
{
    return StepPhrases::renameDetail(actions, from);
}

// ---- opening

const std::optional<QString> &PlayerSession::sourceName() const
{
    return m_opening->sourceName();
}

void PlayerSession::setSourceName(std::optional<QString> name)
{
    m_opening->setSourceName(std::move(name));
}

bool PlayerSession::isLoading() const
{
    return m_opening->isLoading();
}

void PlayerSession::setIsLoading(bool loading)
{
    m_opening->setIsLoading(loading);
}

const std::vector<RecentFolder> &PlayerSession::recentOpened() const
{
    return m_opening->recentOpened();
}

void PlayerSession::setRecentOpened(std::vector<RecentFolder> folders)
{
    m_opening->setRecentOpened(std::move(folders));
}

const std::optional<AccessRequest> &PlayerSession::accessRequest() const
{
    return m_opening->accessRequest();
}

void PlayerSession::setAccessRequest(std::optional<AccessRequest> request)
{
    m_opening->setAccessRequest(std::move(request));
}

void PlayerSession::showOpenPanel()
{
    m_opening->showOpenPanel();
}

void PlayerSession::open(const std::vector<QUrl> &urls, OpenMode mode)
{
    m_opening->open(urls, mode);
}

// Test the result before using it: an empty optional carries no mode, and reading its value then
// is undefined or throws, depending on how it is read.
std::optional<OpenMode> PlayerSession::askAddOrReplace(const QString &label)
{
    return m_opening->askAddOrReplace(label);
}

QString PlayerSession::sourceLabel(const std::vector<QUrl> &urls)
{
    return SessionOpening::sourceLabel(urls);
}

// The tracks are handed over by move, but selecting is a reference. It must not refer into storage
// the call replaces, such as the result of selectedID(), unless the caller has copied it first.
void PlayerSession::replacePlaylist(std::vector<Track> tracks, bool autoplay, const std::optional<QUrl> &selecting)
{
    m_opening->replacePlaylist(std::move(tracks), autoplay, selecting);
}

void PlayerSession::addToPlaylist(const std::vector<Track> &found, const QString &label)
{
    m_opening->addToPlaylist(found, label);
}

void PlayerSession::rememberRecent(const std::vector<QUrl> &urls, qint64 trackCount)
{
    m_opening->rememberRecent(urls, trackCount);
}

void PlayerSession::grantPlaylistAccess()
{
    m_opening->grantPlaylistAccess();
}

void PlayerSession::resumePendingPlaylist()
{
    m_opening->resumePendingPlaylist();
}

void PlayerSession::scheduleSave()
{
    m_opening->scheduleSave();
}

// Counterpart of scheduleSave(): that one asks for a save, this one pushes through whatever is
// still waiting. Code that must have the playlist written before going on should call this and not
// rely on scheduling.
void PlayerSession::flushPendingSave()
{
    m_opening->flushPendingSave();
}

// Returned by value, so the caller has a copy that later saves do not alter. Ask again after a
// save instead of holding on to an earlier result, and allow for an empty optional.
std::optional<SavedPlaylist> PlayerSession::lastSaved() const
{
    return m_opening->lastSaved();
}

const PlaylistSaver &PlayerSession::playlistSaver() const
{
    return m_opening->playlistSaver();
}

bool PlayerSession::isRestoringPlaylist() const
{
    return m_opening->isRestoringPlaylist();
}

// Works with QString paths and not the QUrl used by open() and the list. Convert before calling,
// since a URL's text with its scheme is not the same string as a local path.
void PlayerSession::loadSavedPlaylist(const std::vector<QString> &paths, const std::optional<QString> &playingPath)
{
    m_opening->loadSavedPlaylist(paths, playingPath);
}

// ---- shell

const std::optional<QString> &PlayerSession::message() const
{
    return m_shell->message();
}

// An empty optional and an optional holding an empty string stay distinct on the way through, so
// pass std::nullopt to mean no message.
void PlayerSession::setMessage(std::optional<QString> message)
{
    m_shell->setMessage(std::move(message));
}

bool PlayerSession::showsDestinations() const
{
    return m_shell->showsDestinations();
}

void PlayerSession::setShowsDestinations(bool shows)
{
    m_shell->setShowsDestinations(shows);
}

bool PlayerSession::isKeyGuideShown() const
{
    return m_shell->isKeyGuideShown();
}

void PlayerSession::setIsKeyGuideShown(bool shown)
{
    m_shell->setIsKeyGuideShown(shown);
}

bool PlayerSession::isCompact() const
{
    return m_shell->isCompact();
}

void PlayerSession::setIsCompact(bool compact)
{
    m_shell->setIsCompact(compact);
}

bool PlayerSession::isLightboxShown() const
{
    return m_shell->isLightboxShown();
}

void PlayerSession::setIsLightboxShown(bool shown)
{
    m_shell->setIsLightboxShown(shown);
}

int PlayerSession::filterFocusRequest() const
{
    return m_shell->filterFocusRequest();
}

// Replaces the stored number and does not add to it. The request setters that follow work the same
// way and are independent of each other, so raising one leaves the others as they were.
void PlayerSession::setFilterFocusRequest(int request)
{
    m_shell->setFilterFocusRequest(request);
}

int PlayerSession::propertiesRequest() const
{
    return m_shell->propertiesRequest();
}

void PlayerSession::setPropertiesRequest(int request)
{
    m_shell->setPropertiesRequest(request);
}

int PlayerSession::renameRequest() const
{
    return m_shell->renameRequest();
}

void PlayerSession::setRenameRequest(int request)
{
    m_shell->setRenameRequest(request);
}

int PlayerSession::analyzeRequest() const
{
    return m_shell->analyzeRequest();
}

void PlayerSession::setAnalyzeRequest(int request)
{
    m_shell->setAnalyzeRequest(request);
}

int PlayerSession::convertOptionsRequest() const
{
    return m_shell->convertOptionsRequest();
}

void PlayerSession::setConvertOptionsRequest(int request)
{
    m_shell->setConvertOptionsRequest(request);
}

int PlayerSession::convertLastRequest() const
{
    return m_shell->convertLastRequest();
}

void PlayerSession::setConvertLastRequest(int request)
{
    m_shell->setConvertLastRequest(request);
}

// ---- commands

void PlayerSession::perform(const Command &command)
{
    m_commands->perform(command);
}

// The result is passed back unchanged, and an event handler needs it to decide whether the key
// should go on to other widgets. Do not drop it when wrapping this call.
bool PlayerSession::handleKey(const KeyStroke &stroke)
{
    return m_commands->handleKey(stroke);
}

void PlayerSession::requestAnalyze()
{
    m_commands->requestAnalyze();
}

void PlayerSession::revealFile(const QUrl &url)
{
    m_commands->revealFile(url);
}

void PlayerSession::handleMenuAction(const TrackMenuAction &action)
{
    m_commands->handleMenuAction(action);
}

} // namespace moravel
