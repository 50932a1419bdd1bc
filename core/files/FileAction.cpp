/*
 * Reads the common facts out of an action record whichever case it holds, converts the clash rule
 * to and from its stored text, and builds the error's message once, so that `what()` only returns
 * it.
 */
#include "core/files/FileAction.h"

namespace moravel {

const QUrl &FileAction::startLocation() const
{
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the caller would get a dangling reference.
    return std::visit(
        [](const auto &action) -> const QUrl & {
            using Case = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<Case, Trashed>)
                return action.original;
            else if constexpr (std::is_same_v<Case, Moved> || std::is_same_v<Case, Renamed>)
                return action.from;
            else
                return action.source;
        },
        value);
}

std::optional<QString> FileAction::outputFileName() const
{
    if (const auto *converted = as<Converted>())
        return converted->output.fileName();
    return std::nullopt;
}

namespace NameClashes {

QString rawValue(NameClash clash)
{
    switch (clash) {
    case NameClash::keepBoth:
        return QStringLiteral("keepBoth");
    case NameClash::skip:
        return QStringLiteral("skip");
    }
    return {};
}

// Searches through `rawValue`, so both directions share one spelling; a case left out of
// `allCases` would not be read back. Matching is exact, and other text gives none.
std::optional<NameClash> fromRawValue(const QString &text)
{
    for (NameClash clash : allCases)
        if (rawValue(clash) == text)
            return clash;
    return std::nullopt;
}

} // namespace NameClashes

FileActionError::FileActionError(Kind kind, QUrl url) : m_kind(kind), m_url(std::move(url))
{
    switch (kind) {
    case Kind::missing:
        m_what = "missing: ";
        break;
    case Kind::verifyFailed:
        m_what = "copy does not match its source";
        break;
    case Kind::invalidName:
        m_what = "not a usable name for ";
        break;
    }
    // Reads `m_url` because `url` has already been moved from.
    m_what += m_url.toLocalFile().toStdString();
}

} // namespace moravel
