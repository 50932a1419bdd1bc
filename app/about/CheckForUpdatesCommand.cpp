/*
 * Ties a menu action to the updater by signals, so that its title and enabled state follow it and
 * choosing it starts the check.
 */
#include "app/about/CheckForUpdatesCommand.h"

#include "session/Updater.h"

#include <QAction>

namespace moravel::CheckForUpdatesCommand {

void follow(QAction &action, Updater &updater)
{
    QAction *item = &action;
    const auto update = [item, &updater] {
        item->setText(updater.reminder().menuTitle());
        item->setEnabled(updater.reminder().allowsCheck(updater.canCheck()));
    };
    QObject::connect(&updater, &Updater::reminderChanged, item, update);
    QObject::connect(&updater, &Updater::canCheckChanged, item, update);
    QObject::connect(item, &QAction::triggered, &updater, &Updater::checkForUpdates);
    // The signals tell of later changes; the state at the start is set here.
    update();
}

} // namespace moravel::CheckForUpdatesCommand
