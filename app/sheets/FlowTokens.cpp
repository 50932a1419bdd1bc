/*
 * Builds a wrapping row of clickable chips from the rename tokens and passes the text of a clicked
 * one to the insert callback. A chip's object name is its token text, which is how the row finds a
 * chip again without keeping a list.
 */
#include "app/sheets/FlowTokens.h"

#include "app/look/ControlPainting.h"
#include "app/look/Theme.h"
#include "app/sheets/WrappingStack.h"
#include "core/tags/TagField.h"

#include <QFontMetrics>
#include <QPainter>

namespace moravel {

TokenChip::TokenChip(const RenamePattern::Token &token, QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setText(token.text);
    setObjectName(token.text);
    setAccessibleName(token.text);
    setToolTip(tooltip(token)); // plain words of our own, no markup
    setFont(Theme::mono11Medium());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString TokenChip::tooltip(const RenamePattern::Token &token)
{
    return QStringLiteral("Add ") + TagFields::label(token.field).toLower();
}

QSize TokenChip::sizeHint() const
{
    // Measured in the font that paintEvent draws with, so the two have to change together. A text
    // 40 wide gives a chip 48 wide.
    return {QFontMetrics(Theme::mono11Medium()).horizontalAdvance(text()) + 2 * padding, chipHeight};
}

void TokenChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(ControlPainting::pressedOpacity);
    // Half a pixel in on every side keeps the 1 wide border inside the widget and on whole pixels.
    // The radius shrinks by the same half, from 4 to 3.5, so the outer edge keeps the full radius.
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::line(), 1));
    painter.setBrush(Theme::surface());
    painter.drawRoundedRect(edge, cornerRadius - 0.5, cornerRadius - 0.5);
    painter.setFont(Theme::mono11Medium());
    painter.setPen(Theme::inkMuted());
    painter.drawText(QRectF(rect()).adjusted(padding, 0, -padding, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
}

FlowTokens::FlowTokens(std::function<void(const QString &token)> insert, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new WrappingStack(spacing, this);
    for (const RenamePattern::Token &token : RenamePattern::tokens()) {
        auto *chip = new TokenChip(token, this);
        // The lambda holds its own copies of the callback and the text, since it runs long after
        // the constructor's parameter is gone.
        connect(chip, &QAbstractButton::clicked, this, [insert, text = token.text] {
            if (insert)
                insert(text);
        });
        layout->addWidget(chip);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Wrapping makes the height depend on the width, so the enclosing layout has to ask for a
    // height at the width it gives.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

TokenChip *FlowTokens::chip(const QString &token) const
{
    // Needs the exact token text, braces included, and gives null when no chip has it.
    return findChild<TokenChip *>(token, Qt::FindDirectChildrenOnly);
}

} // namespace moravel
