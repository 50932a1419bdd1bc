#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <array>

namespace moravel {

struct ColourTable;

// The two looks the program draws in.
enum class ColourScheme { light, dark };

// Every named colour of the design, in the order of resources/colours.txt. Each view names the
// colour of the role it paints (`Theme::surface()`, `Theme::inkMuted()`); no view builds a
// colour from a name of its own.
#define MORAVEL_THEME_COLOURS(X)                                                                   \
    X(bg) X(surface) X(surfaceRaised) X(well) X(line) X(controlBorder)                            \
    X(ink) X(inkMuted) X(inkMeasured) X(inkFaint)                                                 \
    X(accent) X(accentInk) X(accentSoft) X(onAccent) X(focusRing)                                  \
    X(rowHover) X(rowSelected) X(rowPlaying)                                                       \
    X(danger) X(dangerSoft) X(ok) X(okSoft) X(overlayBg)                                           \
    X(crate1) X(crate2) X(crate3) X(crate4) X(crate5) X(crate6) X(crate7) X(crate8) X(crate9)     \
    X(keyInk)                                                                                      \
    X(key1a) X(key1b) X(key2a) X(key2b) X(key3a) X(key3b) X(key4a) X(key4b)                       \
    X(key5a) X(key5b) X(key6a) X(key6b) X(key7a) X(key7b) X(key8a) X(key8b)                       \
    X(key9a) X(key9b) X(key10a) X(key10b) X(key11a) X(key11b) X(key12a) X(key12b)                 \
    X(wavePeak) X(waveLow) X(waveMid) X(waveHigh)                                                  \
    X(waveSpectrumLow) X(waveSpectrumMid) X(waveSpectrumHigh)                                      \
    X(waveColorBlue) X(waveColorCyan) X(waveColorGreen) X(waveColorViolet) X(waveColorGraphite)   \
    X(playhead)

enum class ThemeColour {
#define MORAVEL_THEME_ENUM(name) name,
    MORAVEL_THEME_COLOURS(MORAVEL_THEME_ENUM)
#undef MORAVEL_THEME_ENUM
};

// The design tokens: the named colours in both schemes and the fonts, each built once on first
// use and kept for the life of the process (drawing code reads them and builds none per draw).
// The colours come from the table compiled in from resources/colours.txt; a name missing from
// it is a programming error that stops the program at the first use of any colour.
//
// Colours are read in the current scheme, which the appearance (Appearance.h) sets; a change
// of scheme repaints every widget, so painting code simply reads the token again.
// Main thread, like all drawing; the first use may come from any thread.
namespace Theme {

inline constexpr int colourCount = 0
#define MORAVEL_THEME_COUNT(name) +1
    MORAVEL_THEME_COLOURS(MORAVEL_THEME_COUNT)
#undef MORAVEL_THEME_COUNT
    ;

// The name a token has in the colour table: "surfaceRaised", "key8b".
QString name(ThemeColour token);
// All tokens in table order.
const std::array<ThemeColour, colourCount> &allColours();

// The colour in the current scheme; the same object on every call within a scheme.
const QColor &colour(ThemeColour token);
const QColor &colour(ThemeColour token, ColourScheme scheme);

#define MORAVEL_THEME_ACCESSOR(name)                                                               \
    inline const QColor &name() { return colour(ThemeColour::name); }
MORAVEL_THEME_COLOURS(MORAVEL_THEME_ACCESSOR)
#undef MORAVEL_THEME_ACCESSOR

// The colour of destination slot `slotIndex` 0…8 (crate1 … crate9).
const QColor &crate(int slotIndex);

// The scheme colours are read in; dark until the appearance says otherwise.
ColourScheme scheme();
// Sets the scheme colours are read in, gives the application the matching palette and
// repaints every widget. The appearance calls this; the gallery and tests may too.
void applyScheme(ColourScheme scheme);

// The palette of the Fusion style for standard widgets (menus, fields, dialogs, tooltips),
// built from the tokens of one scheme.
QPalette palette(ColourScheme scheme);

// The names of the table that the tokens need but `table` lacks, and the table's own problems.
QStringList missingFrom(const ColourTable &table);

// Fonts: the desktop's interface font (or its fixed-width font) at a size in device-independent
// pixels (one point each) and a weight.
const QFont &system20Semibold();
const QFont &system15Semibold();
const QFont &system13();
const QFont &system12();
const QFont &system12Semibold();
const QFont &system11();
const QFont &system10Semibold();
const QFont &mono13Medium();
const QFont &mono11Medium();
const QFont &mono10Semibold();

// A font outside the set, for the few views that size their own (symbol buttons, keycaps).
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(qreal size, QFont::Weight weight = QFont::Normal);

// `colour` with its alpha multiplied by `opacity`.
QColor withOpacity(const QColor &colour, qreal opacity);
// The colour `fraction` of the way from `from` to `to` (each channel, alpha included).
QColor mix(const QColor &from, const QColor &to, qreal fraction);

} // namespace Theme

} // namespace moravel
