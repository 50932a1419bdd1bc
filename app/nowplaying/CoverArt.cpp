/*
 * Shows a cover in a square button that calls the open action when clicked. setImage drops the
 * prepared pixmap and showState derives the enabled state, cursor and texts from the picture and
 * the action; paintEvent makes the pixmap again when it is next needed.
 */
#include "app/nowplaying/CoverArt.h"

#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/nowplaying/NowPlayingRules.h"

#include <QPainter>
#include <QPainterPath>

namespace moravel {

CoverArt::CoverArt(int size, std::function<void()> onOpen, QWidget *parent)
    : QAbstractButton(parent)
    , m_side(size)
    , m_onOpen(std::move(onOpen))
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(size, size);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onOpen)
            m_onOpen();
    });
    showState();
}

void CoverArt::setImage(const QImage &image)
{
    // Clearing an empty cover changes nothing, so nothing is redone.
    if (image.isNull() && m_image.isNull())
        return;
    m_image = image;
    m_face = QPixmap();
    showState();
    update();
}

void CoverArt::showState()
{
    const bool picture = hasImage();
    const bool opens = NowPlayingRules::coverEnabled(picture, hasOpenAction());
    setEnabled(opens);
    if (opens)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    setToolTip(NowPlayingRules::coverHelp(picture));
    setAccessibleName(NowPlayingRules::coverAccessibleName(picture));
}

void CoverArt::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, m_side, m_side);
    QPainterPath shape;
    shape.addRoundedRect(square, cornerRadius, cornerRadius);
    painter.setClipPath(shape);
    painter.fillRect(square, Theme::well());
    if (m_image.isNull()) {
        Symbols::paint(painter, square, QStringLiteral("music.note"), symbolScale * m_side, Theme::inkMuted());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Also remade when the pixel ratio changes, as on a move to a screen of another scale, so the
    // picture stays sharp.
    if (m_face.isNull() || !qFuzzyCompare(m_face.devicePixelRatio(), ratio)) {
        const int pixels = qRound(m_side * ratio);
        // For a side of 40 at ratio 1.5 the face is 60 pixels: a 200×100 picture is scaled to
        // 120×60, and the copy starts at x 30, which cuts 30 pixels from either side.
        const QImage filled = m_image.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        m_face = QPixmap::fromImage(filled.copy((filled.width() - pixels) / 2, (filled.height() - pixels) / 2, pixels, pixels));
        m_face.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(square.topLeft(), m_face);
}

} // namespace moravel
