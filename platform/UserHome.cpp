/*
 * Both functions run the same lookup of the real user id in the user database, each takes one
 * field from it, and an empty field sends each to its own fallback.
 */
#include "platform/UserHome.h"

#include "platform/LocalPath.h"

#include <QDir>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace moravel::UserHome {

namespace {

struct Entry {
    QString home;
    QString name;
};

Entry lookUp()
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(suggested > 0 ? suggested : 4096));
    struct passwd entry {};
    struct passwd *found = nullptr;
    for (;;) {
        const int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer cannot hold the entry's strings, so it doubles (4096 to 8192)
        // and asks again; from 1 MiB on, the error counts as no entry.
        if (rc == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found)
            return {};
        return {found->pw_dir ? LocalPath::decode(found->pw_dir) : QString(),
                found->pw_name ? LocalPath::decode(found->pw_name) : QString()};
    }
}

} // namespace

QString path()
{
    const QString home = lookUp().home;
    return home.isEmpty() ? QDir::homePath() : home;
}

QString userName()
{
    const QString name = lookUp().name;
    return name.isEmpty() ? qEnvironmentVariable("USER") : name;
}

} // namespace moravel::UserHome
