/*
 * Walks the folders in order, showing a panel for each one still uncovered and granting the
 * answer, then judges the result over the whole list.
 */
#include "session/FolderAccessPrompt.h"

#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "session/SessionPrompts.h"

#include <algorithm>

namespace moravel::FolderAccessPrompt {

QString message(const QUrl &folder, const QString &reason)
{
    // The reason lands mid-sentence, so it should start in lower case and carry no full stop of
    // its own.
    return QStringLiteral("Moravel needs access to “") + FileName::lastComponent(FileName::pathOf(folder))
        + QStringLiteral("” ") + reason + QStringLiteral(". Choose it, or a folder that holds it, and click Grant Access.");
}

bool request(SessionPrompts &prompts, FolderAccess &access, const std::vector<QUrl> &folders, const QString &reason)
{
    for (const QUrl &folder : folders) {
        // Tested inside the loop because grants change as it runs: choosing /Music for /Music/A
        // can spare the panel for /Music/B.
        if (access.hasAccess(folder))
            continue;
        const FolderPanel panel{
            .message = message(folder, reason),
            .prompt = QStringLiteral("Grant Access"),
            .startingAt = folder,
            .canCreateFolders = false,
        };
        const std::optional<QUrl> chosen = prompts.chooseFolder(panel);
        if (!chosen)
            return false;
        // Whatever was chosen is granted, even a folder that does not hold the one asked for.
        access.grant({*chosen});
    }
    // An empty list gives true without any panel.
    return std::all_of(folders.begin(), folders.end(), [&](const QUrl &folder) { return access.hasAccess(folder); });
}

} // namespace moravel::FolderAccessPrompt
