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

// Makes the folder and everything in it readable and writable by every user, so that an
// unprivileged child can work in it. A no-op when the tests do not run as root.
void shareWithOthers(const QString &folder);

} // namespace moravel::test
