#pragma once

#include <QListWidget>

namespace moravel {

class PlayerSession;

// Stands in the place of the track table until it is built: the visible list's titles, one a
// row, the playing track in bold; selecting rows selects the tracks, a double-click plays one.
// Its object name is "TrackTableView".
class TrackListPlaceholder : public QListWidget {
    Q_OBJECT

public:
    explicit TrackListPlaceholder(PlayerSession &session, QWidget *parent = nullptr);

private:
    void reload();
    void markPlaying();
    void selectionToSession();

    PlayerSession &m_session;
    bool m_reloading = false;
};

} // namespace moravel
