/*
 * Runs a whole PlayerSession in a test with its surroundings under the test's control. start()
 * gathers the rig's fields into SessionServices and builds the session, whose callbacks write back
 * into the rig: the engine pointer, detached work, revealed URLs and the now-playing count.
 * Overrides such as otherFolderAccess are read in start(), so they are set before it. settle() and
 * playFor() then drive the session through the event loop and the virtual clock.
 */
#include "tests/session/SessionRig.h"

#include "core/tracks/TrackTags.h"
#include "platform/AudioEngine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>

#include <cmath>

namespace moravel::test {

namespace {

// Counts into the rig's own integer, so the total carries on when start() builds another session.
class CountingNowPlaying final : public NowPlayingSink {
public:
    explicit CountingNowPlaying(int &count) : m_count(count) {}
    void update() override { ++m_count; }

private:
    int &m_count;
};

} // namespace

// Records the panel, then hands out scripted answers first to last; an empty queue reads as no
// choice. The other two prompts work the same way.
std::optional<QUrl> ScriptedPrompts::chooseFolder(const FolderPanel &panel)
{
    panels.push_back(panel);
    if (folders.empty())
        return std::nullopt;
    std::optional<QUrl> answer = folders.front();
    folders.pop_front();
    return answer;
}

std::vector<QUrl> ScriptedPrompts::chooseItems(const OpenPanel &panel)
{
    openPanels.push_back(panel);
    if (items.empty())
        return {};
    std::vector<QUrl> answer = items.front();
    items.pop_front();
    return answer;
}

std::optional<OpenMode> ScriptedPrompts::askAddOrReplace(const AddOrReplaceAlert &alert)
{
    alerts.push_back(alert);
    if (modes.empty())
        return std::nullopt;
    std::optional<OpenMode> answer = modes.front();
    modes.pop_front();
    return answer;
}

// Members are initialised in the order the struct declares them, so dir must stay declared ahead
// of the ones built from its paths.
SessionRig::SessionRig(bool enforcesAccess, std::shared_ptr<ScopedBookmarks> bookmarks)
    : folderAccess(enforcesAccess, std::make_shared<FileStore>(dir.url("grants")), std::move(bookmarks))
    , settingsPath(dir.path("config/settings.json"))
    , places{dir.url("data/heard.sqlite"), dir.url("cache/waveforms.sqlite"), dir.url("data/playlist.json"), {}}
{
    files.testTrash = QUrl::fromLocalFile(dir.makeFolder("trash"));
}

SessionRig::~SessionRig()
{
    // The session goes first, while the services it was given still exist; engine is a borrowed
    // pointer and is just cleared.
    session.reset();
    engine = nullptr;
}

QByteArray SessionRig::settingsText() const
{
    // The store writes behind; what it took is on disk once flushed.
    if (defaults)
        defaults->flush();
    QFile file(settingsPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject SessionRig::settingsObject() const
{
    // A missing or unparsable file gives an empty object.
    return QJsonDocument::fromJson(settingsText()).object();
}

void SessionRig::writeSettings(const QByteArray &text)
{
    session.reset();
    defaults.reset();
    dir.write(QStringLiteral("config/settings.json"), text);
}

PlayerSession &SessionRig::start()
{
    // The session was built on this store, so it ends first.
    session.reset();
    defaults.reset();
    defaults = std::make_unique<UserDefaults>(settingsPath);
    SessionServices services{
        .defaults = *defaults,
        .clock = clock,
        .prompts = prompts,
        .folderAccess = otherFolderAccess ? *otherFolderAccess : folderAccess,
        .volumes = volumes,
        .files = files,
        .places = places,
        .makePlayer =
            [this] {
                std::unique_ptr<AudioEngine> made = soundOutput ? std::make_unique<AudioEngine>() : AudioEngine::manual();
                // Ownership moves to the player on the next line; the raw pointer kept here lets
                // playFor render.
                engine = made.get();
                return std::make_unique<AudioPlayer>(std::move(made), clock);
            },
        .makeNowPlaying = [this](PlayerSession &) { return std::make_unique<CountingNowPlaying>(nowPlayingUpdates); },
        .findOutputDevice = findOutputDevice,
        .detach = [this](std::function<void()> work) { detached.push_back(std::move(work)); },
        .deliverPlan = deliverPlan,
        .runFileWork = runFileWork,
        .reveal = [this](const std::vector<QUrl> &urls) { revealed.push_back(urls); },
    };
    session = std::make_unique<PlayerSession>(std::move(services));
    return *session;
}

void SessionRig::runDetached()
{
    std::vector<std::function<void()>> work;
    // Work that queues more while running adds to the emptied list, which waits for the next call
    // and leaves this loop undisturbed.
    work.swap(detached);
    for (auto &w : work)
        w();
}

bool SessionRig::settle()
{
    // Handed over as soon as it comes, rather than in polls: a run of thousands of files that
    // fail to open goes by at its own pace.
    QDeadlineTimer deadline(60000);
    QTimer wake; // so that a wait with nothing to come still sees the deadline
    wake.start(10);
    while (session->isLoading() || session->isOpeningTrack()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void SessionRig::playFor(double seconds)
{
    // One beat's frames: at 48000 Hz, a period of 0.05 s would give 2400.
    const int frames = int(std::lround(engine->sampleRate() * PlayerSession::tickInterval));
    std::vector<float> sound(size_t(frames) * AudioEngine::outputChannels);
    // Seconds round to whole beats, so less than half a period plays nothing.
    for (int beat = 0, beats = int(std::lround(seconds / PlayerSession::tickInterval)); beat < beats; ++beat) {
        engine->render(sound.data(), frames);
        QCoreApplication::processEvents();
        clock.advance(PlayerSession::tickInterval);
        settle();
    }
}

Track taggedTrack(const QString &path, int folderIndex, const QString &artist, const QString &title,
                  const QString &album, std::optional<qint64> size)
{
    Track t(QUrl::fromLocalFile(path), folderIndex);
    TrackTags tags;
    tags.artist = artist;
    tags.title = title;
    tags.album = album;
    t.applyTags(tags);
    // Set after applyTags, so the given size is what stays.
    t.size = size;
    return t;
}

} // namespace moravel::test
