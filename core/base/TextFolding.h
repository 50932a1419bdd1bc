#pragma once

#include <QString>
#include <QStringView>

#include <string>

namespace moravel {

// Folding for matching rather than ordering: case folded (ß matches ss), diacritics removed
// (Café matches cafe), the same in every locale. Works character by character from tables
// built on first use, so folding long lists stays cheap.
namespace TextFolding {

// Width folding also maps full-width and half-width forms to their plain forms.
QString folded(QStringView text, bool foldsWidth = false);
// Appends the folded text to `out`; lets a caller reuse one buffer.
void appendFolded(QString &out, QStringView text, bool foldsWidth = false);
void appendFolded(std::u16string &out, QStringView text, bool foldsWidth = false);

} // namespace TextFolding
} // namespace moravel
