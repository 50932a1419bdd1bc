#include "platform/ReadViewStream.h"

#include <algorithm>

namespace moravel {

namespace {
// What TagLib reads at a time when it searches (its File::bufferSize).
constexpr unsigned long searchBlock = 1024;
} // namespace

void ReadViewStream::seek(long offset, Position from)
{
    long long base = 0;
    if (from == Current)
        base = m_position;
    else if (from == End)
        base = length();
    const long long target = base + offset;
    if (target >= 0)
        m_position = target;
}

TagLib::ByteVector ReadViewStream::readBlock(unsigned long length)
{
    if (!m_view || length == 0)
        return {};
    if (length == searchBlock) {
        if (m_searched >= searchBytes)
            return {};
        m_searched += length;
    }
    // Damaged files can announce blocks of any size: never ask for more than is there.
    const long long available = std::max(0LL, m_view->size() - m_position);
    const auto wanted = static_cast<long long>(
        std::min<unsigned long long>({length, static_cast<unsigned long long>(available), 0x7fffffffULL}));
    TagLib::ByteVector block(static_cast<unsigned int>(wanted), 0);
    const qint64 got = m_view->read(block.data(), wanted, m_position);
    block.resize(static_cast<unsigned int>(std::max<qint64>(0, got)));
    m_position += block.size();
    m_read += block.size();
    return block;
}

} // namespace moravel
