#include "core/base/Text.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <vector>

namespace moravel::Text {

namespace {

// A character's weight at the first level: its class in the top bits, then the case-folded
// base letter (or a digit's value). Zero means "ignorable" (combining marks, controls).
enum Class : quint32 {
    Ignorable = 0,
    Space = 1,
    Punctuation = 2,
    Symbol = 3,
    Digit = 4,
    Letter = 5,
    Other = 6,
};

constexpr quint32 classShift = 24;
constexpr quint32 valueMask = (1u << classShift) - 1;

quint32 classOf(char32_t c)
{
    if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
        return Space;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return Ignorable;
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return Space;
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return Punctuation;
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return Symbol;
    case QChar::Number_DecimalDigit:
        return Digit;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return Letter;
    default:
        return Other;
    }
}

// The base character of a canonically decomposed character, case-folded.
char32_t baseOf(char32_t c)
{
    char32_t base = c;
    while (QChar::decompositionTag(base) == QChar::Canonical) {
        const QString parts = QChar::decomposition(base);
        if (parts.isEmpty())
            break;
        const char32_t first = parts.at(0).isHighSurrogate() && parts.size() > 1
            ? QChar::surrogateToUcs4(parts.at(0), parts.at(1))
            : parts.at(0).unicode();
        if (first == base)
            break;
        base = first;
    }
    return QChar::toCaseFolded(base);
}

quint32 computeWeight(char32_t c)
{
    const quint32 cls = classOf(c);
    if (cls == Ignorable)
        return 0;
    if (cls == Digit) {
        const int value = QChar::digitValue(c);
        return (Digit << classShift) | quint32(value < 0 ? 0 : value);
    }
    if (cls == Space)
        return Space << classShift; // every space weighs the same
    return (cls << classShift) | (quint32(baseOf(c)) & valueMask);
}

const std::vector<quint32> &bmpWeights()
{
    static const std::vector<quint32> table = [] {
        std::vector<quint32> t(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c)
            t[c] = (c >= 0xD800 && c < 0xE000) ? 0 : computeWeight(c);
        return t;
    }();
    return table;
}

struct Reader {
    QStringView text;
    qsizetype pos = 0;
    const std::vector<quint32> &table;

    // The next non-ignorable weight, or 0 at the end.
    quint32 next(char32_t *codePoint = nullptr)
    {
        while (pos < text.size()) {
            char32_t c = text[pos].unicode();
            ++pos;
            if (QChar::isHighSurrogate(c) && pos < text.size() && text[pos].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(char16_t(c), text[pos].unicode());
                ++pos;
            }
            const quint32 w = c < 0x10000 ? table[c] : computeWeight(c);
            if (w != 0) {
                if (codePoint)
                    *codePoint = c;
                return w;
            }
        }
        return 0;
    }
    quint32 peek()
    {
        const qsizetype saved = pos;
        const quint32 w = next();
        pos = saved;
        return w;
    }
};

bool isDigitWeight(quint32 w) { return (w >> classShift) == Digit; }

// Compares two runs of digits by value; both readers stand just after the run's first digit.
// Streams both runs side by side, so sorting long lists allocates nothing.
int compareDigitRuns(Reader &a, quint32 wa, Reader &b, quint32 wb)
{
    auto skipLeadingZeros = [](Reader &r, quint32 &w) {
        while ((w & valueMask) == 0 && isDigitWeight(r.peek()))
            w = r.next();
    };
    skipLeadingZeros(a, wa);
    skipLeadingZeros(b, wb);
    int firstDifference = 0;
    for (;;) {
        if (firstDifference == 0 && wa != wb)
            firstDifference = wa < wb ? -1 : 1;
        const bool moreA = isDigitWeight(a.peek());
        const bool moreB = isDigitWeight(b.peek());
        if (moreA != moreB)
            return moreA ? 1 : -1; // the longer number is the larger
        if (!moreA)
            return firstDifference;
        wa = a.next();
        wb = b.next();
    }
}

// Where equal code units stop; backed off to the start of a digit run or surrogate pair
// that the prefix ends in, since those must be read whole.
qsizetype commonPrefix(QStringView a, QStringView b, const std::vector<quint32> &table)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    if (i < n || a.size() != b.size()) {
        while (i > 0 && (isDigitWeight(table[a[i - 1].unicode()]) || a[i - 1].isHighSurrogate()))
            --i;
    }
    return i;
}

int comparePrimary(QStringView a, QStringView b, const std::vector<quint32> &table)
{
    const qsizetype prefix = commonPrefix(a, b, table);
    if (prefix == a.size() && prefix == b.size())
        return 0;
    Reader ra{a, prefix, table};
    Reader rb{b, prefix, table};
    for (;;) {
        const quint32 wa = ra.next();
        const quint32 wb = rb.next();
        if (wa == 0 || wb == 0) {
            if (wa == wb)
                return 0;
            return wa == 0 ? -1 : 1;
        }
        if (isDigitWeight(wa) && isDigitWeight(wb)) {
            if (const int c = compareDigitRuns(ra, wa, rb, wb))
                return c;
            continue;
        }
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
}

// Accents: after the first level ties, the text whose diacritics come later, or which has
// none where the other has one, goes first ("resume" before "résumé").
std::vector<std::pair<qsizetype, char32_t>> marksOf(QStringView text, const std::vector<quint32> &table)
{
    const QString nfd = text.toString().normalized(QString::NormalizationForm_D);
    std::vector<std::pair<qsizetype, char32_t>> marks;
    qsizetype baseIndex = -1;
    for (qsizetype i = 0; i < nfd.size(); ++i) {
        char32_t c = nfd[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < nfd.size() && nfd[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), nfd[i + 1].unicode());
            ++i;
        }
        const quint32 w = c < 0x10000 ? table[c] : computeWeight(c);
        if (w != 0) {
            ++baseIndex;
        } else {
            const auto cat = QChar::category(c);
            if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
                marks.emplace_back(baseIndex, c);
        }
    }
    return marks;
}

} // namespace

bool isBlankChar(char32_t c)
{
    return c == '\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isBlank(QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80 ? c != u' ' && c != u'\t' : !isBlankChar(c)) // the usual case without a table look-up
            return false;
    }
    return true;
}

QString trimmedBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankChar(text[begin].unicode()))
        ++begin;
    while (end > begin && isBlankChar(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin).toString();
}

int compare(QStringView a, QStringView b)
{
    if (a == b)
        return 0;
    const auto &table = bmpWeights();
    if (const int primary = comparePrimary(a, b, table))
        return primary;
    const auto ma = marksOf(a, table);
    const auto mb = marksOf(b, table);
    const size_t n = std::min(ma.size(), mb.size());
    for (size_t i = 0; i < n; ++i) {
        if (ma[i].first != mb[i].first)
            return ma[i].first > mb[i].first ? -1 : 1; // a mark further on sorts first
        if (ma[i].second != mb[i].second)
            return ma[i].second < mb[i].second ? -1 : 1;
    }
    if (ma.size() != mb.size())
        return ma.size() < mb.size() ? -1 : 1;
    return 0;
}

void appendSortKey(QStringView text, std::vector<quint32> &key)
{
    const auto &table = bmpWeights();
    Reader reader{text, 0, table};
    while (reader.pos < text.size()) {
        // Plain ASCII other than digits weighs one character at a time.
        const char16_t c = text[reader.pos].unicode();
        if (c < 0x80 && (c < u'0' || c > u'9')) {
            if (const quint32 w = table[c])
                key.push_back(w);
            ++reader.pos;
            continue;
        }
        quint32 w = reader.next();
        if (w == 0)
            break;
        if (!isDigitWeight(w)) {
            key.push_back(w);
            continue;
        }
        // A run of digits as its length, then its digits: the longer number is the larger,
        // as in compareDigitRuns.
        while ((w & valueMask) == 0 && isDigitWeight(reader.peek()))
            w = reader.next();
        const size_t lengthAt = key.size();
        key.push_back(0);
        key.push_back(w);
        while (isDigitWeight(reader.peek()))
            key.push_back(reader.next());
        key[lengthAt] = (Digit << classShift) | quint32(std::min<size_t>(key.size() - lengthAt - 1, valueMask));
    }
    key.push_back(0);
}

bool codePointLess(const QString &a, const QString &b)
{
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace moravel::Text
