/*
 * Runs a dbus-daemon as a child process, with its configuration and socket in a temporary folder,
 * and learns its address from its standard output. That address is also the sign of success: it
 * stays empty when the start fails, and environment passes it on to other programs.
 */
#include "tests/support/PrivateBus.h"

#include <QDeadlineTimer>

namespace moravel::test {

PrivateBus::PrivateBus()
{
    const QString config = m_dir.write(QStringLiteral("bus.conf"),
                                       QStringLiteral(
                                           "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                           "<busconfig>\n"
                                           "  <type>session</type>\n"
                                           "  <listen>unix:dir=%1</listen>\n"
                                           "  <auth>EXTERNAL</auth>\n"
                                           "  <policy context=\"default\">\n"
                                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                           "    <allow eavesdrop=\"true\"/>\n"
                                           "    <allow own=\"*\"/>\n"
                                           "  </policy>\n"
                                           "</busconfig>\n")
                                           .arg(m_dir.path())
                                           .toUtf8());
    // --nofork keeps the daemon as this direct child, so the destructor can stop it; descriptor 1
    // is the output read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return;
    // The daemon prints its address once it listens; a safety net of a minute.
    const QDeadlineTimer deadline(60000);
    // Waits for a whole line, not just some bytes, and gives up early if the daemon exits.
    while (!m_daemon.canReadLine() && !deadline.hasExpired() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(1000);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Asks politely first and kills after ten seconds. The daemon is gone before the members, and
    // with them the folder, are destroyed.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }
}

QProcessEnvironment PrivateBus::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Replaces any session bus address inherited from the desktop.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return env;
}

} // namespace moravel::test
