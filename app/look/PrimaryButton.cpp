/*
 * Lays out and paints a filled button whose label is a row of up to three parts. The size hint
 * adds up the parts' widths and the paint event walks the same row from left to right, so both
 * have to use the same extents and gaps. The symbol and the keycap are optional: an empty string
 * leaves out the part and its gap.
 */
#include "app/look/PrimaryButton.h"

#include "app/look/ControlPainting.h"
#include "app/look/Keycap.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace moravel {

PrimaryButton::PrimaryButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    // Keys stay with the window; a dialog still presses its default button on Return.
    setFocusPolicy(Qt::NoFocus);
    // Within this class font() is the static member, which hides QWidget::font(). Setting it makes
    // the widget's own font agree with the one measured and painted.
    setFont(font());
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {

// The symbol is drawn at the title's size.
constexpr qreal symbolSize = 13;

} // namespace

void PrimaryButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void PrimaryButton::setKeycap(const QString &keys)
{
    m_keycap = keys;
    updateGeometry();
    update();
}

QFont PrimaryButton::font()
{
    static const QFont *const semibold = [] { // kept for the process, as the theme's fonts are
        auto *font = new QFont(Theme::system13());
        font->setWeight(QFont::DemiBold);
        return font;
    }();
    return *semibold;
}

QColor PrimaryButton::fill(bool isDown)
{
    const QColor accent = Theme::accent();
    if (!isDown)
        return accent;
    // Brightness moves every channel by the same amount, as a brightness filter does.
    const auto darker = [](float channel) { return std::max(0.0f, channel - float(pressedDarkening)); };
    // With a drop of 0.05 a channel of 0.80 becomes 0.75, and one of 0.03 stops at 0 instead of
    // going negative. The alpha is kept.
    return QColor::fromRgbF(darker(accent.redF()), darker(accent.greenF()), darker(accent.blueF()), accent.alphaF());
}

QSize PrimaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += int(std::ceil(Symbols::extent(symbolSize))) + labelSpacing;
    if (!m_keycap.isEmpty())
        width += labelSpacing + Keycap::sizeFor(m_keycap, true).width();
    // A title of 60 with a symbol of 16 and a keycap of 16 gives 60 + 24 + 24 = 108, and 132 with
    // the padding.
    return {width + 2 * padding, buttonHeight};
}

void PrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlPainting::backdrop(painter, QRectF(rect()), cornerRadius, fill(isDown()));

    // The label is centred as one row: symbol, title, keycap.
    const QFontMetrics metrics(font());
    const qreal symbolSide = m_symbol.isEmpty() ? 0 : std::ceil(Symbols::extent(symbolSize));
    const QSize keycapSize = m_keycap.isEmpty() ? QSize() : Keycap::sizeFor(m_keycap, true);
    // The hint without its padding is the row's width, so a change to the hint moves the label
    // too. For a hint of 132 the row is 108 wide: it starts at 12 in a button of that width, and
    // at 22 in one stretched to 152.
    const qreal content = sizeHint().width() - 2 * padding;
    qreal x = (width() - content) / 2;
    const qreal middle = height() / 2.0;
    if (!m_symbol.isEmpty()) {
        Symbols::paint(painter, QRectF(x, middle - symbolSide / 2, symbolSide, symbolSide), m_symbol, symbolSize,
                       Theme::onAccent());
        x += symbolSide + labelSpacing;
    }
    const int titleWidth = metrics.horizontalAdvance(text());
    painter.setFont(font());
    painter.setPen(Theme::onAccent());
    painter.drawText(QRectF(x, 0, titleWidth, height()), Qt::AlignCenter | Qt::TextSingleLine, text());
    x += titleWidth;
    // The gap is added here and not after the title, so a label without a keycap has nothing
    // trailing it.
    if (!m_keycap.isEmpty())
        Keycap::paint(painter,
                      QRectF(x + labelSpacing, middle - keycapSize.height() / 2.0, keycapSize.width(), keycapSize.height()),
                      m_keycap, true);
}

} // namespace moravel
