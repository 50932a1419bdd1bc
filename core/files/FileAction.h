#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace moravel {

// One completed, undoable change to the user's files. The undo history keeps these in memory
// (they have no stored form) and hands them back for undo and redo.
struct FileAction {
    // The item that was at `original` now lies at `trashed` (in the Trash or the test trash).
    struct Trashed {
        QUrl original;
        QUrl trashed;
        friend bool operator==(const Trashed &, const Trashed &) = default;
    };
    // A file or a whole folder went from `from` to `to`.
    struct Moved {
        QUrl from;
        QUrl to;
        friend bool operator==(const Moved &, const Moved &) = default;
    };
    // A copy of the file or folder at `source` was made at `copy`.
    struct Copied {
        QUrl source;
        QUrl copy;
        friend bool operator==(const Copied &, const Copied &) = default;
    };
    // A file took a new name within its folder.
    struct Renamed {
        QUrl from;
        QUrl to;
        friend bool operator==(const Renamed &, const Renamed &) = default;
    };
    // A conversion wrote `output` from `source`. `trashedOriginal` is where the source went when
    // it was sent to the Trash; `deletesOriginal` says the conversion was set to remove its
    // source, so that redoing it removes the source again.
    struct Converted {
        QUrl source;
        QUrl output;
        std::optional<QUrl> trashedOriginal;
        bool deletesOriginal = false;
        friend bool operator==(const Converted &, const Converted &) = default;
    };

    // In the order of the alternatives below.
    enum class Kind { trashed, moved, copied, renamed, converted };

    std::variant<Trashed, Moved, Copied, Renamed, Converted> value;

    static FileAction trashed(QUrl original, QUrl trashed) { return {Trashed {std::move(original), std::move(trashed)}}; }
    static FileAction moved(QUrl from, QUrl to) { return {Moved {std::move(from), std::move(to)}}; }
    static FileAction copied(QUrl source, QUrl copy) { return {Copied {std::move(source), std::move(copy)}}; }
    static FileAction renamed(QUrl from, QUrl to) { return {Renamed {std::move(from), std::move(to)}}; }
    static FileAction converted(QUrl source, QUrl output, std::optional<QUrl> trashedOriginal, bool deletesOriginal)
    {
        return {Converted {std::move(source), std::move(output), std::move(trashedOriginal), deletesOriginal}};
    }

    Kind kind() const { return Kind(value.index()); }
    // The payload when the record is of that case, else null: `if (auto m = a.as<FileAction::Moved>())`.
    template<typename Case>
    const Case *as() const
    {
        return std::get_if<Case>(&value);
    }

    // Where the action started from: `original`, `from` or `source`.
    const QUrl &startLocation() const;
    // The file name of a conversion's output; none for every other case.
    std::optional<QString> outputFileName() const;

    friend bool operator==(const FileAction &, const FileAction &) = default;
};

// What sending one item to a destination came to.
struct FileActionOutcome {
    enum class Kind {
        done,         // the change was made, as `action` says
        alreadyThere, // the same item already lies at `location`; nothing changed
        nameTaken,    // the clash rule is skip and `location` holds the name; nothing changed
    };

    Kind kind = Kind::done;
    std::optional<FileAction> action; // done only
    QUrl location;                    // alreadyThere and nameTaken only

    static FileActionOutcome done(FileAction action) { return {Kind::done, std::move(action), {}}; }
    static FileActionOutcome alreadyThere(QUrl existing) { return {Kind::alreadyThere, std::nullopt, std::move(existing)}; }
    static FileActionOutcome nameTaken(QUrl holder) { return {Kind::nameTaken, std::nullopt, std::move(holder)}; }

    friend bool operator==(const FileActionOutcome &, const FileActionOutcome &) = default;
};

// What a send does when the destination holds another item of the same name.
enum class NameClash {
    keepBoth, // the incoming item takes a free numbered name
    skip,     // nothing is sent: the outcome is nameTaken
};

namespace NameClashes {
// In this order.
inline constexpr NameClash allCases[] = {NameClash::keepBoth, NameClash::skip};
// "keepBoth" or "skip", as the "nameClash" setting stores it.
QString rawValue(NameClash clash);
std::optional<NameClash> fromRawValue(const QString &text);
} // namespace NameClashes

inline size_t qHash(NameClash clash, size_t seed = 0)
{
    return ::qHash(NameClashes::rawValue(clash), seed);
}

// The engine's own failures; everything else is the file system's SystemError, passed on
// unchanged. The callers word every failure themselves.
class FileActionError : public std::exception {
public:
    enum class Kind {
        missing,      // undo or redo finds an item it must start from gone; `url` names it
        verifyFailed, // a finished copy does not have the size of its source
        invalidName,  // a new name that is empty, "." or "..", or holds "/" or NUL; `url` is the item
    };

    static FileActionError missing(QUrl url) { return FileActionError(Kind::missing, std::move(url)); }
    static FileActionError verifyFailed() { return FileActionError(Kind::verifyFailed, {}); }
    static FileActionError invalidName(QUrl url) { return FileActionError(Kind::invalidName, std::move(url)); }

    Kind kind() const noexcept { return m_kind; }
    const QUrl &url() const noexcept { return m_url; }
    const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const FileActionError &a, const FileActionError &b)
    {
        return a.m_kind == b.m_kind && a.m_url == b.m_url;
    }

private:
    FileActionError(Kind kind, QUrl url);

    Kind m_kind;
    QUrl m_url;
    std::string m_what;
};

} // namespace moravel
