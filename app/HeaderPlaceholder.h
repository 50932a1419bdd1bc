#pragma once

#include <QTimer>
#include <QWidget>

namespace moravel {

class PlayButton;
class PlayerSession;

// Stands in the place of the now-playing header until it is built: the loaded track's title
// and the play button, which shows pause while playing. 72 points high; its object name is
// "NowPlayingHeader".
class HeaderPlaceholder : public QWidget {
    Q_OBJECT

public:
    static constexpr int bandHeight = 72;

    explicit HeaderPlaceholder(PlayerSession &session, QWidget *parent = nullptr);

    PlayButton *playButton() const { return m_play; }
    QString shownTitle() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    PlayerSession &m_session;
    PlayButton *m_play;
    QString m_title;
    QTimer m_refresh;
};

} // namespace moravel
