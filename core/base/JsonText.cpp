#include "core/base/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace moravel::JsonText {

QByteArray string(const QString &text)
{
    // Qt's encoder writes ["…"]; the string literal is what lies between the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace moravel::JsonText
