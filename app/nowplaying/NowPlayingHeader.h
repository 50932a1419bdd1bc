#pragma once

#include "app/nowplaying/NowPlayingRules.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace moravel {

class CoverArt;
class OneLineText;
class PlaybackSwitches;
class PlayButton;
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
// acts as on a title bar. It shows what it is handed: the loaded track, the transport, the
// cover; the time, the switches and the volume are parts handed their own values.
class NowPlayingHeader : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        NowPlayingRules::TransportCallbacks transport;
        // The cover asks for the large view.
        std::function<void()> openLightbox;
    };

    // `defaults` holds the double-click setting and must outlive the header.
    explicit NowPlayingHeader(const UserDefaults &defaults, QWidget *parent = nullptr);

    void setTrack(const NowPlayingRules::LoadedTrack &loaded);
    void setTransport(const NowPlayingRules::Transport &transport);
    void setArtwork(const QImage &artwork);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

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
    Callbacks m_callbacks;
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
