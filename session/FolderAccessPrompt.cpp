#include "session/FolderAccessPrompt.h"

#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "session/SessionPrompts.h"

namespace moravel::FolderAccessPrompt {

QString message(const QUrl &folder, const QString &reason)
{
    return QStringLiteral("Moravel needs access to “") + FileName::lastComponent(FileName::pathOf(folder))
        + QStringLiteral("” ") + reason + QStringLiteral(". Choose it, or a folder that holds it, and click Grant Access.");
}

bool request(SessionPrompts &prompts, FolderAccess &access, const std::vector<QUrl> &folders, const QString &reason)
{
    for (const QUrl &folder : folders) {
        if (access.hasAccess(folder))
            continue;
        FolderPanel panel;
        panel.message = message(folder, reason);
        panel.prompt = QStringLiteral("Grant Access");
        panel.startingAt = folder;
        panel.canCreateFolders = false;
        const std::optional<QUrl> chosen = prompts.chooseFolder(panel);
        if (!chosen)
            return false;
        access.grant({*chosen});
    }
    for (const QUrl &folder : folders) {
        if (!access.hasAccess(folder))
            return false;
    }
    return true;
}

} // namespace moravel::FolderAccessPrompt
