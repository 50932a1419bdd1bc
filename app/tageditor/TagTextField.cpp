/*
 * Wraps a frameless line edit in a widget that paints the rounded backdrop itself. Typing leaves
 * through the callbacks, while values come in through setValue, which does not trigger them. Theme
 * colours are copied into the edit's palette, so each palette change has to apply them again.
 */
#include "app/tageditor/TagTextField.h"

#include "app/look/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace moravel {

TagTextField::TagTextField(const QString &label, QWidget *parent) : QWidget(parent), m_label(label), m_edit(new QLineEdit(this))
{
    m_edit->setFrame(false);
    m_edit->setFont(Theme::system13());
    m_edit->setPlaceholderText(label);
    m_edit->setAccessibleName(label);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(label);
    // Focus given to the wrapper goes on to the edit, which is the part that takes keys.
    setFocusProxy(m_edit);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, 0, padding, 0);
    layout->addWidget(m_edit);
    setFixedHeight(fieldHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyColours();
    // textEdited fires for user input only, not for setText, so a value shown by setValue does not
    // come back as an edit.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (onEdit)
            onEdit(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (onReturn)
            onReturn();
    });
}

QString TagTextField::placeholderFor(const QString &label, bool isMixed)
{
    return isMixed ? QStringLiteral("Mixed") : label;
}

void TagTextField::setValue(const QString &text, bool isMixed)
{
    // An equal text is not written back, so the caret stays where it is while typing.
    if (m_edit->text() != text)
        m_edit->setText(text);
    // Qt shows the placeholder only while the edit is empty, so a mixed field with text in it
    // shows that text instead.
    m_edit->setPlaceholderText(placeholderFor(m_label, isMixed));
}

QSize TagTextField::sizeHint() const
{
    return {200, fieldHeight};
}

void TagTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline lies inside the edge: half a point in from it.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(shape, Theme::surfaceRaised());
    painter.setPen(QPen(Theme::controlBorder(), 1));
    painter.drawPath(shape);
}

void TagTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void TagTextField::applyColours()
{
    QPalette palette = m_edit->palette();
    // A transparent base lets the backdrop painted by the wrapper show through the edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::ink());
    palette.setColor(QPalette::PlaceholderText, Theme::inkMuted());
    // Setting only a palette that differs spares the edit a needless change event.
    if (palette != m_edit->palette())
        m_edit->setPalette(palette);
    // The backdrop and outline take their colours from Theme when painted, so they need a repaint
    // even if the edit's palette stayed the same.
    update();
}

} // namespace moravel
