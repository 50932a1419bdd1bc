/*
 * Keeps a text as it was given beside the form that is shown. Setting the text derives the second
 * from the first; measuring and painting read the shown form alone. The ellipsis is worked out at
 * each paint from the current width, so a resize leaves nothing stored to refresh.
 */
#include "app/look/OneLineText.h"

#include "platform/LocalPath.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace moravel {

OneLineText::OneLineText(const QFont &font, ThemeColour colour, QWidget *parent)
    : QWidget(parent)
    , m_font(font)
    , m_colour(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString OneLineText::oneLine(QString text)
{
    // Each break is replaced in place, so the length stays the same and "\r\n" becomes two spaces.
    for (QChar &c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

void OneLineText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_shown = oneLine(LocalPath::shown(text));
    setAccessibleName(m_shown);
    updateGeometry();
    update();
}

QSize OneLineText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return {int(std::ceil(metrics.horizontalAdvance(m_shown))), int(std::ceil(metrics.height()))};
}

QSize OneLineText::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the text down to its ellipsis, while the height stays that
    // of a full line.
    return {0, sizeHint().height()};
}

void OneLineText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetricsF metrics(m_font);
    painter.setFont(m_font);
    painter.setPen(Theme::colour(m_colour));
    // Drawing at a point takes the baseline, not the top: a height of 20 with metrics of 16 and an
    // ascent of 12 gives 2 + 12 = 14.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(0, baseline), metrics.elidedText(m_shown, Qt::ElideRight, width()));
}

} // namespace moravel
