#pragma once

#include <QSet>
#include <QUrl>

#include <optional>

namespace moravel {

// The session's request to the track list to load covers again. A value is new when its
// count differs from the last one seen or its URLs differ.
struct StaleCovers {
    // Bumped for each request.
    int count = 0;
    // The tracks whose covers changed; none means every cover.
    std::optional<QSet<QUrl>> urls;

    friend bool operator==(const StaleCovers &, const StaleCovers &) = default;
};

} // namespace moravel
