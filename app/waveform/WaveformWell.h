#pragma once

#include "app/waveform/WaveformLayout.h"
#include "core/tracks/Track.h"

#include <QStringView>
#include <QWidget>

#include <optional>

namespace moravel {

class UserDefaults;
class WaveformView;

// The waveform of the playing track, as the main window and the compact player show it: one
// WaveformView that fills the well, handed the inputs made of the playing track's waveform,
// position and tags and the waveform settings (the rules below); a click on it asks to seek.
// It has no size of its own and keeps no state: it is handed fresh inputs whenever one of
// them changes, and the view redoes only what changed. Main thread only.
class WaveformWell : public QWidget {
    Q_OBJECT

public:
    explicit WaveformWell(QWidget *parent = nullptr);

    WaveformView &view() const { return *m_view; }
    void setInputs(const WaveformWellView &inputs);

    // The look the four waveform settings of `defaults` describe; unknown or malformed values
    // give each setting's default.
    static WaveformLook look(const UserDefaults &defaults);
    // Whether the inputs read this setting (the four of the look and "readouts").
    static bool readsSetting(const QString &key);
    // The "readouts" setting of `defaults`, or the default corners when none is stored.
    static QString readoutSetting(const UserDefaults &defaults);

    // The played fraction: the position over the duration while the duration is above 0, else 0;
    // anything but a finite number counts as 0.
    static double progress(double position, double duration);

    // The four corner texts for the playing track (none without one), by the corners the
    // "readouts" setting names, with the track's measured loudness and the position and duration
    // in seconds.
    static WaveformCornerTexts cornerTexts(const std::optional<Track> &playing, QStringView readoutSetting,
                                           std::optional<double> loudness, double position, double duration);

    // The quality corner of the well: the bit depth of a lossless track or the bitrate of another,
    // then the sample rate, as in 320 kbps · 44.1 kHz or 24 bit · 96 kHz.
    static std::optional<QString> qualityText(const Track &track);

private:
    WaveformView *m_view;
};

} // namespace moravel
