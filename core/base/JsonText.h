#pragma once

#include <QByteArray>
#include <QString>

namespace moravel {

// Fragments of compact JSON text, for stored forms whose keys must come in a fixed order
// (Qt's own encoder sorts them).
namespace JsonText {

// The text as a JSON string literal, quotes included, escaped the way Qt's encoder does.
QByteArray string(const QString &text);

inline QByteArray boolean(bool value) { return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); }

} // namespace JsonText
} // namespace moravel
