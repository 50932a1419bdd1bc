// Texts from outside the program (folder paths, file names, tags, the user's labels) that look
// like markup never show as markup: wherever one shows in a tooltip or a label of the window, it
// shows as typed, and a path holding "<img src=…>" shows no picture.
#include "app/look/PlainToolTip.h"
#include "core/tracks/TrackTags.h"
#include "session/RecentFolder.h"
#include "tests/app/WindowRig.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// No "/" in it: it is also a folder's name.
const QString hostile = QStringLiteral("<img src=x.png><b>Bold & <i>more");

// What the user reads: Qt shows a text that might be markup as rich text unless told otherwise.
QString shownAs(const QString &text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

struct Seen {
    int toolTips = 0;
    int labels = 0;
};

// Every tooltip and label under `root`, the tooltips of its item views' rows included: where the
// outside text shows at all, it shows whole, as typed.
void expectShownAsTyped(QWidget &root, Seen &seen)
{
    QList<QWidget *> widgets = root.findChildren<QWidget *>();
    widgets.prepend(&root);
    const auto check = [&](const QString &what, const QString &text, Qt::TextFormat format, int &count) {
        if (!text.contains(QStringLiteral("Bold")))
            return;
        ++count;
        const QString shown = shownAs(text, format);
        EXPECT_TRUE(shown.contains(hostile)) << what.toStdString() << " shows \"" << shown.toStdString() << "\" for \""
                                             << text.toStdString() << '"';
    };
    for (QWidget *widget : widgets) {
        const QString name = QString::fromLatin1(widget->metaObject()->className());
        check(name + " tooltip", widget->toolTip(), Qt::AutoText, seen.toolTips);
        if (auto *label = qobject_cast<QLabel *>(widget))
            check(name + " text", label->text(), label->textFormat(), seen.labels);
        if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
            const QAbstractItemModel &model = *view->model();
            for (int row = 0; row < model.rowCount(); ++row)
                for (int column = 0; column < model.columnCount(); ++column)
                    check(name + " row tooltip", model.index(row, column).data(Qt::ToolTipRole).toString(), Qt::AutoText,
                          seen.toolTips);
        }
    }
}

} // namespace

TEST(PlainText, aToolTipShowsMarkupAsTypedAndPlainTextUnchanged)
{
    EXPECT_EQ(shownAs(PlainToolTip::of(hostile), Qt::AutoText), hostile);
    EXPECT_EQ(shownAs(PlainToolTip::of("/Music/a <b> folder/\n2 lines"), Qt::AutoText), "/Music/a <b> folder/\n2 lines");
    EXPECT_EQ(PlainToolTip::of("/Music/Plain & simple"), "/Music/Plain & simple") << "nothing to escape";
}

TEST(PlainText, outsideTextsShowAsTypedInEveryTooltipAndLabelOfTheWindow)
{
    WindowRig rig;
    const QString folder = rig.dir.makeFolder("Music/" + hostile);
    rig.session->setRecentOpened({RecentFolder{folder, 3}});
    rig.session->setMessage("Couldn’t read " + hostile);
    rig.session->assignSlot(QUrl::fromLocalFile(folder), 0);
    MainWindow &window = rig.showWindow();
    QApplication::processEvents();

    Seen empty;
    expectShownAsTyped(window, empty);
    EXPECT_GE(empty.toolTips, 2) << "the recent folder and the destination slot";
    EXPECT_GE(empty.labels, 2) << "the recent folder's name and the message";

    std::vector<Track> tracks;
    for (int i = 0; i < 3; ++i) {
        Track track(QUrl::fromLocalFile(folder + QStringLiteral("/%1 %2.mp3").arg(i).arg(hostile)), i);
        TrackTags tags;
        tags.title = hostile;
        tags.artist = hostile;
        tags.album = hostile;
        tags.comment = hostile;
        track.applyTags(tags);
        tracks.push_back(track);
    }
    rig.session->setTracks(std::move(tracks));
    rig.session->rebuildIndex();
    rig.session->refreshOrder();
    rig.session->setPlayingID(rig.session->tracks()[0].url);
    QApplication::processEvents();
    Seen list;
    expectShownAsTyped(window, list);
    EXPECT_GE(list.toolTips, 1) << "the destination slot";
}
