#pragma once

#include <QWidget>

namespace moravel {

class CoverArt;
class OneLineText;
class PlaybackSwitches;
class PlayButton;
class PlayerSession;
class TimeReadout;
class TrackTitle;
class TransportButton;
class UserDefaults;
class VolumeControl;
class WindowDragArea;

// The band across the top of the full window, 72 points high on `Theme::surfaceRaised`: on the
// left the cover (it opens the lightbox), the loaded track's title and a line about it; in the
// middle previous, play and next; on the right the time, the skim, shuffle and repeat switches
// and the volume. Dragging the band's empty parts moves the window, and a double-click there
// acts as on a title bar. Everything follows the session; the header keeps no state.
class NowPlayingHeader : public QWidget {
    Q_OBJECT

public:
    // `defaults` holds the double-click setting; both must outlive the header.
    NowPlayingHeader(PlayerSession &session, const UserDefaults &defaults, QWidget *parent = nullptr);

    CoverArt *cover() const { return m_cover; }
    TrackTitle *title() const { return m_title; }
    OneLineText *subtitle() const { return m_subtitle; }
    TransportButton *previous() const { return m_previous; }
    PlayButton *play() const { return m_play; }
    TransportButton *next() const { return m_next; }
    TimeReadout *time() const { return m_time; }
    PlaybackSwitches *switches() const { return m_switches; }
    VolumeControl *volume() const { return m_volume; }
    WindowDragArea *dragArea() const { return m_drag; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showTrack();
    void showTransport();

    PlayerSession &m_session;
    CoverArt *m_cover;
    TrackTitle *m_title;
    OneLineText *m_subtitle;
    TransportButton *m_previous;
    PlayButton *m_play;
    TransportButton *m_next;
    TimeReadout *m_time;
    PlaybackSwitches *m_switches;
    VolumeControl *m_volume;
    WindowDragArea *m_drag;
};

} // namespace moravel
