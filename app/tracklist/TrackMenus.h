#pragma once

#include "app/tracklist/TrackColumn.h"
#include "app/tracklist/TrackTableState.h"
#include "core/commands/KeyBindings.h"
#include "session/MenuDestination.h"
#include "session/TrackMenuAction.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <span>
#include <vector>

namespace moravel {

// The track list's two context menus as plain data: what the row menu offers for a selection,
// and which columns the header menu shows and hides. The view builds menus from it each time
// one opens (TrackMenuBuilder) and hands the chosen command to the session.
//
// Key hints are the keys the user has bound to the same commands, shown as text beside the
// item; no menu item takes a key itself, so the keyboard host alone acts on keys.
namespace TrackMenus {

struct Entry {
    enum class Kind { command, submenu, separator };

    Kind kind = Kind::command;
    // Plain text, shown as it is.
    QString title;
    // The bound key's text ("Ctrl+Backspace"); empty for none.
    QString keyHint;
    // A symbol name of Symbols; empty for none.
    QString symbol;
    QString toolTip;
    // What a command item asks of the session.
    std::optional<TrackMenuAction> action;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    std::vector<Entry> submenu;

    static Entry separator()
    {
        Entry e;
        e.kind = Kind::separator;
        return e;
    }

    friend bool operator==(const Entry &, const Entry &) = default;
};

// What the row menu depends on besides the selection's size.
struct RowMenuFacts {
    // Selected track rows.
    int count = 0;
    // Every selected track is heard; false for an empty selection.
    bool allHeard = false;
    // The selected tracks' ratings, an unrated track counting 0.
    QSet<int> ratings;
    // The assigned destination slots, as the session offers them.
    std::vector<MenuDestination> destinations;
    KeyBindings bindings;
    // What "convert with the last settings" makes ("FLAC", "MP3 320" …).
    QString convertSummary;
};

// The facts of a selection of rows: how many tracks, whether all are heard (by `heard`), their
// ratings. Header and filler rows count as nothing.
RowMenuFacts selectionFacts(const TrackTableState &state, std::span<const int> selectedRows, const QSet<QUrl> &heard);

// "" for fewer than two tracks, else " 3 Tracks".
QString countText(int count);

// The row menu, top to bottom: Play, Open Containing Folder; Copy, Move and Convert submenus; Remove
// from Playlist, Move to Trash; Mark as Heard or Not Heard, the Rating submenu; Analyze Key and
// BPM…, Rename from Tags…, Properties….
std::vector<Entry> rowMenu(const RowMenuFacts &facts);

// The Copy or Move submenu: one item per destination (one that needs access can be chosen, and
// choosing it asks for access; one whose drive is unplugged or whose folder is gone is shown
// disabled and says so), a separator when there were any, then "Choose Folder…". An item's
// tooltip is the stroke that sends to its slot in the submenu's mode, if one is bound.
Entry destinationSubmenu(const QString &title, const QString &symbol, TransferMode mode,
                         const std::vector<MenuDestination> &destinations, const KeyBindings &bindings);

// One header menu item: a column to show or hide.
struct HeaderItem {
    TrackColumn column = TrackColumn::cover;
    QString title;
    bool checked = false;
    friend bool operator==(const HeaderItem &, const HeaderItem &) = default;
};

// Every column in their fixed order but the title (which always shows) and the small cover
// (which follows the album cover): "Covers" checked by the "showsCovers" setting, the others
// by whether they show.
std::vector<HeaderItem> headerMenu(const std::vector<TrackColumn> &hiddenColumns, bool showsCovers);

// The text a menu item is given for a plain title and its key hint: '&' doubled so that it
// marks no mnemonic, tabs turned into spaces, and the hint after a tab.
QString itemText(const QString &title, const QString &keyHint = {});

} // namespace TrackMenus

} // namespace moravel
