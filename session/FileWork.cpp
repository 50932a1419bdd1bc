/*
 * Runs jobs through the given runner or a pool made on demand, and checks that files may be
 * changed before work on them begins.
 */
#include "session/FileWork.h"

#include "core/access/FolderAccess.h"
#include "session/FolderAccessPrompt.h"

namespace moravel {

namespace {

// Sends run alongside each other, each on a thread of its own while it copies.
constexpr int fileWorkThreads = 64;

} // namespace

FileWork::FileWork(FileActions files, FolderAccess &folderAccess, SessionPrompts &prompts,
                   std::function<void(std::function<void()>)> runner)
    : m_files(std::move(files))
    , m_folderAccess(folderAccess)
    , m_prompts(prompts)
    , m_runner(std::move(runner))
{
}

FileWork::~FileWork()
{
    // The stop must come before the pool's end, which waits for its jobs: in the other order, a
    // job watching the token would run to its natural finish first.
    m_ending.request_stop();
    m_pool.reset();
}

void FileWork::run(std::function<void()> work)
{
    if (m_runner) {
        m_runner(std::move(work));
        return;
    }
    // Nothing locks this first-use creation, so `run` must stay on one thread.
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(fileWorkThreads);
    }
    m_pool->start(std::move(work));
}

bool FileWork::mayChangeFilesOf(const std::vector<QUrl> &urls, const QString &reason)
{
    const std::vector<QUrl> folders = m_folderAccess.foldersToAskForChanges(urls);
    if (folders.empty())
        return true;
    if (!FolderAccessPrompt::request(m_prompts, m_folderAccess, folders, reason))
        return false;
    // Asked again by the test for changes, since the prompt judges its success by `hasAccess`
    // alone.
    return m_folderAccess.foldersToAskForChanges(urls).empty();
}

} // namespace moravel
