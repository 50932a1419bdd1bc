/*
 * Answers questions about paths from path text, file status and sysfs, and watches the mount table
 * by comparing snapshots. The watcher keeps the last table it read; a notice from the kernel makes
 * it read a new one, work out the differences by mount id and emit a signal for each. The drive
 * folder list is shared by the whole process behind a mutex: driveRoot() relies on it, and through
 * that so does volumeOf() when it decides whether a volume is internal.
 */
#include "platform/Volumes.h"

#include "platform/FileStatus.h"
#include "platform/LocalPath.h"
#include "platform/UserHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSocketNotifier>
#include <QStorageInfo>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace moravel {

namespace {

QMutex driveFoldersMutex;
// While set, this replaces the standard list, even when it is an empty list; then no path has a
// drive root.
std::optional<QStringList> driveFoldersOverride;

// True for paths strictly below the folder, not for the folder itself. The separator check keeps
// "/mnt2/x" out of "/mnt"; "/" needs its own case because it already ends in the separator. Both
// arguments are expected in clean form.
bool isInside(const QString &path, const QString &folder)
{
    if (folder == QLatin1String("/"))
        return path.size() > 1 && path.startsWith('/');
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path.at(folder.size()) == '/';
}

// Mount-table paths escape space, tab, newline and backslash as octal.
QString unescaped(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            // "\040" is octal for 32, a space. A value above 255 does not fit a byte, so "\777"
            // (511) stays as written, as does a backslash with fewer than three characters after
            // it.
            if (ok && digits.size() == 3 && value < 256) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return LocalPath::decode(out);
}

// tmpfs is not in this list, so changes() still reports memory file systems.
bool isBookkeeping(const QString &fsType)
{
    static const QSet<QString> types = {
        "proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs", "securityfs", "pstore",
        "bpf", "configfs", "fusectl", "hugetlbfs", "binfmt_misc", "autofs", "nsfs", "efivarfs", "rpc_pipefs",
        "selinuxfs", "devtmpfs"};
    return types.contains(fsType);
}

bool isNetworkType(const QString &fsType)
{
    static const QSet<QString> types = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "afs", "9p", "ceph", "glusterfs",
                                        "fuse.sshfs", "fuse.rclone", "davfs", "fuse.davfs2"};
    return types.contains(fsType);
}

std::optional<QByteArray> realPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.constData(), resolved))
        return std::nullopt;
    return QByteArray(resolved);
}

// A block device on a removable medium or behind USB is an external drive.
std::optional<bool> blockDeviceIsInternal(const QByteArray &device)
{
    const auto node = realPath(device);
    // Links such as those under /dev/mapper are resolved first, because /sys/class/block lists
    // devices by their kernel names.
    if (!node || !node->startsWith("/dev/"))
        return std::nullopt;
    const QByteArray name = node->mid(node->lastIndexOf('/') + 1);
    const auto sys = realPath("/sys/class/block/" + name);
    if (!sys)
        return std::nullopt;
    // The resolved sysfs path runs through the parent devices, so a drive behind USB has a
    // component such as "usb2" in it.
    if (sys->contains("/usb"))
        return false;
    // The removable flag belongs to the whole disk, so a partition, known by its "partition" file,
    // steps up one folder: ".../sdb/sdb1" becomes ".../sdb". When the flag cannot be read, the
    // device counts as internal.
    const QByteArray disk = QFile::exists(LocalPath::decode(*sys + "/partition")) ? sys->left(sys->lastIndexOf('/')) : *sys;
    QFile removable(LocalPath::decode(disk + "/removable"));
    if (removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1")
        return false;
    return true;
}

} // namespace

QStringList Volumes::driveFolders()
{
    {
        // The lock ends with this block, so a slow user lookup below does not hold up
        // setDriveFolders() or other readers.
        QMutexLocker lock(&driveFoldersMutex);
        if (driveFoldersOverride)
            return *driveFoldersOverride;
    }
    // The user database is asked once: it may be slow (a network directory).
    static const QStringList standard = [] {
        const QString user = UserHome::userName();
        QStringList folders;
        // An empty name would make "/media/" itself a drive folder, and a slash in it would add a
        // level; either leaves just the fixed folders.
        if (!user.isEmpty() && !user.contains('/'))
            folders << "/media/" + user << "/run/media/" + user;
        folders << "/mnt" << "/Volumes";
        return folders;
    }();
    return standard;
}

void Volumes::setDriveFolders(std::optional<QStringList> folders)
{
    QMutexLocker lock(&driveFoldersMutex);
    if (folders) {
        // driveRoot() compares cleaned paths, so a folder kept with a trailing slash would not
        // match.
        for (QString &folder : *folders)
            folder = QDir::cleanPath(folder);
    }
    driveFoldersOverride = std::move(folders);
}

std::optional<QString> Volumes::driveRoot(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    for (const QString &folder : driveFolders()) {
        if (!isInside(clean, folder))
            continue;
        // For "/media/me/Ext/Sorted" under "/media/me" the name starts at 10 and the next slash is
        // at 13, which leaves "/media/me/Ext". Without a further slash the whole path is the root.
        // This is pure text work, so the drive need not be there.
        const qsizetype start = folder == QLatin1String("/") ? 1 : folder.size() + 1;
        const qsizetype end = clean.indexOf('/', start);
        return clean.left(end < 0 ? clean.size() : end);
    }
    return std::nullopt;
}

std::optional<quint64> Volumes::deviceOf(const QString &path)
{
    const auto status = FileStatus::of(path);
    if (!status)
        return std::nullopt;
    return quint64(status->device);
}

std::optional<Volumes::Volume> Volumes::volumeOf(const QString &path)
{
    const auto device = deviceOf(path);
    if (!device)
        return std::nullopt;
    QStorageInfo info(path);
    if (!info.isValid())
        return std::nullopt;
    Volume volume;
    volume.rootPath = info.rootPath();
    volume.name = info.displayName();
    volume.device = *device;
    const QString fsType = QString::fromUtf8(info.fileSystemType());
    // A volume mounted exactly at a drive's folder is external whatever its device, so this comes
    // before the sysfs check; one mounted deeper inside goes on to the other tests.
    if (driveRoot(volume.rootPath) == volume.rootPath || isNetworkType(fsType))
        volume.isInternal = false;
    else if (info.device().startsWith("/dev/"))
        volume.isInternal = blockDeviceIsInternal(info.device());
    else
        volume.isInternal = true; // memory and virtual file systems
    return volume;
}

std::vector<Volumes::Mount> Volumes::parseMountTable(const QByteArray &text)
{
    std::vector<Mount> table;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // A varying number of optional fields precedes the lone "-", so type and source are
        // counted from it. Six fixed fields come first; a line without the dash gives -1 and is
        // skipped, as is the empty piece after the last newline.
        if (dash < 6 || fields.size() < dash + 3)
            continue;
        Mount mount;
        bool ok = false;
        mount.id = fields.at(0).toInt(&ok);
        if (!ok)
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2)
            continue;
        bool majorOk = false;
        bool minorOk = false;
        const unsigned major = numbers.at(0).toUInt(&majorOk);
        const unsigned minor = numbers.at(1).toUInt(&minorOk);
        if (!majorOk || !minorOk)
            continue;
        // Packed the way stat() reports a device: "8:1" becomes 2049.
        mount.device = quint64(makedev(major, minor));
        mount.fsRoot = unescaped(fields.at(3));
        mount.mountPoint = unescaped(fields.at(4));
        mount.fsType = unescaped(fields.at(dash + 1));
        mount.source = unescaped(fields.at(dash + 2));
        table.push_back(std::move(mount));
    }
    return table;
}

std::vector<Volumes::Mount> Volumes::mountTable()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseMountTable(file.readAll());
}

std::vector<Volumes::Change> Volumes::changes(const std::vector<Mount> &before, const std::vector<Mount> &after)
{
    // The id alone decides whether a mount is gone or new; the other fields serve to pair up
    // renames.
    auto ids = [](const std::vector<Mount> &table) {
        QSet<int> set;
        for (const Mount &m : table)
            set.insert(m.id);
        return set;
    };
    const QSet<int> beforeIds = ids(before);
    const QSet<int> afterIds = ids(after);
    // These point into the two arguments, which stay unchanged here; the results copy the strings.
    std::vector<const Mount *> gone;
    std::vector<const Mount *> added;
    for (const Mount &m : before) {
        if (!afterIds.contains(m.id) && !isBookkeeping(m.fsType))
            gone.push_back(&m);
    }
    for (const Mount &m : after) {
        if (!beforeIds.contains(m.id) && !isBookkeeping(m.fsType))
            added.push_back(&m);
    }

    std::vector<Change> result;
    // The same file system leaving one mount point and appearing at another is a volume
    // that was given a new name.
    for (auto it = gone.begin(); it != gone.end();) {
        const Mount &old = **it;
        auto match = std::find_if(added.begin(), added.end(), [&old](const Mount *m) {
            // The mount point must differ: a volume that left and came back at the same place is
            // reported as unmounted, then mounted.
            return m->device == old.device && m->fsRoot == old.fsRoot && m->source == old.source
                && m->fsType == old.fsType && m->mountPoint != old.mountPoint;
        });
        if (match == added.end()) {
            ++it;
            continue;
        }
        result.push_back({Change::Kind::renamed, (*match)->mountPoint, old.mountPoint});
        // Taken out so that one new mount cannot answer for two old ones.
        added.erase(match);
        it = gone.erase(it);
    }
    // Unmounts come before mounts, so when another volume takes over a mount point, listeners hear
    // of the old one leaving first.
    for (const Mount *m : gone)
        result.push_back({Change::Kind::unmounted, m->mountPoint, {}});
    for (const Mount *m : added)
        result.push_back({Change::Kind::mounted, m->mountPoint, {}});
    return result;
}

Volumes::Volumes(QObject *parent)
    : QObject(parent)
{
    // The baseline: volumes mounted by now give no signal.
    m_table = mountTable();
    // The kernel marks the mount table as having news for poll(); Qt sees that as an
    // exception condition on the descriptor.
    m_fd.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    // Without the descriptor no signals come, but the static functions still work.
    if (!m_fd.isOpen())
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Exception);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &Volumes::tableChanged);
}

// Defined here because the header just forward-declares QSocketNotifier, and deleting it needs the
// full type.
Volumes::~Volumes() = default;

void Volumes::tableChanged()
{
    std::vector<Mount> table = mountTable();
    const std::vector<Change> found = changes(m_table, table);
    // Stored before the signals go out, so a slot that lets another notice in compares against the
    // new table.
    m_table = std::move(table);
    for (const Change &change : found) {
        switch (change.kind) {
        case Change::Kind::mounted: emit mounted(change.root); break;
        case Change::Kind::unmounted: emit unmounted(change.root); break;
        case Change::Kind::renamed: emit renamed(change.oldRoot, change.root); break;
        }
    }
}

} // namespace moravel
