#pragma once

#include <QString>
#include <QUrl>

#include <vector>

namespace moravel {

class FolderAccess;
class SessionPrompts;

// Asking the user for folders the program may not read or change yet: one folder panel per
// folder that no grant covers, each answer recorded as a grant. Where grants are not enforced
// every folder is covered and no panel shows.
namespace FolderAccessPrompt {

// "Moravel needs access to “Incoming” to open it. Choose it, or a folder that holds it, and
// click Grant Access." for the folder …/Incoming and the reason "to open it".
QString message(const QUrl &folder, const QString &reason);

// Asks for each folder in turn that is not covered by then (a folder chosen for an earlier
// one may cover it). True when every folder is covered afterwards; false at once when a
// panel is cancelled (grants made before stay), or when a choice did not cover its folder.
// Modal: returns once the user has answered. Main thread.
bool request(SessionPrompts &prompts, FolderAccess &access, const std::vector<QUrl> &folders, const QString &reason);

} // namespace FolderAccessPrompt
} // namespace moravel
