// The real program on a bus of the test's own, without a display or a sound card: what it
// shows to the desktop's media controls, the commands they send, a second launch handing its
// file over, the end of a run on SIGTERM and SIGHUP, and a second run without a bus.
#include "platform/InstanceLock.h"
#include "tests/app/BusClient.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/TempFolder.h"

#include <QBuffer>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace moravel::test;

namespace {

const QString mpris = QStringLiteral("org.mpris.MediaPlayer2.moravel");
const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Whether a process holds a lock on the file, as the kernel lists them: looking takes no lock
// that could keep the program out.
bool isLockedByAProcess(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    const QByteArray id = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':'
                          + QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':'
                          + QByteArray::number(qulonglong(st.st_ino));
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : locks.readAll().split('\n'))
        if (line.contains(" FLOCK ") && line.split(' ').contains(id))
            return true;
    return false;
}

class ProgramOnTheBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not installed";
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), "test"));
        client = std::make_unique<BusClient>(BusClient{*connection});
    }

    void TearDown() override
    {
        for (auto &process : programs) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        connection.reset();
        QDBusConnection::disconnectFromBus("test");
    }

    // A tagged MP3 tone of half a minute, with a cover when given one.
    QString track(const QString &name, const QString &title, const QByteArray &cover = {})
    {
        const QString file = dir.path(name);
        makeAudioFile(file, AudioFormat::mp3, 30, 44100, 1);
        writeId3v2(file, 3, title);
        if (!cover.isEmpty())
            addPicture(file, {cover, "image/png", 3});
        return file;
    }

    // On the test's bus, or where no session bus can be reached (its error output kept).
    QProcess &launch(const QStringList &arguments, bool onTheBus = true)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = bus.environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        if (!onTheBus)
            env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.path("no-bus"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(onTheBus ? QProcess::ForwardedErrorChannel : QProcess::ForwardedOutputChannel);
        process->start(QStringLiteral(MORAVEL_PLAYER), arguments);
        programs.push_back(std::move(process));
        return *programs.back();
    }

    QVariant property(const QString &name) const { return client->property(mpris, path, player, name); }

    QVariantMap metadata() const
    {
        return qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata")).value<QDBusArgument>());
    }

    QString title() const { return metadata().value("xesam:title").toString(); }

    QDBusMessage call(const QString &method, const QVariantList &arguments = {}) const
    {
        return client->call(mpris, path, player, method, arguments);
    }

    // Says what the bus showed last when the track never came to play.
    ::testing::AssertionResult playing(const QString &expectedTitle)
    {
        QString status;
        QString shown;
        if (spinUntil([&] {
                status = property("PlaybackStatus").toString();
                shown = title();
                return status == "Playing" && shown == expectedTitle;
            }))
            return ::testing::AssertionSuccess();
        const bool onBus = connection->interface()->isServiceRegistered(mpris).value();
        return ::testing::AssertionFailure() << "status \"" << status.toStdString() << "\", title \""
                                             << shown.toStdString() << "\", player on the bus: " << onBus;
    }

    static bool finished(QProcess &process)
    {
        return spinUntil([&] { return process.state() == QProcess::NotRunning; });
    }

    PrivateBus bus;
    TempFolder dir;
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<BusClient> client;
    std::vector<std::unique_ptr<QProcess>> programs;
};

} // namespace

TEST_F(ProgramOnTheBus, showsThePlayingTrackAndTakesTheMediaKeys)
{
    launch({track("a.mp3", "Night Drive")});
    ASSERT_TRUE(playing("Night Drive"));
    EXPECT_EQ(metadata().value("mpris:length").toLongLong(), 30'000'000);

    // Paused, the position moves only when told to, whatever the machine's load.
    call("Pause");
    ASSERT_TRUE(spinUntil([&] { return property("PlaybackStatus").toString() == "Paused"; }));
    const QDBusObjectPath id = metadata().value("mpris:trackid").value<QDBusObjectPath>();
    call("SetPosition", {QVariant::fromValue(id), qlonglong(20'000'000)});
    ASSERT_TRUE(spinUntil([&] { return property("Position").toLongLong() >= 20'000'000; }));
    EXPECT_LT(property("Position").toLongLong(), 21'000'000);
    call("SetPosition", {QVariant::fromValue(id), qlonglong(90'000'000)});
    call("PlayPause");
    ASSERT_TRUE(spinUntil([&] { return property("PlaybackStatus").toString() == "Playing"; }));
    const qlonglong resumed = property("Position").toLongLong();
    EXPECT_GE(resumed, 20'000'000) << "the position beyond the end was ignored";
    EXPECT_LT(resumed, 29'000'000);
}

TEST_F(ProgramOnTheBus, theDesktopsVolumeIsThePlayersAndStopStops)
{
    launch({track("a.mp3", "Night Drive")});
    ASSERT_TRUE(playing("Night Drive"));
    EXPECT_NEAR(property("Volume").toDouble(), 0.8, 1e-6) << "the player's own level, not a constant";

    const QDBusMessage set = client->call(mpris, path, "org.freedesktop.DBus.Properties", "Set",
                                          {player, "Volume", QVariant::fromValue(QDBusVariant(0.3))});
    EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(spinUntil([&] { return std::abs(property("Volume").toDouble() - 0.3) < 1e-6; }));

    call("Stop");
    ASSERT_TRUE(spinUntil([&] { return property("PlaybackStatus").toString() == "Stopped"; }));
    EXPECT_TRUE(metadata().isEmpty()) << "no track is loaded any more";
}

TEST_F(ProgramOnTheBus, aSecondLaunchHandsItsFileToTheRunningPlayer)
{
    launch({track("a.mp3", "First")});
    ASSERT_TRUE(playing("First"));
    QProcess &second = launch({track("b.mp3", "Second")});
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(title(), "First") << "added, not replacing the playlist";
    // Once the running player has added it, Next reaches it.
    ASSERT_TRUE(spinUntil([&] {
        call("Next");
        return title() == "Second";
    }));
    const QStringList names = connection->interface()->registeredServiceNames().value();
    EXPECT_EQ(names.filter("org.mpris.MediaPlayer2.moravel").size(), 1) << "one player on the bus";
}

// SIGTERM, and SIGHUP when the terminal that started the program closes.
TEST_F(ProgramOnTheBus, terminationEndsTheRunTheWayQuittingDoes)
{
    QImage cover(64, 64, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    const QString settingsPath = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Moravel/settings.json";
    const QString playlistPath = qEnvironmentVariable("XDG_DATA_HOME") + "/Moravel/playlist.json";
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        QFile::remove(settingsPath);
        QFile::remove(playlistPath);
        QProcess &program = launch({track("a.mp3", "Covered", png)});
        ASSERT_TRUE(playing("Covered"));
        ASSERT_TRUE(spinUntil([&] { return metadata().contains("mpris:artUrl"); }));
        const QString art = QUrl(metadata().value("mpris:artUrl").toString()).toLocalFile();
        const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR")) + "/moravel/";
        EXPECT_TRUE(art.startsWith(runtime)) << art.toStdString();
        EXPECT_TRUE(QFile::exists(art));
        EXPECT_EQ(QImage(art).size(), QSize(64, 64));

        ::kill(program.processId(), signal);
        ASSERT_TRUE(finished(program));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(art)) << "its files for other processes go with it";
        // The program runs without the tests' test mode: its files are where the desktop keeps them.
        QFile settings(settingsPath);
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << "the settings were written on the way out";
        EXPECT_TRUE(QJsonDocument::fromJson(settings.readAll()).object().contains("keyBindingsVersion"));
        QFile playlist(playlistPath);
        ASSERT_TRUE(playlist.open(QIODevice::ReadOnly)) << "the playlist was saved on the way out";
        EXPECT_TRUE(playlist.readAll().contains("a.mp3"));
    }
}

// Without a session bus a second launch cannot hand its files to the running one: rather than
// run over the same settings and playlist, it says so and ends. Once the first has ended, a
// launch runs again.
TEST_F(ProgramOnTheBus, withoutABusASecondLaunchLeavesTheStateFilesToTheFirst)
{
    const QString stateFolder = qEnvironmentVariable("XDG_DATA_HOME") + "/Moravel";
    const auto ownedByARun = [&] { return isLockedByAProcess(stateFolder + '/' + moravel::InstanceLock::fileName); };
    QProcess &first = launch({track("a.mp3", "First")}, false);
    ASSERT_TRUE(spinUntil(ownedByARun));
    // Its file is in its playlist (saved half a second after it came in) before the second
    // launch; a first run ended before it added its file would save no playlist to look at.
    const auto savedPlaylist = [&] {
        QFile file(stateFolder + "/playlist.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ASSERT_TRUE(spinUntil([&] { return savedPlaylist().contains("a.mp3"); }));

    QProcess &second = launch({track("b.mp3", "Second")}, false);
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("Moravel Player is already running"));
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(first.processId(), SIGTERM);
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first.exitCode(), 0);
    const QByteArray saved = savedPlaylist();
    EXPECT_TRUE(saved.contains("a.mp3") && !saved.contains("b.mp3")) << saved.toStdString();

    QProcess &third = launch({}, false);
    ASSERT_TRUE(spinUntil(ownedByARun)) << "the lock went with the first run";
    EXPECT_EQ(third.state(), QProcess::Running);
}
