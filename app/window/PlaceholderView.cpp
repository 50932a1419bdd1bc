#include "app/window/PlaceholderView.h"

#include "app/look/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace moravel {

PlaceholderView::PlaceholderView(const QString &viewName, QWidget *parent)
    : QWidget(parent)
{
    // The object name is also the text painted, so changing it changes what the panel shows.
    setObjectName(viewName);
    setAccessibleName(viewName);
    setFocusPolicy(Qt::NoFocus);
}

void PlaceholderView::setNote(const QString &note)
{
    m_note = note;
    update();
}

void PlaceholderView::setFill(ThemeColour fill)
{
    m_fill = fill;
    update();
}

void PlaceholderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a fill, whatever lies behind the widget stays visible inside the frame.
    if (m_fill)
        painter.fillRect(rect(), Theme::colour(*m_fill));
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::line(), 1, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-wide pen on a pixel row: an edge at 2.5 covers 2 to 3.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
    // A band too low for its name shows only its frame.
    if (height() < QFontMetrics(Theme::system11()).height() + 6)
        return;
    painter.setPen(Theme::inkFaint());
    painter.setFont(Theme::system11());
    const QString text = m_note.isEmpty() ? objectName() : objectName() + QLatin1Char('\n') + m_note;
    painter.drawText(rect().adjusted(6, 2, -6, -2), Qt::AlignCenter | Qt::TextWordWrap, text);
}

} // namespace moravel
