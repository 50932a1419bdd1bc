// The tag fields and the rating picker over a tag editor of real files, for looking at them and
// driving them by hand or under Xvfb until the properties window hosts them (not part of the
// program, not a test):
//
//     moravel-tageditor-showcase [--dark] FILE…
//
// A session on settings in a temporary folder holds the files as its tracks, all selected; the
// editor follows the selection through its wiring, and Save (or Return in a field) saves
// through the session.
#include "app/bindings/TagEditorWiring.h"
#include "app/look/PrimaryButton.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/tageditor/RatingPicker.h"
#include "app/tageditor/TagEditor.h"
#include "app/tageditor/TagFieldBinding.h"
#include "app/tageditor/TagTextField.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

using namespace moravel;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QStringList args = QApplication::arguments();
    args.removeFirst();
    Theme::applyScheme(args.removeAll(QStringLiteral("--dark")) > 0 ? ColourScheme::dark : ColourScheme::light);

    test::SessionRig rig;
    rig.deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession &session = rig.start();
    std::vector<Track> tracks;
    for (const QString &path : args)
        tracks.push_back(test::fileTrack(QFileInfo(path).absoluteFilePath(), int(tracks.size())));
    QSet<QUrl> selected;
    for (const Track &t : tracks)
        selected.insert(t.url);
    test::loadTracks(session, std::move(tracks));
    session.setSelectedIDs(selected);

    TagEditor editor;
    TagEditorWiring wiring(editor, session);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tag editor"));
    window.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 20, 20, 20);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 160);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (TagField field : TagFields::allCases) {
        auto *label = new ThemedLabel(TagFields::label(field), Theme::system13(), ThemeColour::inkMuted);
        label->setFixedWidth(160);
        grid->addWidget(label, row, 0);
        if (field == TagField::rating) {
            auto *picker = new RatingPicker;
            bindRating(*picker, editor);
            grid->addWidget(picker, row, 1);
        } else {
            auto *text = new TagTextField(TagFields::label(field));
            bindField(*text, editor, field);
            text->onReturn = [&wiring] { wiring.save(); };
            grid->addWidget(text, row, 1);
        }
        ++row;
    }
    column->addLayout(grid);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *save = new PrimaryButton(QStringLiteral("Save"));
    QObject::connect(save, &QPushButton::clicked, [&wiring] { wiring.save(); });
    buttons->addWidget(save);
    column->addLayout(buttons);
    window.resize(620, 520);
    window.show();
    return QApplication::exec();
}
