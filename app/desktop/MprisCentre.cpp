/*
 * Shows the last published track, state and volume on the session bus as a media player, and turns
 * calls from the bus into requests to the handler. The two adaptors hold no state of their own:
 * reads are answered from what the centre stored, and commands pass through send, which changes
 * nothing here until the program publishes again. Publishing stores the new state first and then
 * lets announce send whatever differs from the last announcement. A cover takes a longer way:
 * showArt queues the writing on a worker, artWritten takes the result up on the main thread, and
 * only then does the metadata name the file.
 */
#include "app/desktop/MprisCentre.h"

#include "app/desktop/MprisMapping.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

namespace moravel {

namespace {

constexpr const char *propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char *playerInterface = "org.mpris.MediaPlayer2.Player";

// org.mpris.MediaPlayer2: who the player is.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRootAdaptor(MprisCentre *centre) : QDBusAbstractAdaptor(centre), m_centre(centre) {}

    bool canQuit() const { return false; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Moravel Player"); }
    QString desktopEntry() const { return QString::fromLatin1(MprisCentre::desktopEntry); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    void Raise() { m_centre->raise(); }
    // The player does not quit on the desktop's request (CanQuit is false).
    void Quit() {}

private:
    MprisCentre *m_centre;
};

// org.mpris.MediaPlayer2.Player: the track shown and the transport.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ yes)
    Q_PROPERTY(bool CanControl READ yes)

public:
    explicit MprisPlayerAdaptor(MprisCentre *centre) : QDBusAbstractAdaptor(centre), m_centre(centre) {}

    QString playbackStatus() const { return m_centre->playbackStatus(); }
    QVariantMap metadata() const { return m_centre->metadata(); }
    qlonglong position() const { return m_centre->position(); }
    // The program plays at its own speed only.
    double rate() const { return 1.0; }
    void setRate(double) {}
    double volume() const { return m_centre->volume(); }
    void setVolume(double volume) { m_centre->setVolume(volume); }
    // Serves the six Can properties, which therefore read true also while no track is shown.
    bool yes() const { return true; }

public slots:
    void Next() { m_centre->next(); }
    void Previous() { m_centre->previous(); }
    void Pause() { m_centre->pause(); }
    void PlayPause() { m_centre->playPause(); }
    void Stop() { m_centre->stop(); }
    void Play() { m_centre->play(); }
    void Seek(qlonglong offset) { m_centre->seek(offset); }
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position) { m_centre->setPosition(trackId, position); }
    void OpenUri(const QString &) {}

signals:
    // Declared so that the interface lists it; publish sends Seeked as a message of its own
    // instead of emitting this.
    void Seeked(qlonglong position);

private:
    MprisCentre *m_centre;
};

} // namespace

MprisCentre::MprisCentre(QDBusConnection bus, std::optional<QString> artFolder, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_artFolder(std::move(artFolder))
{
    // One thread keeps writes and removals in the order they were queued, so the removal of a file
    // cannot overtake its writing.
    m_artWriter.setMaxThreadCount(1);
    // Started before anything is published, because position() and the first publish read the
    // elapsed time, which an unstarted timer does not have.
    m_sincePublished.start();
    // The adaptors belong to the centre, which deletes them, and must exist before registerObject,
    // which exports the adaptors it finds on the object.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    // On failure the name stays empty: the centre goes on keeping its state, but announce and
    // publish send no signals.
    if (!m_bus.isConnected() || !m_bus.registerObject(QString::fromLatin1(objectPath), this))
        return;
    // The object is there before the name, so that whoever sees the name finds the player.
    const QString name = QString::fromLatin1(serviceName);
    const QString instance = name + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    // The plain name is tried first; with process id 4211 the second is the same name with
    // ".instance4211" added.
    for (const QString &candidate : {name, instance}) {
        if (m_bus.registerService(candidate)) {
            m_name = candidate;
            break;
        }
    }
    // Without a name the object is taken back, so that isOnBus alone tells whether both are there.
    if (m_name.isEmpty())
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
    // Taken as already announced, so a first publish that is still stopped sends no status change.
    // The empty metadata and the volume of 1 match their starting values in the same way.
    m_announcedStatus = playbackStatus();
}

MprisCentre::~MprisCentre()
{
    if (!m_name.isEmpty()) {
        m_bus.unregisterService(m_name);
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
    }
    // Whatever was written goes with the player, also files whose news never came back.
    m_artWriter.waitForDone();
    // The "-" after the process id keeps other processes' covers out: "cover-12-" does not match
    // "cover-123-1.png".
    if (m_artFolder) {
        const QString prefix = QStringLiteral("cover-%1-").arg(QCoreApplication::applicationPid());
        QDir folder(*m_artFolder);
        for (const QString &name : folder.entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden))
            folder.remove(name);
    }
}

void MprisCentre::publish(const std::optional<NowPlayingInfo> &info, NowPlayingState state)
{
    // Where the display has got to by now. This needs the old info and the old timer, so it comes
    // before both are replaced: published at 10 s with rate 1 and 3 s ago, it gives 13.
    const double before = MprisMapping::position(m_info, double(m_sincePublished.nsecsElapsed()) / 1e9);
    const bool jumped = MprisMapping::jumped(m_info, before, info);
    m_info = info;
    m_state = state;
    m_sincePublished.restart();
    // Before announce, as it clears the old cover's file; the other way round the new track would
    // be announced with the previous cover.
    showArt(info ? info->artwork : QImage());
    announce();
    // A jump implies that a track is shown now, so info can be read below without a check of its
    // own.
    if (jumped && isOnBus()) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                         QString::fromLatin1(playerInterface), QStringLiteral("Seeked"));
        signal << qlonglong(MprisMapping::microseconds(info->elapsed));
        m_bus.send(signal);
    }
}

QString MprisCentre::playbackStatus() const
{
    return MprisMapping::playbackStatus(m_state);
}

QVariantMap MprisCentre::metadata() const
{
    return MprisMapping::metadata(m_info, m_artFile.isEmpty() ? QString() : QUrl::fromLocalFile(m_artFile).toString());
}

// Worked out afresh at each read and left out of announce, so the bus learns of it by asking or
// through Seeked.
qint64 MprisCentre::position() const
{
    return MprisMapping::microseconds(MprisMapping::position(m_info, double(m_sincePublished.nsecsElapsed()) / 1e9));
}

void MprisCentre::setPosition(const QDBusObjectPath &track, qint64 microseconds)
{
    if (const auto request = MprisMapping::setPosition(m_info, track, microseconds))
        send(request->command, request->position);
}

void MprisCentre::seek(qint64 offsetMicroseconds)
{
    // The position the display shows, turned back to seconds, is the starting point of the offset,
    // not one asked from the program.
    const double now = double(position()) / 1e6;
    if (const auto request = MprisMapping::seek(m_info, now, offsetMicroseconds))
        send(request->command, request->position);
}

void MprisCentre::publishVolume(double volume)
{
    m_volume = volume;
    announce();
}

// Only asks, with the volume in the argument that otherwise carries a position, and passes the
// value on unchecked. m_volume keeps its old level until publishVolume brings a new one.
void MprisCentre::setVolume(double volume)
{
    send(RemoteCommand::changeVolume, volume);
}

void MprisCentre::raise()
{
    if (m_raise)
        m_raise();
}

void MprisCentre::send(RemoteCommand command, std::optional<double> position)
{
    if (m_handler)
        m_handler(command, position);
}

void MprisCentre::showArt(const QImage &artwork)
{
    // Copies of one image share their key, so republishing a track with the same cover writes no
    // new file. An equal picture loaded anew has another key and is written again.
    const qint64 key = artwork.isNull() ? 0 : artwork.cacheKey();
    if (key == m_artKey)
        return;
    // Set before the file exists: artWritten compares it to tell whether the cover is still
    // wanted.
    m_artKey = key;
    // The name is cleared at once, so the metadata no longer points to a file that is about to be
    // removed.
    if (!m_artFile.isEmpty())
        removeArtFile(std::exchange(m_artFile, QString()));
    if (artwork.isNull() || !m_artFolder)
        return;
    // A new name for each cover, so that the display does not keep showing the one it read
    // under the same name before.
    const QString file = QStringLiteral("%1/cover-%2-%3.png")
                             .arg(*m_artFolder)
                             .arg(QCoreApplication::applicationPid())
                             .arg(++m_artCount);
    // Followed on the main thread only, since the centre may be gone by the time the file is
    // written.
    QPointer<MprisCentre> self(this);
    m_artWriter.start([self, artwork, file, key] {
        // The file appears under its name only with commit, so a half-written cover is never
        // announced.
        QSaveFile out(file);
        const bool written = out.open(QIODevice::WriteOnly) && artwork.save(&out, "PNG") && out.commit();
        // A failed write brings no news: the track stays without a cover, and the same image is
        // not tried again as its key is already kept.
        if (!written)
            return;
        // Posted to the application and not to the centre, so that it still runs, and removes the
        // file, when the centre has gone meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, file] {
                if (self)
                    self->artWritten(key, file);
                else
                    QFile::remove(file);
            },
            Qt::QueuedConnection);
    });
}

void MprisCentre::artWritten(qint64 key, const QString &file)
{
    // The key alone is not enough. If covers A, B and A again are queued before any news arrives,
    // the first file of A is taken, B's is dropped for its key, and the third has the right key
    // but finds a file already shown.
    if (key != m_artKey || !m_artFile.isEmpty()) {
        // Another cover came meanwhile.
        removeArtFile(file);
        return;
    }
    m_artFile = file;
    announce();
    emit artChanged();
}

void MprisCentre::removeArtFile(const QString &file)
{
    // Goes through the worker that writes, behind any writing queued earlier.
    m_artWriter.start([file] { QFile::remove(file); });
}

// The writes post their news before they finish, so after the wait the posted events hold it all,
// and sending them runs artWritten here. Removals queued by that are not waited for.
void MprisCentre::waitForArt()
{
    m_artWriter.waitForDone();
    QCoreApplication::sendPostedEvents();
}

// Each value is noted as announced when it differs, even off the bus, where the signal is then not
// sent.
void MprisCentre::announce()
{
    QVariantMap changed;
    if (const QString status = playbackStatus(); status != m_announcedStatus) {
        m_announcedStatus = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status);
    }
    if (const QVariantMap now = metadata(); now != m_announcedMetadata) {
        m_announcedMetadata = now;
        changed.insert(QStringLiteral("Metadata"), now);
    }
    if (m_volume != m_announcedVolume) {
        m_announcedVolume = m_volume;
        changed.insert(QStringLiteral("Volume"), m_volume);
    }
    if (changed.isEmpty() || !isOnBus())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                     QString::fromLatin1(propertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed properties with their values, and the names of
    // properties changed without a value, of which there are none.
    signal << QString::fromLatin1(playerInterface) << changed << QStringList();
    m_bus.send(signal);
}

} // namespace moravel

#include "MprisCentre.moc"
