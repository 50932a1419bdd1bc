/*
 * Lets Qt's own test for markup decide, so that just the texts it would read as rich are turned
 * into escaped HTML.
 */
#include "app/look/PlainToolTip.h"

#include <QTextDocument>
#include <QWidget>

namespace moravel::PlainToolTip {

QString of(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

void set(QWidget &widget, const QString &text)
{
    widget.setToolTip(of(text));
}

} // namespace moravel::PlainToolTip
