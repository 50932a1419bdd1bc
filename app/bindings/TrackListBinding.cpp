/*
 * Carries the session's list state into the track table, and the table's actions back into the
 * session. Signals only note what changed and start a zero-length timer, so a burst of them ends
 * in one pass of updateNow(), which builds a full value and hands it to the table. Two shortcuts
 * run a waiting pass early: an event that draws or reads rows, and a rebuild after a filter edit.
 * Between passes, m_merged collects the positions of tracks changed in place, while m_wholeList
 * says that positions are not enough and the whole list must be looked at.
 */
#include "app/bindings/TrackListBinding.h"

#include "app/tracklist/TrackTableView.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"

#include <QEvent>
#include <QHeaderView>

#include <utility>

namespace moravel {

namespace {

// The events on which the table draws rows or reads them for the user.
bool readsRows(QEvent::Type type)
{
    switch (type) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

TrackListBinding::TrackListBinding(PlayerSession &session, UserDefaults &defaults, TrackTableView &table, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_defaults(defaults)
    , m_table(table)
{
    m_pending.setSingleShot(true);
    // A zero interval fires once the event loop has worked through the events already waiting, so
    // signals sent in one go share a pass.
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &TrackListBinding::updateNow);

    const auto ask = [this] { schedule(); };
    // A merge tells both with the same positions: they are taken from the first.
    connect(&session, &PlayerSession::tracksChanged, this, [this] {
        noteTracks(true);
        schedule();
    });
    connect(&session, &PlayerSession::orderChanged, this, [this] {
        noteTracks(false);
        schedule();
    });
    connect(&session, &PlayerSession::groupsChanged, this, [this] {
        m_wholeList = true;
        schedule();
    });
    // The list rebuilt for a new filter text is shown at once: the window paints the field and
    // the status text soon after, and the list would otherwise wait for the paint after that
    // one. Other rebuilds (a regroup taken after a load) leave their pass to the event loop,
    // so that the main thread's work comes in shorter stretches.
    connect(&session, &PlayerSession::filterTextChanged, this, [this] { m_filterEdited = true; });
    // The exchange stands first so that each rebuild uses up the flag, even with no pass waiting.
    // Otherwise a later, unrelated rebuild would be taken for the filter's.
    connect(&session, &PlayerSession::orderRebuilt, this, [this] {
        if (std::exchange(m_filterEdited, false) && m_pending.isActive())
            updateNow();
    });
    for (const auto signal : {&PlayerSession::sortChanged, &PlayerSession::selectedIDsChanged,
                              &PlayerSession::selectedIDChanged, &PlayerSession::scrollRequestChanged,
                              &PlayerSession::staleCoversChanged, &PlayerSession::playingIDChanged,
                              &PlayerSession::isPlayingChanged, &PlayerSession::heardIDsChanged,
                              &PlayerSession::analyzingURLChanged})
        connect(&session, signal, this, ask);
    // Settings the table does not show cause no pass.
    connect(&defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (showsSetting(key))
            schedule();
    });
    table.setCallbacks(callbacks(session));
    // In a Qt scroll area painting and mouse events go to the viewport, and key presses to the
    // widget itself, so both are watched, for the table and for its header.
    for (QObject *watched : std::initializer_list<QObject *>{&table, table.viewport(), table.header(), table.header()->viewport()})
        watched->installEventFilter(this);
    updateNow();
}

// Runs a waiting pass before the table handles the event, so that a click or a paint never meets
// rows older than the session's. The event itself then goes on as usual. Events arriving from
// inside a pass are left alone, as the table is then halfway through its update.
bool TrackListBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pending.isActive() && !m_inPass && readsRows(event->type()))
        updateNow();
    return QObject::eventFilter(watched, event);
}

void TrackListBinding::schedule()
{
    if (!m_pending.isActive())
        m_pending.start();
}

// Adds one change to what the next pass must look at. Merges of positions 4 and 5, then of 9,
// leave 4, 5, 9; a change without merged positions turns the pass into one over the whole list,
// and nothing more needs noting until it has run.
void TrackListBinding::noteTracks(bool takePositions)
{
    if (m_wholeList)
        return;
    if (const std::optional<TrackIndices> &merged = m_session.mergedPositions()) {
        if (takePositions)
            m_merged.insert(m_merged.end(), merged->begin(), merged->end());
    } else {
        m_wholeList = true;
    }
}

void TrackListBinding::updateNow()
{
    // Stopped first, so that a change scheduled during the pass starts the timer again.
    m_pending.stop();
    // The old value is put back at the end, so a pass nested in another does not clear the flag
    // for the outer one.
    const bool wasInPass = std::exchange(m_inPass, true);
    TrackTableValue v = value(m_session, m_defaults);
    // Without this the value does not limit the changes to certain positions. The span points into
    // m_merged, which may therefore be cleared only after updateTable.
    if (!m_wholeList)
        v.changedPositions = std::span<const TrackIndex>(m_merged);
    m_table.updateTable(v);
    m_wholeList = false;
    m_merged.clear();
    ++m_passes;
    m_inPass = wasInPass;
}

TrackTableCallbacks TrackListBinding::callbacks(PlayerSession &session)
{
    TrackTableCallbacks c;
    c.onSelect = [&session](const QSet<QUrl> &selected, const std::optional<QUrl> &cursor) {
        // Selection and cursor are two changes with a signal each, but the table gets both in one
        // pass.
        session.setSelectedIDs(selected);
        session.setSelectedID(cursor);
    };
    c.onPickAlbum = [&session](const QSet<QUrl> &album) { session.setPickedAlbum(album); };
    c.onSort = [&session](const TrackSort &sort) {
        // The sort is set before the refresh, which is to order the list by the new one.
        session.setSort(sort);
        session.refreshOrder();
    };
    c.onPlay = [&session](const QUrl &track) { session.play(track); };
    c.onPlayGroup = [&session](const AlbumGrouping::Group &album) { session.playGroup(album); };
    c.onRate = [&session](const QUrl &track, int stars) { session.rate({track}, stars); };
    c.onReorder = [&session](const std::vector<QUrl> &tracks, const std::optional<QUrl> &before) {
        session.moveTracks(tracks, before);
    };
    c.menuContext = [&session] {
        return TrackMenuContext{session.menuDestinations(), session.keyBindings(), session.heardIDs()};
    };
    c.onMenu = [&session](const TrackMenuAction &action) { session.handleMenuAction(action); };
    return c;
}

// Reads everything the table shows in one go. The playlist pointer and positionOf refer to the
// session itself, so the session must outlive any use of the value.
TrackTableValue TrackListBinding::value(const PlayerSession &session, const UserDefaults &defaults)
{
    TrackTableValue v;
    v.playlist = &session.tracks();
    v.order = session.order();
    v.groups = session.groups();
    v.positionOf = [&session](const QUrl &url) { return session.playlistPosition(url); };
    v.playingID = session.playingID();
    v.selectedIDs = session.selectedIDs();
    v.cursorID = session.selectedID();
    v.sort = session.sort();
    v.scrollRequest = session.scrollRequest();
    v.analyzing = session.analyzingURL();
    v.heard = dimmedTracks(defaults.boolean(SettingKey::dimHeard), session.heardIDs());
    v.showsCovers = defaults.boolean(SettingKey::showsCovers);
    v.staleCovers = session.staleCovers();
    v.rowHeight = rowHeight(defaults.string(SettingKey::rowDensity));
    v.textSize = defaults.number(SettingKey::listTextSize);
    v.keyStyle.showsColors = defaults.boolean(SettingKey::colorKeys);
    v.keyStyle.energyBoost = defaults.boolean(SettingKey::mixEnergyBoost);
    v.canReorder = session.canReorder();
    const bool highlights = defaults.boolean(SettingKey::highlightMixingKeys);
    // The check for a playing track guards the dereference on the next line, and a paused or
    // stopped player leaves the mix key unset.
    if (highlights && session.isPlaying() && session.playingID())
        v.keyStyle.mixKey = mixKey(highlights, session.isPlaying(), session.track(*session.playingID()));
    return v;
}

// Any text other than the two named ones, an empty one included, gives the middle height of 24.
double TrackListBinding::rowHeight(const QString &density)
{
    if (density == QLatin1String("compact"))
        return 20;
    if (density == QLatin1String("comfortable"))
        return 28;
    return 24;
}

QSet<QUrl> TrackListBinding::dimmedTracks(bool dimHeard, const QSet<QUrl> &heard)
{
    return dimHeard ? heard : QSet<QUrl>();
}

// Gives no key as soon as one condition fails, including when the playing track was not found in
// the playlist.
std::optional<CamelotKey> TrackListBinding::mixKey(bool highlightMixingKeys, bool isPlaying,
                                                   const std::optional<Track> &playing)
{
    if (!highlightMixingKeys || !isPlaying || !playing)
        return std::nullopt;
    return playing->camelotKey();
}

bool TrackListBinding::showsSetting(const QString &key)
{
    // These are the settings that value() reads. One added there must be added here too, or the
    // table will not follow its changes until something else causes a pass.
    for (const QString *shown : {&SettingKey::dimHeard, &SettingKey::showsCovers, &SettingKey::rowDensity,
                                 &SettingKey::listTextSize, &SettingKey::colorKeys, &SettingKey::highlightMixingKeys,
                                 &SettingKey::mixEnergyBoost})
        if (key == *shown)
            return true;
    return false;
}

} // namespace moravel
