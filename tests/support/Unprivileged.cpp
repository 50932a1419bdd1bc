/*
 * Lets tests that run as root meet ordinary permission checks. One way drops the calling thread's
 * overriding capabilities for the life of an object; the other forks a child that gives up root,
 * runs the work and sends its bytes back through a pipe, with the exit status telling whether they
 * are complete. Folders for the child must be opened up beforehand, while still root. Under
 * another effective user the work runs in place and the rest does nothing.
 */
#include "tests/support/Unprivileged.h"

#include <QDirIterator>
#include <QFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace moravel::test {

namespace {

// The capabilities that let root pass over file permissions.
constexpr unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Acts on the calling thread only. The current sets are read first so that other capabilities stay
// as they are, and the permitted set is left alone, which is what allows the overrides to be
// raised again.
bool setEffectiveOverrides(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    if (on)
        data[0].effective |= overrides & data[0].permitted;
    else
        data[0].effective &= ~overrides;
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

FilePermissionsHold::FilePermissionsHold()
{
    if (geteuid() == 0)
        m_changed = setEffectiveOverrides(false);
}

// Has to run on the thread that made the object, since capabilities belong to a thread.
FilePermissionsHold::~FilePermissionsHold()
{
    if (m_changed)
        setEffectiveOverrides(true);
}

void shareWithOthers(const QString &folder)
{
    if (geteuid() != 0)
        return;
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    QFile::setPermissions(folder, all);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), all);
    // Every folder above must be passable too; /tmp already is.
}

std::optional<QByteArray> whereFilePermissionsHold(const std::function<QByteArray()> &work)
{
    if (geteuid() != 0)
        return work();
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        close(fds[0]);
        // The group goes first: once the user is no longer root, the group cannot be changed.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const QByteArray result = work();
        qsizetype done = 0;
        // A pipe may take only part of the data at a time, so writing goes on until all of it is
        // through.
        while (done < result.size()) {
            const ssize_t n = write(fds[1], result.constData() + done, size_t(result.size() - done));
            if (n <= 0)
                _exit(4);
            done += n;
        }
        // _exit skips the exit handlers and static destructors copied from the parent, which are
        // the parent's to run.
        _exit(0);
    }
    // While the parent held a writing end, read() would never report the end of the data.
    close(fds[1]);
    QByteArray result;
    char buffer[4096];
    // Reads to the end before waiting: a child with more output than the pipe holds would block,
    // and both would wait forever.
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.append(buffer, n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A failed or killed child may have sent part of its result, so what arrived is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

} // namespace moravel::test
