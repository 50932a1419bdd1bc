/*
 * Turns counts, bindings and widths into what the bar shows. The functions keep no state and touch
 * no widget, so StatusBar and WaveformProgress can call them again at each measure, layout or
 * paint.
 */
#include "app/statusbar/StatusBarRules.h"

#include "app/look/FixedKeys.h"

#include <algorithm>

namespace moravel::StatusBarRules {

bool showsPlaylistItems(std::size_t playlistCount)
{
    return playlistCount > 0;
}

bool analysisComplete(int ready, int total)
{
    // An empty playlist, 0 of 0, counts as complete.
    return !(ready < total);
}

double progressFill(int ready, int total)
{
    // 12 of 40 fills 12 × 48 / 40 = 14.4 points. The divisor is at least 1, so a total of 0 does
    // not divide by zero.
    return double(ready) * progressWidth / double(std::max(total, 1));
}

QString progressText(int ready, int total)
{
    if (analysisComplete(ready, total))
        return QStringLiteral("Waveforms ready");
    return QStringLiteral("Waveforms ready for ") + QString::number(ready) + QStringLiteral(" of ")
        + QString::number(total);
}

std::vector<KeyHint> keyHints(const KeyBindings &bindings)
{
    // The order matters: it runs from left to right, and firstShownHint drops from the front, so
    // undo is the last to go.
    std::vector<KeyHint> hints{{FixedKeys::nextTrack(), QStringLiteral("next")},
                               {QStringLiteral("1\u20139"), QStringLiteral("jump")}};
    if (const auto trash = bindings.shortcutText(QStringLiteral("trash")))
        hints.push_back({*trash, QStringLiteral("trash")});
    hints.push_back({FixedKeys::remove(), QStringLiteral("remove")});
    if (const auto send = bindings.sendKeysText())
        hints.push_back({*send, QStringLiteral("send")});
    hints.push_back({FixedKeys::undo(), QStringLiteral("undo")});
    return hints;
}

std::size_t firstShownHint(const std::vector<int> &hintWidths, int room, int spacing)
{
    std::size_t first = hintWidths.size();
    int used = 0;
    while (first > 0) {
        // The rightmost hint has no gap after it. Widths 30, 40, 50 with room 110 and spacing 16
        // use 50, then 106; the next would make 152, so the result is 1 and the first hint is
        // hidden.
        const int more = hintWidths[first - 1] + (first == hintWidths.size() ? 0 : spacing);
        if (used + more > room)
            break;
        used += more;
        --first;
    }
    return first;
}

} // namespace moravel::StatusBarRules
