#include "platform/Leftovers.h"

#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/LocalPath.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace moravel::Leftovers {

namespace {

// One line of the journal: "folder", "claim" or "done", the run, the path and, for a claim,
// the item it claims the name for; paths are escaped, so that any name fits on one line.
struct Entry {
    QByteArray kind;
    QByteArray run;
    QByteArray path;
    QByteArray source;

    QByteArray line() const
    {
        QByteArray text = kind + '\t' + run + '\t' + path.toPercentEncoding("/");
        if (!source.isEmpty())
            text += '\t' + source.toPercentEncoding("/");
        return text + '\n';
    }
};

// Lines written by this run since the journal was last written whole; past this many, the end
// of the last claim writes it whole again without the claims that ended.
constexpr int linesBeforeCompaction = 256;

struct State {
    std::mutex lock;
    QByteArray journal;
    // With the process number, this run's mark (run()): a later process with the same number is
    // another run.
    const QByteArray nonce = QUuid::createUuid().toString(QUuid::Id128).left(12).toLatin1();
    QByteArray run() const { return QByteArray::number(::getpid()) + '.' + nonce; }
    bool loaded = false;
    // What earlier runs left and is not cleared yet.
    std::vector<Entry> earlier;
    // This run's: the folders noted, the claims under way.
    std::set<QByteArray> noted;
    std::vector<Entry> claims;
    std::set<QByteArray> placeholdersLookedAt;
    int linesSinceWhole = 0;
};

// Never destroyed: a sweep on its own thread may still use it while the program ends.
State &state()
{
    static State *const made = new State;
    return *made;
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray folderKey(const QString &folder)
{
    QByteArray bytes = LocalPath::encode(folder);
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    return bytes;
}

void makeParents(const QByteArray &path)
{
    const QByteArray parent = parentOf(path);
    if (parent == path || parent == "/")
        return;
    struct stat st {};
    if (::stat(parent.constData(), &st) == 0)
        return;
    makeParents(parent);
    ::mkdir(parent.constData(), 0700);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Holding the lock.
void append(State &s, const Entry &entry)
{
    if (s.journal.isEmpty())
        return;
    makeParents(s.journal);
    const FileDescriptor file(::open(s.journal.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (file.isOpen() && writeAll(file.get(), entry.line()))
        ++s.linesSinceWhole;
}

// Holding the lock: the journal as it stands, written whole through a file beside it.
void writeWhole(State &s)
{
    if (s.journal.isEmpty())
        return;
    QByteArray text;
    for (const Entry &e : s.earlier)
        text += e.line();
    for (const QByteArray &folder : s.noted)
        text += Entry {"folder", s.run(), folder, {}}.line();
    for (const Entry &e : s.claims)
        text += e.line();
    makeParents(s.journal);
    const QByteArray next = s.journal + ".new";
    FileDescriptor file(::open(next.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.isOpen())
        return;
    const bool written = writeAll(file.get(), text) && file.close() == 0;
    if (!written || ::rename(next.constData(), s.journal.constData()) != 0) {
        ::unlink(next.constData());
        return;
    }
    s.linesSinceWhole = 0;
}

// Holding the lock: the earlier runs' entries, read once.
void load(State &s)
{
    if (s.loaded || s.journal.isEmpty())
        return;
    s.loaded = true;
    const FileDescriptor file(::open(s.journal.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!file.isOpen() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    QByteArray text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || fields[1] == s.run())
            continue;
        Entry entry {fields[0], fields[1], QByteArray::fromPercentEncoding(fields[2]),
                     fields.size() > 3 ? QByteArray::fromPercentEncoding(fields[3]) : QByteArray()};
        if (entry.path.isEmpty())
            continue;
        const auto same = [&](const Entry &e) {
            return e.path == entry.path && (entry.kind == "folder" ? e.kind == "folder" : e.kind == "claim" && e.run == entry.run);
        };
        if (entry.kind == "done") {
            s.earlier.erase(std::remove_if(s.earlier.begin(), s.earlier.end(), same), s.earlier.end());
        } else if ((entry.kind == "folder" || (entry.kind == "claim" && !entry.source.isEmpty()))
                   && std::none_of(s.earlier.begin(), s.earlier.end(), same)) {
            s.earlier.push_back(std::move(entry));
        }
    }
}

bool exists(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// Takes away a placeholder left under `target` when it is provably ours: still empty, and the
// item it claimed the name for still where it was, so the rename never took it over.
void clearPlaceholder(const Entry &claim)
{
    struct stat target {}, source {};
    if (::lstat(claim.path.constData(), &target) != 0 || ::lstat(claim.source.constData(), &source) != 0)
        return;
    if (S_ISREG(target.st_mode) && target.st_size == 0 && !S_ISDIR(source.st_mode))
        ::unlink(claim.path.constData());
    else if (S_ISDIR(target.st_mode) && S_ISDIR(source.st_mode))
        ::rmdir(claim.path.constData()); // only ever an empty one
}

// Holding the lock: takes the earlier entries that `take` chooses out of the list.
std::vector<Entry> takeEarlier(State &s, const std::function<bool(const Entry &)> &take)
{
    std::vector<Entry> taken;
    std::vector<Entry> left;
    for (Entry &e : s.earlier)
        (take(e) ? taken : left).push_back(std::move(e));
    s.earlier = std::move(left);
    return taken;
}

} // namespace

void setJournal(const QString &path)
{
    State &s = state();
    std::lock_guard guard(s.lock);
    s.journal = LocalPath::encode(path);
    s.loaded = false;
    s.earlier.clear();
    s.noted.clear();
    s.placeholdersLookedAt.clear();
}

QString journal()
{
    State &s = state();
    std::lock_guard guard(s.lock);
    return LocalPath::decode(s.journal);
}

void noteFolder(const QString &folder)
{
    State &s = state();
    const QByteArray key = folderKey(folder);
    std::lock_guard guard(s.lock);
    if (s.journal.isEmpty() || !s.noted.insert(key).second)
        return;
    append(s, {"folder", s.run(), key, {}});
}

Claim::Claim(const QString &target, const QString &source)
{
    State &s = state();
    std::lock_guard guard(s.lock);
    if (s.journal.isEmpty())
        return;
    m_target = LocalPath::encode(target);
    m_source = LocalPath::encode(source);
    const Entry entry {"claim", s.run(), m_target, m_source};
    s.claims.push_back(entry);
    append(s, entry);
    m_written = true;
}

Claim::~Claim()
{
    if (!m_written)
        return;
    State &s = state();
    std::lock_guard guard(s.lock);
    const auto it = std::find_if(s.claims.begin(), s.claims.end(),
                                 [this](const Entry &e) { return e.path == m_target && e.source == m_source; });
    if (it != s.claims.end())
        s.claims.erase(it);
    append(s, {"done", s.run(), m_target, {}});
    if (s.claims.empty() && s.linesSinceWhole > linesBeforeCompaction)
        writeWhole(s);
}

void clearEarlierRuns()
{
    State &s = state();
    {
        std::lock_guard guard(s.lock);
        load(s);
    }
    // One entry at a time, each taken out of the list first, so that a write into a folder
    // meanwhile (clearEarlierPlaceholdersIn) never works on the same one. Placeholders first:
    // whether one is ours is told by the temporary it was made for.
    std::vector<Entry> kept;
    for (const char *kind : {"claim", "folder"}) {
        for (;;) {
            std::optional<Entry> next;
            {
                std::lock_guard guard(s.lock);
                const auto it = std::find_if(s.earlier.begin(), s.earlier.end(), [&](const Entry &e) { return e.kind == kind; });
                if (it == s.earlier.end())
                    break;
                next = std::move(*it);
                s.earlier.erase(it);
            }
            const Entry &e = *next;
            if (e.kind == "claim" && exists(parentOf(e.path)))
                clearPlaceholder(e);
            else if (e.kind == "folder" && exists(e.path))
                FileSystem::removeStaleTemporaries(LocalPath::decode(e.path), FileSystem::processStartTime());
            else
                kept.push_back(e); // on a drive that is not there now
        }
    }
    std::lock_guard guard(s.lock);
    s.earlier.insert(s.earlier.end(), kept.begin(), kept.end());
    writeWhole(s);
}

void clearEarlierPlaceholdersIn(const QString &folder)
{
    State &s = state();
    const QByteArray key = folderKey(folder);
    std::vector<Entry> taken;
    {
        std::lock_guard guard(s.lock);
        if (s.journal.isEmpty() || !s.placeholdersLookedAt.insert(key).second)
            return;
        load(s);
        taken = takeEarlier(s, [&key](const Entry &e) {
            return e.kind == "claim" ? parentOf(e.path) == key : e.path == key;
        });
        if (taken.empty())
            return;
    }
    for (const Entry &e : taken)
        if (e.kind == "claim")
            clearPlaceholder(e);
    std::lock_guard guard(s.lock);
    writeWhole(s);
}

} // namespace moravel::Leftovers
