/*
 * Paints a heading in spaced capitals. The text is stored as given, so accessibility reads it in
 * its own case, while measuring and painting each turn it into capitals.
 */
#include "app/look/SectionLabel.h"

#include "app/look/ControlAccessibility.h"
#include "app/look/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace moravel {

SectionLabel::SectionLabel(const QString &text, QWidget *parent) : QWidget(parent)
{
    ControlAccessibility::install();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void SectionLabel::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QFont SectionLabel::font()
{
    static const QFont *const spaced = [] { // kept for the process, as the theme's fonts are
        auto *font = new QFont(Theme::system10Semibold());
        // The spacing is added after each letter, so ten letters come out 6 wider; measuring has
        // to use this font too.
        font->setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return font;
    }();
    return *spaced;
}

QSize SectionLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Measured in capitals, as painted: the stored text may be narrower, and the label would then
    // be cut off at its own preferred width.
    return {metrics.horizontalAdvance(m_text.toUpper()), metrics.height()};
}

QSize SectionLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).height()};
}

void SectionLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Theme::inkMuted());
    const QString shown = painter.fontMetrics().elidedText(m_text.toUpper(), Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace moravel
