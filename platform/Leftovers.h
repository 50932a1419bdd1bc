#pragma once

#include <QByteArray>
#include <QString>

namespace moravel {

// What a run that was killed half-way may leave in the user's folders, written down so that a
// later run can take it away: the folders where it made hidden temporary items (a copy, a tag
// write or a conversion on a file system without unnamed files), and the empty placeholders it
// made to claim a name for a rename on a file system without RENAME_NOREPLACE or hard links
// (exFAT through FUSE), which would otherwise show under the final name and push the next try
// to "x (2).mp3".
//
// The journal is one small file in the program's state folder, one line per item, each marked
// with the run that wrote it; a run never clears what it wrote itself. Any thread.
namespace Leftovers {

// Where the journal lives. Until it is set nothing is written down and nothing of earlier runs
// is known.
void setJournal(const QString &path);
QString journal();

// A hidden temporary item of this program is about to be made in `folder`: written down once
// per folder and run, so that the next start looks there.
void noteFolder(const QString &folder);

// An empty placeholder is about to take `target` for the rename of `source`; written down for
// as long as this lives.
class Claim {
public:
    Claim(const QString &target, const QString &source);
    ~Claim();
    Claim(const Claim &) = delete;
    Claim &operator=(const Claim &) = delete;

private:
    QByteArray m_target;
    QByteArray m_source;
    bool m_written = false;
};

// At the start of a run: what earlier runs left, in every folder written down that can be
// reached now. A placeholder goes only when it is provably one of ours: still empty, and the
// item it claimed the name for still where it was (so the rename never happened); hidden
// temporaries go as FileSystem::removeStaleTemporaries takes them. What lies on a drive that is
// not there now stays written down for a later run. Blocks on those folders: run it off the
// main thread.
void clearEarlierRuns();

// The same for one folder, before this run writes into it; a folder is looked at once per run.
// The placeholders only: FileSystem::removeStaleTemporariesOnce, which calls this, takes the
// temporaries.
void clearEarlierPlaceholdersIn(const QString &folder);

} // namespace Leftovers
} // namespace moravel
