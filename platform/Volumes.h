#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace moravel {

// Mounted volumes: which volume a path lies on, what it is called, whether it is built in,
// and where removable drives appear. Also watches the mount table and tells when a volume
// is mounted, unmounted or mounted again under another name.
//
// The static functions may be called from any thread. A watcher delivers its signals on the
// thread it lives on.
class Volumes : public QObject {
    Q_OBJECT

public:
    struct Volume {
        QString rootPath;
        QString name;
        quint64 device = 0;
        std::optional<bool> isInternal; // none when it cannot be told

        friend bool operator==(const Volume &, const Volume &) = default;
    };

    // One line of the mount table.
    struct Mount {
        int id = 0;
        quint64 device = 0; // the device number every file on the mount reports
        QString fsRoot;     // the folder of the file system that is mounted
        QString mountPoint;
        QString fsType;
        QString source;

        friend bool operator==(const Mount &, const Mount &) = default;
    };

    struct Change {
        enum class Kind { mounted, unmounted, renamed };
        Kind kind = Kind::mounted;
        QString root;    // the mount point after the change (before it, when unmounted)
        QString oldRoot; // for renamed: the mount point before it

        friend bool operator==(const Change &, const Change &) = default;
    };

    // The folders in which drives appear as one folder each: /media/$USER, /run/media/$USER,
    // /mnt and /Volumes.
    static QStringList driveFolders();
    // Replaces that list (tests stand a temporary folder in for /media/$USER); none restores it.
    static void setDriveFolders(std::optional<QStringList> folders);

    // The folder a drive appears as when the path lies on one by the drive folders
    // ("/media/me/Ext" for "/media/me/Ext/Sorted"), whether or not it is mounted now.
    static std::optional<QString> driveRoot(const QString &path);

    // The device number of the volume holding the path (links followed).
    static std::optional<quint64> deviceOf(const QString &path);
    static std::optional<Volume> volumeOf(const QString &path);

    // The mount table of /proc/self/mountinfo.
    static std::vector<Mount> mountTable();
    static std::vector<Mount> parseMountTable(const QByteArray &text);
    // What happened between two readings of the table. Kernel bookkeeping mounts (proc,
    // sysfs, cgroups …) are left out.
    static std::vector<Change> changes(const std::vector<Mount> &before, const std::vector<Mount> &after);

    // Starts watching the mount table. The program makes one watcher at start-up and hands it
    // on; use it from the thread that made it.
    explicit Volumes(QObject *parent = nullptr);
    ~Volumes() override;

signals:
    void mounted(const QString &root);
    void unmounted(const QString &root);
    void renamed(const QString &oldRoot, const QString &newRoot);

private:
    void tableChanged();

    FileDescriptor m_fd; // declared first so that the notifier on it goes first
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<Mount> m_table;
};

} // namespace moravel
