#pragma once

#include "app/tracklist/TrackColumn.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace moravel {

// One font of the track list, described rather than made, so that the rules that pick fonts
// and the arithmetic that measures with them run without a display.
struct ListFont {
    enum class Face { system, monospaced };

    Face face = Face::system;
    double size = 12; // points
    int weight = QFont::Normal;

    // The same face and size at another weight.
    ListFont weighted(int newWeight) const { return {face, size, newWeight}; }

    // The desktop's interface or fixed-width font at this size and weight. Made once per
    // description and kept for the run. Main thread.
    const QFont &font() const;
    // Its metrics, likewise kept.
    const QFontMetricsF &metrics() const;

    friend bool operator==(const ListFont &, const ListFont &) = default;
};

size_t qHash(const ListFont &font, size_t seed = 0);

// The list's text size and the fonts derived from it.
struct ListFonts {
    double size = 12;

    // Cell text: the interface font at the list size; semibold for the playing track.
    ListFont text(bool playing = false) const;
    // The album header's artist.
    ListFont secondary() const;
    // Numeric columns: the fixed-width font one point smaller, medium; semibold when playing.
    ListFont numeric(bool playing = false) const;
    // The format badge.
    ListFont badge() const;
    // "Can't play" in the format column.
    ListFont cantPlay() const;
    // The font of a track cell of the column.
    ListFont forColumn(TrackColumn column, bool playing) const;

    friend bool operator==(const ListFonts &, const ListFonts &) = default;
};

// Text measurement as the list needs it. The views measure with the real fonts; the rules
// that measure take this interface so that tests can give exact widths.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual double width(QStringView text, const ListFont &font) const = 0;
    // The height of one line of the font: ascent, descent and leading, rounded up.
    virtual double lineHeight(const ListFont &font) const = 0;
    // A width the text never exceeds, quicker to find than `width` (which it is unless a
    // measure says otherwise): for finding the widest of many texts without measuring each.
    virtual double widthBound(QStringView text, const ListFont &font) const { return width(text, font); }
};

// Measures with the desktop's fonts. Main thread.
class FontTextMetrics final : public TextMetrics {
public:
    double width(QStringView text, const ListFont &font) const override;
    double lineHeight(const ListFont &font) const override;
    // The sum of the characters' own advances: shaping only ever narrows a text set in Latin,
    // Greek, Cyrillic or CJK characters (kerning and ligatures), so the sum bounds its width.
    // Texts with other characters (combining marks, scripts that are shaped, surrogates) are
    // measured whole.
    double widthBound(QStringView text, const ListFont &font) const override;
    // That sum; none for a text with other characters.
    static std::optional<double> advanceSum(QStringView text, const ListFont &font);

    // The one instance the views share.
    static const FontTextMetrics &shared();
};

// The width of every key chip drawn in a font: the text "12B" measured, rounded up, plus 10.
// Kept per point size, so each size is measured once; the weight does not change it, so a
// playing row's chips are as wide as the others.
class KeyChipWidths {
public:
    explicit KeyChipWidths(const TextMetrics &metrics) : m_metrics(metrics) {}
    double width(const ListFont &font) const;

private:
    const TextMetrics &m_metrics;
    mutable QHash<double, double> m_widths;
};

} // namespace moravel
