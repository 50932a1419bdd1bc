#include "app/toolbar/FilterField.h"

#include "app/look/Symbols.h"
#include "app/look/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace moravel {

namespace {

constexpr qreal glassSize = 12;

// A symbol drawn in `Theme::inkMuted` in a square of its own.
class SymbolView : public QWidget {
public:
    explicit SymbolView(const QString &symbol)
        : m_symbol(symbol)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const int side = qCeil(Symbols::extent(glassSize));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Symbols::paint(painter, rect(), m_symbol, glassSize, Theme::inkMuted());
    }

private:
    QString m_symbol;
};

// The button that empties the filter: the symbol alone, no tooltip.
class ClearFilterButton : public QAbstractButton {
public:
    ClearFilterButton()
    {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Clear the filter"));
        const int side = qCeil(Symbols::extent(glassSize));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (isDown())
            painter.setOpacity(0.6);
        Symbols::paint(painter, rect(), QStringLiteral("xmark.circle.fill"), glassSize, Theme::inkMuted());
    }
};

} // namespace

FocusableTextField::FocusableTextField(const QString &placeholder, QWidget *parent)
    : QLineEdit(parent)
{
    setFrame(false);
    // Only a click or the filter command puts the caret here: a window that becomes active, or a
    // part of it that shows, never hands the keys to the field by itself.
    setFocusPolicy(Qt::ClickFocus);
    setFont(Theme::system12());
    setPlaceholderText(placeholder);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyColours();
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_onEdit)
            m_onEdit(text);
    });
}

void FocusableTextField::applyColours()
{
    QPalette p = palette();
    if (p.color(QPalette::Base) == Qt::transparent && p.color(QPalette::Text) == Theme::ink() &&
        p.color(QPalette::PlaceholderText) == Theme::inkFaint())
        return;
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Theme::ink());
    p.setColor(QPalette::PlaceholderText, Theme::inkFaint());
    setPalette(p);
}

void FocusableTextField::changeEvent(QEvent *event)
{
    // A new scheme reaches a field with colours of its own as a change of its palette (the
    // colours it inherits change), not always as a change of the application's.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyColours();
    QLineEdit::changeEvent(event);
}

void FocusableTextField::setFilterText(const QString &filter)
{
    // An equal text is not written back, so the caret stays where it is while typing.
    if (text() != filter)
        setText(filter);
}

void FocusableTextField::setFocusRequest(int request)
{
    if (request == m_lastRequest)
        return;
    const bool first = !m_lastRequest;
    m_lastRequest = request;
    // The value found when the field is bound was asked before it was there.
    if (first)
        return;
    // A request made while the field is not shown (the compact player shows) is served all the
    // same: the field does not take the focus later when it comes back.
    if (isVisible())
        setFocus(Qt::ShortcutFocusReason);
}

void FocusableTextField::leave()
{
    // No widget of the window keeps the focus: its keys go to the player's commands again.
    clearFocus();
}

void FocusableTextField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        leave();
        event->accept();
        return;
    case Qt::Key_Escape:
        if (m_onEdit)
            m_onEdit(QString());
        setText(QString());
        leave();
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void FocusableTextField::paintEvent(QPaintEvent *event)
{
    // While not edited, a text longer than the field ends in an ellipsis instead of being cut.
    const QRect area = textArea();
    const QFontMetrics metrics = fontMetrics();
    if (hasFocus() || metrics.horizontalAdvance(text()) <= area.width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, area.width()));
}

QRect FocusableTextField::textArea() const
{
    // The margin QLineEdit keeps around its text inside a frameless field.
    constexpr int margin = 2;
    return contentsRect().marginsRemoved(textMargins()).adjusted(margin, 0, -margin, 0);
}

void FocusableTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    emit focusedChanged(true);
}

void FocusableTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit focusedChanged(false);
}

FilterField::FilterField(QWidget *parent)
    : QWidget(parent)
    , m_field(new FocusableTextField(QStringLiteral("Filter")))
    , m_clear(new ClearFilterButton)
{
    setAccessibleName(QStringLiteral("Filter tracks"));
    setFixedSize(fieldWidth, fieldHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 6, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolView(QStringLiteral("magnifyingglass")));
    row->addWidget(m_field, 1);
    row->addWidget(m_clear);

    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_onEdit)
            m_onEdit(QString());
    });
    connect(m_field, &FocusableTextField::focusedChanged, this, [this](bool focused) {
        m_focused = focused;
        update();
    });
    setFilterText(QString());
    setPlaylistEmpty(true);
}

void FilterField::setOnEdit(std::function<void(const QString &)> onEdit)
{
    m_onEdit = onEdit;
    m_field->setOnEdit(std::move(onEdit));
}

void FilterField::setFilterText(const QString &text)
{
    m_field->setFilterText(text);
    m_clear->setVisible(!text.isEmpty());
}

void FilterField::setPlaylistEmpty(bool isEmpty)
{
    setEnabled(!isEmpty);
}

void FilterField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_focused ? Theme::focusRing() : Theme::controlBorder(), 1));
    painter.setBrush(Theme::surface());
    painter.drawRoundedRect(outline, cornerRadius - 0.5, cornerRadius - 0.5);
}

} // namespace moravel
