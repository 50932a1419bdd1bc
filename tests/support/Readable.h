#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace moravel::test {

// Qt texts as standard strings, so that a failing comparison prints words, not bytes.
inline std::string readable(const QString &text)
{
    return text.toStdString();
}

inline std::optional<std::string> readable(const std::optional<QString> &text)
{
    return text ? std::optional(text->toStdString()) : std::nullopt;
}

inline std::vector<std::string> readable(const QStringList &texts)
{
    std::vector<std::string> out;
    for (const QString &t : texts)
        out.push_back(t.toStdString());
    return out;
}

} // namespace moravel::test
