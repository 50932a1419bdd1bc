#pragma once

#include "tests/support/TempFolder.h"

#include <QProcess>
#include <QString>

namespace moravel::test {

// A D-Bus message bus of the test's own (dbus-daemon with a minimal session configuration, no
// service activation), so that D-Bus tests need no desktop and see no other program. Ends
// with the object.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // False when the daemon could not start (it is not installed).
    bool isRunning() const { return !m_address.isEmpty(); }
    // The address to connect to, as DBUS_SESSION_BUS_ADDRESS takes it.
    const QString &address() const { return m_address; }
    // An environment for programs that should use this bus as their session bus.
    QProcessEnvironment environment() const;

private:
    TempFolder m_dir;
    QProcess m_daemon;
    QString m_address;
};

} // namespace moravel::test
