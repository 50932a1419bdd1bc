/*
 * Holds each byte that is not valid UTF-8 as one lone low surrogate in the text and turns it back
 * into that byte on the way out. sequenceAt decides for decode what counts as valid, and encode
 * tells real surrogate pairs from lone ones. The URL functions build on both: where Qt's reading
 * of a URL shows a replacement character, they go back to the percent-encoded path and decode its
 * bytes. Nothing is shared between calls.
 */
#include "platform/LocalPath.h"

namespace moravel::LocalPath {

namespace {

// Added to the byte itself: 0xE9 is held as U+DCE9. A byte below 0x80 is valid on its own, so held
// bytes start at U+DC80.
constexpr char16_t escapeBase = 0xDC00;

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at `at` (shortest form, no surrogates,
// nothing above U+10FFFF), with its code point; 0 when none starts there.
int sequenceAt(const unsigned char *s, qsizetype at, qsizetype size, char32_t &point)
{
    const unsigned char c = s[at];
    const qsizetype left = size - at;
    if (c < 0x80) {
        point = c;
        return 1;
    }
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to 0. C3 A9
    // gives 3 << 6 | 0x29 = U+00E9.
    if (c >= 0xC2 && c <= 0xDF) {
        if (left < 2 || !isContinuation(s[at + 1]))
            return 0;
        point = char32_t(c & 0x1F) << 6 | (s[at + 1] & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !isContinuation(s[at + 1]) || !isContinuation(s[at + 2]))
            return 0;
        const unsigned char second = s[at + 1];
        // After E0 a low second byte means an overlong form, after ED a high one means a
        // surrogate. Were surrogates let through, the bytes ED B3 A9 would become U+DCE9, which
        // encode writes as the single byte E9.
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F))
            return 0;
        point = char32_t(c & 0x0F) << 12 | char32_t(second & 0x3F) << 6 | (s[at + 2] & 0x3F);
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !isContinuation(s[at + 1]) || !isContinuation(s[at + 2]) || !isContinuation(s[at + 3]))
            return 0;
        const unsigned char second = s[at + 1];
        // F0 below 0x90 would be overlong, F4 above 0x8F would lie beyond U+10FFFF.
        if ((c == 0xF0 && second < 0x90) || (c == 0xF4 && second > 0x8F))
            return 0;
        point = char32_t(c & 0x07) << 18 | char32_t(second & 0x3F) << 12 | char32_t(s[at + 2] & 0x3F) << 6
                | (s[at + 3] & 0x3F);
        return 4;
    }
    return 0;
}

bool isEscape(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

bool isSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

} // namespace

QByteArray encode(QStringView path)
{
    bool plain = true;
    for (const QChar c : path) {
        if (isSurrogate(c.unicode())) {
            plain = false;
            break;
        }
    }
    if (plain)
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size() * 3);
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = path[i].unicode();
        // Pairs must be tested before isEscape, because the low half of a real pair can fall in
        // the same range: U+1F4E9 is D83D DCE9, and its second unit must not become the byte E9.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(path[i + 1].unicode())) {
            bytes += path.mid(i, 2).toUtf8();
            ++i;
        } else if (isEscape(c)) {
            bytes += char(c - escapeBase);
        } else {
            // A lone surrogate that stands for no byte: what Qt would write for it.
            bytes += path.sliced(i, 1).toUtf8();
        }
    }
    return bytes;
}

QString decode(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    char32_t point = 0;
    // Measures the valid start only; when it reaches the end, which empty input does at once, Qt
    // converts the whole in one go.
    while (i < size) {
        const int length = sequenceAt(s, i, size, point);
        if (length == 0)
            break;
        i += length;
    }
    if (i == size)
        return QString::fromUtf8(bytes);
    QString text = QString::fromUtf8(bytes.first(i));
    text.reserve(size);
    while (i < size) {
        const int length = sequenceAt(s, i, size, point);
        if (length == 0) {
            text += QChar(char16_t(escapeBase + s[i]));
            // Only one byte is used up, so a cut-off sequence such as E2 82 at the end becomes two
            // held bytes, and a valid character right after a bad byte is still found.
            ++i;
            continue;
        }
        if (point < 0x10000) {
            text += QChar(char16_t(point));
        } else {
            text += QChar(QChar::highSurrogate(point));
            text += QChar(QChar::lowSurrogate(point));
        }
        i += length;
    }
    return text;
}

bool holdsUndecodable(QStringView text)
{
    for (const QChar c : text)
        if (isEscape(c.unicode()))
            return true;
    return false;
}

QString shown(const QString &text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    for (; i < size; ++i) {
        if (isSurrogate(text[i].unicode()))
            break;
    }
    if (i == size)
        return text;
    QString out = text;
    // Goes on from the first surrogate found above. Proper pairs are stepped over whole, and each
    // lone one is replaced unit for unit, so the length stays the same.
    for (; i < size; ++i) {
        const char16_t c = out[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(out[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (isSurrogate(c))
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QString ofUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    QString path = url.toLocalFile();
    // Qt reads escapes of bytes that are not UTF-8 as the replacement character; the URL's
    // encoded form still holds the bytes.
    if (!path.contains(QChar::ReplacementCharacter) || !url.host().isEmpty())
        return path;
    // "%E9" becomes the byte E9 and then U+DCE9. A name that really holds U+FFFD comes through
    // unchanged, since its bytes EF BF BD are valid UTF-8. URLs with a host were returned earlier,
    // because the path alone would lose the host.
    return decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QUrl inProgramForm(const QUrl &url)
{
    if (!url.isLocalFile())
        return url;
    const QString path = url.toLocalFile();
    if (!path.contains(QChar::ReplacementCharacter) || !url.host().isEmpty())
        return url;
    return QUrl::fromLocalFile(ofUrl(url));
}

QByteArray encodedUrl(const QUrl &url)
{
    if (!url.isLocalFile() || !url.host().isEmpty() || !holdsUndecodable(url.path()))
        return url.toEncoded();
    return "file://" + encode(ofUrl(url)).toPercentEncoding("/");
}

} // namespace moravel::LocalPath
