/*
 * Describes the list's fonts as small values of face, size and weight, and turns them into real
 * fonts and measurements on demand. ListFonts derives its variants from one text size; font() and
 * metrics() build an entry on first use and keep it in static tables, through which
 * FontTextMetrics measures. Those tables have no lock, so calls must not run concurrently.
 */
#include "app/ListFonts.h"

#include "app/Theme.h"

#include <QFontMetricsF>

#include <cmath>
#include <memory>

namespace moravel {

size_t qHash(const ListFont &font, size_t seed)
{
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

// With a list size of 12 this gives 11, and badge() gives 10.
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
    // The metrics sit behind a shared pointer, so a returned reference stays valid when a later
    // insert moves the table's entries.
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
    // Rounded up to whole points: 11.2 + 2.9 + 0 becomes 15, not 14.
    return std::ceil(m.ascent() + m.descent() + m.leading());
}

const FontTextMetrics &FontTextMetrics::shared()
{
    static const FontTextMetrics metrics;
    return metrics;
}

double KeyChipWidths::width(const ListFont &font) const
{
    // The key is the size alone, so the first font measured at a size sets the width for other
    // weights too. The sample is a longest key, two digits and a letter: a text width of 17.3
    // gives 18 + 10 = 28.
    auto found = m_widths.constFind(font.size);
    if (found == m_widths.cend())
        found = m_widths.insert(font.size, std::ceil(m_metrics.width(u"12B", font)) + 10);
    return *found;
}

} // namespace moravel
