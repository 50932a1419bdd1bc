/*
 * Shows a rating as a row of clickable stars with a "Mixed" label beside them. The owner passes
 * the rating in through setValue, which fills the stars by RatingPickerRules; a click hands the
 * new text to `onPick` and changes nothing on screen. The stars move only when the owner calls
 * setValue again.
 */
#include "app/tageditor/RatingPicker.h"

#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/tageditor/RatingPickerRules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

namespace moravel {

RatingStar::RatingStar(int star, QWidget *parent) : QAbstractButton(parent), m_star(star)
{
    const QString label = RatingPickerRules::starLabel(star);
    // Escaped because a tooltip that looks like rich text would be drawn as such.
    setToolTip(label.toHtmlEscaped());
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize RatingStar::sizeHint() const
{
    // Rounded up so that a fractional extent is not cut off at the edge.
    const int side = qCeil(Symbols::extent(symbolSize));
    return {side, side};
}

void RatingStar::setFilled(bool filled)
{
    if (filled == m_filled)
        return;
    m_filled = filled;
    update();
}

void RatingStar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Symbols::paint(painter, rect(), m_filled ? QStringLiteral("star.fill") : QStringLiteral("star"), symbolSize,
                   m_filled ? Theme::ink() : Theme::inkFaint());
}

RatingPicker::RatingPicker(QWidget *parent) : QWidget(parent), m_mixed(new QLabel(QStringLiteral("Mixed"), this))
{
    setAccessibleName(QStringLiteral("Rating"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *stars = new QHBoxLayout;
    stars->setSpacing(2);
    for (int n = 1; n <= RatingPickerRules::starCount; ++n) {
        auto *star = new RatingStar(n, this);
        // Star n sits in slot n - 1; the array has five slots, so starCount must not exceed five.
        m_stars[size_t(n - 1)] = star;
        stars->addWidget(star);
        // The lambda reads the text and the mixed state at the time of the click. With "3" shown,
        // star 3 passes the empty text and star 4 passes "4".
        connect(star, &QAbstractButton::clicked, this, [this, n] {
            if (onPick)
                onPick(RatingPickerRules::pick(n, m_text, m_isMixed));
        });
    }
    row->addLayout(stars);
    m_mixed->setTextFormat(Qt::PlainText);
    m_mixed->setFont(Theme::system13());
    m_mixed->hide();
    row->addWidget(m_mixed);
    row->addStretch(1);
    setFixedHeight(height);
    applyColours();
}

void RatingPicker::setValue(const QString &text, bool isMixed)
{
    m_text = text;
    m_isMixed = isMixed;
    for (RatingStar *star : m_stars)
        star->setFilled(RatingPickerRules::isFilled(star->star(), text, isMixed));
    m_mixed->setVisible(isMixed);
}

void RatingPicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void RatingPicker::applyColours()
{
    QPalette palette = m_mixed->palette();
    palette.setColor(QPalette::WindowText, Theme::inkMuted());
    // setPalette sends change events of its own, so it is skipped when the colour is the same.
    if (palette != m_mixed->palette())
        m_mixed->setPalette(palette);
    // The stars fetch their colours from Theme while painting, so a repaint is enough.
    for (RatingStar *star : m_stars)
        star->update();
}

} // namespace moravel
