#pragma once

#include "session/RecentFolder.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <vector>

namespace moravel {

class FolderAccess;

// Tells, off the main thread, whether each recent folder can be opened now and where it lies:
// both look at the disk (and at drives that may hang). The newest request wins; the findings
// of an older one are dropped.
//
// Made and used on the main thread; `found` is emitted there. The judge runs on a worker.
class RecentFolderProbe : public QObject {
    Q_OBJECT

public:
    struct Finding {
        RecentFolder folder;
        bool isReachable = false;
        // The folder's volume and parent folder, for the row.
        QString place;
        friend bool operator==(const Finding &, const Finding &) = default;
    };
    // Judges one folder; called on the worker.
    using Judge = std::function<Finding(const RecentFolder &)>;

    // The program's own judgement over the folder grants.
    static Judge standardJudge(const FolderAccess &access);

    explicit RecentFolderProbe(Judge judge, QObject *parent = nullptr);
    // Waits for a judgement under way, so that the judge outlives its use.
    ~RecentFolderProbe() override;

    // Judges the folders afresh; `found` follows with the findings in the same order.
    void probe(std::vector<RecentFolder> folders);
    // A probe is under way whose findings have not come back.
    bool isProbing() const { return m_pending > 0; }

signals:
    void found(const std::vector<moravel::RecentFolderProbe::Finding> &findings);

private:
    void deliver(int generation, const std::vector<Finding> &findings);

    Judge m_judge;
    QThreadPool m_pool;
    int m_generation = 0;
    int m_pending = 0;
};

} // namespace moravel
