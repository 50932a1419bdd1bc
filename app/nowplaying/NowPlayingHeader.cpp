/*
 * Lays out the now-playing band once, in the constructor, and afterwards pushes values into the
 * child widgets. Data comes in through the three setters, which take their texts and enabled
 * states from NowPlayingRules. Control goes out the other way: clicks on the cover and the
 * transport buttons run the functions in m_callbacks. Those are looked up at the moment of the
 * click, so they may be set or replaced after construction, and an unset one makes the click do
 * nothing.
 */
#include "app/nowplaying/NowPlayingHeader.h"

#include "app/look/FixedKeys.h"
#include "app/look/OneLineText.h"
#include "app/look/PlayButton.h"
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

// A row of a group; the group's empty parts belong to the band (they take no clicks).
QHBoxLayout *groupRow(QWidget *group, int spacing)
{
    // Giving the layout its group as parent installs it there, and the group then owns it. The
    // margins are zeroed because the style's defaults would otherwise inset the contents.
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// A side group: it asks for no width of its own, so the two sides share what the middle leaves
// equally, but never less than their content needs.
class SideGroup : public QWidget {
public:
    SideGroup() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); }
    // The zero width hint keeps a long title from claiming more room than the other side. With a
    // middle 140 wide in a band of 1000, the margins (28) and two gaps (32) leave 800, so both
    // sides get 400. The minimum size hint is left alone, and it is what stops a side from
    // shrinking below its content.
    QSize sizeHint() const override { return {0, QWidget::sizeHint().height()}; }
};

} // namespace

NowPlayingHeader::NowPlayingHeader(const UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_cover(new CoverArt(NPR::headerCoverSize, [this] {
        if (m_callbacks.openLightbox)
            m_callbacks.openLightbox();
    }))
    , m_title(new TrackTitle(Theme::system15Semibold()))
    , m_subtitle(new OneLineText(Theme::system12(), ThemeColour::inkMuted))
    , m_previous(new TransportButton(QStringLiteral("backward.end.fill"),
                                     QStringLiteral("Previous track (") + FixedKeys::previousTrack() + QLatin1Char(')')))
    , m_play(new PlayButton(false))
    , m_next(new TransportButton(QStringLiteral("forward.end.fill"),
                                 QStringLiteral("Next track (") + FixedKeys::nextTrack() + QLatin1Char(')')))
    , m_time(new TimeReadout(Theme::mono13Medium(), ThemeColour::surfaceRaised))
    , m_switches(new PlaybackSwitches)
    , m_volume(new VolumeControl)
    , m_drag(new WindowDragArea(this, true, defaults))
{
    setObjectName(QStringLiteral("NowPlayingHeader"));
    // Qt does not clear the background of an opaque widget before painting, so paintEvent must
    // cover the whole exposed area or stale pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(NPR::headerHeight);

    // The widgets above were created without a parent; adding them to a layout installed on a
    // widget gives them one, and with it an owner.
    auto *bands = new QHBoxLayout(this);
    bands->setContentsMargins(8, 0, 20, 0);
    bands->setSpacing(16);

    // The left and right groups share the width the middle leaves, so the transport stays in
    // the middle of the band.
    auto *left = new SideGroup;
    QHBoxLayout *leftRow = groupRow(left, 12);
    leftRow->addWidget(m_cover);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    // Equal stretches above and below keep the two text lines together at the vertical centre of
    // the band.
    lines->addStretch(1);
    lines->addWidget(m_title);
    lines->addWidget(m_subtitle);
    lines->addStretch(1);
    leftRow->addLayout(lines, 1);

    auto *middle = new QWidget;
    QHBoxLayout *middleRow = groupRow(middle, 4);
    middleRow->addWidget(m_previous);
    middleRow->addWidget(m_play);
    middleRow->addWidget(m_next);

    auto *right = new SideGroup;
    QHBoxLayout *rightRow = groupRow(right, 12);
    // The leading stretch takes the spare width, which pushes the time, switches and volume to the
    // right edge.
    rightRow->addStretch(1);
    rightRow->addWidget(m_time);
    rightRow->addWidget(m_switches);
    rightRow->addWidget(m_volume);

    // The equal stretch factors of the sides and the zero of the middle do the sharing; changing
    // one moves the transport off its place.
    bands->addWidget(left, 1);
    bands->addWidget(middle, 0);
    bands->addWidget(right, 1);

    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.transport.previous)
            m_callbacks.transport.previous();
    });
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.transport.playPause)
            m_callbacks.transport.playPause();
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.transport.next)
            m_callbacks.transport.next();
    });
    // Puts the band in its empty state before the first real values arrive: "Nothing playing", the
    // empty-playlist hint, and the three transport buttons disabled.
    setTrack({});
    setTransport({});
}

void NowPlayingHeader::setArtwork(const QImage &artwork)
{
    m_cover->setImage(artwork);
}

void NowPlayingHeader::setTrack(const NowPlayingRules::LoadedTrack &loaded)
{
    m_title->setTitle(NPR::title(loaded.track));
    m_subtitle->setText(NPR::subtitle(loaded.track, loaded.playlistCount));
}

void NowPlayingHeader::setTransport(const NowPlayingRules::Transport &transport)
{
    // Play depends on a different value than its neighbours: with nothing loaded and 3 visible
    // tracks, play is enabled while previous and next are not.
    const bool loaded = NPR::transportEnabled(transport.playingID);
    m_previous->setEnabled(loaded);
    m_next->setEnabled(loaded);
    m_play->setPlaying(transport.isPlaying);
    m_play->setEnabled(NPR::playEnabled(transport.visibleCount));
}

void NowPlayingHeader::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Theme::surfaceRaised());
}

} // namespace moravel
