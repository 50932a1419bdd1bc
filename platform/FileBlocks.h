#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace moravel {

// Positioned reads of an open regular file through a few kept blocks of it. Readers of a
// file's headers (the tag library walking MP4 atoms or Ogg pages, the container headers, the
// MP3 header) ask for many small pieces that lie close together, often the same ones; each
// read of the file costs a system call, so small reads are served from the file's 4 KiB
// blocks, read once (neighbouring missing blocks in one call, and the block after them) and
// the last 16 of them kept.
// Larger reads go to the file directly.
//
// The file is read, not watched: a kept block is not read again, and the size given when it
// was opened bounds nothing but the blocks it expects to be whole. The descriptor stays its
// owner's. One thread at a time.
class FileBlocks {
public:
    FileBlocks(int fd, qint64 fileSize) : m_fd(fd), m_fileSize(fileSize) {}
    FileBlocks(const FileBlocks &) = delete;
    FileBlocks &operator=(const FileBlocks &) = delete;

    int descriptor() const { return m_fd; }
    qint64 fileSize() const { return m_fileSize; }

    // Reads up to `length` bytes from `offset`, as readAt does: the count read, fewer only where
    // the file ends; -1 on a read error.
    qint64 read(char *into, qint64 length, qint64 offset) const;
    // The same into new bytes; none on a read error or a negative offset or count.
    std::optional<QByteArray> bytes(qint64 offset, qsizetype count) const;

    static constexpr qint64 blockSize = 4096;
    static constexpr int keptBlocks = 16;

private:
    struct Slot {
        qint64 block = -1;
        qint64 valid = 0; // bytes of the block the file holds
        std::uint64_t used = 0;
        // Made when the slot is first filled: most files need a few.
        std::unique_ptr<char[]> data;
    };

    // The slot that holds `block`, read (with the missing blocks after it up to `last`) when
    // none does; null on a read error.
    const Slot *slotOf(qint64 block, qint64 last) const;

    int m_fd;
    qint64 m_fileSize;
    mutable std::array<Slot, keptBlocks> m_slots{};
    mutable std::uint64_t m_clock = 0;
};

} // namespace moravel
