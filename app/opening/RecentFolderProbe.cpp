/*
 * Judges each list of folders as one job on a private thread pool and posts the findings back to
 * the object's own thread, where they are emitted or dropped as outdated. Both counters change
 * only in probe and deliver, on that thread, so they need no lock.
 */
#include "app/opening/RecentFolderProbe.h"

#include "core/access/FolderAccess.h"

#include <QMetaObject>

namespace moravel {

RecentFolderProbe::Judge RecentFolderProbe::standardJudge(const FolderAccess &access)
{
    // Holds the access by reference, so it must outlive the judge.
    return [&access](const RecentFolder &folder) {
        return Finding{folder, folder.isReachable(access), folder.place()};
    };
}

RecentFolderProbe::RecentFolderProbe(Judge judge, QObject *parent)
    : QObject(parent)
    , m_judge(std::move(judge))
{
    // One thread runs the jobs in turn, so the judge is not called twice at once.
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
    // Counted down before the check, so dropped findings end their probe too. After two quick
    // calls, job 1 meets generation 2 and is dropped.
    --m_pending;
    if (generation != m_generation)
        return;
    emit found(findings);
}

} // namespace moravel
