/*
 * Checks how the light or dark look is decided: stored text becomes a choice, the choice is
 * combined with what the desktop reports, and the result goes to Theme and back into the settings.
 * Most tests pass values straight to the conversion functions or use a connection that leads
 * nowhere. The last one starts a private message bus, with a fake portal on one connection and
 * DesktopPreferences reading through another, so the first read and later changes really travel
 * over D-Bus. Theme and the application palette are shared by the whole process, so tests apply a
 * choice before they check them.
 */
#include "app/look/Appearance.h"
#include "app/look/AppearanceSetting.h"
#include "app/look/DesktopPreferences.h"
#include "platform/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

using SettingGroups = QMap<QString, QVariantMap>;

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The settings portal, answering from a table, on a thread of its own so that the reader's
// blocking first read can be answered.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakeSettingsPortal(SettingGroups groups) : m_groups(std::move(groups)) {}

public slots:
    // Returns the requested groups that the table has and leaves out unknown ones instead of
    // adding them empty. Names are compared exactly, and a request without names gets an empty
    // map.
    SettingGroups ReadAll(const QStringList &groups)
    {
        QMutexLocker lock(&m_mutex);
        SettingGroups found;
        for (const QString &group : groups)
            if (m_groups.contains(group))
                found.insert(group, m_groups.value(group));
        return found;
    }

private:
    QMutex m_mutex;
    // Filled once and only read afterwards. announce() does not update it, so a ReadAll after a
    // change signal would still give the starting values.
    SettingGroups m_groups;
};

// A private session bus with a settings portal on it, for one test.
class PortalBus {
public:
    // Starts the daemon, opens both connections and puts the portal on the bus before returning,
    // so a reader created afterwards finds it. If the daemon fails to start or stays silent, the
    // connections remain null and isReady() is false.
    explicit PortalBus(const SettingGroups &groups)
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(30000) || !m_daemon.waitForReadyRead(30000))
            return;
        // The daemon prints its address as one line on standard output; that line is the only way
        // to reach this bus.
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // Two separate connections make the reader's calls go through the daemon, as they would
        // between two programs.
        m_portalSide = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("portal")));
        m_readerSide = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("reader")));
        // Qt can only put this nested map into a reply once its type is registered, so this comes
        // before the portal can be called.
        qDBusRegisterMetaType<SettingGroups>();
        m_portal = new FakeSettingsPortal(groups);
        // The portal has no parent, which moveToThread requires. From here on its slots are run by
        // m_thread's event loop.
        m_portal->moveToThread(&m_thread);
        m_thread.start();
        m_portalSide->registerObject(portalPath, m_portal, QDBusConnection::ExportAllSlots);
        m_portalSide->registerService(portalService);
    }

    // Takes things down in reverse: first the portal leaves the bus so no new calls arrive, then
    // its thread stops, and the daemon goes last. It also works after a failed start, when the
    // portal is null and the thread never ran.
    ~PortalBus()
    {
        if (m_portalSide) {
            m_portalSide->unregisterObject(portalPath);
            // Connection names are shared by the whole process. Dropping them lets a later
            // PortalBus use the same names for its own address instead of getting the old
            // connection back.
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
            QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
        }
        m_thread.quit();
        m_thread.wait();
        // Deleting from this thread is possible because wait() has returned and nothing runs in
        // the portal's own thread any more.
        delete m_portal;
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    bool isReady() const { return m_readerSide && m_readerSide->isConnected(); }
    // Call only when isReady() is true, since the pointer is null after a failed start.
    const QDBusConnection &readerSide() const { return *m_readerSide; }

    // Sends a change signal as the portal would. It needs a bus that is ready, and the receiver
    // sees the change only once its event loop runs.
    void announce(const QString &group, const QString &key, const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        // The extra QDBusVariant makes the value travel as a D-Bus variant. Without it a uint
        // would be sent as a bare number and the signal would have a different signature.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        m_portalSide->send(signal);
    }

private:
    QProcess m_daemon;
    QThread m_thread;
    FakeSettingsPortal *m_portal = nullptr;
    std::unique_ptr<QDBusConnection> m_portalSide;
    std::unique_ptr<QDBusConnection> m_readerSide;
};

// Builds a portal table for a desktop: desktopWith(1, false) stands for one that prefers dark and
// has its animations off. The scheme is a uint because the reader is strict about types.
SettingGroups desktopWith(uint colourScheme, bool animations)
{
    return {{QStringLiteral("org.freedesktop.appearance"), {{QStringLiteral("color-scheme"), colourScheme}}},
            {QStringLiteral("org.gnome.desktop.interface"), {{QStringLiteral("enable-animations"), animations}}}};
}

bool hasDBusDaemon()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

// A bus with no portal at all.
QDBusConnection noBus()
{
    // No connection was ever opened under this name, so the object is simply disconnected and no
    // daemon is needed.
    return QDBusConnection(QStringLiteral("none"));
}

} // namespace

TEST(Appearance, storedTextReadsAsDarkUnlessExactlyLightOrSystem)
{
    struct Row {
        std::optional<QString> stored;
        AppearanceChoice choice;
    };
    // The near misses matter here: a capital letter, a trailing space, an empty text and an
    // unknown word all fall back to dark.
    const Row rows[] = {
        {QStringLiteral("light"), AppearanceChoice::light}, {QStringLiteral("system"), AppearanceChoice::system},
        {QStringLiteral("dark"), AppearanceChoice::dark},   {std::nullopt, AppearanceChoice::dark},
        {QStringLiteral("Light"), AppearanceChoice::dark},  {QStringLiteral("auto"), AppearanceChoice::dark},
        {QStringLiteral(""), AppearanceChoice::dark},       {QStringLiteral("light "), AppearanceChoice::dark},
    };
    for (const Row &row : rows) {
        const auto text = row.stored ? std::optional<QStringView>(*row.stored) : std::nullopt;
        EXPECT_EQ(AppearanceChoices::fromStored(text), row.choice) << row.stored.value_or("none").toStdString();
    }
    // What rawValue writes must be read back as the same choice, or a stored setting would change
    // at the next start.
    for (AppearanceChoice choice : {AppearanceChoice::dark, AppearanceChoice::light, AppearanceChoice::system})
        EXPECT_EQ(AppearanceChoices::fromStored(AppearanceChoices::rawValue(choice)), choice);
}

TEST(Appearance, systemFollowsTheDesktopAndIsLightWithoutIt)
{
    using S = ColourScheme;
    using C = AppearanceChoice;
    // The fixed choices are paired with the opposite desktop scheme, so a result that wrongly
    // followed the desktop would show.
    EXPECT_EQ(Appearance::schemeFor(C::dark, S::light), S::dark);
    EXPECT_EQ(Appearance::schemeFor(C::light, S::dark), S::light);
    EXPECT_EQ(Appearance::schemeFor(C::system, S::dark), S::dark);
    EXPECT_EQ(Appearance::schemeFor(C::system, S::light), S::light);
    EXPECT_EQ(Appearance::schemeFor(C::system, std::nullopt), S::light);
    EXPECT_EQ(Appearance::schemeFor(C::dark, std::nullopt), S::dark);
}

TEST(Appearance, readsThePortalValuesAsTheyComeWrapped)
{
    struct Row {
        QVariant value;
        std::optional<ColourScheme> scheme;
    };
    // Only 1 and 2 name a scheme; 0 and unknown numbers give none. Variants are unwrapped even
    // when nested twice, but the text "1" is not converted to a number.
    const Row rows[] = {
        {QVariant(1u), ColourScheme::dark},
        {QVariant(2u), ColourScheme::light},
        {QVariant(0u), std::nullopt},
        {QVariant(7u), std::nullopt},
        {QVariant::fromValue(QDBusVariant(1u)), ColourScheme::dark},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(2u)))), ColourScheme::light},
        {QVariant(QStringLiteral("1")), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(DesktopPreferences::colourSchemeFromPortal(row.value), row.scheme) << row.value.typeName();

    EXPECT_EQ(DesktopPreferences::reducedMotionFromPortal(QVariant(1u)), true);
    EXPECT_EQ(DesktopPreferences::reducedMotionFromPortal(QVariant(0u)), false);
    // Only 1 asks for reduced motion, so an unknown number reads as false, while a missing value
    // stays unknown and leaves room for another source.
    EXPECT_EQ(DesktopPreferences::reducedMotionFromPortal(QVariant(5u)), false);
    EXPECT_EQ(DesktopPreferences::reducedMotionFromPortal(QVariant()), std::nullopt);
    // The animation switch has the opposite sense: animations off means reduced motion. It must be
    // a real bool, so the uint 0 below gives no answer.
    EXPECT_EQ(DesktopPreferences::reducedMotionFromAnimations(QVariant(false)), true);
    EXPECT_EQ(DesktopPreferences::reducedMotionFromAnimations(QVariant(true)), false);
    EXPECT_EQ(DesktopPreferences::reducedMotionFromAnimations(QVariant(0u)), std::nullopt);
}

TEST(Appearance, withoutAPortalSystemIsLightAndAnimationsStayOn)
{
    DesktopPreferences desktop(noBus());
    EXPECT_EQ(desktop.colourScheme(), std::nullopt);
    EXPECT_FALSE(desktop.reducesMotion());

    TempFolder dir;
    UserDefaults defaults(dir.path("settings.json"));
    // Stored before Appearance is created, because choice() has to report it before anything is
    // applied.
    AppearanceSetting::store(defaults, QStringLiteral("system"));
    Appearance appearance(defaults, desktop);
    EXPECT_EQ(appearance.choice(), AppearanceChoice::system);
    appearance.apply(AppearanceChoice::system);
    EXPECT_EQ(appearance.scheme(), ColourScheme::light);
    EXPECT_EQ(Theme::scheme(), ColourScheme::light);
    EXPECT_FALSE(appearance.reducesMotion());
}

TEST(Appearance, applyingStoresTheChoiceAndSetsTheScheme)
{
    DesktopPreferences desktop(noBus());
    TempFolder dir;
    UserDefaults defaults(dir.path("settings.json"));
    Appearance appearance(defaults, desktop);
    EXPECT_EQ(appearance.choice(), AppearanceChoice::dark); // nothing stored yet
    // The dark default is only assumed, not written, so the settings still show that nobody has
    // chosen.
    EXPECT_EQ(AppearanceSetting::stored(defaults), std::nullopt);
    QSignalSpy changes(&appearance, &Appearance::schemeChanged);
    appearance.apply(AppearanceChoice::light);
    EXPECT_EQ(AppearanceSetting::stored(defaults), "light");
    EXPECT_EQ(Theme::scheme(), ColourScheme::light);
    EXPECT_EQ(savedAppearance(defaults), AppearanceChoice::light);

    appearance.apply(AppearanceChoice::dark);
    EXPECT_EQ(AppearanceSetting::stored(defaults), "dark");
    EXPECT_EQ(Theme::scheme(), ColourScheme::dark);
    // Applying must also reach the application's palette, which widgets without colours of their
    // own use.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::colour(ThemeColour::surface, ColourScheme::dark));

    appearance.toggle();
    EXPECT_EQ(appearance.choice(), AppearanceChoice::light);
    EXPECT_EQ(AppearanceSetting::stored(defaults), "light");
    EXPECT_EQ(changes.size(), 3); // dark → light → dark → light
}

TEST(Appearance, systemFollowsThePortalAndItsChanges)
{
    if (!hasDBusDaemon())
        GTEST_SKIP() << "no dbus-daemon";
    PortalBus bus(desktopWith(1, false));
    // Has to stop the test on failure, since readerSide() on the next line would dereference a
    // null pointer.
    ASSERT_TRUE(bus.isReady());
    // Declared after the bus and therefore destroyed before it, so the reader does not outlive the
    // portal's thread and daemon.
    DesktopPreferences desktop(bus.readerSide());
    EXPECT_EQ(desktop.colourScheme(), ColourScheme::dark);
    EXPECT_TRUE(desktop.reducesMotion()); // animations are off on the desktop

    TempFolder dir;
    UserDefaults defaults(dir.path("settings.json"));
    AppearanceSetting::store(defaults, QStringLiteral("system"));
    Appearance appearance(defaults, desktop);
    appearance.apply(savedAppearance(defaults));
    EXPECT_EQ(appearance.scheme(), ColourScheme::dark);
    EXPECT_EQ(Theme::scheme(), ColourScheme::dark);

    // Watches from after the first apply, so the signal waited for comes from the desktop's change
    // alone.
    QSignalSpy schemes(&appearance, &Appearance::schemeChanged);
    bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2u);
    ASSERT_TRUE(schemes.wait(30000));
    EXPECT_EQ(schemes.last().at(0).value<ColourScheme>(), ColourScheme::light);
    EXPECT_EQ(Theme::scheme(), ColourScheme::light);

    // The portal's own motion key wins over the desktop's animation switch.
    QSignalSpy motion(&appearance, &Appearance::reducesMotionChanged);
    // Motion was reduced because animations are off; a 0 under the portal's own key must turn that
    // to false.
    bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"), 0u);
    ASSERT_TRUE(motion.wait(30000));
    EXPECT_FALSE(appearance.reducesMotion());

    // A fixed choice no longer follows; toggling from "system" fixes the choice.
    bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
    // Creating the spy after the announcement misses nothing: the change is delivered by this
    // thread's event loop, which first runs inside wait().
    QSignalSpy desktopChanges(&desktop, &DesktopPreferences::colourSchemeChanged);
    ASSERT_TRUE(desktopChanges.wait(30000));
    EXPECT_EQ(appearance.scheme(), ColourScheme::dark);
    // The choice is still "system" and shows dark, so toggling goes by the visible scheme and
    // fixes light.
    appearance.toggle();
    EXPECT_EQ(appearance.choice(), AppearanceChoice::light);
    EXPECT_EQ(AppearanceSetting::stored(defaults), "light");
    // The desktop goes to light and then back to dark. Ending on dark is what proves the point,
    // because a scheme that still followed would then differ from the fixed light.
    bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2u);
    bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
    ASSERT_TRUE(desktopChanges.wait(30000));
    // One wait can return after either one or both signals. The spy already holds the earlier
    // change, so 1 + 2 = 3 means that both have arrived.
    while (desktopChanges.size() < 3)
        ASSERT_TRUE(desktopChanges.wait(30000));
    EXPECT_EQ(appearance.scheme(), ColourScheme::light);
    EXPECT_EQ(Theme::scheme(), ColourScheme::light);
}

#include "AppearanceTest.moc"
