/*
 * Shows the skim, shuffle and repeat modes as a row of switch buttons. A mode comes in through a
 * switch's setter, is turned into a face by NowPlayingRules and applied by showFace; a click goes
 * out through the switch's m_onFlip.
 */
#include "app/nowplaying/PlaybackSwitches.h"

#include <QHBoxLayout>

namespace moravel {

void showFace(SwitchButton &button, const NowPlayingRules::SwitchFace &face)
{
    // Symbol and label are set just when they differ, so repeating a state does not set them
    // again.
    if (button.symbol() != face.symbol)
        button.setSymbol(face.symbol);
    if (button.label() != face.label)
        button.setLabel(face.label);
    button.setOn(face.isOn);
}

// The base starts with an empty symbol and label; the derived constructors fill them in by setting
// their off state.
ModeSwitch::ModeSwitch(QWidget *parent)
    : SwitchButton(QString(), QString(), false, parent)
{
    // m_onFlip is read at click time, so it can be assigned after construction; until then a click
    // calls nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onFlip)
            m_onFlip();
    });
}

ShuffleSwitch::ShuffleSwitch(QWidget *parent)
    : ModeSwitch(parent)
{
    setShuffling(false);
}

void ShuffleSwitch::setShuffling(bool isShuffling)
{
    showFace(*this, NowPlayingRules::shuffleSwitch(isShuffling));
}

RepeatSwitch::RepeatSwitch(QWidget *parent)
    : ModeSwitch(parent)
{
    setRepeatMode(RepeatMode::off);
}

void RepeatSwitch::setRepeatMode(RepeatMode mode)
{
    showFace(*this, NowPlayingRules::repeatSwitch(mode));
}

SkimSwitch::SkimSwitch(QWidget *parent)
    : ModeSwitch(parent)
{
    setSkimming(false);
}

void SkimSwitch::setSkimming(bool isSkimming)
{
    showFace(*this, NowPlayingRules::skimSwitch(isSkimming));
}

PlaybackSwitches::PlaybackSwitches(QWidget *parent)
    : QWidget(parent)
    , m_skim(new SkimSwitch)
    , m_shuffle(new ShuffleSwitch)
    , m_repeat(new RepeatSwitch)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_skim);
    row->addWidget(m_shuffle);
    row->addWidget(m_repeat);
}

} // namespace moravel
