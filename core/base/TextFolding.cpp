/*
 * Turns text into a form in which strings that differ only in case, diacritics or, if asked,
 * character width compare equal. The public functions share one loop, which writes straight onto
 * the end of the caller's buffer. It lowercases ASCII itself, looks up other basic-plane units in
 * tables and folds surrogate pairs afresh each time. The tables are filled page by page on first
 * use, by the same per-character routine that folds the pairs.
 */
#include "core/base/TextFolding.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace moravel::TextFolding {

namespace {

bool isHangulSyllable(char32_t c)
{
    return c >= 0xAC00 && c <= 0xD7A3;
}

void appendUcs4(QString &out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

// Canonical decomposition with the nonspacing marks dropped. Hangul syllables stay whole:
// they carry no diacritics, and splitting them into jamo would make them match halves of
// other syllables.
QString withoutMarks(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate without its partner falls through as a single unit and is copied unchanged.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        QString decomposed;
        appendUcs4(decomposed, c);
        if (!isHangulSyllable(c))
            decomposed = decomposed.normalized(QString::NormalizationForm_D);
        for (qsizetype j = 0; j < decomposed.size(); ++j) {
            char32_t p = decomposed[j].unicode();
            if (QChar::isHighSurrogate(p) && j + 1 < decomposed.size() && decomposed[j + 1].isLowSurrogate())
                p = QChar::surrogateToUcs4(char16_t(p), decomposed[++j].unicode());
            // Spacing and enclosing marks stay; a string of nonspacing marks alone comes out
            // empty.
            if (QChar::category(p) != QChar::Mark_NonSpacing)
                appendUcs4(out, p);
        }
    }
    return out;
}

// Full case folding where it expands (ß → ss, ﬁ → fi), simple folding elsewhere.
QString caseFolded(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            one.append(text[++i]);
        // Upper-casing reveals an expansion: ß becomes SS, 2 units against 1, so the result is
        // folded from SS and gives ss.
        const QString upper = one.toUpper();
        out += upper.size() > one.size() ? upper.toCaseFolded() : one.toCaseFolded();
    }
    return out;
}

QString widthFolded(const QString &text)
{
    QString out;
    for (const QChar ch : text) {
        const auto tag = ch.decompositionTag();
        if (tag == QChar::Wide || tag == QChar::Narrow)
            out += ch.decomposition();
        else
            out += ch;
    }
    return out;
}

QString foldOne(const QString &character, bool foldsWidth)
{
    QString s = caseFolded(withoutMarks(character));
    // Width folding can also yield a mark: the half-width voiced sound mark U+FF9E becomes U+3099,
    // which the last pass drops.
    if (foldsWidth)
        s = widthFolded(s);
    return withoutMarks(s); // folding can bring marks back (İ → i̇)
}

// The folded form of every code unit of one 256-unit page of the basic plane.
struct Page {
    // The length has only 8 bits, so a folded form may take at most 255 units.
    std::array<quint32, 256> entries{}; // offset into pool << 8 | length
    std::vector<char16_t> pool;
};

struct Table {
    std::array<std::once_flag, 256> built;
    std::array<std::unique_ptr<Page>, 256> pages;
};

const Page &pageOf(unsigned index, bool foldsWidth)
{
    // One table per width setting. A page is not changed once built, so the returned reference can
    // be read without a lock and stays valid while the program runs.
    static Table tables[2];
    Table &table = tables[foldsWidth ? 1 : 0];
    std::call_once(table.built[index], [&table, index, foldsWidth] {
        auto page = std::make_unique<Page>();
        for (unsigned low = 0; low < 256; ++low) {
            const char16_t c = char16_t(index << 8 | low);
            QString folded;
            if (QChar::isSurrogate(c))
                folded = QString(QChar(c)); // handled in pairs by the caller
            else
                folded = foldOne(QString(QChar(c)), foldsWidth);
            // In page 0 each unit before ß (0xDF) folds to one, so the entry of ß is 0xDF02: two
            // units from pool position 223.
            page->entries[low] = quint32(page->pool.size()) << 8 | quint32(folded.size());
            for (const QChar f : folded)
                page->pool.push_back(f.unicode());
        }
        table.pages[index] = std::move(page);
    });
    return *table.pages[index];
}

} // namespace

namespace {

// Folds `text` onto the end of any buffer of UTF-16 units with size(), resize() and data().
template<typename Buffer>
void appendFoldedTo(Buffer &out, QStringView text, bool foldsWidth)
{
    const qsizetype start = qsizetype(out.size());
    const qsizetype n = text.size();
    // Most characters fold to one; the room grows only when one folds to more.
    qsizetype room = n;
    out.resize(start + room);
    char16_t *d = reinterpret_cast<char16_t *>(out.data()) + start;
    qsizetype w = 0;
    // Keeps at least one free place for each input unit still to come, which is why the direct
    // writes through d below need no check. For "ßa" the room starts at 2; ß needs 0 + 2 + 1 = 3,
    // so the buffer grows before a is written. Growing can move the storage, hence the new d.
    auto write = [&](const char16_t *units, qsizetype count, qsizetype remaining) {
        if (w + count + remaining > room) {
            room = w + count + remaining;
            out.resize(start + room);
            d = reinterpret_cast<char16_t *>(out.data()) + start;
        }
        std::copy(units, units + count, d + w);
        w += count;
    };
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            d[w++] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            const QString f = foldOne(text.mid(i, 2).toString(), foldsWidth);
            ++i;
            write(reinterpret_cast<const char16_t *>(f.constData()), f.size(), n - i - 1);
            continue;
        }
        const Page &page = pageOf(c >> 8, foldsWidth);
        const quint32 entry = page.entries[c & 0xFF];
        const qsizetype length = entry & 0xFF;
        // Length 0 is a dropped mark: nothing is written, and the final resize cuts off the unused
        // room.
        if (length == 1)
            d[w++] = page.pool[entry >> 8];
        else if (length > 1)
            write(page.pool.data() + (entry >> 8), length, n - i - 1);
    }
    out.resize(start + w);
}

} // namespace

// `text` must not view `out` itself, whose storage can move when it is resized.
void appendFolded(QString &out, QStringView text, bool foldsWidth)
{
    appendFoldedTo(out, text, foldsWidth);
}

void appendFolded(std::u16string &out, QStringView text, bool foldsWidth)
{
    appendFoldedTo(out, text, foldsWidth);
}

QString folded(QStringView text, bool foldsWidth)
{
    QString out;
    out.reserve(text.size());
    appendFolded(out, text, foldsWidth);
    return out;
}

} // namespace moravel::TextFolding
