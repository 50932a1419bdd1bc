#include "platform/ReadView.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace moravel {

namespace {

quint32 bigEndian(const unsigned char *b, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | b[i];
    return value;
}

// A synchsafe number: seven bits per byte; none when a byte has its top bit set.
std::optional<quint32> synchsafe(const unsigned char *b)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        if (b[i] & 0x80)
            return std::nullopt;
        value = (value << 7) | b[i];
    }
    return value;
}

void appendSynchsafe(QByteArray &out, quint32 value)
{
    for (int shift = 21; shift >= 0; shift -= 7)
        out.append(char((value >> shift) & 0x7f));
}

bool isFrameIdCharacter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Frames that hold text: text information and URLs, comments and lyrics.
bool holdsText(const QByteArray &id)
{
    if (id.startsWith('T') || id.startsWith('W'))
        return true;
    for (const char *text : {"COMM", "USLT", "SYLT", "COM", "ULT", "SLT"})
        if (id == text)
            return true;
    return false;
}

struct Frame {
    qint64 offset; // of its header
    qint64 length; // header and data
    bool leftOut;
};

// The rebuilt tag and how many of the file's bytes it replaces; an empty tag when nothing is
// left out or the tag is not one this walk can read safely (the file is then given whole).
std::pair<QByteArray, qint64> headOf(const FileBlocks &file)
{
    unsigned char header[10];
    if (file.read(reinterpret_cast<char *>(header), 10, 0) != 10 || std::memcmp(header, "ID3", 3) != 0)
        return {};
    const int major = header[3];
    const int flags = header[5];
    const auto size = synchsafe(header + 6);
    // Nothing in a tag shorter than the limit can be longer than it, and no tag this short
    // holds more frames than are read.
    constexpr qint64 shortestFrame = 7;
    if (major < 2 || major > 4 || !size || *size <= std::min<qint64>(tagTextLimit, qint64(mostTagFrames) * shortestFrame))
        return {};
    // Before 2.4, unsynchronisation changes the frame headers themselves, and 2.2's compression
    // flag leaves nothing to walk.
    if (major < 4 && (flags & 0x80))
        return {};
    if (major == 2 && (flags & 0x40))
        return {};
    const qint64 tagEnd = 10 + qint64(*size);
    const qint64 skip = tagEnd + (major == 4 && (flags & 0x10) ? 10 : 0);

    qint64 position = 10;
    if (flags & 0x40) {
        unsigned char extended[4];
        if (file.read(reinterpret_cast<char *>(extended), 4, position) != 4)
            return {};
        if (major == 3) {
            position += 4 + bigEndian(extended, 4);
        } else {
            const auto length = synchsafe(extended);
            if (!length)
                return {};
            position += *length;
        }
    }

    const int idLength = major == 2 ? 3 : 4;
    const int headerLength = major == 2 ? 6 : 10;
    std::vector<Frame> frames;
    bool leavesOut = false;
    int count = 0;
    while (position + headerLength <= tagEnd) {
        unsigned char frameHeader[10];
        if (file.read(reinterpret_cast<char *>(frameHeader), headerLength, position) != headerLength)
            return {};
        if (frameHeader[0] == 0)
            break; // padding
        for (int i = 0; i < idLength; ++i)
            if (!isFrameIdCharacter(frameHeader[i]))
                return {};
        qint64 dataLength = 0;
        if (major == 2) {
            dataLength = bigEndian(frameHeader + 3, 3);
        } else if (major == 3) {
            dataLength = bigEndian(frameHeader + 4, 4);
        } else {
            const auto length = synchsafe(frameHeader + 4);
            if (!length)
                return {};
            dataLength = *length;
        }
        const qint64 length = headerLength + dataLength;
        if (position + length > tagEnd)
            return {};
        // Frames beyond the most that are read are left out, and not even remembered.
        if (++count > mostTagFrames) {
            leavesOut = true;
            position += length;
            continue;
        }
        const QByteArray id(reinterpret_cast<const char *>(frameHeader), idLength);
        const bool tooLong = dataLength > tagTextLimit && holdsText(id);
        leavesOut = leavesOut || tooLong;
        frames.push_back({position, length, tooLong});
        position += length;
    }
    if (!leavesOut)
        return {};

    qint64 kept = 0;
    for (const Frame &frame : frames)
        if (!frame.leftOut)
            kept += frame.length;
    QByteArray head;
    head.reserve(qsizetype(10 + kept));
    head.append("ID3", 3);
    head.append(char(major));
    head.append(char(header[4]));
    // Without the extended header (its checksum would no longer hold) and the footer.
    head.append(char(flags & ~0x50));
    appendSynchsafe(head, quint32(kept));
    for (const Frame &frame : frames) {
        if (frame.leftOut)
            continue;
        const qsizetype at = head.size();
        head.resize(at + qsizetype(frame.length));
        if (file.read(head.data() + at, frame.length, frame.offset) != frame.length)
            return {};
    }
    return {head, skip};
}

} // namespace

std::unique_ptr<ReadView> ReadView::open(const QByteArray &path)
{
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen())
        return nullptr;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    std::unique_ptr<ReadView> view(new ReadView(std::move(file), qint64(st.st_size)));
    std::tie(view->m_head, view->m_skip) = headOf(view->file());
    return view;
}

qint64 ReadView::read(char *into, qint64 length, qint64 offset) const
{
    if (offset < 0 || length <= 0)
        return 0;
    qint64 done = 0;
    if (offset < m_head.size()) {
        done = std::min<qint64>(length, m_head.size() - offset);
        std::memcpy(into, m_head.constData() + offset, size_t(done));
    }
    if (done == length)
        return done;
    const qint64 fileOffset = m_skip + (offset + done - m_head.size());
    const qint64 n = m_blocks->read(into + done, length - done, fileOffset);
    return n < 0 ? -1 : done + n;
}

} // namespace moravel
