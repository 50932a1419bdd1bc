/*
 * Runs an MprisCentre on a private bus and looks at it from a second connection, the way a
 * desktop's media controls would. A test builds the centre with start(), publishes a track, state
 * or volume into it, and reads the result back through property() and metadata(). Commands travel
 * the other way: call() sends a method over the bus and the centre's handler appends what it makes
 * of it to received. Signals end up in announcements, but only after listen(), which therefore has
 * to come after start() and before the publish whose signals are checked. The centre answers from
 * the test's own thread, so waiting is done with spinUntil, which keeps the event loop going.
 */
#include "app/desktop/MprisCentre.h"

#include "app/desktop/MprisMapping.h"
#include "tests/app/BusClient.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace moravel;
using namespace moravel::test;

namespace {

const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString root = QStringLiteral("org.mpris.MediaPlayer2");
const QString path = QStringLiteral("/org/mpris/MediaPlayer2");

// What the player announces on the bus.
class Announcements : public QObject {
    Q_OBJECT

public:
    // One map per PropertiesChanged signal in order of arrival, so the size counts announcements
    // and a test can tell that a repeat sent none.
    std::vector<QVariantMap> changes;
    // The positions from Seeked, in microseconds as MPRIS sends them.
    std::vector<qlonglong> seeks;

public slots:
    // Keeps the changed values alone. The interface name and the list of invalidated properties
    // are dropped, so a property announced without its value would not show up in changes.
    void propertiesChanged(const QString &, const QVariantMap &properties, const QStringList &)
    {
        changes.push_back(properties);
    }
    void seeked(qlonglong position) { seeks.push_back(position); }
};

// One call of the centre's handler. Commands that carry no number, such as play or next, leave
// value empty.
struct Received {
    RemoteCommand command;
    // The position or the volume asked for.
    std::optional<double> value;
};

class MprisCentreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp leaves out the test body but not TearDown, which then finds the
        // pointers null.
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // The counter keeps connection names apart between tests, as connectToBus would return an
        // existing connection for a name already in use.
        static int count = 0;
        const QString name = QStringLiteral("centre-%1").arg(++count);
        serviceBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), name));
        clientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), name + "-client"));
        ASSERT_TRUE(serviceBus->isConnected());
        client = std::make_unique<BusClient>(BusClient{*clientBus});
    }

    void TearDown() override
    {
        // The centre works on serviceBus, so it is destroyed before that connection is closed.
        centre.reset();
        if (serviceBus)
            QDBusConnection::disconnectFromBus(serviceBus->name());
        if (clientBus)
            QDBusConnection::disconnectFromBus(clientBus->name());
    }

    // Builds the centre under test and records its commands. The returned reference is valid until
    // centre is reset, by TearDown or by the test itself. Without an art folder the centre shows
    // no covers.
    MprisCentre &start(std::optional<QString> artFolder = std::nullopt)
    {
        centre = std::make_unique<MprisCentre>(*serviceBus, std::move(artFolder));
        centre->setHandler([this](RemoteCommand command, std::optional<double> value) {
            received.push_back({command, value});
        });
        return *centre;
    }

    // Asks for the well-known service name, so with two players on the bus it reads the one
    // holding the plain name.
    QVariant property(const QString &interface, const QString &name) const
    {
        return client->property(QString::fromLatin1(MprisCentre::serviceName), path, interface, name);
    }

    // A map inside a variant arrives from the bus still packed as a QDBusArgument, so it has to be
    // cast before its keys can be read. When nothing is shown the result is an empty map.
    QVariantMap metadata() const
    {
        const QVariant value = property(player, QStringLiteral("Metadata"));
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }

    // Subscribes announcements to the centre's two signals. The slots are found by their signature
    // text at run time, so a change to a slot's parameters in Announcements must be repeated in
    // the SLOT strings here.
    void listen(const QString &name)
    {
        clientBus->connect(name, path, "org.freedesktop.DBus.Properties", "PropertiesChanged", &announcements,
                           SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        clientBus->connect(name, path, player, "Seeked", &announcements, SLOT(seeked(qlonglong)));
        // A round trip, so that the bus has taken the match rules before anything is sent.
        property(root, "Identity");
    }

    // Calls a method of the Player interface and hands back the whole reply message, so that a
    // test can check its type as well as the effect.
    QDBusMessage call(const QString &method, const QVariantList &arguments = {}) const
    {
        return client->call(QString::fromLatin1(MprisCentre::serviceName), path, player, method, arguments);
    }

    // The track most tests publish: 30 seconds into 120 at normal speed, with a null image
    // standing for no cover. On the bus these times become 30'000'000 and 120'000'000
    // microseconds.
    static NowPlayingInfo playing()
    {
        return NowPlayingInfo{.url = QUrl::fromLocalFile("/music/Promos/02 Night Drive.mp3"),
                              .title = "Night Drive",
                              .duration = 120,
                              .elapsed = 30,
                              .rate = 1,
                              .artist = "Kess",
                              .album = "Late",
                              .artwork = QImage()};
    }

    PrivateBus bus;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<QDBusConnection> clientBus;
    std::unique_ptr<BusClient> client;
    std::unique_ptr<MprisCentre> centre;
    std::vector<Received> received;
    Announcements announcements;
};

} // namespace

TEST_F(MprisCentreTest, isOnTheBusAsTheProgramsPlayerShowingNothingUntilItPublishes)
{
    MprisCentre &c = start();
    ASSERT_TRUE(c.isOnBus());
    // The bus is private, so no other player can hold the plain name and no instance suffix is
    // expected.
    EXPECT_EQ(c.busName(), "org.mpris.MediaPlayer2.moravel");
    EXPECT_TRUE(clientBus->interface()->isServiceRegistered(c.busName()));
    EXPECT_EQ(property(root, "Identity").toString(), "Moravel Player");
    EXPECT_EQ(property(root, "DesktopEntry").toString(), "org.moravel.Player");
    EXPECT_EQ(property(root, "CanRaise").toBool(), true);
    EXPECT_EQ(property(player, "PlaybackStatus").toString(), "Stopped");
    EXPECT_TRUE(metadata().isEmpty());
    EXPECT_EQ(property(player, "CanControl").toBool(), true);
    EXPECT_EQ(property(player, "CanSeek").toBool(), true);
}

TEST_F(MprisCentreTest, showsThePublishedTrackAndAnnouncesWhatChanged)
{
    MprisCentre &c = start();
    // Subscribing before the first publish makes that publish the first entry in changes.
    listen(c.busName());

    c.publish(playing(), NowPlayingState::playing);
    EXPECT_EQ(property(player, "PlaybackStatus").toString(), "Playing");
    const QVariantMap map = metadata();
    EXPECT_EQ(map.value("xesam:title").toString(), "Night Drive");
    EXPECT_EQ(map.value("xesam:album").toString(), "Late");
    // 120 seconds times 1'000'000 microseconds.
    EXPECT_EQ(map.value("mpris:length").toLongLong(), 120'000'000);
    // Time passes between the publish and this read, so the test can only set bounds: not before
    // the published 30 seconds and not past the track's length.
    const qint64 position = property(player, "Position").toLongLong();
    EXPECT_GE(position, 30'000'000) << "moves on from the elapsed time while playing";
    EXPECT_LE(position, 120'000'000);
    // Signals are delivered by the event loop, so the announcement has to be waited for even
    // though the property already reads the new state.
    ASSERT_TRUE(spinUntil([&] { return !announcements.changes.empty(); }));
    EXPECT_EQ(announcements.changes.front().value("PlaybackStatus").toString(), "Playing");
    EXPECT_TRUE(announcements.changes.front().contains("Metadata"));

    NowPlayingInfo paused = playing();
    paused.rate = 0;
    // Close to where playback has got to since 30 seconds, so the pause must not count as a jump.
    // The rate of 0 also stops the position, which lets it be compared exactly.
    paused.elapsed = 30.05;
    c.publish(paused, NowPlayingState::paused);
    EXPECT_EQ(property(player, "PlaybackStatus").toString(), "Paused");
    EXPECT_EQ(property(player, "Position").toLongLong(), 30'050'000) << "paused, the position stays";
    ASSERT_TRUE(spinUntil([&] { return announcements.changes.size() == 2; }));
    EXPECT_EQ(announcements.changes.back().keys(), QStringList{"PlaybackStatus"}) << "the same track: only the status";

    // This repeats the state before it and must send nothing. The next publish moves the paused
    // track from 30.05 to 90 seconds, which is a jump.
    c.publish(paused, NowPlayingState::paused);
    paused.elapsed = 90;
    c.publish(paused, NowPlayingState::paused);
    ASSERT_TRUE(spinUntil([&] { return !announcements.seeks.empty(); }));
    // A single entry also shows that neither the pause at 30.05 nor its repeat was taken for a
    // seek.
    EXPECT_EQ(announcements.seeks, std::vector<qlonglong>{90'000'000});

    c.publish(std::nullopt, NowPlayingState::stopped);
    EXPECT_EQ(property(player, "PlaybackStatus").toString(), "Stopped");
    EXPECT_TRUE(metadata().isEmpty());
    // The three are the first publish, the pause and the stop. The move to 90 seconds was told
    // through Seeked alone.
    EXPECT_EQ(announcements.changes.size(), 3u) << "republishing the same state announced nothing";
}

TEST_F(MprisCentreTest, handsTheTransportCommandsOn)
{
    MprisCentre &c = start();
    c.publish(playing(), NowPlayingState::playing);
    // Each method has to be answered with a normal reply, OpenUri included, although OpenUri leads
    // to no command. It takes a URI, so it is the one call with an argument.
    for (const char *method : {"PlayPause", "Play", "Pause", "Next", "Previous", "Stop", "OpenUri"})
        EXPECT_EQ(call(method, std::string(method) == "OpenUri" ? QVariantList{"file:///a.mp3"} : QVariantList{}).type(),
                  QDBusMessage::ReplyMessage)
            << method;
    const RemoteCommand expected[] = {RemoteCommand::togglePlayPause, RemoteCommand::play, RemoteCommand::pause,
                                      RemoteCommand::nextTrack, RemoteCommand::previousTrack, RemoteCommand::stop};
    // Seven calls, six commands. The assertion stops the test on a different count, so the loop
    // below cannot index past the end of received.
    ASSERT_EQ(received.size(), std::size(expected)) << "OpenUri is no command of the program";
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(received[i].command, expected[i]) << i;
        EXPECT_EQ(received[i].value, std::nullopt);
    }
}

TEST_F(MprisCentreTest, theVolumeReadsWhatWasPublishedAndSettingItAsksTheHandler)
{
    MprisCentre &c = start();
    listen(c.busName());
    EXPECT_EQ(property(player, "Volume").toDouble(), 1.0) << "full until a level is published";

    c.publishVolume(0.8);
    EXPECT_EQ(property(player, "Volume").toDouble(), 0.8);
    ASSERT_TRUE(spinUntil([&] { return !announcements.changes.empty(); }));
    EXPECT_EQ(announcements.changes.back(), (QVariantMap{{"Volume", 0.8}}));
    // The repeated 0.8 must stay silent, so the second entry in changes is the 0 that follows it.
    c.publishVolume(0.8);
    c.publishVolume(0);
    ASSERT_TRUE(spinUntil([&] { return announcements.changes.size() == 2; }));
    EXPECT_EQ(announcements.changes.back(), (QVariantMap{{"Volume", 0.0}})) << "the same level again announced nothing";

    // Properties.Set takes its value as a D-Bus variant, hence the QDBusVariant wrapped in a
    // QVariant.
    const QDBusMessage set = client->call(QString::fromLatin1(MprisCentre::serviceName), path,
                                          "org.freedesktop.DBus.Properties", "Set",
                                          {player, "Volume", QVariant::fromValue(QDBusVariant(0.3))});
    EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].command, RemoteCommand::changeVolume);
    EXPECT_EQ(received[0].value, 0.3);
    // The test's handler records the request and publishes nothing back, so the level stays at the
    // 0 published above.
    EXPECT_EQ(property(player, "Volume").toDouble(), 0.0) << "the level shown is the one published, not the one asked";
}

TEST_F(MprisCentreTest, setPositionReachesTheHandlerForTheTrackShownOnly)
{
    MprisCentre &c = start();
    // The id is computed from the URL alone, so the test can name the track before the centre has
    // shown it.
    const QDBusObjectPath shown = MprisMapping::trackId(playing().url);
    call("SetPosition", {QVariant::fromValue(shown), qlonglong(45'000'000)});
    EXPECT_TRUE(received.empty()) << "nothing shown yet";

    c.publish(playing(), NowPlayingState::playing);
    call("SetPosition", {QVariant::fromValue(shown), qlonglong(45'000'000)});
    call("SetPosition", {QVariant::fromValue(MprisMapping::trackId(QUrl::fromLocalFile("/other.mp3"))), qlonglong(5'000'000)});
    // Of the two calls after the publish only the first names the shown track. Its 45'000'000
    // microseconds reach the handler as 45.0 seconds.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].command, RemoteCommand::changePlaybackPosition);
    EXPECT_EQ(received[0].value, 45.0);

    NowPlayingInfo paused = playing();
    // With a rate of 0 the position stays at 30 seconds, which makes the seeks exact: 30 - 10
    // gives 20, and 30 + 100 gives 130, past the length of 120. Playing, the elapsed time would
    // blur both.
    paused.rate = 0;
    c.publish(paused, NowPlayingState::paused);
    call("Seek", {qlonglong(-10'000'000)});
    call("Seek", {qlonglong(100'000'000)});
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].command, RemoteCommand::changePlaybackPosition);
    EXPECT_EQ(received[1].value, 20.0);
    EXPECT_EQ(received[2].command, RemoteCommand::nextTrack) << "past the end, as the interface defines";
}

TEST_F(MprisCentreTest, aSecondPlayerTakesANameOfItsOwn)
{
    MprisCentre &first = start();
    // Names are owned per connection, so a second connection in this process stands for a second
    // program.
    const std::unique_ptr<QDBusConnection> other =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), "second-player"));
    {
        // The inner block ends the second centre before its connection is closed below. The first
        // still holds the plain name, so this one has to add an instance suffix.
        MprisCentre second(*other, std::nullopt);
        EXPECT_TRUE(second.isOnBus());
        EXPECT_NE(second.busName(), first.busName());
        EXPECT_TRUE(second.busName().startsWith("org.mpris.MediaPlayer2.moravel.instance"));
    }
    QDBusConnection::disconnectFromBus("second-player");
}

TEST_F(MprisCentreTest, theCoverIsAFileInTheRuntimeFolderReplacedWithTheNextAndGoneWithThePlayer)
{
    TempFolder dir;
    const QString folder = dir.makeFolder("moravel");
    MprisCentre &c = start(folder);
    NowPlayingInfo info = playing();
    info.artwork = QImage(40, 30, QImage::Format_RGB32);
    info.artwork.fill(Qt::blue);
    c.publish(info, NowPlayingState::playing);
    // The cover is written apart from publish(), so artFile() is read only after waiting for it.
    c.waitForArt();
    const QString first = c.artFile();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(folder + "/"));
    EXPECT_EQ(metadata().value("mpris:artUrl").toString(), QUrl::fromLocalFile(first).toString());
    // Reading the file back shows it holds a whole picture in a format Qt can load, not merely
    // that a name was chosen.
    EXPECT_EQ(QImage(first).size(), QSize(40, 30));

    // Only the state differs from the publish before, and info still holds the same image.
    c.publish(info, NowPlayingState::paused);
    c.waitForArt();
    EXPECT_EQ(c.artFile(), first) << "the same cover is not written again";

    // A picture of another size and colour counts as a new cover, although the track's URL and
    // title are unchanged.
    info.artwork = QImage(8, 8, QImage::Format_RGB32);
    info.artwork.fill(Qt::green);
    c.publish(info, NowPlayingState::playing);
    // Read at once, before the event loop can hand the new file over.
    EXPECT_FALSE(c.metadata().contains("mpris:artUrl")) << "no stale cover while the new one is written";
    c.waitForArt();
    const QString second = c.artFile();
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(second, first) << "a new name, so the display reads it again";
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(QImage(second).size(), QSize(8, 8));

    // Destroying the centre here, ahead of TearDown, has to remove the second cover as well.
    // TearDown's own reset then does nothing.
    centre.reset();
    EXPECT_TRUE(QDir(folder).isEmpty()) << "nothing is left behind";
}

TEST_F(MprisCentreTest, withoutARuntimeFolderNoCoverIsShown)
{
    MprisCentre &c = start(std::nullopt);
    NowPlayingInfo info = playing();
    // There is a picture this time, so the missing folder is what keeps the cover from being
    // shown.
    info.artwork = QImage(4, 4, QImage::Format_RGB32);
    c.publish(info, NowPlayingState::playing);
    c.waitForArt();
    EXPECT_TRUE(c.artFile().isEmpty());
    EXPECT_FALSE(metadata().contains("mpris:artUrl"));
}

TEST_F(MprisCentreTest, playerctlDrivesIt)
{
    if (QStandardPaths::findExecutable("playerctl").isEmpty())
        GTEST_SKIP() << "playerctl is not installed";
    MprisCentre &c = start();
    c.publish(playing(), NowPlayingState::playing);
    // Runs the real playerctl against the private bus, whose address it gets from the environment.
    // The wait spins the event loop because the centre answers on this same thread: a blocking
    // wait for the process would keep playerctl from ever getting its reply.
    auto playerctl = [&](const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(bus.environment());
        process.start("playerctl", QStringList{"--player=moravel"} + arguments);
        spinUntil([&] { return process.state() == QProcess::NotRunning; });
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(playerctl({"status"}), "Playing");
    EXPECT_EQ(playerctl({"metadata", "title"}), "Night Drive");
    EXPECT_EQ(playerctl({"metadata", "artist"}), "Kess");
    c.publishVolume(0.5);
    // The level is compared as playerctl's own text, which has six decimals.
    EXPECT_EQ(playerctl({"volume"}), "0.500000");
    playerctl({"play-pause"});
    playerctl({"next"});
    playerctl({"position", "12"});
    playerctl({"volume", "0.3"});
    playerctl({"stop"});
    // The queries above leave no trace in received. Only the five commands after them do, in the
    // order they were run.
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received[0].command, RemoteCommand::togglePlayPause);
    EXPECT_EQ(received[1].command, RemoteCommand::nextTrack);
    EXPECT_EQ(received[2].command, RemoteCommand::changePlaybackPosition);
    EXPECT_EQ(received[2].value, 12.0);
    EXPECT_EQ(received[3].command, RemoteCommand::changeVolume);
    EXPECT_EQ(received[3].value, 0.3);
    EXPECT_EQ(received[4].command, RemoteCommand::stop);
}

#include "MprisCentreTest.moc"
