// A window that lists folders and lets them be dragged out as a file manager does (a
// text/uri-list of the folders picked), for dropping folders on the program under Xvfb, where
// no file manager runs:
//
//     moravel-folder-shelf FOLDER…
//
// One row per folder, in the order given; a drag carries the selected rows (the row under the
// pointer when none is selected). Ctrl+Q quits.
#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QListWidget>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>

#include <cstdio>

namespace {

class Shelf final : public QListWidget {
public:
    Shelf()
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDefaultDropAction(Qt::CopyAction);
    }

protected:
    QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }

    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        QList<QUrl> urls;
        for (const QListWidgetItem *item : items)
            urls << QUrl::fromLocalFile(item->data(Qt::UserRole).toString());
        auto *data = new QMimeData;
        data->setUrls(urls);
        return data;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QStringList folders = QApplication::arguments().mid(1);
    if (folders.isEmpty()) {
        std::fprintf(stderr, "usage: moravel-folder-shelf FOLDER...\n");
        return 2;
    }
    Shelf shelf;
    shelf.setWindowTitle(QStringLiteral("Folders"));
    for (const QString &folder : folders) {
        const QString path = QDir(folder).absolutePath();
        auto *item = new QListWidgetItem(QDir(path).dirName(), &shelf);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    shelf.resize(240, 40 + 24 * int(folders.size()));
    QShortcut quit(QKeySequence(QStringLiteral("Ctrl+Q")), &shelf);
    QObject::connect(&quit, &QShortcut::activated, &app, &QApplication::quit);
    shelf.show();
    return app.exec();
}
