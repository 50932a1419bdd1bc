#pragma once

#include "app/waveformpane/WaveformPaneRules.h"

class QWidget;

namespace moravel {

class PlayerSession;
class UserDefaults;
class WaveformPane;

// The one place the waveform pane meets the program: its settings in the user's settings
// store, its preview on the session's loaded track, and the session's cache calls. The pane
// follows every change of those settings and of the playing track while it lives.
WaveformPane *makeWaveformPane(PlayerSession &session, UserDefaults &settings, QWidget *parent = nullptr);

// The pane's settings as the store holds them, registered defaults included; a value of the
// wrong type reads as the pane's default.
WaveformPaneSettings waveformPaneSettings(const UserDefaults &settings);
// What the preview shows of the session now.
WaveformPreviewSource waveformPreviewSource(const PlayerSession &session);

} // namespace moravel
