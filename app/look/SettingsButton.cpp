/*
 * Draws a push button from its title, an optional symbol and two flags, danger and hovered. The
 * enter and leave handlers record the hover and ask for a repaint, and painting turns both flags
 * into colours through `look`. `sizeHint` and `paintEvent` measure title and symbol alike, so a
 * change to one needs the same change in the other.
 */
#include "app/look/SettingsButton.h"

#include "app/look/Symbols.h"
#include "app/look/Theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace moravel {

namespace {
constexpr qreal symbolSize = 13;
} // namespace

SettingsButton::SettingsButton(const QString &title, const QString &symbol, bool isDanger, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_isDanger(isDanger)
{
    setFocusPolicy(Qt::NoFocus);
    setText(title);
    setAccessibleName(title);
    setFont(Theme::system13());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SettingsButton::Look SettingsButton::look(bool isDanger, bool isHovered)
{
    if (isDanger)
        return {Theme::danger(), isHovered ? Theme::dangerSoft() : QColor(Qt::transparent), Theme::danger()};
    return {Theme::ink(), isHovered ? Theme::rowHover() : Theme::surfaceRaised(), Theme::controlBorder()};
}

QSize SettingsButton::sizeHint() const
{
    int width = QFontMetrics(Theme::system13()).horizontalAdvance(text());
    // At 13 points the symbol's square is 19.5 wide, rounded up to 20, so with the gap of 8 it
    // adds 28.
    if (!m_symbol.isEmpty())
        width += int(std::ceil(Symbols::extent(symbolSize))) + labelSpacing;
    return {width + 2 * padding, buttonHeight};
}

void SettingsButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingsButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look now = look(m_isDanger, m_hovered);
    // Inset by half the pen's width, so the border falls inside the widget; the radius shrinks by
    // the same half to 5.5, which leaves the outer curve at 6.
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(now.border, 1));
    painter.setBrush(now.fill);
    painter.drawRoundedRect(edge, cornerRadius - 0.5, cornerRadius - 0.5);

    const QFontMetrics metrics(Theme::system13());
    const qreal symbolSide = m_symbol.isEmpty() ? 0 : std::ceil(Symbols::extent(symbolSize));
    const int titleWidth = metrics.horizontalAdvance(text());
    // Centres symbol, gap and title as one group: a 40-wide title with a symbol takes 68, so at
    // the hinted width of 92 it starts at 12, the padding.
    qreal x = (width() - titleWidth - (symbolSide > 0 ? symbolSide + labelSpacing : 0)) / 2;
    if (symbolSide > 0) {
        Symbols::paint(painter, QRectF(x, (height() - symbolSide) / 2, symbolSide, symbolSide), m_symbol, symbolSize,
                       now.ink);
        x += symbolSide + labelSpacing;
    }
    painter.setFont(Theme::system13());
    painter.setPen(now.ink);
    painter.drawText(QRectF(x, 0, titleWidth, height()), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace moravel
