/*
 * Lets one launch own a name on the session bus and has later launches pass their files to it. The
 * same class plays both sides: handOver tries to take the object and the name, and if it cannot,
 * calls whoever holds them. In the owner those calls arrive through the adaptor at activate and
 * open, which turn them into signals. URLs travel as encoded text and are parsed and filtered
 * again on arrival.
 */
#include "app/desktop/SingleInstance.h"

#include "platform/LocalPath.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace moravel {

namespace {

// org.freedesktop.Application, as desktop launchers and later launches call it.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(SingleInstance *instance) : QDBusAbstractAdaptor(instance), m_instance(instance) {}

public slots:
    void Activate(const QVariantMap &) { m_instance->activate(); }
    void Open(const QStringList &uris, const QVariantMap &) { m_instance->open(uris); }
    // The program has no actions of its own.
    void ActivateAction(const QString &, const QVariantList &, const QVariantMap &) {}

private:
    SingleInstance *m_instance;
};

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Has to exist before handOver registers this object, since only its adaptors are exported.
    new ApplicationAdaptor(this);
}

SingleInstance::~SingleInstance()
{
    // Only the first instance still holds the name and object; handOver has already given back
    // what a later one took.
    if (m_isFirst) {
        m_bus.unregisterService(QString::fromLatin1(serviceName));
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
    }
}

// True means that another instance has taken the call and this launch is done. False means that
// this one runs, either as the first, with m_isFirst set, or alone because there is no bus or no
// usable answer.
bool SingleInstance::handOver(const QList<QUrl> &files)
{
    if (!m_bus.isConnected())
        return false;
    QStringList uris;
    for (const QUrl &file : files)
        uris.append(QString::fromLatin1(LocalPath::encodedUrl(file)));

    // Twice: the instance found may be ending, and its name free a moment later.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The object is there before the name, so a launch that finds the name finds it too.
        if (m_bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors)) {
            // Fails while another instance owns the name; that one is then called below.
            if (m_bus.registerService(QString::fromLatin1(serviceName))) {
                m_isFirst = true;
                return false;
            }
            // Given back so that the second attempt can register it again, as a path that is taken
            // is refused.
            m_bus.unregisterObject(QString::fromLatin1(objectPath));
        }
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                                           QStringLiteral("org.freedesktop.Application"),
                                                           uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
        // The arguments follow the method chosen above: Activate takes the platform data alone,
        // Open the URIs before it.
        if (uris.isEmpty())
            call << QVariantMap();
        else
            call << uris << QVariantMap();
        // Blocks this launch until the owner answers or the time is up. The owner answers before
        // it opens the files, so a question to its user does not use up the time.
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, handOverTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        // Nobody there any more: try to be the one; anything else (no answer): run alone.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            && reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return false;
    }
    // Both attempts found the name taken and then its owner gone.
    return false;
}

QString SingleInstance::alreadyRunningText()
{
    return QStringLiteral("Moravel Player is already running");
}

QString SingleInstance::alreadyRunningDetail()
{
    return QStringLiteral("Another Moravel Player uses the same settings and playlist, and this one can’t reach it to "
                          "hand over its files. Switch to the one that runs, or quit it and start again.");
}

void SingleInstance::tellAlreadyRunning()
{
    // Written first, so that the message is there also where no box can be shown.
    std::fprintf(stderr, "%s. %s\n", qPrintable(alreadyRunningText()), qPrintable(alreadyRunningDetail()));
    const QString platform = QGuiApplication::platformName();
    // These platforms put nothing on a screen, so the box would wait for a click that cannot come.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Moravel Player"), alreadyRunningText());
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(alreadyRunningDetail());
    box.exec();
}

void SingleInstance::activate()
{
    emit activated();
}

void SingleInstance::open(const QStringList &uris)
{
    QList<QUrl> files;
    for (const QString &uri : uris) {
        // Strict parsing makes a malformed URI invalid; it is skipped, like one that is not a
        // local file, and the rest still open.
        const QUrl url = QUrl::fromEncoded(uri.toUtf8(), QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            files.append(LocalPath::inProgramForm(url));
    }
    // Sent even when no file is left, so that Open brings the program forward at least as Activate
    // does.
    emit activated();
    if (files.isEmpty())
        return;
    // The launch has its answer first: opening may ask the user something.
    QMetaObject::invokeMethod(this, [this, files] { emit filesHandedOver(files); }, Qt::QueuedConnection);
}

} // namespace moravel

#include "SingleInstance.moc"
