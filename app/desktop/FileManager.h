#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

namespace moravel {

// Shows files in the desktop's file manager, selected: the freedesktop file manager call
// (org.freedesktop.FileManager1.ShowItems on the session bus, with the files' URLs and an empty
// startup id), sent without waiting for its answer. When no file manager answers it (the call
// comes back as an error), the folders holding the items open through the desktop's default
// handler instead, one each.
//
// Main thread; the answer comes back through the event loop.
class FileManager : public QObject {
    Q_OBJECT

public:
    static constexpr const char *serviceName = "org.freedesktop.FileManager1";
    static constexpr const char *objectPath = "/org/freedesktop/FileManager1";

    // How a folder is opened when no file manager answers; by default the desktop's handler.
    using OpenFolder = std::function<void(const QUrl &folder)>;

    explicit FileManager(QDBusConnection bus, OpenFolder openFolder = {}, QObject *parent = nullptr);

    // Asks for the local files and folders among `urls` to be shown; returns at once. Nothing
    // for none.
    void reveal(const std::vector<QUrl> &urls);

    // The items of the call: the local files' URLs, encoded, in order, each once.
    static QStringList itemURIs(const std::vector<QUrl> &urls);
    // The folders holding the local items, in order, each once (a folder's own parent for a
    // folder).
    static std::vector<QUrl> containingFolders(const std::vector<QUrl> &urls);

signals:
    // A call came back: `shown` when the file manager took it, else the folders were opened.
    void answered(bool shown);

private:
    void answer(bool shown, const std::vector<QUrl> &folders);

    QDBusConnection m_bus;
    OpenFolder m_openFolder;
};

} // namespace moravel
