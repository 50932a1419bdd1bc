/*
 * Builds the track list's menus as plain data, without making any Qt menu. For a row menu,
 * selectionFacts sums up the selected tracks, and rowMenu turns such facts, with the destinations,
 * key bindings and convert summary they also carry, into entries that each hold a title, state and
 * action. headerMenu lists the columns on its own. itemText is the last step, making a title fit
 * for Qt's menu syntax.
 */
#include "app/tracklist/TrackMenus.h"

#include <algorithm>

namespace moravel::TrackMenus {

namespace {

using K = TrackMenuAction::Kind;

// An id without a shortcut gives an empty text, which itemText then leaves out.
QString hint(const KeyBindings &bindings, const QString &id)
{
    return bindings.shortcutText(id).value_or(QString());
}

// The kind is left at Entry's default; only submenu sets another one here.
Entry command(QString title, TrackMenuAction action, QString symbol = {}, QString keyHint = {})
{
    Entry e;
    e.title = std::move(title);
    e.action = action;
    e.symbol = std::move(symbol);
    e.keyHint = std::move(keyHint);
    return e;
}

Entry submenu(QString title, QString symbol, std::vector<Entry> items)
{
    Entry e;
    e.kind = Entry::Kind::submenu;
    e.title = std::move(title);
    e.symbol = std::move(symbol);
    e.submenu = std::move(items);
    return e;
}

// The count brings its own leading space, so the title reads "Convert to" for one track and
// "Convert 3 Tracks to" for three.
Entry convertSubmenu(const QString &count, const QString &summary)
{
    Entry last = command(summary, TrackMenuAction::plain(K::convertLast));
    last.toolTip = QStringLiteral("Last settings used");
    return submenu(QStringLiteral("Convert") + count + QStringLiteral(" to"), QStringLiteral("arrow.triangle.2.circlepath"),
                   {last, Entry::separator(), command(QStringLiteral("Options…"), TrackMenuAction::plain(K::convertOptions))});
}

// `ratings` holds the distinct ratings of the selection, with 0 for unrated. A star item is
// checked only when every track has that rating: {3} checks "3 Stars", {3, 5} checks nothing.
// Clear Rating is shut only for {0}, so a mix of rated and unrated tracks can still be cleared.
Entry ratingSubmenu(const QSet<int> &ratings, const KeyBindings &bindings)
{
    std::vector<Entry> items;
    for (int n = 5; n >= 1; --n) {
        Entry e = command(n == 1 ? QStringLiteral("1 Star") : QString::number(n) + QStringLiteral(" Stars"),
                          TrackMenuAction::rate(n), {}, hint(bindings, QStringLiteral("rate.") + QString::number(n)));
        e.checkable = true;
        e.checked = ratings == QSet<int>{n};
        items.push_back(std::move(e));
    }
    items.push_back(Entry::separator());
    Entry clear = command(QStringLiteral("Clear Rating"), TrackMenuAction::rate(0), {}, hint(bindings, QStringLiteral("rate.0")));
    clear.enabled = ratings != QSet<int>{0};
    items.push_back(std::move(clear));
    return submenu(QStringLiteral("Rating"), QStringLiteral("star"), std::move(items));
}

} // namespace

RowMenuFacts selectionFacts(const TrackTableState &state, std::span<const int> selectedRows, const QSet<QUrl> &heard)
{
    RowMenuFacts facts;
    bool allHeard = true;
    // Rows without a track, such as headers, are passed over and do not count.
    for (const int row : selectedRows) {
        const Track *track = state.trackAt(row);
        if (!track)
            continue;
        ++facts.count;
        if (!heard.contains(track->url))
            allHeard = false;
        // A track without a rating and one rated 0 fall together here, so the rating menu treats
        // them alike.
        facts.ratings.insert(track->rating.value_or(0));
    }
    // With no tracks the loop leaves allHeard true; the count check turns that into false, and the
    // menu then offers "as Heard".
    facts.allHeard = facts.count > 0 && allHeard;
    return facts;
}

QString countText(int count)
{
    // Zero and one both give an empty text, so single-track titles carry no number.
    return count < 2 ? QString() : QStringLiteral(" %1 Tracks").arg(count);
}

Entry destinationSubmenu(const QString &title, const QString &symbol, TransferMode mode,
                         const std::vector<MenuDestination> &destinations, const KeyBindings &bindings)
{
    using Kind = MenuDestination::Kind;
    std::vector<Entry> items;
    for (const MenuDestination &d : destinations) {
        // The action carries the destination's own index, not its position in this list. Key ids
        // count from one: index 0 looks up "send.1" when the slot's mode matches this submenu,
        // else "send.1.opposite".
        Entry e = command(d.label, TrackMenuAction::send(d.index, mode));
        // A folder that needs access is asked for when chosen; only what cannot be reached now
        // is shut.
        e.enabled = d.state == Kind::available || d.state == Kind::needsAccess;
        // The key that sends to the slot the way this submenu does: the slot's own send key when
        // the slot works so, else its opposite key.
        if (e.enabled)
            e.toolTip = hint(bindings, QStringLiteral("send.") + QString::number(d.index + 1)
                                           + (d.mode == mode ? QString() : QStringLiteral(".opposite")));
        else if (d.state == Kind::driveNotConnected)
            e.toolTip = QStringLiteral("Drive not connected");
        else if (d.state == Kind::missing)
            e.toolTip = QStringLiteral("Folder not found");
        items.push_back(std::move(e));
    }
    // The separator is added only below existing destinations, so an empty list starts directly
    // with Choose Folder.
    if (!items.empty())
        items.push_back(Entry::separator());
    items.push_back(command(QStringLiteral("Choose Folder…"), TrackMenuAction::chooseFolder(mode)));
    return submenu(title, symbol, std::move(items));
}

// Reads nothing but the facts, so they must describe the selection the menu is opened for. The
// same destinations are used twice, once to copy and once to move, and differ there only in mode
// and tooltips.
std::vector<Entry> rowMenu(const RowMenuFacts &facts)
{
    const QString count = countText(facts.count);
    const KeyBindings &keys = facts.bindings;
    std::vector<Entry> menu;
    menu.push_back(command(facts.count < 2 ? QStringLiteral("Play") : QStringLiteral("Play the First"),
                           TrackMenuAction::plain(K::play), QStringLiteral("play.fill")));
    menu.push_back(command(QStringLiteral("Open Containing Folder"), TrackMenuAction::plain(K::reveal), QStringLiteral("folder")));
    menu.push_back(Entry::separator());
    menu.push_back(destinationSubmenu(QStringLiteral("Copy") + count + QStringLiteral(" to"), QStringLiteral("doc.on.doc"),
                                      TransferMode::copy, facts.destinations, keys));
    menu.push_back(destinationSubmenu(QStringLiteral("Move") + count + QStringLiteral(" to"),
                                      QStringLiteral("arrow.right.to.line"), TransferMode::move, facts.destinations, keys));
    menu.push_back(convertSubmenu(count, facts.convertSummary));
    menu.push_back(Entry::separator());
    menu.push_back(command(QStringLiteral("Remove") + count + QStringLiteral(" from Playlist"),
                           TrackMenuAction::plain(K::removeFromPlaylist), {}, hint(keys, QStringLiteral("remove"))));
    menu.push_back(command(QStringLiteral("Move") + count + QStringLiteral(" to Trash"), TrackMenuAction::plain(K::trash),
                           QStringLiteral("trash"), hint(keys, QStringLiteral("trash"))));
    menu.push_back(Entry::separator());
    // Title and action come from the same flag and must stay in step. A partly heard selection is
    // marked heard as a whole; only one heard throughout is offered the way back.
    menu.push_back(command(QStringLiteral("Mark") + count +
                               (facts.allHeard ? QStringLiteral(" as Not Heard") : QStringLiteral(" as Heard")),
                           TrackMenuAction::markHeard(!facts.allHeard)));
    menu.push_back(ratingSubmenu(facts.ratings, keys));
    menu.push_back(Entry::separator());
    menu.push_back(command(QStringLiteral("Analyze Key and BPM…"), TrackMenuAction::plain(K::analyzeMusic)));
    menu.push_back(command(QStringLiteral("Rename from Tags…"), TrackMenuAction::plain(K::renameFromTags)));
    menu.push_back(command(QStringLiteral("Properties…"), TrackMenuAction::plain(K::properties), {},
                           hint(keys, QStringLiteral("properties"))));
    return menu;
}

std::vector<HeaderItem> headerMenu(const std::vector<TrackColumn> &hiddenColumns, bool showsCovers)
{
    std::vector<HeaderItem> items;
    for (const TrackColumn column : TrackColumns::allCases()) {
        // These two columns get no item, so the header menu cannot switch them.
        if (column == TrackColumn::title || column == TrackColumn::rowCover)
            continue;
        HeaderItem item{column, TrackColumns::title(column), false};
        // The cover item takes its check from showsCovers and ignores hiddenColumns; the remaining
        // columns are checked when they are not in that list.
        if (column == TrackColumn::cover) {
            item.title = QStringLiteral("Covers");
            item.checked = showsCovers;
        } else {
            if (column == TrackColumn::index)
                item.title = QStringLiteral("# (folder order)");
            item.checked = std::find(hiddenColumns.begin(), hiddenColumns.end(), column) == hiddenColumns.end();
        }
        items.push_back(std::move(item));
    }
    return items;
}

QString itemText(const QString &title, const QString &keyHint)
{
    // Qt reads a single '&' as a mnemonic and a tab as the start of the shortcut column. The title
    // is cleared of both before the hint's own tab is added, or that tab would be replaced too.
    // "R&B" with the hint "F2" becomes "R&&B", a tab and "F2".
    QString text = title;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (!keyHint.isEmpty())
        text += QLatin1Char('\t') + keyHint;
    return text;
}

} // namespace moravel::TrackMenus
