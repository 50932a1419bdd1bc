#pragma once

#include <QString>

class QWidget;

namespace moravel {

// Tooltips that show their text as it is. Qt reads a tooltip that looks like markup as rich
// text, so a folder path or a tag holding "<img src=…>" would show a picture from the disk; a
// text that could be read so is handed over escaped, every other one unchanged. Every tooltip
// with a path, a tag or a name in it goes through here.
namespace PlainToolTip {

QString of(const QString &text);
void set(QWidget &widget, const QString &text);

} // namespace PlainToolTip
} // namespace moravel
