#pragma once

#include <QUrl>

#include <vector>

namespace moravel {

// Folders the user is asked to grant before the saved playlist can open again: what the
// empty window's access prompt shows.
struct AccessRequest {
    std::vector<QUrl> folders;
    // How many paths the saved playlist holds.
    int trackCount = 0;

    friend bool operator==(const AccessRequest &, const AccessRequest &) = default;
};

} // namespace moravel
