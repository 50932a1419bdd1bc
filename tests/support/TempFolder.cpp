/*
 * Makes a fresh temporary folder for a test and puts files, folders and links at paths relative to
 * it. The constructor resolves the folder's path once and the other methods build on that. On
 * destruction the contents are removed through FileSystem first, and m_dir's own cleanup follows
 * after the destructor's body.
 */
#include "tests/support/TempFolder.h"

#include "platform/FileSystem.h"
#include "platform/LocalPath.h"
#include "tests/support/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <unistd.h>

namespace moravel::test {

TempFolder::TempFolder()
    : m_dir(QDir::tempPath() + "/moravel-XXXXXX")
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    // The real path, so that results with resolved symlinks compare equal to ours.
    m_path = QFileInfo(m_dir.path()).canonicalFilePath();
}

TempFolder::~TempFolder()
{
    // The path is empty when it could not be resolved. Neither that nor the root may reach a
    // recursive removal.
    if (m_path.isEmpty() || m_path == QLatin1String("/"))
        return;
    // An exception that left a destructor would end the test program.
    try {
        FileSystem::removeItem(m_path);
    } catch (const std::exception &) {
        // Something left unwritable: QTemporaryDir tries once more.
    }
}

QUrl TempFolder::url(const QString &relative) const
{
    // Joining an empty name would leave a slash at the end of the URL.
    return QUrl::fromLocalFile(relative.isEmpty() ? m_path : path(relative));
}

QString TempFolder::write(const QString &relative, const QByteArray &bytes)
{
    return writeFile(path(relative), bytes);
}

QString TempFolder::makeFolder(const QString &relative)
{
    return makeFolders(path(relative));
}

QString TempFolder::link(const QString &target, const QString &relative)
{
    const QString full = path(relative);
    // symlink() does not make missing parent folders. The target need not exist.
    QDir().mkpath(QFileInfo(full).absolutePath());
    if (::symlink(LocalPath::encode(target).constData(), LocalPath::encode(full).constData()) != 0)
        throw std::runtime_error("cannot link " + full.toStdString());
    return full;
}

} // namespace moravel::test
