/*
 * Builds the two parts of the compact window, the player and its toolbar, out of the shared
 * playback widgets. The player stacks a fixed row over a replaceable waveform band; callers push
 * track, transport state and artwork in through setters, and clicks go out through stored
 * callbacks. The toolbar wires only its expand button here and hands out its other controls
 * through accessors. Both widgets paint their whole background themselves.
 */
#include "app/compact/CompactPlayer.h"

#include "app/compact/WindowModeRules.h"
#include "app/look/FixedKeys.h"
#include "app/look/OneLineText.h"
#include "app/look/PlayButton.h"
#include "app/look/QuietButton.h"
#include "app/look/Theme.h"
#include "app/look/TrackTitle.h"
#include "app/look/TransportButton.h"
#include "app/look/WindowDragArea.h"
#include "app/nowplaying/CoverArt.h"
#include "app/nowplaying/NowPlayingRules.h"
#include "app/nowplaying/PlaybackSwitches.h"
#include "app/nowplaying/TimeReadout.h"
#include "app/nowplaying/VolumeControl.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace moravel {

namespace NPR = NowPlayingRules;

namespace {

QFont compactTitleFont()
{
    QFont font = Theme::system13();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// Members are initialised in the order the header declares them, so m_titleColumn must stay
// declared before m_drag, which receives it. The widgets start without a parent and get one when
// their layout is installed.
CompactPlayer::CompactPlayer(const UserDefaults &defaults, QWidget *well, QWidget *parent)
    : QWidget(parent)
    , m_bands(new QVBoxLayout(this))
    , m_cover(new CoverArt(NPR::compactCoverSize, {}))
    , m_title(new TrackTitle(compactTitleFont()))
    , m_artist(new OneLineText(Theme::system11(), ThemeColour::inkMuted))
    , m_previous(new TransportButton(QStringLiteral("backward.end.fill"),
                                     QStringLiteral("Previous track (") + FixedKeys::previousTrack() + QLatin1Char(')')))
    , m_play(new PlayButton(false))
    , m_next(new TransportButton(QStringLiteral("forward.end.fill"),
                                 QStringLiteral("Next track (") + FixedKeys::nextTrack() + QLatin1Char(')')))
    , m_time(new TimeReadout(Theme::mono11Medium(), ThemeColour::surfaceRaised))
    , m_titleColumn(new QWidget)
    , m_drag(new WindowDragArea(m_titleColumn, false, defaults))
{
    setObjectName(QStringLiteral("CompactPlayer"));
    // Qt no longer clears the background for this widget, so paintEvent must cover the whole
    // exposed area or old pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_bands->setContentsMargins(0, 0, 0, 0);
    m_bands->setSpacing(0);

    auto *top = new QWidget;
    top->setFixedHeight(WindowModeRules::compactRowHeight);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(m_cover);
    auto *lines = new QVBoxLayout(m_titleColumn);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // Equal stretches above and below keep the title and artist centred in the height of the row.
    lines->addStretch(1);
    lines->addWidget(m_title);
    lines->addWidget(m_artist);
    lines->addStretch(1);
    m_titleColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The only item in the row with a stretch factor, so the title column takes up the extra width
    // when the window is widened.
    row->addWidget(m_titleColumn, 1);
    auto *transport = new QHBoxLayout;
    transport->setSpacing(2);
    transport->addWidget(m_previous);
    transport->addWidget(m_play);
    transport->addWidget(m_next);
    row->addLayout(transport);
    row->addWidget(m_time);
    m_bands->addWidget(top);
    // Comes after the top row is added, because setWell appends to the end of m_bands.
    setWell(well);

    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        // The callback is looked up at the click, so setCallbacks may be called after
        // construction; until then a click does nothing.
        if (m_callbacks.previous)
            m_callbacks.previous();
    });
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.playPause)
            m_callbacks.playPause();
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.next)
            m_callbacks.next();
    });
    // Empty values put the labels and buttons into the state for nothing loaded, before a caller
    // sets anything.
    setTrack({});
    setTransport({});
}

void CompactPlayer::setArtwork(const QImage &artwork)
{
    m_cover->setImage(artwork);
}

void CompactPlayer::setWell(QWidget *well)
{
    if (m_well) {
        m_bands->removeWidget(m_well);
        // Removing a widget from a layout does not delete it, so the old well is deleted here.
        // Pointers to it that callers got from well() are invalid from then on.
        delete m_well;
    }
    // A blank widget stands in for a missing well, so the band keeps its height and the player
    // still fills 64 + 48 = 112 points.
    m_well = well ? well : new QWidget;
    m_well->setFixedHeight(WindowModeRules::compactWaveformHeight);
    m_bands->addWidget(m_well);
}

void CompactPlayer::setTrack(const NowPlayingRules::LoadedTrack &loaded)
{
    m_title->setTitle(NPR::title(loaded.track));
    m_artist->setText(NPR::artistLine(loaded.track));
}

void CompactPlayer::setTransport(const NowPlayingRules::Transport &transport)
{
    // Previous and next depend on the loaded track, while play depends on the number of visible
    // tracks, so play can be enabled with nothing loaded.
    const bool loaded = NPR::transportEnabled(transport.playingID);
    m_previous->setEnabled(loaded);
    m_next->setEnabled(loaded);
    m_play->setPlaying(transport.isPlaying);
    m_play->setEnabled(NPR::playEnabled(transport.visibleCount));
}

void CompactPlayer::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Theme::surfaceRaised());
}

CompactToolbar::CompactToolbar(QWidget *parent)
    : QWidget(parent)
    , m_shuffle(new ShuffleSwitch)
    , m_repeat(new RepeatSwitch)
    , m_volume(new VolumeControl)
    , m_expand(new QuietButton(QStringLiteral("rectangle.expand.vertical"),
                               QStringLiteral("Back to the full window (") + FixedKeys::compact() + QLatin1Char(')')))
{
    setObjectName(QStringLiteral("CompactToolbar"));
    // As in the player, this leaves the background entirely to paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(2);
    // The leading stretch takes the spare width and pushes the controls to the trailing side.
    row->addStretch(1);
    row->addWidget(m_shuffle);
    row->addWidget(m_repeat);
    row->addSpacing(6);
    row->addWidget(m_volume);
    row->addSpacing(6);
    row->addWidget(m_expand);
    connect(m_expand, &QAbstractButton::clicked, this, [this] {
        if (m_onExpand)
            m_onExpand();
    });
}

void CompactToolbar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Theme::surfaceRaised());
}

} // namespace moravel
