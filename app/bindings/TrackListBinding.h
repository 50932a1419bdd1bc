#pragma once

#include "app/tracklist/TrackTableValue.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace moravel {

class PlayerSession;
class TrackTableView;
class UserDefaults;

// Keeps the track table in line with the session and the settings it shows: the session's
// visible order with its selection, playing, heard and analysed tracks, sort, scroll and cover
// requests, and the list settings ("dimHeard", "showsCovers", "rowDensity", "listTextSize",
// "colorKeys", "highlightMixingKeys", "mixEnergyBoost"). Every change asks for an update pass;
// the changes of one turn of the event loop (a rebuild of the order notifies several
// properties) are gathered into one pass, run at the rebuild's end when the filter text
// changed. While the only changes of the tracks since the last pass are tags merged where they
// stand, the pass names the merged tracks to the table, so that it looks at those rows alone.
//
// The table reads the session's playlist itself, through the positions of its last pass: a
// pass still waiting runs before the table paints or takes the user's input, so that no row
// is drawn, clicked or dropped on as another track than the session now holds there. Main
// thread.
class TrackListBinding : public QObject {
    Q_OBJECT

public:
    // The session, the store and the table must outlive the binding.
    TrackListBinding(PlayerSession &session, UserDefaults &defaults, TrackTableView &table, QObject *parent = nullptr);

    // The table's value for the session and the settings as they are now; its lists point into
    // the session's, and its playlist is the session's own.
    static TrackTableValue value(const PlayerSession &session, const UserDefaults &defaults);

    // What the table reports, carried to the session: the selection and its cursor, the album
    // picked, the sort (the visible list is rebuilt), plays, star ratings, reorders and the
    // row menu's commands; and what the row menu reads of the session.
    static TrackTableCallbacks callbacks(PlayerSession &session);

    // Runs the pass now when one is asked for.
    void updateNow();
    // How many passes have run.
    int passes() const { return m_passes; }

    // The settings' rules, as plain functions.
    // "compact" 20, "comfortable" 28, anything else (the default "normal") 24.
    static double rowHeight(const QString &density);
    // The heard tracks drawn dimmed: none while "dimHeard" is off.
    static QSet<QUrl> dimmedTracks(bool dimHeard, const QSet<QUrl> &heard);
    // The key whose mixing partners keep their colour: the playing track's key while
    // "highlightMixingKeys" is on and playback runs; none when paused, when nothing is loaded,
    // or when the track has no key (a key tag that does not read as a key hides a measured one).
    static std::optional<CamelotKey> mixKey(bool highlightMixingKeys, bool isPlaying, const std::optional<Track> &playing);
    // Whether a change of this setting changes the table.
    static bool showsSetting(const QString &key);

protected:
    // Runs a waiting pass before the table, its viewport or its header handles an event that
    // draws or reads rows.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schedule();
    // A change of the tracks or the visible list: the merged positions (taken when asked), or
    // all of them.
    void noteTracks(bool takePositions);

    PlayerSession &m_session;
    UserDefaults &m_defaults;
    TrackTableView &m_table;
    QTimer m_pending;
    int m_passes = 0;
    bool m_inPass = false;
    // Since the last pass: whether anything of the tracks or the list may have changed beyond
    // the merged positions.
    bool m_wholeList = true;
    TrackIndices m_merged;
    // The filter text changed since the list was last rebuilt.
    bool m_filterEdited = false;
};

} // namespace moravel
