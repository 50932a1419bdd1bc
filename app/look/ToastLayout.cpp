/*
 * Turns toasts and measured text sizes into the symbols and numbers a card is drawn with, and
 * keeps no state. Widths go from contentWidth() through cardWidth() to columnWidth(), heights from
 * columnHeight() through cardHeight() to cardTops(). contentWidth() and columnWidth() mirror each
 * other, so a part added to one must be taken off in the other.
 */
#include "app/look/ToastLayout.h"

#include <algorithm>
#include <cmath>

namespace moravel::ToastLayout {

namespace {

// The trash reports itself as "Moved" + what went + " to Trash".
bool isTrashTitle(const QString &title)
{
    return title.startsWith(QLatin1String("Moved to Trash"))
        || (title.startsWith(QLatin1String("Moved ")) && title.endsWith(QLatin1String(" to Trash")));
}

} // namespace

Look look(const Toast &toast)
{
    // The order decides: a warning wins over its title, and the trash test comes before "Mov",
    // which would match its titles too. The stems cover "Copying" and "Copied" alike.
    if (toast.isWarning)
        return {QStringLiteral("exclamationmark.triangle"), true};
    if (isTrashTitle(toast.title))
        return {QStringLiteral("trash"), true};
    if (toast.title.startsWith(QLatin1String("Cop")))
        return {QStringLiteral("doc.on.doc"), false};
    if (toast.title.startsWith(QLatin1String("Mov")))
        return {QStringLiteral("arrow.right.to.line"), false};
    return {QStringLiteral("checkmark"), false};
}

std::vector<Toast> cardOrder(const std::vector<Toast> &toasts)
{
    return {toasts.rbegin(), toasts.rend()};
}

double progressFill(double progress)
{
    // std::clamp would hand NaN back, since its comparisons fail.
    if (std::isnan(progress))
        return 0;
    return std::clamp(progress, 0.0, 1.0);
}

double fillWidth(double progress, double columnWidth)
{
    return progressFill(progress) * std::max(columnWidth, 0.0);
}

int cardWidth(int contentWidth)
{
    return std::clamp(contentWidth, minimumCardWidth, maximumCardWidth);
}

int contentWidth(const Measures &m)
{
    const int text = std::max(m.titleWidth, m.detailWidth);
    const int undo = m.undoWidth > 0 ? rowSpacing + m.undoWidth : 0;
    return paddingLeading + badgeSide + rowSpacing + text + undo + paddingTrailing;
}

int columnWidth(int cardWidth, int undoWidth)
{
    const int undo = undoWidth > 0 ? rowSpacing + undoWidth : 0;
    // A 200 wide text with a 90 wide button asks for a 358 wide card, and 358 gives the 200 back
    // here.
    return std::max(0, cardWidth - paddingLeading - badgeSide - rowSpacing - undo - paddingTrailing);
}

int columnHeight(int titleHeight, int detailLineHeight, bool hasProgress)
{
    return titleHeight + detailLineHeight + (hasProgress ? progressGap + progressHeight : 0);
}

int cardHeight(int columnHeight, int undoHeight)
{
    return paddingTop + std::max({badgeSide, columnHeight, undoHeight}) + paddingBottom;
}

int undoButtonWidth(int textWidth, int keycapWidth)
{
    return undoPaddingH + textWidth + undoSpacing + keycapWidth + undoPaddingH;
}

int undoButtonHeight(int textHeight, int keycapHeight)
{
    return undoPaddingV + std::max(textHeight, keycapHeight) + undoPaddingV;
}

std::vector<int> cardTops(const std::vector<int> &cardHeights, int hostHeight)
{
    std::vector<int> tops(cardHeights.size());
    // Works upwards from the lowest card: heights 50 and 40 in a host 600 high put the second at
    // 544 and the first at 486.
    int bottom = hostHeight - bottomMargin;
    for (size_t i = cardHeights.size(); i-- > 0;) {
        tops[i] = bottom - cardHeights[i];
        bottom = tops[i] - cardSpacing;
    }
    return tops;
}

int cardLeft(int cardWidth, int hostWidth)
{
    return (hostWidth - cardWidth) / 2;
}

int animationDuration(bool reducesMotion)
{
    return reducesMotion ? 0 : animationMs;
}

} // namespace moravel::ToastLayout
