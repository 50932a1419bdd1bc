#pragma once

#include "app/look/FixedKeys.h"
#include "session/Toast.h"

#include <QString>

#include <optional>
#include <vector>

namespace moravel {

// What the toast stack draws, as plain functions: the order of the cards, each card's symbol
// and style, its width, the fill of its progress bar, the texts of its Undo button, and the
// timing of its animation. The widgets (ToastStack, ToastView) only paint what these say.
namespace ToastLayout {

// Card geometry, in points.
inline constexpr int cardSpacing = 8;      // between cards
inline constexpr int bottomMargin = 16;    // below the column
inline constexpr int minimumCardWidth = 300;
inline constexpr int maximumCardWidth = 440;
inline constexpr int paddingTop = 8;
inline constexpr int paddingBottom = 8;
inline constexpr int paddingLeading = 12;
inline constexpr int paddingTrailing = 8;
inline constexpr int rowSpacing = 12;      // badge, text column and button
inline constexpr int badgeSide = 24;
inline constexpr int badgeRadius = 6;
inline constexpr int symbolPointSize = 13;
inline constexpr int cardRadius = 10;
inline constexpr int progressHeight = 2;
inline constexpr int progressGap = 4;      // above the bar
inline constexpr int shadowBlur = 12;
inline constexpr int shadowOffsetY = 8;
inline constexpr double shadowOpacity = 0.30;
inline constexpr int undoPaddingH = 8;
inline constexpr int undoPaddingV = 4;
inline constexpr int undoSpacing = 6;
inline constexpr int undoRadius = 6;
// Every change of the list animates over this many milliseconds, ease-out; none with reduced
// motion.
inline constexpr int animationMs = 180;

struct Look {
    // The symbol's name: "exclamationmark.triangle", "trash", "doc.on.doc",
    // "arrow.right.to.line" or "checkmark".
    QString symbol;
    // Warning: `dangerSoft` badge and `danger` symbol; else `okSoft` and `ok`.
    bool isWarning = false;

    friend bool operator==(const Look &, const Look &) = default;
};

// A warning shows the triangle; a move to the Trash ("Moved to Trash", "Moved 4 tracks to
// Trash", "Moved the album to Trash") the trash in the warning style; other copies and moves
// their own symbols; everything else a check mark.
Look look(const Toast &toast);

// The toasts from the top card down: the newest on top, the oldest nearest the bottom edge.
std::vector<Toast> cardOrder(const std::vector<Toast> &toasts);

// The part of the bar that is filled, 0…1: the progress clamped, NaN as 0.
double progressFill(double progress);
// The width of the fill in a column `columnWidth` wide.
double fillWidth(double progress, double columnWidth);

// The card's width for the width its content asks for.
int cardWidth(int contentWidth);

// What a card's parts measure, in points: the title and the detail on one line each (0 for no
// detail), and the Undo button (0 for none).
struct Measures {
    int titleWidth = 0;
    int detailWidth = 0;
    int undoWidth = 0;
};
// The width the card's content asks for: padding, badge, the wider text and the button.
int contentWidth(const Measures &measures);
// The width of the text column in a card `cardWidth` wide.
int columnWidth(int cardWidth, int undoWidth);
// The text column's height: the wrapped title, the detail's line, the progress bar.
int columnHeight(int titleHeight, int detailLineHeight, bool hasProgress);
// The card's height: its tallest part with the padding.
int cardHeight(int columnHeight, int undoHeight);
// The Undo button's size for its text and keycap.
int undoButtonWidth(int textWidth, int keycapWidth);
int undoButtonHeight(int textHeight, int keycapHeight);

// The card's shadow reaches this far past its edges (blur radius, offset downwards).
inline constexpr int shadowLeft = shadowBlur;
inline constexpr int shadowRight = shadowBlur;
inline constexpr int shadowTop = shadowBlur > shadowOffsetY ? shadowBlur - shadowOffsetY : 0;
inline constexpr int shadowBottom = shadowBlur + shadowOffsetY;

// Where each card goes in a host `hostWidth` × `hostHeight`, from the cards' sizes top card
// first: the column stands on the bottom margin, centred, cards 8 apart. The y of each card's
// top edge, in the same order.
std::vector<int> cardTops(const std::vector<int> &cardHeights, int hostHeight);
int cardLeft(int cardWidth, int hostWidth);

inline const QString undoTitle = QStringLiteral("Undo");
inline const QString undoKey = FixedKeys::undo();

// The animation's length: none when motion is reduced.
int animationDuration(bool reducesMotion);

} // namespace ToastLayout

} // namespace moravel
