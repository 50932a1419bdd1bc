#include "app/PrimaryButton.h"

#include "app/ControlPainting.h"
#include "app/Theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace moravel {

PrimaryButton::PrimaryButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    // Keys stay with the window; a dialog still presses its default button on Return.
    setFocusPolicy(Qt::NoFocus);
    setFont(font());
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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
    return QColor::fromRgbF(darker(accent.redF()), darker(accent.greenF()), darker(accent.blueF()), accent.alphaF());
}

QSize PrimaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * padding, buttonHeight};
}

void PrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlPainting::backdrop(painter, QRectF(rect()), cornerRadius, fill(isDown()));
    painter.setFont(font());
    painter.setPen(Theme::onAccent());
    painter.drawText(rect().adjusted(padding, 0, -padding, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace moravel
