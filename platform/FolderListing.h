#pragma once

#include "platform/FileStatus.h"

#include <QByteArray>

#include <cstddef>
#include <dirent.h>
#include <cstdint>
#include <optional>
#include <vector>

namespace moravel {

// The entries of one folder, read through one open handle that is closed however the reading
// ends: at the end, on a read error, or when the caller stops early or throws. "." and ".." are
// never given; hidden entries are, for the caller to judge.
//
// One object per thread; entries come in the file system's order.
class FolderListing {
public:
    struct Entry {
        enum class Type { regular, directory, symlink, other, unknown };

        const char *name; // valid until the next call of `next`
        std::size_t length;
        Type type;             // as the folder tells it; unknown when the file system does not
        std::uint64_t inode;   // of the entry itself, links not followed

        bool isHidden() const { return name[0] == '.'; }
    };

    // Opens the folder; `error` tells why when it could not be opened.
    explicit FolderListing(const QByteArray &folder);
    ~FolderListing();
    FolderListing(const FolderListing &) = delete;
    FolderListing &operator=(const FolderListing &) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    // The error number of the open, or of the read that ended the listing early; 0 when none.
    int error() const { return m_error; }

    // The next entry; none at the end, on a read error, or when the folder is not open.
    const Entry *next();

    // What the file system says about an entry's item, looked up through the open folder.
    std::optional<FileStatus> status(const Entry &entry, bool followLinks) const;
    // The entry's type, asking the file system only when the folder did not tell it. Links are
    // not followed; none when the item is gone.
    std::optional<Entry::Type> typeOf(const Entry &entry) const;

    // Closes the folder now; the destructor does it otherwise.
    void close();

    // Calls `visit(listing, entry)` for every entry until it returns false. Returns 0, or the error
    // number of the open or of a failed read.
    template<typename Visit>
    static int forEach(const QByteArray &folder, Visit &&visit)
    {
        FolderListing listing(folder);
        while (const Entry *entry = listing.next()) {
            if (!visit(listing, *entry))
                break;
        }
        return listing.error();
    }

    // Every name in the folder, read in one go so that no folder stays open while its items
    // are worked on. Returns the error number through `error` (0 when the whole folder was read).
    static std::vector<QByteArray> names(const QByteArray &folder, int &error);

private:
    DIR *m_dir = nullptr;
    int m_error = 0;
    Entry m_entry {};
};

} // namespace moravel
