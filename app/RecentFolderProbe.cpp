#include "app/RecentFolderProbe.h"

#include "core/access/DestinationSlot.h"
#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "platform/FileStatus.h"
#include "platform/Volumes.h"

#include <QMetaObject>
#include <QStringList>
#include <QUrl>

namespace moravel {

RecentFolderProbe::Judge RecentFolderProbe::standardJudge(const FolderAccess &access)
{
    return [&access](const RecentFolder &folder) {
        Finding finding{folder, false, {}};
        // With access, what counts is whether the folder is there; without it, only a drive
        // that is not plugged in says no before the user is asked.
        if (access.hasAccess(QUrl::fromLocalFile(folder.path)))
            finding.isReachable = FileStatus::of(folder.path).has_value();
        else
            finding.isReachable = !DestinationSlot::isOnMissingDrive(folder.path);

        QStringList parts;
        if (const std::optional<Volumes::Volume> volume = Volumes::volumeOf(folder.path)) {
            // A volume without a label is named by its mount point, and the system's own by none.
            const QString name =
                volume->name == volume->rootPath ? FileName::lastComponent(volume->rootPath) : volume->name;
            if (!name.isEmpty() && name != QStringLiteral("/"))
                parts << name;
        }
        if (const QString parent = FileName::lastComponent(FileName::parentPath(folder.path)); !parent.isEmpty())
            parts << parent;
        finding.place = parts.join(QStringLiteral(" / "));
        return finding;
    };
}

RecentFolderProbe::RecentFolderProbe(Judge judge, QObject *parent)
    : QObject(parent)
    , m_judge(std::move(judge))
{
    m_pool.setMaxThreadCount(1);
}

RecentFolderProbe::~RecentFolderProbe()
{
    m_pool.waitForDone();
}

void RecentFolderProbe::probe(std::vector<RecentFolder> folders)
{
    const int generation = ++m_generation;
    ++m_pending;
    m_pool.start([this, generation, folders = std::move(folders)] {
        std::vector<Finding> findings;
        findings.reserve(folders.size());
        for (const RecentFolder &folder : folders)
            findings.push_back(m_judge(folder));
        // The destructor waits for this job, so `this` is alive here; a call posted after it
        // is gone is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, generation, findings = std::move(findings)] { deliver(generation, findings); },
            Qt::QueuedConnection);
    });
}

void RecentFolderProbe::deliver(int generation, const std::vector<Finding> &findings)
{
    --m_pending;
    if (generation != m_generation)
        return;
    emit found(findings);
}

} // namespace moravel
