#pragma once

#include <QString>

#include <optional>

namespace moravel {

// What this build says about itself: the version, the build number and the copyright line.
// Each is none when the build did not say (a build outside a repository has no number).
struct BundleInfo {
    std::optional<QString> shortVersion;
    std::optional<QString> buildNumber;
    std::optional<QString> copyright;

    // The facts of the running program, fixed when it was built.
    static BundleInfo current();
};

} // namespace moravel
