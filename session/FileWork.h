#pragma once

#include "core/files/FileActions.h"

#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace moravel {

class FolderAccess;
class SessionPrompts;

// Where the file work of the session runs (trash and send jobs, tag writes, renames,
// conversions, the undo and redo of file steps): through the given runner, else on a pool of
// its own whose end waits for the jobs under way, so that none is cut off half-way and none
// calls back into a part that is gone. A job holds copies of what it needs and hands its
// outcome back by a queued call. Also the count of runs whose work has not all come back, and
// the question for folder grants that file changes need.
//
// Main thread only, but for `run`'s work. Built before the parts that run work on it and
// ended before them.
class FileWork {
public:
    FileWork(FileActions files, FolderAccess &folderAccess, SessionPrompts &prompts,
             std::function<void(std::function<void()>)> runner);
    // Stops conversions under way, then waits for every job.
    ~FileWork();
    FileWork(const FileWork &) = delete;
    FileWork &operator=(const FileWork &) = delete;

    // The file actions every job takes a copy of.
    const FileActions &files() const { return m_files; }
    // Runs one piece of work off the main thread.
    void run(std::function<void()> work);
    // Stopped when the session goes, before the pool waits: conversions under way end early
    // and leave their folders as they were.
    std::stop_token ending() const { return m_ending.get_token(); }

    // Runs of file work (trashes, sends, tag writes, renames, conversions, undo and redo of
    // file steps) started and not yet come back.
    int pending() const { return m_pending; }
    void started() { ++m_pending; }
    void ended() { --m_pending; }

    // Whether files beside the URLs may be changed, asking for the folders that lack a grant.
    bool mayChangeFilesOf(const std::vector<QUrl> &urls, const QString &reason);

private:
    const FileActions m_files;
    FolderAccess &m_folderAccess;
    SessionPrompts &m_prompts;
    const std::function<void(std::function<void()>)> m_runner;
    int m_pending = 0;
    // Made with the first job.
    std::unique_ptr<QThreadPool> m_pool;
    std::stop_source m_ending;
};

} // namespace moravel
