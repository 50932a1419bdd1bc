#pragma once

// A stand-in for the desktop's file manager on a bus of the test's own: it owns
// org.freedesktop.FileManager1, answers its calls at once and keeps them.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace moravel::test {

class FileManagerStandIn final : public QDBusVirtualObject {
public:
    struct Call {
        QString method;
        QStringList uris;
        QString startupId;
    };

    // Takes the file manager's name and object on `bus`; false when it could not.
    bool registerOn(QDBusConnection bus)
    {
        return bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), this)
            && bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }

    QString introspect(const QString &) const override
    {
        return QStringLiteral(R"(<interface name="org.freedesktop.FileManager1">
  <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface>)");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.FileManager1"))
            return false;
        const QList<QVariant> arguments = message.arguments();
        Call call{message.member(), {}, {}};
        if (arguments.size() == 2) {
            call.uris = arguments[0].toStringList();
            call.startupId = arguments[1].toString();
        }
        calls.push_back(call);
        connection.send(message.createReply());
        return true;
    }

    std::vector<Call> calls;
};

} // namespace moravel::test
