/*
 * Runs the add-or-replace alert and the open panel as real modal dialogs, and checks what they
 * return and what they say. Each prompt blocks in its own event loop until it is answered, so a
 * test first queues its answer on a zero timer and then calls the prompt; the answer runs inside
 * that call. What the timer sees goes into local variables, which are checked once the prompt has
 * returned.
 */
#include "app/window/DialogPrompts.h"

#include "platform/LocalPath.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace moravel {
namespace {

// The label goes into the title and the sentences unescaped, so a test can pass markup through it.
// The three button texts are the ones answerWith looks for.
AddOrReplaceAlert alert(const QString &label)
{
    return {label, "Add " + label + " to the playlist?",
            "The playlist has 3 tracks. Replace it to start again with only " + label + ".",
            "Add to playlist", "Replace playlist", "Cancel"};
}

// Answers the next message box by clicking the button with `text`, after `look` has seen it.
void answerWith(const QString &text, std::function<void(QMessageBox &)> look = {})
{
    // Must be queued before the prompt is called. The text and the function are captured by value
    // because answerWith has returned by the time the timer fires.
    QTimer::singleShot(0, [text, look] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (look)
            look(*box);
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == text)
                button->click();
        }
    });
}

TEST(DialogPrompts, addOrReplaceGivesTheModeOfTheButtonClicked)
{
    DialogPrompts prompts;
    answerWith("Replace playlist");
    EXPECT_EQ(prompts.askAddOrReplace(alert("Promos")), OpenMode::replace);
    answerWith("Add to playlist");
    EXPECT_EQ(prompts.askAddOrReplace(alert("Promos")), OpenMode::add);
    // Cancelling is neither mode, so the result is empty.
    answerWith("Cancel");
    EXPECT_EQ(prompts.askAddOrReplace(alert("Promos")), std::nullopt);
}

TEST(DialogPrompts, namesInTheAlertStayPlainText)
{
    DialogPrompts prompts;
    QStringList seen;
    answerWith("Cancel", [&](QMessageBox &box) {
        for (QLabel *label : box.findChildren<QLabel *>()) {
            // Passes over empty labels and the one holding the icon, which have no text to judge.
            if (!label->text().isEmpty() && label->pixmap().isNull()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
                seen << label->text();
            }
        }
    });
    prompts.askAddOrReplace(alert("<b>Bold</b> & Co"));
    // Also proves that the loop above saw the message; with no labels found, its checks would pass
    // unnoticed.
    EXPECT_TRUE(seen.contains("Add <b>Bold</b> & Co to the playlist?"));
}

TEST(DialogPrompts, theOpenPanelOffersTheAudioFilesTheProgramReads)
{
    const QString filter = DialogPrompts::audioFilter();
    EXPECT_TRUE(filter.startsWith("Audio files ("));
    for (const char *pattern : {"*.mp3", "*.flac", "*.m4a", "*.wav", "*.aiff"})
        EXPECT_TRUE(filter.contains(pattern)) << pattern;
}

// The toolkit's panel cannot show names that are not UTF-8: a line under its list says how many
// items of the folder shown it leaves out, and how to open them.
TEST(DialogPrompts, theOpenPanelSaysHowManyItemsItCannotShow)
{
    test::TempFolder dir;
    dir.write("good.mp3");
    // The byte E9 opens a three-byte sequence in UTF-8, and the space after it can't continue one,
    // so the name isn't valid UTF-8.
    dir.write(LocalPath::decode("Beyonc\xe9 - Halo.mp3"));
    dir.makeFolder(LocalPath::decode("Caf\xe9 del Mar"));
    // Hidden by its leading dot, so it isn't counted: the file and the folder above make the 2
    // expected below.
    dir.write(LocalPath::decode(".\xe9 hidden.mp3"));
    dir.write("Plain/one.mp3");
    DialogPrompts prompts;
    QString said;
    QString saidInPlain;
    QTimer::singleShot(0, [&] {
        auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        auto *note = panel->findChild<QLabel *>(QStringLiteral("unlistedNames"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->textFormat(), Qt::PlainText);
        panel->setDirectory(dir.path());
        ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisibleTo(panel); }, 10000));
        said = note->text();
        panel->setDirectory(dir.path("Plain"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !note->isVisibleTo(panel); }, 10000));
        saidInPlain = note->text();
        // Closes the panel, which lets chooseItems return.
        panel->reject();
    });
    prompts.chooseItems(OpenPanel {});
    EXPECT_EQ(said, "2 items here aren’t shown: their names aren’t UTF-8. Open this folder to play them, or drop them on "
                    "the window.");
    // The note is emptied as well as hidden in a folder where every name can be shown.
    EXPECT_EQ(saidInPlain, QString());
    EXPECT_TRUE(DialogPrompts::unlistedNamesText(1).startsWith("One item here isn’t shown: "));
}

} // namespace
} // namespace moravel
