#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace moravel::test {

// Runs `work` where file permissions are enforced. Root ignores them, so when the tests run
// as root (as CI does), `work` runs in a child process under the "nobody" user and its
// result comes back through a pipe. Give the folders it must reach to `shareWithOthers`
// first. Returns none when no such process could be made.
std::optional<QByteArray> whereFilePermissionsHold(const std::function<QByteArray()> &work);

// While it lives, file permissions hold for the calling thread and for the threads it starts
// meanwhile, as they do for an ordinary user: as root, the thread sets aside its power to read,
// search and write whatever it likes, and takes it back when this goes (threads started
// meanwhile keep without it). For a test that needs a folder that cannot be listed in its
// own process. A no-op when the tests do not run as root.
class FilePermissionsHold {
public:
    FilePermissionsHold();
    ~FilePermissionsHold();
    FilePermissionsHold(const FilePermissionsHold &) = delete;
    FilePermissionsHold &operator=(const FilePermissionsHold &) = delete;

private:
    bool m_changed = false;
};

// Makes the folder and everything in it readable and writable by every user, so that an
// unprivileged child can work in it. A no-op when the tests do not run as root.
void shareWithOthers(const QString &folder);

} // namespace moravel::test
