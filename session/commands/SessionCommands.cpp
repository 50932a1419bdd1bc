// The one dispatcher of the player's commands, and key presses looked up in the key map.
#include "session/commands/SessionCommands.h"

#include "core/access/DestinationSlot.h"
#include "core/access/Destinations.h"
#include "core/access/FolderAccess.h"
#include "core/tracks/Playlist.h"
#include "core/tracks/TrackNavigator.h"
#include "platform/UserDefaults.h"
#include "session/SessionPrompts.h"
#include "session/SettingsDefaults.h"
#include "session/filework/SessionFileWork.h"
#include "session/history/SessionUndo.h"
#include "session/keys/SessionKeys.h"
#include "session/list/SessionList.h"
#include "session/playback/HeardMarks.h"
#include "session/playback/SessionPlayback.h"
#include "session/shell/ShellState.h"
#include "session/tagwork/SessionTagWork.h"

#include <algorithm>
#include <cmath>

namespace moravel {

namespace K = SettingKey;

namespace {

// The plain seek commands step by exactly this; the user's "seekStep" stands in for it.
constexpr double plainSeekStep = 10;

// Pressing three times comes round: off gives all, all gives one, one gives off. The return after
// the switch serves `one` and gives the function a value on every path.
RepeatMode nextRepeatMode(RepeatMode mode)
{
    switch (mode) {
    case RepeatMode::off:
        return RepeatMode::all;
    case RepeatMode::all:
        return RepeatMode::one;
    case RepeatMode::one:
        break;
    }
    return RepeatMode::off;
}

} // namespace

// Keeps references throughout, so the parts and services must outlive this object. `reveal` may be
// an empty function; both places that call it test it first.
SessionCommands::SessionCommands(Parts parts, SessionPrompts &prompts, FolderAccess &folderAccess,
                                 UserDefaults &defaults, std::function<void(const std::vector<QUrl> &)> reveal)
    : m_parts(parts)
    , m_prompts(prompts)
    , m_folderAccess(folderAccess)
    , m_defaults(defaults)
    , m_reveal(std::move(reveal))
{
}

// Worked out anew on each call from the list's state and the loaded track, so two calls around a
// change of selection can differ. The result can be empty.
std::vector<QUrl> SessionCommands::actionTargets() const
{
    return m_parts.list.actionTargets(m_parts.playback.playingID());
}

void SessionCommands::revealFile(const QUrl &url)
{
    if (url.isLocalFile() && m_reveal)
        m_reveal({url});
}

// The result tells the caller whether to pass the key on. It is true for a stroke whose command
// then found nothing to do, such as a seek with no track loaded.
bool SessionCommands::handleKey(const KeyStroke &stroke)
{
    const std::optional<Command> command = m_parts.keys.commands().command(stroke);
    if (!command)
        return false;
    // Escape belongs to whoever else wants it unless the lightbox is open.
    if (command->kind == Command::Kind::dismiss && !m_parts.shell.isLightboxShown())
        return false;
    perform(*command);
    return true;
}

void SessionCommands::perform(const Command &command)
{
    SessionList &list = m_parts.list;
    SessionPlayback &playback = m_parts.playback;
    ShellState &shell = m_parts.shell;
    // `tracks` and `playingID` are references to live state, not copies. A call such as `play` or
    // `select` may change what they show, so each case reads what it needs before it acts.
    const std::vector<Track> &tracks = list.tracks();
    const std::optional<QUrl> &playingID = playback.playingID();
    using Kind = Command::Kind;
    // Each case returns by itself and there is no default, so a new kind of command needs its own
    // case here or it does nothing.
    switch (command.kind) {
    case Kind::seek: {
        if (!playingID)
            return;
        // The sign of the step is its direction. With "seekStep" at 5, a command of -10 becomes -5
        // and one of +10 becomes +5, while a command of 30 keeps its 30. Comparing for equality
        // works because 10 is exact in a double.
        double step = command.seconds();
        if (std::fabs(step) == plainSeekStep)
            step = std::copysign(m_defaults.number(K::seekStep), step);
        playback.skip(step);
        return;
    }
    case Kind::jump:
        playback.seek(command.fraction());
        return;
    case Kind::volume:
        // The sum is held between 0 and 1, so a step of 0.1 from 0.95 ends at 1.0 and does not
        // overshoot.
        playback.setVolume(std::clamp(playback.volume() + command.volumeStep(), 0.0f, 1.0f));
        return;
    case Kind::moveSelection: {
        // The step starts at the cursor track, or at the loaded track when there is no cursor. It
        // counts rows of the visible order, so filtered and sorted lists move as they are seen.
        const std::optional<QUrl> from = list.selectedID() ? list.selectedID() : playingID;
        const auto to = TrackNavigator::clampedStep(from, tracks, list.order(), command.rows());
        list.select(to ? std::optional(tracks[*to].url) : std::nullopt);
        return;
    }
    case Kind::send:
        m_parts.fileWork.sendToSlot(command.slot(), command.opposite());
        return;
    case Kind::rate:
        m_parts.tagWork.rate(actionTargets(), command.stars());
        return;
    case Kind::playPause:
        playback.togglePlayPause();
        return;
    case Kind::previousTrack:
        // Neighbours are looked up in the playback order, which need not be the visible one. The
        // result is a position in `tracks`, hence the lookup of its URL.
        if (const auto previous =
                Playlist::adjacentTrack(playingID, tracks, playback.playbackOrder(), -1, playback.repeatMode(), false))
            playback.play(tracks[*previous].url);
        else
            playback.seek(0); // the start of the list: the loaded track starts again
        return;
    // Unlike the previous command, this one has no fallback: with no track to go on to, the loaded
    // one is left as it is.
    case Kind::nextTrack:
        if (const auto next = Playlist::adjacentTrack(playingID, tracks, playback.playbackOrder(), +1, playback.repeatMode(), false))
            playback.play(tracks[*next].url);
        return;
    case Kind::playSelected:
        if (list.selectedID())
            playback.play(*list.selectedID());
        return;
    case Kind::showPlaying:
        if (playingID) {
            list.select(playingID);
            // A request is a counter, not a flag: each press gives a new value, so the list is
            // asked to scroll again even when the selection was already on this track.
            list.setScrollRequest(list.scrollRequest() + 1);
        }
        return;
    case Kind::revealInFinder: {
        // The selection, else the loaded track; in playlist order, and only what is still in
        // the playlist.
        QSet<QUrl> wanted = list.selectedIDs();
        if (wanted.isEmpty() && playingID)
            wanted.insert(*playingID);
        std::vector<QUrl> urls;
        for (const Track &t : tracks) {
            // Comparing addresses works only because `tracks` is the list's own vector; over a
            // copy nothing would match. It keeps just the entry the playlist looks up for that
            // URL, so a URL is not added twice.
            if (wanted.contains(t.url) && list.playlistTrack(t.url) == &t)
                urls.push_back(t.url);
        }
        if (!urls.empty() && m_reveal)
            m_reveal(urls);
        return;
    }
    case Kind::toggleShuffle:
        playback.setIsShuffling(!playback.isShuffling());
        return;
    case Kind::cycleRepeat:
        playback.setRepeatMode(nextRepeatMode(playback.repeatMode()));
        return;
    case Kind::toggleSkim:
        playback.toggleSkim();
        return;
    case Kind::trash:
        m_parts.fileWork.trash(actionTargets());
        return;
    case Kind::removeFromPlaylist:
        m_parts.fileWork.removeFromPlaylist(actionTargets());
        return;
    case Kind::clearPlaylist:
        m_parts.fileWork.clearPlaylist();
        return;
    case Kind::undo:
        m_parts.undo.undo();
        return;
    case Kind::redo:
        m_parts.undo.redo();
        return;
    case Kind::toggleDestinations:
        shell.setShowsDestinations(!shell.showsDestinations());
        return;
    case Kind::filter:
        shell.setFilterFocusRequest(shell.filterFocusRequest() + 1);
        return;
    case Kind::toggleCompact:
        // Read again after the switch: going compact closes an open lightbox, leaving compact
        // touches nothing else.
        shell.setIsCompact(!shell.isCompact());
        if (shell.isCompact() && shell.isLightboxShown())
            shell.setIsLightboxShown(false);
        return;
    case Kind::dismiss:
        if (shell.isLightboxShown())
            shell.setIsLightboxShown(false);
        return;
    case Kind::properties:
        // Without a cursor track the counter stays put, so no properties are asked for.
        if (list.cursorTrack(playingID))
            shell.setPropertiesRequest(shell.propertiesRequest() + 1);
        return;
    }
}

void SessionCommands::requestAnalyze()
{
    SessionList &list = m_parts.list;
    const std::optional<QUrl> &playingID = m_parts.playback.playingID();
    // Nothing selected: everything shown is.
    if (list.selectedTracks(playingID).empty()) {
        // Gathered from the visible order, whose entries are positions in `tracks`, so a track
        // hidden by the filter is not selected.
        QSet<QUrl> all;
        for (const TrackIndex i : list.order())
            all.insert(list.tracks()[i].url);
        list.setSelectedIDs(std::move(all));
    }
    // Asked a second time because the selection may just have been filled. With an empty list
    // there is still nothing selected, and the sheet is not requested.
    if (!list.selectedTracks(playingID).empty())
        m_parts.shell.setAnalyzeRequest(m_parts.shell.analyzeRequest() + 1);
}

// Each entry works on the action targets as they are when it is chosen.
void SessionCommands::handleMenuAction(const TrackMenuAction &action)
{
    using Kind = TrackMenuAction::Kind;
    ShellState &shell = m_parts.shell;
    // Taken once: a panel or an access prompt may come between the choice and the send.
    const std::vector<QUrl> targets = actionTargets();
    switch (action.kind) {
    case Kind::send:
        // The slot comes from the menu entry as a plain number, so it must lie from 0 to
        // `slotCount` - 1 before it is passed on.
        if (action.slot < 0 || action.slot >= Destinations::slotCount || targets.empty())
            return;
        m_parts.fileWork.sendToAssignedSlot(action.slot, action.mode, targets);
        return;
    case Kind::chooseFolder: {
        if (targets.empty())
            return;
        const bool copies = action.mode == TransferMode::copy;
        FolderPanel panel;
        panel.message = copies ? QStringLiteral("Choose where to copy the tracks")
                               : QStringLiteral("Choose where to move the tracks");
        panel.prompt = copies ? QStringLiteral("Copy here") : QStringLiteral("Move here");
        panel.canCreateFolders = true;
        // Gives no folder when the user backs out; then neither access is granted nor a file sent.
        const std::optional<QUrl> folder = m_prompts.chooseFolder(panel);
        if (!folder)
            return;
        // Chosen by the user, so it stays usable in later runs.
        m_folderAccess.grant({*folder});
        // Sends the `targets` taken before the panel opened, so a selection changed meanwhile does
        // not alter what goes.
        m_parts.fileWork.send(targets, *folder, DestinationSlot::defaultLabel(*folder), action.mode);
        return;
    }
    case Kind::markHeard:
        if (!targets.empty())
            m_parts.heard.markHeard(targets, action.heard);
        return;
    case Kind::rate:
        if (!targets.empty())
            m_parts.tagWork.rate(targets, action.stars);
        return;
    case Kind::play:
        // The cursor track of a selection, not the first selected one.
        if (m_parts.list.selectedID())
            m_parts.playback.play(*m_parts.list.selectedID());
        else if (!targets.empty())
            m_parts.playback.play(targets.front());
        return;
    case Kind::reveal:
        // Shared with the key command, which works out its own tracks from the selection, else the
        // loaded track; `targets` is not used here.
        perform(Command::revealInFinder());
        return;
    case Kind::removeFromPlaylist:
        m_parts.fileWork.removeFromPlaylist(targets);
        return;
    case Kind::trash:
        m_parts.fileWork.trash(targets);
        return;
    case Kind::properties:
        perform(Command::properties());
        return;
    // The request carries no tracks: `targets` only decides whether to ask at all. The same holds
    // for the analysis and the two conversion entries below.
    case Kind::renameFromTags:
        if (!targets.empty())
            shell.setRenameRequest(shell.renameRequest() + 1);
        return;
    case Kind::analyzeMusic:
        if (!targets.empty())
            shell.setAnalyzeRequest(shell.analyzeRequest() + 1);
        return;
    case Kind::convertLast:
        if (!targets.empty())
            shell.setConvertLastRequest(shell.convertLastRequest() + 1);
        return;
    case Kind::convertOptions:
        if (!targets.empty())
            shell.setConvertOptionsRequest(shell.convertOptionsRequest() + 1);
        return;
    }
}

} // namespace moravel
