#pragma once

// Calls on a bus from the test's own connection, answered by objects of the same process: the
// call is sent without waiting and the event loop runs until its answer is in, so that the
// objects called can answer.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace moravel::test {

struct BusClient {
    QDBusConnection bus;

    QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = bus.asyncCall(message);
        const QDeadlineTimer deadline(60000); // a safety net only
        while (!pending.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return pending.reply();
    }

    QVariant property(const QString &service, const QString &path, const QString &interface, const QString &name) const
    {
        const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
};

// Runs the event loop until `done` holds (a minute at most, a safety net); true when it did.
template<typename Condition>
bool spinUntil(Condition done)
{
    const QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace moravel::test
