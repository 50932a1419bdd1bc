#pragma once

#include "app/nowplaying/NowPlayingRules.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace moravel {

class CoverArt;
class OneLineText;
class PlayButton;
class QuietButton;
class RepeatSwitch;
class ShuffleSwitch;
class TimeReadout;
class TrackTitle;
class TransportButton;
class UserDefaults;
class VolumeControl;
class WindowDragArea;

// The compact player that takes the whole window in compact mode, on `Theme::surfaceRaised`: a
// 64-point row with the cover (it does not open the lightbox), the title and artist of the
// loaded track, previous, play and next, and the time; under it the waveform well, 48 points
// high. Dragging the title column moves the window; a double-click there does nothing.
class CompactPlayer : public QWidget {
    Q_OBJECT

public:
    // `well` is the waveform well it shows (taken over); none leaves the band empty.
    explicit CompactPlayer(const UserDefaults &defaults, QWidget *well = nullptr, QWidget *parent = nullptr);

    void setTrack(const NowPlayingRules::LoadedTrack &loaded);
    void setTransport(const NowPlayingRules::Transport &transport);
    void setArtwork(const QImage &artwork);
    void setCallbacks(NowPlayingRules::TransportCallbacks callbacks) { m_callbacks = std::move(callbacks); }

    CoverArt *cover() const { return m_cover; }
    TrackTitle *title() const { return m_title; }
    OneLineText *artist() const { return m_artist; }
    TransportButton *previous() const { return m_previous; }
    PlayButton *play() const { return m_play; }
    TransportButton *next() const { return m_next; }
    TimeReadout *time() const { return m_time; }
    QWidget *titleColumn() const { return m_titleColumn; }
    WindowDragArea *dragArea() const { return m_drag; }
    QWidget *well() const { return m_well; }
    // Puts another waveform well in its band (the one there goes).
    void setWell(QWidget *well);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NowPlayingRules::TransportCallbacks m_callbacks;
    QVBoxLayout *m_bands;
    CoverArt *m_cover;
    TrackTitle *m_title;
    OneLineText *m_artist;
    TransportButton *m_previous;
    PlayButton *m_play;
    TransportButton *m_next;
    TimeReadout *m_time;
    QWidget *m_titleColumn;
    WindowDragArea *m_drag;
    QWidget *m_well = nullptr;
};

// The window toolbar's content in compact mode, 40 points high on `Theme::surfaceRaised`: the
// shuffle and repeat switches, the volume, and the button back to the full window, on the
// trailing side.
class CompactToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 40;

    explicit CompactToolbar(QWidget *parent = nullptr);

    // What the button back to the full window asks for.
    void setOnExpand(std::function<void()> onExpand) { m_onExpand = std::move(onExpand); }

    ShuffleSwitch *shuffle() const { return m_shuffle; }
    RepeatSwitch *repeat() const { return m_repeat; }
    VolumeControl *volume() const { return m_volume; }
    QuietButton *expand() const { return m_expand; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShuffleSwitch *m_shuffle;
    RepeatSwitch *m_repeat;
    VolumeControl *m_volume;
    QuietButton *m_expand;
    std::function<void()> m_onExpand;
};

} // namespace moravel
