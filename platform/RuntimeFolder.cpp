#include "platform/RuntimeFolder.h"

#include "platform/LocalPath.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moravel::RuntimeFolder {

namespace {

constexpr mode_t privateMode = S_IRWXU;

// A folder of the current user's, not a link, that nobody else can enter or change.
bool isPrivateFolder(const struct stat &st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

std::optional<QString> pathUnder(const QString &runtimeDirectory)
{
    if (runtimeDirectory.isEmpty() || !QDir::isAbsolutePath(runtimeDirectory))
        return std::nullopt;
    const QByteArray parent = LocalPath::encode(QDir::cleanPath(runtimeDirectory));
    struct stat st {};
    if (stat(parent.constData(), &st) != 0 || !isPrivateFolder(st))
        return std::nullopt;

    // Opened without following a link, so a link planted in its place is refused, and the
    // mode is set through the open folder, not through its name again.
    const int parentFd = open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return std::nullopt;
    if (mkdirat(parentFd, "moravel", privateMode) != 0 && errno != EEXIST) {
        close(parentFd);
        return std::nullopt;
    }
    const int fd = openat(parentFd, "moravel", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(parentFd);
    if (fd < 0)
        return std::nullopt;
    const bool ours = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
                      && ((st.st_mode & 07777) == privateMode || fchmod(fd, privateMode) == 0);
    close(fd);
    if (!ours)
        return std::nullopt;
    return QDir::cleanPath(runtimeDirectory) + QStringLiteral("/moravel");
}

std::optional<QString> path()
{
    return pathUnder(qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

} // namespace moravel::RuntimeFolder
