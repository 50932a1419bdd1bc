#include "tests/session/SessionRig.h"

#include "core/tracks/TrackTags.h"
#include "platform/AudioEngine.h"

#include <QFile>
#include <QJsonDocument>

namespace moravel::test {

namespace {

class CountingNowPlaying final : public NowPlayingSink {
public:
    explicit CountingNowPlaying(int &count) : m_count(count) {}
    void update() override { ++m_count; }

private:
    int &m_count;
};

} // namespace

std::optional<QUrl> ScriptedPrompts::chooseFolder(const FolderPanel &panel)
{
    panels.push_back(panel);
    if (folders.empty())
        return std::nullopt;
    std::optional<QUrl> answer = folders.front();
    folders.pop_front();
    return answer;
}

std::optional<OpenMode> ScriptedPrompts::askAddOrReplace(const QString &label)
{
    labels.push_back(label);
    if (modes.empty())
        return std::nullopt;
    std::optional<OpenMode> answer = modes.front();
    modes.pop_front();
    return answer;
}

SessionRig::SessionRig()
    : folderAccess(false, std::make_shared<FileStore>(dir.url("grants")), std::make_shared<SecurityScopedBookmarks>())
    , settingsPath(dir.path("config/settings.json"))
    , places{dir.url("data/heard.sqlite"), dir.url("cache/waveforms.sqlite"), dir.url("data/playlist.json"), {}}
{
    files.testTrash = QUrl::fromLocalFile(dir.makeFolder("trash"));
}

SessionRig::~SessionRig()
{
    session.reset();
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
    session.reset();
    defaults.reset();
    defaults = std::make_unique<UserDefaults>(settingsPath);
    SessionServices services{
        .defaults = *defaults,
        .clock = clock,
        .prompts = prompts,
        .folderAccess = folderAccess,
        .volumes = volumes,
        .files = files,
        .places = places,
        .makePlayer = [this] { return std::make_unique<AudioPlayer>(AudioEngine::manual(), clock); },
        .makeNowPlaying = [this](PlayerSession &) { return std::make_unique<CountingNowPlaying>(nowPlayingUpdates); },
        .findOutputDevice = findOutputDevice,
        .detach = [this](std::function<void()> work) { detached.push_back(std::move(work)); },
        .deliverPlan = deliverPlan,
    };
    session = std::make_unique<PlayerSession>(std::move(services));
    return *session;
}

void SessionRig::runDetached()
{
    std::vector<std::function<void()>> work;
    work.swap(detached);
    for (auto &w : work)
        w();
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
    t.size = size;
    return t;
}

} // namespace moravel::test
