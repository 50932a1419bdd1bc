#include "platform/FileBlocks.h"

#include "platform/ReadAt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/uio.h>

namespace moravel {

namespace {

// Reads longer than this go to the file directly.
constexpr qint64 longestKept = 4 * FileBlocks::blockSize;

} // namespace

const FileBlocks::Slot *FileBlocks::slotOf(qint64 block, qint64 last) const
{
    for (Slot &slot : m_slots) {
        if (slot.block == block) {
            slot.used = ++m_clock;
            return &slot;
        }
    }

    // The missing blocks from this one on, read in one call into the slots used longest ago.
    const auto isKept = [this](qint64 b) {
        return std::any_of(m_slots.begin(), m_slots.end(), [b](const Slot &s) { return s.block == b; });
    };
    // The block after the last one asked for comes along when the file has it: readers of
    // headers mostly go on reading, and one call more costs more than its bytes.
    const qint64 lastWanted = std::min(last + 1, std::max(last, (m_fileSize - 1) / blockSize));
    qint64 count = 1;
    while (block + count <= lastWanted && count < longestKept / blockSize + 2 && !isKept(block + count))
        ++count;
    std::array<Slot *, keptBlocks> chosen{};
    std::array<iovec, keptBlocks> vectors{};
    for (qint64 i = 0; i < count; ++i) {
        Slot *oldest = nullptr;
        // Never one this read still needs, nor one just chosen.
        for (Slot &slot : m_slots)
            if ((slot.block < block || slot.block > lastWanted)
                && std::find(chosen.begin(), chosen.begin() + i, &slot) == chosen.begin() + i
                && (!oldest || slot.used < oldest->used))
                oldest = &slot;
        chosen[size_t(i)] = oldest;
        oldest->block = -1;
        if (!oldest->data)
            oldest->data = std::make_unique_for_overwrite<char[]>(size_t(blockSize));
        vectors[size_t(i)] = {oldest->data.get(), size_t(blockSize)};
    }
    ssize_t got;
    do
        got = ::preadv(m_fd, vectors.data(), int(count), off_t(block * blockSize));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return nullptr;
    for (qint64 i = 0; i < count; ++i) {
        Slot &slot = *chosen[size_t(i)];
        const qint64 start = (block + i) * blockSize;
        slot.valid = std::clamp<qint64>(qint64(got) - i * blockSize, 0, blockSize);
        // A block cut short before the end the file had when opened was cut by an interruption
        // (or the file shrank): read it again, whole.
        if (slot.valid < blockSize && start + slot.valid < m_fileSize) {
            const qint64 n = readAt(m_fd, slot.data.get(), blockSize, start);
            if (n < 0)
                return nullptr;
            slot.valid = n;
        }
        slot.block = block + i;
        slot.used = ++m_clock;
    }
    return chosen[0];
}

qint64 FileBlocks::read(char *into, qint64 length, qint64 offset) const
{
    if (offset < 0 || length <= 0)
        return 0;
    if (length > longestKept)
        return readAt(m_fd, into, length, offset);
    const qint64 last = (offset + length - 1) / blockSize;
    qint64 done = 0;
    while (done < length) {
        const qint64 at = offset + done;
        const qint64 block = at / blockSize;
        const Slot *slot = slotOf(block, last);
        if (!slot)
            return -1;
        const qint64 inBlock = at - block * blockSize;
        if (inBlock >= slot->valid)
            break; // the end of the file
        const qint64 n = std::min(length - done, slot->valid - inBlock);
        std::memcpy(into + done, slot->data.get() + inBlock, size_t(n));
        done += n;
        if (slot->valid < blockSize)
            break;
    }
    return done;
}

std::optional<QByteArray> FileBlocks::bytes(qint64 offset, qsizetype count) const
{
    if (m_fd < 0 || offset < 0 || count < 0)
        return std::nullopt;
    QByteArray bytes(count, Qt::Uninitialized);
    const qint64 done = read(bytes.data(), count, offset);
    if (done < 0)
        return std::nullopt;
    bytes.truncate(done);
    return bytes;
}

} // namespace moravel
