// A stand-in for the list area of the main window, for trying the empty state, the drop zones
// and the no-matches view by hand or under Xvfb, until the program's main window hosts them:
//
//     moravel-empty-showcase [--dark] [--recent] [--access N] [--message TEXT] [--filter TEXT]
//     moravel-empty-showcase --drag-source PATH…
//
// It starts a session on settings in a temporary folder. --recent remembers two folders, one
// of them on a drive that is not plugged in; --access N asks for access to N folders first;
// --filter shows the no-matches view over a playlist of one track. Drops on the window show
// the drop zones; each drop prints "open MODE URL…" and puts the dropped items into the
// playlist (replacing or adding), so the zones for a playlist with tracks come next.
// --drag-source shows a small window that drags the given paths when pressed.
#include "app/bindings/EmptyStateBinding.h"
#include "app/look/Theme.h"
#include "app/opening/DropZones.h"
#include "app/opening/EmptyState.h"
#include "app/opening/NoMatches.h"
#include "platform/Volumes.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

#include <cstdio>

using namespace moravel;

namespace {

QString argumentAfter(const QStringList &args, const QString &name)
{
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// Starts a drag of the paths when pressed.
class DragSource final : public QLabel {
public:
    explicit DragSource(QList<QUrl> urls) : QLabel(QStringLiteral("Drag me")), m_urls(std::move(urls))
    {
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    }

private:
    QList<QUrl> m_urls;
};

// The list area: the empty state, a stand-in list or the no-matches view, with the drop zones
// laid over it while a drag is over the window.
class ListArea final : public QWidget {
public:
    ListArea(PlayerSession &session, test::SessionRig &rig) : m_session(session)
    {
        setAcceptDrops(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack = new QStackedWidget(this);
        m_empty = new EmptyState(*rig.defaults, RecentFolderProbe::standardJudge(rig.folderAccess),
                                 {[] { std::puts("showOpenPanel"); },
                                  [this](const std::vector<QUrl> &urls, OpenMode mode) {
                                      open(QList<QUrl>(urls.begin(), urls.end()), mode);
                                  },
                                  [] { std::puts("grantPlaylistAccess"); }, [] { std::puts("resumePendingPlaylist"); }});
        EmptyStateBinding::bind(session, *m_empty);
        m_list = new QLabel;
        m_noMatches = new NoMatches([&session] { session.setFilterText(QString()); });
        for (QWidget *view : {static_cast<QWidget *>(m_empty), static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_noMatches)})
            m_stack->addWidget(view);
        layout->addWidget(m_stack);
        m_zones = new DropZones([this](const QList<QUrl> &urls, OpenMode mode) { open(urls, mode); }, this);
        m_zones->hide();
        connect(m_zones, &DropZones::targetedChanged, this, &ListArea::showZones);
        connect(&session, &PlayerSession::tracksChanged, this, &ListArea::showContent);
        connect(&session, &PlayerSession::orderChanged, this, &ListArea::showContent);
        connect(&session, &PlayerSession::filterTextChanged, this, &ListArea::showContent);
        showContent();
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_zones->setGeometry(rect()); }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        event->acceptProposedAction();
        m_windowTargeted = true;
        showZones();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override
    {
        m_windowTargeted = false;
        showZones();
    }
    void dropEvent(QDropEvent *event) override
    {
        m_windowTargeted = false;
        showZones();
        event->acceptProposedAction();
    }

private:
    void showZones()
    {
        m_zones->setPlaylistEmpty(m_session.tracks().empty());
        const bool shows = m_windowTargeted || m_zones->targeted().has_value();
        m_zones->setGeometry(rect());
        m_zones->setVisible(shows);
        if (shows)
            m_zones->raise();
    }
    void showContent()
    {
        m_noMatches->setQuery(m_session.filterText());
        m_list->setText(QString::number(m_session.tracks().size()) + QStringLiteral(" tracks in the playlist"));
        if (m_session.tracks().empty())
            m_stack->setCurrentWidget(m_empty);
        else if (m_session.order().empty())
            m_stack->setCurrentWidget(m_noMatches);
        else
            m_stack->setCurrentWidget(m_list);
    }
    void open(const QList<QUrl> &urls, OpenMode mode)
    {
        QString line = mode == OpenMode::add ? QStringLiteral("open add") : QStringLiteral("open replace");
        for (const QUrl &url : urls)
            line += ' ' + url.toString();
        std::puts(qPrintable(line));
        std::fflush(stdout);
        m_windowTargeted = false;
        showZones();
        if (urls.isEmpty())
            return;
        std::vector<Track> tracks = mode == OpenMode::add ? m_session.tracks() : std::vector<Track>();
        for (const QUrl &url : urls)
            tracks.push_back(test::taggedTrack(url.toLocalFile(), int(tracks.size()), {}, {}, {}));
        m_session.setTracks(std::move(tracks));
        m_session.refreshOrder();
    }

    PlayerSession &m_session;
    QStackedWidget *m_stack;
    EmptyState *m_empty;
    QLabel *m_list;
    NoMatches *m_noMatches;
    DropZones *m_zones;
    bool m_windowTargeted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QStringList args = QApplication::arguments();
    Theme::applyScheme(args.contains(QStringLiteral("--dark")) ? ColourScheme::dark : ColourScheme::light);

    if (args.contains(QStringLiteral("--drag-source"))) {
        QList<QUrl> urls;
        for (qsizetype i = args.indexOf(QStringLiteral("--drag-source")) + 1; i < args.size(); ++i)
            urls.append(args[i].contains(QStringLiteral("://")) ? QUrl(args[i]) : QUrl::fromLocalFile(args[i]));
        DragSource source(urls);
        source.setWindowTitle(QStringLiteral("Drag source"));
        source.resize(160, 100);
        source.move(1260, 780);
        source.show();
        return app.exec();
    }

    test::SessionRig rig;
    Volumes::setDriveFolders(QStringList{rig.dir.makeFolder(QStringLiteral("drives"))});
    PlayerSession &session = rig.start();
    if (args.contains(QStringLiteral("--recent")))
        session.setRecentOpened({{rig.dir.makeFolder(QStringLiteral("Music/Promos Week 12")), 48},
                                 {rig.dir.path(QStringLiteral("drives/Archive/Sorted")), 230},
                                 {rig.dir.makeFolder(QStringLiteral("Music/Edits")), 1}});
    if (const QString count = argumentAfter(args, QStringLiteral("--access")); !count.isEmpty()) {
        AccessRequest request{{}, 412};
        const QStringList names = {QStringLiteral("Promos"), QStringLiteral("Sets"), QStringLiteral("Edits")};
        for (int i = 0; i < count.toInt() && i < names.size(); ++i)
            request.folders.push_back(QUrl::fromLocalFile(rig.dir.path(names[i])));
        session.setAccessRequest(request);
    }
    if (const QString message = argumentAfter(args, QStringLiteral("--message")); !message.isEmpty())
        session.setMessage(message);
    if (const QString filter = argumentAfter(args, QStringLiteral("--filter")); !filter.isEmpty()) {
        session.setTracks({test::taggedTrack(rig.dir.path(QStringLiteral("Music/a.mp3")), 0, QStringLiteral("Artist"),
                                             QStringLiteral("Title"), QStringLiteral("Album"))});
        session.setFilterText(filter);
        session.refreshOrder();
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Moravel Player"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ListArea(session, rig));
    window.resize(1160, 700);
    window.move(20, 20);
    window.show();
    return app.exec();
}
