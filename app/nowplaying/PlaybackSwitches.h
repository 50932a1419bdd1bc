#pragma once

#include "app/look/SwitchButton.h"
#include "app/nowplaying/NowPlayingRules.h"

#include <QWidget>

#include <functional>

namespace moravel {

// A switch button that shows one of the playback modes and asks to flip it when clicked. Its
// face (symbol, label, on) comes from NowPlayingRules for the mode it is handed.
class ModeSwitch : public SwitchButton {
    Q_OBJECT

public:
    explicit ModeSwitch(QWidget *parent = nullptr);

    // What a click asks for (none: a click does nothing).
    void setOnFlip(std::function<void()> onFlip) { m_onFlip = std::move(onFlip); }

private:
    std::function<void()> m_onFlip;
};

class ShuffleSwitch : public ModeSwitch {
    Q_OBJECT

public:
    explicit ShuffleSwitch(QWidget *parent = nullptr);
    void setShuffling(bool isShuffling);
};

// Off → all → one → off; "repeat.1" only while one track repeats.
class RepeatSwitch : public ModeSwitch {
    Q_OBJECT

public:
    explicit RepeatSwitch(QWidget *parent = nullptr);
    void setRepeatMode(RepeatMode mode);
};

class SkimSwitch : public ModeSwitch {
    Q_OBJECT

public:
    explicit SkimSwitch(QWidget *parent = nullptr);
    void setSkimming(bool isSkimming);
};

// The skim, shuffle and repeat switches side by side, without space between them.
class PlaybackSwitches : public QWidget {
    Q_OBJECT

public:
    explicit PlaybackSwitches(QWidget *parent = nullptr);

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
