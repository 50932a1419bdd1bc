/*
 * Turns font descriptions into Qt fonts and metrics, and measures the track list's text with them.
 * A description is a plain value that serves as the key of three caches, for fonts, metrics and
 * single characters' advances, each filled on first use and never emptied. widthBound() adds up
 * cached advances where that is valid and otherwise measures the whole text. The caches have no
 * lock, so they belong to one thread.
 */
#include "app/tracklist/ListFonts.h"

#include "app/look/Theme.h"

#include <QFontMetricsF>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace moravel {

size_t qHash(const ListFont &font, size_t seed)
{
    // The defaulted comparison takes in every field, so a field added to ListFont belongs here
    // too; otherwise descriptions differing only in it would share a hash.
    return qHashMulti(seed, int(font.face), font.size, font.weight);
}

const QFont &ListFont::font() const
{
    // Fonts are kept for the life of the process: one destroyed after the application object
    // would reach into font caches that are already gone.
    static auto *const fonts = new QHash<ListFont, QFont>();
    auto found = fonts->constFind(*this);
    if (found == fonts->cend()) {
        const auto w = QFont::Weight(weight);
        found = fonts->insert(*this, face == Face::monospaced ? Theme::monospacedFont(size, w) : Theme::systemFont(size, w));
    }
    return *found;
}

ListFont ListFonts::text(bool playing) const
{
    return {ListFont::Face::system, size, playing ? QFont::DemiBold : QFont::Normal};
}

ListFont ListFonts::secondary() const
{
    return {ListFont::Face::system, size - 1, QFont::Normal};
}

ListFont ListFonts::numeric(bool playing) const
{
    return {ListFont::Face::monospaced, size - 1, playing ? QFont::DemiBold : QFont::Medium};
}

ListFont ListFonts::badge() const
{
    return {ListFont::Face::monospaced, size - 2, QFont::DemiBold};
}

ListFont ListFonts::cantPlay() const
{
    return {ListFont::Face::system, size - 1, QFont::Normal};
}

ListFont ListFonts::forColumn(TrackColumn column, bool playing) const
{
    return TrackColumns::isNumeric(column) ? numeric(playing) : text(playing);
}

const QFontMetricsF &ListFont::metrics() const
{
    const ListFont &font = *this;
    // Held by pointer so that the metrics keep their address when the hash grows, and a reference
    // returned earlier stays valid.
    static auto *const metrics = new QHash<ListFont, std::shared_ptr<const QFontMetricsF>>();
    auto found = metrics->constFind(font);
    if (found == metrics->cend())
        found = metrics->insert(font, std::make_shared<const QFontMetricsF>(font.font()));
    return **found;
}

double FontTextMetrics::width(QStringView text, const ListFont &font) const
{
    return font.metrics().horizontalAdvance(text.toString());
}

double FontTextMetrics::lineHeight(const ListFont &font) const
{
    const QFontMetricsF &m = font.metrics();
    return std::ceil(m.ascent() + m.descent() + m.leading());
}

namespace {

// Characters whose advances add up to at least their text's width: before U+0590 (Latin, Greek,
// Cyrillic, Armenian) less the combining marks, and the CJK blocks, Hangul syllables and the
// full-width forms.
bool addsUp(char16_t c)
{
    if (c < 0x0300)
        return true;
    if (c < 0x0370)
        return false; // combining marks
    if (c < 0x0590)
        return true;
    // Surrogates (U+D800 to U+DFFF) lie between these ranges and are refused, so each accepted
    // code unit is a whole character. General punctuation is refused too: one en dash, U+2013,
    // sends a text to full measurement.
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF00 && c <= 0xFFEF);
}

} // namespace

std::optional<double> FontTextMetrics::advanceSum(QStringView text, const ListFont &font)
{
    // Each character's advance, measured once per font: the common ones in a table, the rest
    // in a map.
    struct Advances {
        std::array<double, 0x0590> low;
        QHash<char16_t, double> high;
        // -1 marks a character not measured yet; 0 cannot, since it is a possible advance.
        Advances() { low.fill(-1); }
    };
    static auto *const advances = new QHash<ListFont, std::shared_ptr<Advances>>();
    auto found = advances->constFind(font);
    if (found == advances->cend())
        found = advances->insert(font, std::make_shared<Advances>());
    Advances &a = **found;
    const QFontMetricsF *metrics = nullptr;
    double sum = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!addsUp(c))
            return std::nullopt;
        double *advance = nullptr;
        if (c < a.low.size()) {
            advance = &a.low[c];
        } else {
            auto at = a.high.find(c);
            if (at == a.high.end())
                at = a.high.insert(c, -1);
            // This pointer into the hash is used only within this round, because a later insertion
            // may move the entries.
            advance = &*at;
        }
        if (*advance < 0) {
            if (!metrics)
                metrics = &font.metrics();
            *advance = metrics->horizontalAdvance(ch);
        }
        sum += *advance;
    }
    return sum;
}

double FontTextMetrics::widthBound(QStringView text, const ListFont &font) const
{
    // An empty text has the sum 0, which still counts as a value. Only a missing sum leads to the
    // full measurement, which is its own bound.
    if (const std::optional<double> sum = advanceSum(text, font))
        return *sum;
    return width(text, font);
}

const FontTextMetrics &FontTextMetrics::shared()
{
    static const FontTextMetrics metrics;
    return metrics;
}

double KeyChipWidths::width(const ListFont &font) const
{
    auto found = m_widths.constFind(font.size);
    // The size alone is the key, so the first font asked about at a size sets the width for later
    // ones; one object should therefore serve one face. A measured 22.3 becomes 23 + 10 = 33.
    if (found == m_widths.cend())
        found = m_widths.insert(font.size, std::ceil(m_metrics.width(u"12B", font)) + 10);
    return *found;
}

} // namespace moravel
