/*
 * Holds the fixed table behind the key guide and turns a row of it into the text of its keys. The
 * table stores action ids rather than keys, so keysText looks the keys up in the bindings it is
 * given on each call, and a changed binding needs no change here. The two functions meet in Row:
 * its ids say what to look up, and isRun says how the results are joined.
 */
#include "core/commands/KeyGuide.h"

#include <QStringList>

namespace moravel::KeyGuide {

const std::vector<Section> &sections()
{
    static const std::vector<Section> list = [] {
        // Titles go through fromUtf8 because one of them holds an en dash, which Latin-1 lacks.
        auto row = [](const char *title, std::vector<QString> ids, bool isRun = false) {
            return Row{QString::fromUtf8(title), std::move(ids), isRun};
        };
        return std::vector<Section>{
            {QStringLiteral("Listen"),
             {
                 row("Play or pause", {QStringLiteral("playPause")}),
                 row("Back or forward a step", {QStringLiteral("seek.back"), QStringLiteral("seek.forward")}),
                 row("Jump to 10\u201390 %", {QStringLiteral("jump.1"), QStringLiteral("jump.9")}, true),
                 row("Skim: a few seconds from four places, then the next track", {QStringLiteral("skim")}),
                 row("Previous or next track", {QStringLiteral("previous"), QStringLiteral("next")}),
             }},
            {QStringLiteral("Sort"),
             {
                 row("Move to Trash and play the next", {QStringLiteral("trash")}),
                 row("Send to a destination", {QStringLiteral("send.1"), QStringLiteral("send.9")}, true),
                 row("Remove from the playlist (the file stays)", {QStringLiteral("remove")}),
                 row("Undo", {QStringLiteral("undo")}),
             }},
            {QStringLiteral("Find"),
             {
                 row("Filter the list", {QStringLiteral("filter")}),
                 row("Show the playing track", {QStringLiteral("showPlaying")}),
                 row("Properties and tags", {QStringLiteral("properties")}),
             }},
        };
    }();
    return list;
}

QString keysText(const Row &row, const KeyBindings &bindings)
{
    QStringList texts;
    for (const QString &id : row.ids) {
        // An id without a shortcut is skipped, so texts can end up shorter than ids.
        if (const auto text = bindings.shortcutText(id))
            texts << *text;
    }
    if (texts.isEmpty())
        return QStringLiteral("Not set");
    // A run shows its two ends with a dash only when both have keys.
    const bool complete = texts.size() == qsizetype(row.ids.size());
    // Ends bound to 1 and 9 read "1 – 9"; with one end unbound, the other key stands alone.
    return texts.join(row.isRun && complete ? QStringLiteral(" \u2013 ") : QStringLiteral(" / "));
}

} // namespace moravel::KeyGuide
