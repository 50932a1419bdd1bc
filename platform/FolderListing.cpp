/*
 * Walks a folder with opendir and readdir, one entry at a time. The entry handed out sits in the
 * object and is overwritten by the following read, while type and status lookups go through the
 * same open handle, so both must happen before the listing moves on or is closed.
 */
#include "platform/FolderListing.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace moravel {

namespace {

FolderListing::Entry::Type typeFrom(unsigned char type)
{
    using Type = FolderListing::Entry::Type;
    switch (type) {
    case DT_REG: return Type::regular;
    case DT_DIR: return Type::directory;
    case DT_LNK: return Type::symlink;
    case DT_UNKNOWN: return Type::unknown;
    default: return Type::other;
    }
}

} // namespace

FolderListing::FolderListing(const QByteArray &folder)
    : m_dir(::opendir(folder.constData()))
{
    if (!m_dir)
        m_error = errno;
}

FolderListing::~FolderListing()
{
    close();
}

void FolderListing::close()
{
    if (m_dir)
        ::closedir(m_dir);
    // With the handle nulled, the destructor does nothing after an explicit close, and next() and
    // status() return none.
    m_dir = nullptr;
}

const FolderListing::Entry *FolderListing::next()
{
    if (!m_dir)
        return nullptr;
    for (;;) {
        // readdir returns null both at the end and on failure; clearing errno first lets a nonzero
        // value afterwards mean failure.
        errno = 0;
        const dirent *e = ::readdir(m_dir);
        if (!e) {
            if (errno != 0)
                m_error = errno;
            return nullptr;
        }
        const char *name = e->d_name;
        // Skips exactly "." and "..": a name such as "..a" fails the test at its third byte and is
        // kept.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        m_entry = {name, std::strlen(name), typeFrom(e->d_type), std::uint64_t(e->d_ino)};
        return &m_entry;
    }
}

std::optional<FileStatus> FolderListing::status(const Entry &entry, bool followLinks) const
{
    if (!m_dir)
        return std::nullopt;
    return FileStatus::at(::dirfd(m_dir), entry.name, followLinks);
}

std::optional<FolderListing::Entry::Type> FolderListing::typeOf(const Entry &entry) const
{
    if (entry.type != Entry::Type::unknown)
        return entry.type;
    const auto found = status(entry, false);
    if (!found)
        return std::nullopt;
    switch (found->type) {
    case FileStatus::Type::regular: return Entry::Type::regular;
    case FileStatus::Type::directory: return Entry::Type::directory;
    case FileStatus::Type::symlink: return Entry::Type::symlink;
    case FileStatus::Type::other: break;
    }
    return Entry::Type::other;
}

std::vector<QByteArray> FolderListing::names(const QByteArray &folder, int &error)
{
    std::vector<QByteArray> found;
    error = forEach(folder, [&found](const FolderListing &, const Entry &entry) {
        // Copies the bytes, because the next read invalidates entry.name.
        found.emplace_back(entry.name, qsizetype(entry.length));
        return true;
    });
    return found;
}

} // namespace moravel
