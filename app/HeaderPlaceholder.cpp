/*
 * Draws the loaded track's title beside a play button and keeps both in step with the session.
 * Session signals only start a zero-length timer; when it fires, refresh() copies the state into
 * the button and m_title, and paintEvent() draws from that copy without asking the session.
 */
#include "app/HeaderPlaceholder.h"

#include "app/PlayButton.h"
#include "app/SessionOperations.h"
#include "app/Theme.h"
#include "session/PlayerSession.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace moravel {

HeaderPlaceholder::HeaderPlaceholder(PlayerSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_play(new PlayButton(false))
{
    setObjectName(QStringLiteral("NowPlayingHeader"));
    setFixedHeight(bandHeight);
    auto *layout = new QHBoxLayout(this);
    // The unequal margins put the button about 6 points left of the middle: its centre is (8 +
    // width - 20) / 2.
    layout->setContentsMargins(8, 0, 20, 0);
    layout->addStretch(1);
    layout->addWidget(m_play);
    layout->addStretch(1);
    connect(m_play, &QAbstractButton::clicked, this, [this] { SessionOperations::togglePlayPause(m_session); });
    // After the session has finished the change that notified (its track index follows the
    // playlist only after the playlist's own notice).
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &HeaderPlaceholder::refresh);
    // Starting a running timer restarts it, so several signals in one burst lead to a single
    // refresh. The list works because the three signals share one signature.
    for (auto signal : {&PlayerSession::isPlayingChanged, &PlayerSession::playingIDChanged, &PlayerSession::tracksChanged})
        connect(&session, signal, &m_refresh, qOverload<>(&QTimer::start));
    refresh();
}

void HeaderPlaceholder::refresh()
{
    m_play->setPlaying(m_session.isPlaying());
    const std::optional<QUrl> &playing = m_session.playingID();
    // An ID whose track is not found gives an empty title, just as no ID does.
    const std::optional<Track> track = playing ? m_session.track(*playing) : std::nullopt;
    m_title = track ? track->displayTitle() : QString();
    update();
}

void HeaderPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surfaceRaised());
    // The title left of the play button, on one line, shortened at its end; plain text.
    const QRect titleRect(16, 0, std::max(0, m_play->x() - 32), bandHeight);
    painter.setPen(Theme::ink());
    painter.setFont(Theme::system15Semibold());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, titleRect.width()));
    painter.setPen(Theme::inkFaint());
    painter.setFont(Theme::system11());
    painter.drawText(rect().adjusted(8, 4, -20, -4), Qt::AlignRight | Qt::AlignTop, objectName());
}

} // namespace moravel
