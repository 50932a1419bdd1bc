/*
 * Loads the colour table once, serves each colour in the current or a given scheme, and builds the
 * palette from those colours and the fonts from the desktop's. One list macro yields both the enum
 * and `tokenNames`, so a token's value indexes the names and the loaded pairs alike. The first
 * colour read runs `loadColours`, which ends the program if the table is absent or incomplete.
 * `currentScheme` is the state that changes: `applyScheme` stores it, and the one-argument
 * `colour` reads it at each call.
 */
#include "app/look/Theme.h"

#include "app/look/ColourTable.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStyle>
#include <QToolTip>

#include <atomic>

namespace moravel {

namespace {

const char *const tokenNames[] = {
#define MORAVEL_THEME_NAME(name) #name,
    MORAVEL_THEME_COLOURS(MORAVEL_THEME_NAME)
#undef MORAVEL_THEME_NAME
};

// Atomic so that a colour can be read off the main thread; relaxed order is enough because no
// other data is published with the scheme.
std::atomic<ColourScheme> currentScheme{ColourScheme::dark};

using ColourArray = std::array<SchemeColours, Theme::colourCount>;

// Relies on `missingFrom`, `name` and `allColours`, which must not read a colour themselves: that
// would enter the static in `colours` again while it's still being built.
ColourArray loadColours()
{
    QFile file(QStringLiteral(":/moravel/colours.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The colour table is not among the program's resources.");
    const ColourTable table = ColourTable::parse(file.readAll());
    // Checked before the copy below, where `value` would give a default pair for an absent name
    // and hide the gap.
    const QStringList missing = Theme::missingFrom(table);
    if (!missing.isEmpty())
        qFatal("The colour table is incomplete: %s", qPrintable(missing.join(u' ')));
    ColourArray colours;
    for (ThemeColour token : Theme::allColours())
        colours[size_t(token)] = table.colours.value(Theme::name(token));
    return colours;
}

const ColourArray &colours()
{
    // A local static, so threads that ask at the same moment wait for one load.
    static const ColourArray built = loadColours();
    return built;
}

// Fractional sizes round to whole pixels, so 12.4 and 12 give the same font; the floor of 1 is
// there because Qt doesn't accept a pixel size of 0.
QFont makeFont(QFontDatabase::SystemFont kind, qreal size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(kind);
    // Sizes are in device-independent pixels, so that text keeps its place in the fixed
    // geometry of the controls whatever the desktop's dots per inch.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    if (kind == QFontDatabase::FixedFont)
        font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

namespace Theme {

QString name(ThemeColour token)
{
    return QString::fromLatin1(tokenNames[size_t(token)]);
}

const std::array<ThemeColour, colourCount> &allColours()
{
    static const std::array<ThemeColour, colourCount> all = [] {
        std::array<ThemeColour, colourCount> tokens{};
        for (int i = 0; i < colourCount; ++i)
            tokens[size_t(i)] = ThemeColour(i);
        return tokens;
    }();
    return all;
}

QStringList missingFrom(const ColourTable &table)
{
    // Begins with the table's own problems, so a table that has one is refused even when each
    // token is present.
    QStringList missing = table.problems;
    for (ThemeColour token : allColours())
        if (!table.colours.contains(name(token)))
            missing << QStringLiteral("“%1” is missing.").arg(name(token));
    return missing;
}

const QColor &colour(ThemeColour token, ColourScheme scheme)
{
    const SchemeColours &pair = colours()[size_t(token)];
    return scheme == ColourScheme::dark ? pair.dark : pair.light;
}

const QColor &colour(ThemeColour token)
{
    return colour(token, currentScheme.load(std::memory_order_relaxed));
}

const QColor &crate(int slotIndex)
{
    // The assertion stops debug builds; where it's compiled out the clamp answers, so -1 gives
    // crate1 and 12 gives crate9. Slot 2 gives crate3, which relies on crate1 to crate9 standing
    // in sequence in the colour list.
    Q_ASSERT(slotIndex >= 0 && slotIndex < 9);
    return colour(ThemeColour(int(ThemeColour::crate1) + qBound(0, slotIndex, 8)));
}

ColourScheme scheme()
{
    return currentScheme.load(std::memory_order_relaxed);
}

void applyScheme(ColourScheme scheme)
{
    // Stored before the palette is set, so widgets repainted by the palette change read the new
    // scheme. Without a `QApplication` the scheme is still stored, and style and palette are left
    // alone.
    currentScheme.store(scheme, std::memory_order_relaxed);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Skipped when Fusion is already in use, so a scheme change doesn't replace the style again.
    if (QApplication::style()->name().compare(u"fusion", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("Fusion"));
    const QPalette colours = palette(scheme);
    QApplication::setPalette(colours);
    QToolTip::setPalette(colours);
}

QPalette palette(ColourScheme scheme)
{
    const auto c = [scheme](ThemeColour token) { return colour(token, scheme); };
    const bool dark = scheme == ColourScheme::dark;
    const QColor raised = c(ThemeColour::surfaceRaised);
    const QColor border = c(ThemeColour::controlBorder);

    QPalette p;
    // `setColor` without a group fills active, inactive and disabled alike, so the disabled
    // overrides at the end must stay last.
    p.setColor(QPalette::Window, c(ThemeColour::surface));
    p.setColor(QPalette::WindowText, c(ThemeColour::ink));
    p.setColor(QPalette::Base, raised);
    p.setColor(QPalette::AlternateBase, c(ThemeColour::surface));
    p.setColor(QPalette::ToolTipBase, raised);
    p.setColor(QPalette::ToolTipText, c(ThemeColour::ink));
    p.setColor(QPalette::PlaceholderText, c(ThemeColour::inkFaint));
    p.setColor(QPalette::Text, c(ThemeColour::ink));
    p.setColor(QPalette::Button, raised);
    p.setColor(QPalette::ButtonText, c(ThemeColour::ink));
    p.setColor(QPalette::BrightText, c(ThemeColour::onAccent));
    // The bevel shades have no tokens and are worked out from others: `lighter(125)` multiplies
    // brightness by 1.25, so 40 becomes 50, and `darker(140)` divides it by 1.4, so 140 becomes
    // 100.
    p.setColor(QPalette::Light, dark ? raised.lighter(125) : QColor(Qt::white));
    p.setColor(QPalette::Midlight, dark ? raised.lighter(110) : raised);
    p.setColor(QPalette::Mid, border);
    p.setColor(QPalette::Dark, dark ? border.darker(140) : border.darker(115));
    p.setColor(QPalette::Shadow, dark ? QColor(0, 0, 0, 160) : QColor(0, 0, 0, 60));
    p.setColor(QPalette::Highlight, c(ThemeColour::accent));
    p.setColor(QPalette::HighlightedText, c(ThemeColour::onAccent));
    p.setColor(QPalette::Link, c(ThemeColour::accentInk));
    p.setColor(QPalette::LinkVisited, c(ThemeColour::accentInk));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(ThemeColour::inkFaint));
    p.setColor(QPalette::Disabled, QPalette::Base, c(ThemeColour::surface));
    p.setColor(QPalette::Disabled, QPalette::Highlight, border);
    return p;
}

// Builds a new font at each call, unlike the named fonts below.
QFont systemFont(qreal size, QFont::Weight weight)
{
    return makeFont(QFontDatabase::GeneralFont, size, weight);
}

QFont monospacedFont(qreal size, QFont::Weight weight)
{
    return makeFont(QFontDatabase::FixedFont, size, weight);
}

// Fonts are kept for the whole process and never released: a font destroyed after the
// application object would reach into font caches that are already gone.
#define MORAVEL_THEME_FONT(name, make, size, weight)                                               \
    const QFont &name()                                                                            \
    {                                                                                              \
        static const QFont *const font = new QFont(make(size, weight));                            \
        return *font;                                                                              \
    }
// The arguments decide the font, not the size and weight spelled in its name, so change both
// together.
MORAVEL_THEME_FONT(system20Semibold, systemFont, 20, QFont::DemiBold)
MORAVEL_THEME_FONT(system15Semibold, systemFont, 15, QFont::DemiBold)
MORAVEL_THEME_FONT(system13, systemFont, 13, QFont::Normal)
MORAVEL_THEME_FONT(system12, systemFont, 12, QFont::Normal)
MORAVEL_THEME_FONT(system12Semibold, systemFont, 12, QFont::DemiBold)
MORAVEL_THEME_FONT(system11, systemFont, 11, QFont::Normal)
MORAVEL_THEME_FONT(system10Semibold, systemFont, 10, QFont::DemiBold)
MORAVEL_THEME_FONT(mono13Medium, monospacedFont, 13, QFont::Medium)
MORAVEL_THEME_FONT(mono11Medium, monospacedFont, 11, QFont::Medium)
MORAVEL_THEME_FONT(mono10Semibold, monospacedFont, 10, QFont::DemiBold)
#undef MORAVEL_THEME_FONT

QColor withOpacity(const QColor &colour, qreal opacity)
{
    QColor result = colour;
    // Scales the alpha already there: 0.5 at opacity 0.4 gives 0.2. Because of the clamp, an
    // opacity above 1 can't make a colour more solid.
    result.setAlphaF(float(colour.alphaF() * qBound(0.0, opacity, 1.0)));
    return result;
}

QColor mix(const QColor &from, const QColor &to, qreal fraction)
{
    // A channel going from 0.2 to 0.6 at fraction 0.25 gives 0.3. Channels aren't weighted by
    // alpha, so halfway from white to `Qt::transparent`, which is black at alpha 0, lies mid-grey
    // at half alpha.
    const float t = float(qBound(0.0, fraction, 1.0));
    const auto lerp = [t](float a, float b) { return a + (b - a) * t; };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace Theme

} // namespace moravel
