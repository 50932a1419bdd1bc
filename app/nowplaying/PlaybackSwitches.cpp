#include "app/nowplaying/PlaybackSwitches.h"

#include "session/PlayerSession.h"

#include <QHBoxLayout>

namespace moravel {

void showFace(SwitchButton &button, const NowPlayingRules::SwitchFace &face)
{
    if (button.symbol() != face.symbol)
        button.setSymbol(face.symbol);
    if (button.label() != face.label)
        button.setLabel(face.label);
    button.setOn(face.isOn);
}

ShuffleSwitch::ShuffleSwitch(PlayerSession &session, QWidget *parent)
    : SwitchButton(QString(), QString(), false, parent)
    , m_session(session)
{
    auto follow = [this] { showFace(*this, NowPlayingRules::shuffleSwitch(m_session.isShuffling())); };
    connect(&session, &PlayerSession::isShufflingChanged, this, follow);
    connect(this, &QAbstractButton::clicked, this, [this] { m_session.perform(Command::toggleShuffle()); });
    follow();
}

RepeatSwitch::RepeatSwitch(PlayerSession &session, QWidget *parent)
    : SwitchButton(QString(), QString(), false, parent)
    , m_session(session)
{
    auto follow = [this] { showFace(*this, NowPlayingRules::repeatSwitch(m_session.repeatMode())); };
    connect(&session, &PlayerSession::repeatModeChanged, this, follow);
    connect(this, &QAbstractButton::clicked, this, [this] { m_session.perform(Command::cycleRepeat()); });
    follow();
}

SkimSwitch::SkimSwitch(PlayerSession &session, QWidget *parent)
    : SwitchButton(QString(), QString(), false, parent)
    , m_session(session)
{
    auto follow = [this] { showFace(*this, NowPlayingRules::skimSwitch(m_session.isSkimming())); };
    connect(&session, &PlayerSession::isSkimmingChanged, this, follow);
    connect(this, &QAbstractButton::clicked, this, [this] { m_session.toggleSkim(); });
    follow();
}

PlaybackSwitches::PlaybackSwitches(PlayerSession &session, QWidget *parent)
    : QWidget(parent)
    , m_skim(new SkimSwitch(session))
    , m_shuffle(new ShuffleSwitch(session))
    , m_repeat(new RepeatSwitch(session))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_skim);
    row->addWidget(m_shuffle);
    row->addWidget(m_repeat);
}

} // namespace moravel
