#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QUrl>

namespace moravel {

// One program per user session. The first launch takes the program's name on the session bus
// (org.moravel.Player, the standard org.freedesktop.Application interface at
// /org/moravel/Player); a later launch finds it there, hands its files to the first (Open, or
// Activate when it has none) and ends.
//
// Without a session bus every launch runs on its own.
//
// Main thread.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr const char *serviceName = "org.moravel.Player";
    static constexpr const char *objectPath = "/org/moravel/Player";
    // How long a later launch waits for the first to take its files.
    static constexpr int handOverTimeoutMs = 10000;

    explicit SingleInstance(QDBusConnection bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the one instance, or hands `files` to the one that runs. True when the running
    // one took them: this launch then ends. False when this is the first (or only) instance,
    // also when the running one does not answer.
    bool handOver(const QList<QUrl> &files);

    // This instance holds the name and takes the files of later launches.
    bool isFirst() const { return m_isFirst; }

    // What a launch says when another run owns the state files but cannot be reached on the
    // bus to take its files (InstanceLock): the message and its explanation.
    static QString alreadyRunningText();
    static QString alreadyRunningDetail();
    // Says it on the error output, and in a message box where there is a display to show one.
    static void tellAlreadyRunning();

    // Called by the interface: what later launches asked for. The files are the file URLs
    // of `uris`, in order; other URIs are dropped.
    void activate();
    void open(const QStringList &uris);

signals:
    // A later launch ran (with or without files): bring the program forward.
    void activated();
    // A later launch handed over files (never empty). Delivered from the event loop, after the
    // launch has had its answer.
    void filesHandedOver(const QList<QUrl> &files);

private:
    QDBusConnection m_bus;
    bool m_isFirst = false;
};

} // namespace moravel
