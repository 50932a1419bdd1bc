/*
 * Builds audio streams in memory as byte arrays. One path takes an Ogg file apart into pages,
 * lengthens the last packet of its second page and joins the pages again, each with a renewed
 * segment count and checksum. The other generates a FLAC stream from nothing, packing fields and
 * samples bit by bit. Both depend on the same order: the bytes that a checksum covers are finished
 * before the sum is taken and put in place. Ogg input that does not fit gives an empty array.
 */
#include "tests/support/StreamFixtures.h"

#include <cmath>
#include <vector>

namespace moravel::test {

namespace {

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, no reflection, starting at 0.
std::uint32_t oggChecksum(const QByteArray &page)
{
    std::uint32_t crc = 0;
    for (const char byte : page) {
        // The byte enters at the top of the register, because the polynomial is applied from the
        // highest bit down.
        crc ^= std::uint32_t(std::uint8_t(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

struct Page {
    QByteArray header; // the 27 fixed bytes
    std::vector<int> lacing;
    QByteArray body;
};

// Takes the page by value, so that renewing its header leaves the caller's copy as it was. The
// lacing may hold at most 255 entries, since its count goes into the single byte 26.
QByteArray written(Page page)
{
    page.header[26] = char(page.lacing.size());
    // The sum is defined over the page with its own four bytes at zero, so the old value has to go
    // first.
    for (int i = 22; i < 26; ++i)
        page.header[i] = 0;
    QByteArray bytes = page.header;
    for (const int lace : page.lacing)
        bytes.append(char(lace));
    bytes += page.body;
    const std::uint32_t crc = oggChecksum(bytes);
    // Lowest byte first: a sum of 0x04C11DB7 is stored as B7 1D C1 04.
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = char((crc >> (8 * i)) & 0xFF);
    return bytes;
}

class BitWriter {
public:
    // Appends the low `bits` bits of the value, highest first: put(5, 3) adds 1, 0, 1. Up to seven
    // bits can wait in m_byte, and they reach m_bytes only when later bits or align() fill the
    // byte.
    void put(std::uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            m_byte = std::uint8_t(m_byte << 1 | ((value >> i) & 1));
            if (++m_count == 8) {
                m_bytes.append(char(m_byte));
                m_byte = 0;
                m_count = 0;
            }
        }
    }
    void align()
    {
        while (m_count != 0)
            put(0, 1);
    }
    // Holds whole bytes only. Append to it directly just when no bits are waiting, or they would
    // land after the appended bytes.
    QByteArray &bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
    std::uint8_t m_byte = 0;
    int m_count = 0;
};

// CRC-8 with polynomial 0x07, highest bit first, starting at 0; it closes a FLAC frame header.
std::uint8_t crc8(const QByteArray &bytes)
{
    std::uint8_t crc = 0;
    for (const char b : bytes) {
        crc ^= std::uint8_t(b);
        for (int bit = 0; bit < 8; ++bit)
            crc = std::uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// CRC-16 with polynomial 0x8005, highest bit first, starting at 0; it closes a whole FLAC frame,
// header checksum included.
std::uint16_t crc16(const QByteArray &bytes)
{
    std::uint16_t crc = 0;
    for (const char b : bytes) {
        crc ^= std::uint16_t(std::uint8_t(b) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = std::uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// A frame or sample number as FLAC writes it: UTF-8's way of writing up to 36 bits.
QByteArray codedNumber(std::uint64_t n)
{
    QByteArray out;
    if (n < 0x80) {
        out.append(char(n));
        return out;
    }
    // Counts the continuation bytes. Each carries 6 bits and the first byte has 6 - more left, so
    // one continuation byte reaches 11 bits and six reach 36.
    int more = 1;
    while (more < 6 && n >= (std::uint64_t(1) << (6 * more + 6 - more)))
        ++more;
    // The shift leaves more + 1 ones at the top of the low byte, and the cast drops what lies
    // above: 128 becomes C2 80.
    out.append(char((0xFF00 >> (more + 1)) | (n >> (6 * more))));
    for (int i = more - 1; i >= 0; --i)
        out.append(char(0x80 | ((n >> (6 * i)) & 0x3F)));
    return out;
}

} // namespace

QByteArray withPaddedVorbisSetup(const QByteArray &ogg, int extra)
{
    std::vector<Page> pages;
    for (qsizetype at = 0; at < ogg.size();) {
        // mid() returns fewer bytes near the end, so a short tail fails here, before byte 26 is
        // read for the segment count.
        if (ogg.mid(at, 4) != "OggS" || at + 27 > ogg.size())
            return {};
        Page page;
        page.header = ogg.mid(at, 27);
        const int segments = std::uint8_t(ogg[at + 26]);
        int size = 0;
        for (int i = 0; i < segments; ++i) {
            page.lacing.push_back(std::uint8_t(ogg[at + 27 + i]));
            size += page.lacing.back();
        }
        page.body = ogg.mid(at + 27 + segments, size);
        at += 27 + segments + size;
        pages.push_back(std::move(page));
    }
    // The comment and setup headers share the second page; the setup header ends it.
    if (pages.size() < 3 || pages[1].lacing.empty() || pages[1].lacing.back() == 255)
        return {};
    // A packet's length is the sum of its lacing values up to the first one below 255: 255, 255,
    // 30 makes 540 bytes.
    std::vector<int> packets;
    int packet = 0;
    for (const int lace : pages[1].lacing) {
        packet += lace;
        if (lace < 255) {
            packets.push_back(packet);
            packet = 0;
        }
    }
    // There is a last packet, because the page's final lacing value is below 255 and so has closed
    // one. Its bytes are the end of the body.
    const qsizetype setupStart = pages[1].body.size() - packets.back();
    if (pages[1].body.mid(setupStart, 7) != QByteArray("\x05vorbis", 7))
        return {};
    // Length and body must grow by the same amount, as the lacing is rebuilt from the lengths.
    packets.back() += extra;
    pages[1].body.append(QByteArray(extra, char(0xFF)));
    pages[1].lacing.clear();
    // Each length becomes as many 255s as fit and then the remainder, written even when it is 0:
    // 510 gives 255, 255, 0. Without that 0 the packet would run on into the next.
    for (int length : packets) {
        for (; length >= 255; length -= 255)
            pages[1].lacing.push_back(255);
        pages[1].lacing.push_back(length);
    }
    if (pages[1].lacing.size() > 255)
        return {};
    QByteArray out;
    for (const Page &page : pages)
        out += written(page);
    return out;
}

QByteArray verbatimFlac(int bitsPerSample, std::int64_t frames, std::int64_t statedFrames)
{
    constexpr int rate = 44100;
    constexpr int channels = 2;
    constexpr int block = 4096;
    QByteArray out("fLaC");
    out.append(char(0x80)); // the last metadata block: STREAMINFO, 34 bytes
    out.append(QByteArray("\x00\x00\x22", 3));
    BitWriter info;
    // Smallest and largest block size, then smallest and largest frame size, where 0 means
    // unknown.
    info.put(block, 16);
    info.put(block, 16);
    info.put(0, 24);
    info.put(0, 24);
    info.put(rate, 20);
    // Channels and depth are stored less one, which lets a depth of 32 fit in five bits.
    info.put(channels - 1, 3);
    info.put(bitsPerSample - 1, 5);
    info.put(std::uint64_t(statedFrames < 0 ? frames : statedFrames), 36);
    // The fields before this make 144 bits, or 18 whole bytes, so no bits are waiting and these 16
    // bytes complete the 34.
    info.bytes().append(QByteArray(16, '\0')); // no checksum of the samples
    out += info.bytes();

    // Code 0 sends the reader to STREAMINFO for a depth that has no code here.
    const int depthCode = bitsPerSample == 8 ? 1 : bitsPerSample == 12 ? 2 : bitsPerSample == 16 ? 4
                        : bitsPerSample == 20 ? 5 : bitsPerSample == 24 ? 6 : bitsPerSample == 32 ? 7 : 0;
    // Half of full scale: 16384 at 16 bits.
    const double amplitude = std::ldexp(1.0, bitsPerSample - 1) * 0.5;
    const std::uint64_t mask = bitsPerSample == 64 ? ~0ULL : (std::uint64_t(1) << bitsPerSample) - 1;
    std::uint64_t number = 0;
    for (std::int64_t start = 0; start < frames; start += block, ++number) {
        // The last block may be short: 5000 frames make blocks of 4096 and 904, and the second
        // header then carries 903 as 03 87.
        const int count = int(std::min<std::int64_t>(block, frames - start));
        BitWriter header;
        header.put(0x3FFE, 14);
        header.put(0, 2);
        header.put(count == block ? 12 : 7, 4); // 4096, or a 16-bit count less one at the end
        header.put(9, 4);                        // 44.1 kHz
        header.put(channels - 1, 4);             // independent channels
        header.put(depthCode, 3);
        header.put(0, 1);
        // The fields above fill exactly 32 bits, so the coded number starts on a byte. It counts
        // blocks, not samples, because the header declares a fixed block size.
        QByteArray head = header.bytes() + codedNumber(number);
        if (count != block) {
            head.append(char((count - 1) >> 8));
            head.append(char((count - 1) & 0xFF));
        }
        head.append(char(crc8(head)));
        BitWriter body;
        // The channels follow one another within a frame; their samples are not interleaved.
        for (int c = 0; c < channels; ++c) {
            body.put(0, 1);
            body.put(1, 6); // verbatim
            body.put(0, 1);
            for (int i = 0; i < count; ++i) {
                const double t = double(start + i) / rate;
                // The pitch moves twice as fast as f, since f is multiplied by t again: the left
                // phase is 200t + 300t², a sweep of 200 + 600t Hz, and the right one is 900 - 200t
                // Hz.
                const double f = c == 0 ? 200 + 300 * t : 900 - 100 * t;
                const auto v = std::int64_t(std::llround(amplitude * std::sin(2 * M_PI * f * t)));
                body.put(std::uint64_t(v) & mask, bitsPerSample);
            }
        }
        // The checksum covers whole bytes. One 9-bit stereo frame takes 16 + 18 bits, which leaves
        // two over to be padded.
        body.align();
        QByteArray frame = head + body.bytes();
        const std::uint16_t crc = crc16(frame);
        frame.append(char(crc >> 8));
        frame.append(char(crc & 0xFF));
        out += frame;
    }
    return out;
}

} // namespace moravel::test
