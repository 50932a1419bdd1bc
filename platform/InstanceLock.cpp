/*
 * Creates the folder, opens the lock file in it and tries flock without waiting; the state stays
 * unavailable unless flock answers.
 */
#include "platform/InstanceLock.h"

#include "platform/LocalPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace moravel {

namespace {

void makeFolders(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0)
        makeFolders(path.left(slash));
    // The result is ignored: an existing folder merely gives EEXIST, and a folder that could not
    // be made shows when the open fails.
    if (!path.isEmpty())
        ::mkdir(path.constData(), 0700);
}

} // namespace

InstanceLock::InstanceLock(const QString &folder)
{
    const QByteArray path = LocalPath::encode(folder);
    makeFolders(path);
    m_file.reset(::open((path + '/' + fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!m_file.isOpen())
        return;
    int result;
    // Only a signal's interruption is retried.
    do
        result = ::flock(m_file.get(), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        m_state = State::held;
    else if (errno == EWOULDBLOCK)
        m_state = State::heldByAnother;
    else
        m_file.reset(); // a file system without locks
}

} // namespace moravel
