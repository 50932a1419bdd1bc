#pragma once

#include <QString>
#include <QUrl>

#include <vector>

namespace moravel {

// Folders the user is asked to grant before the saved playlist can open again: what the
// empty window's access prompt shows.
struct AccessRequest {
    std::vector<QUrl> folders;
    // How many paths the saved playlist holds.
    int trackCount = 0;

    // The folders' names for the prompt, in typographic quotes: “A”; “A” and “B”; “A” and
    // 2 more folders. Empty without folders.
    QString folderNames() const;

    friend bool operator==(const AccessRequest &, const AccessRequest &) = default;
};

} // namespace moravel
