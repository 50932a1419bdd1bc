/*
 * Turns menu entries into QActions in their given order, calling itself for each submenu. Commands
 * report through the one `choose` callback, which is handed down to every level.
 */
#include "app/tracklist/TrackMenuBuilder.h"

#include "app/look/PlainToolTip.h"
#include "app/look/Symbols.h"

#include <QMenu>

namespace moravel::TrackMenuBuilder {

void fill(QMenu &menu, const std::vector<TrackMenus::Entry> &entries,
          const std::function<void(const TrackMenuAction &)> &choose)
{
    using Kind = TrackMenus::Entry::Kind;
    menu.setToolTipsVisible(true);
    for (const TrackMenus::Entry &entry : entries) {
        if (entry.kind == Kind::separator) {
            menu.addSeparator();
            continue;
        }
        QAction *action = nullptr;
        if (entry.kind == Kind::submenu) {
            auto *sub = new QMenu(&menu);
            sub->setTitle(TrackMenus::itemText(entry.title));
            fill(*sub, entry.submenu, choose);
            action = menu.addMenu(sub);
        } else {
            action = menu.addAction(TrackMenus::itemText(entry.title, entry.keyHint));
            // The callback and action are copied, so the entries need not outlive this call. The
            // menu as context ends the connection with it. Listening to triggered, not toggled,
            // keeps setChecked below from choosing the item.
            if (entry.action)
                QObject::connect(action, &QAction::triggered, &menu,
                                 [choose, chosen = *entry.action] { choose(chosen); });
        }
        if (!entry.symbol.isEmpty())
            action->setIcon(Symbols::icon(entry.symbol));
        if (!entry.toolTip.isEmpty())
            action->setToolTip(PlainToolTip::of(entry.toolTip));
        action->setEnabled(entry.enabled);
        action->setCheckable(entry.checkable);
        action->setChecked(entry.checked);
    }
}

} // namespace moravel::TrackMenuBuilder
