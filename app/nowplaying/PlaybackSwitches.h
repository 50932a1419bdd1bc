#pragma once

#include "app/look/SwitchButton.h"
#include "app/nowplaying/NowPlayingRules.h"

#include <QWidget>

namespace moravel {

class PlayerSession;

// A switch button that shows one of the session's playback modes and flips it when clicked.
// Its face (symbol, label, on) comes from NowPlayingRules and follows the session.
class ShuffleSwitch : public SwitchButton {
    Q_OBJECT

public:
    explicit ShuffleSwitch(PlayerSession &session, QWidget *parent = nullptr);

private:
    PlayerSession &m_session;
};

// Off → all → one → off; "repeat.1" only while one track repeats.
class RepeatSwitch : public SwitchButton {
    Q_OBJECT

public:
    explicit RepeatSwitch(PlayerSession &session, QWidget *parent = nullptr);

private:
    PlayerSession &m_session;
};

class SkimSwitch : public SwitchButton {
    Q_OBJECT

public:
    explicit SkimSwitch(PlayerSession &session, QWidget *parent = nullptr);

private:
    PlayerSession &m_session;
};

// The skim, shuffle and repeat switches side by side, without space between them.
class PlaybackSwitches : public QWidget {
    Q_OBJECT

public:
    explicit PlaybackSwitches(PlayerSession &session, QWidget *parent = nullptr);

    SkimSwitch *skim() const { return m_skim; }
    ShuffleSwitch *shuffle() const { return m_shuffle; }
    RepeatSwitch *repeat() const { return m_repeat; }

private:
    SkimSwitch *m_skim;
    ShuffleSwitch *m_shuffle;
    RepeatSwitch *m_repeat;
};

// Puts a face on a switch button.
void showFace(SwitchButton &button, const NowPlayingRules::SwitchFace &face);

} // namespace moravel
