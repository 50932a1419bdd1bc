#pragma once

#include "session/NowPlayingCentre.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace moravel {

// The desktop's now-playing display and media keys on Linux: an MPRIS2 media player on the
// session bus, named org.mpris.MediaPlayer2.moravel (with ".instance" and the process id when
// another instance holds that name), at /org/mpris/MediaPlayer2.
//
// What it shows is what was last published: the status, the track's metadata and a position
// that moves on from the published elapsed time at the published rate, as the display would.
// Changes are announced (PropertiesChanged), and a jump within the same track too (Seeked).
// The cover goes to a file in the program's runtime folder (RuntimeFolder), written off the
// main thread, and is announced once it is there; without a runtime folder no cover is shown.
//
// The Volume property reads the level last published (1 until one is); setting it asks the
// handler for that volume, and a published change is announced.
//
// Its commands go to the handler: PlayPause, Play, Pause, Stop, Next, Previous, SetPosition for
// the track shown (another track's is ignored), Seek and a change of the volume. OpenUri does
// nothing (the program has no such command). Raise runs the raise action.
//
// Main thread.
class MprisCentre : public QObject, public NowPlayingCentre {
    Q_OBJECT

public:
    static constexpr const char *serviceName = "org.mpris.MediaPlayer2.moravel";
    static constexpr const char *objectPath = "/org/mpris/MediaPlayer2";
    // The desktop file the player belongs to, without ".desktop".
    static constexpr const char *desktopEntry = "org.moravel.Player";

    // Registers on `bus`; a bus that is not connected leaves the centre unseen (`isOnBus`
    // false), as do a name and object that cannot be had. `artFolder` is where cover files go
    // (none: no covers).
    MprisCentre(QDBusConnection bus, std::optional<QString> artFolder, QObject *parent = nullptr);
    ~MprisCentre() override;

    // Whether the player is on the bus, and under which name.
    bool isOnBus() const { return !m_name.isEmpty(); }
    const QString &busName() const { return m_name; }

    // What Raise does (bring the main window forward); none: nothing.
    void setRaise(std::function<void()> raise) { m_raise = std::move(raise); }

    void publish(const std::optional<NowPlayingInfo> &info, NowPlayingState state) override;
    void publishVolume(double volume) override;
    void setHandler(Handler handler) override { m_handler = std::move(handler); }

    // The interface's properties as they read now.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    // Microseconds.
    qint64 position() const;
    double volume() const { return m_volume; }
    // The file the shown cover is in; empty while none is.
    const QString &artFile() const { return m_artFile; }

    // The interface's methods.
    void playPause() { send(RemoteCommand::togglePlayPause); }
    void play() { send(RemoteCommand::play); }
    void pause() { send(RemoteCommand::pause); }
    void stop() { send(RemoteCommand::stop); }
    void next() { send(RemoteCommand::nextTrack); }
    void previous() { send(RemoteCommand::previousTrack); }
    void setPosition(const QDBusObjectPath &track, qint64 microseconds);
    void seek(qint64 offsetMicroseconds);
    // Setting the Volume property.
    void setVolume(double volume);
    void raise();

    // Waits for the cover files being written (tests).
    void waitForArt();

signals:
    // A cover file was written and is now shown.
    void artChanged();

private:
    void send(RemoteCommand command, std::optional<double> position = std::nullopt);
    void showArt(const QImage &artwork);
    void artWritten(qint64 key, const QString &file);
    void removeArtFile(const QString &file);
    // Announces the properties that differ from those last announced.
    void announce();

    QDBusConnection m_bus;
    QString m_name;
    std::optional<QString> m_artFolder;
    std::function<void()> m_raise;
    Handler m_handler;

    std::optional<NowPlayingInfo> m_info;
    NowPlayingState m_state = NowPlayingState::stopped;
    QElapsedTimer m_sincePublished;
    double m_volume = 1.0;

    // The cover shown, by its image's key, and its file once written; files are written and
    // removed one after another on a worker of their own.
    qint64 m_artKey = 0;
    QString m_artFile;
    int m_artCount = 0;
    QThreadPool m_artWriter;

    QString m_announcedStatus;
    QVariantMap m_announcedMetadata;
    double m_announcedVolume = 1.0;
};

} // namespace moravel
