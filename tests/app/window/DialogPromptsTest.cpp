#include "app/window/DialogPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace moravel {
namespace {

AddOrReplaceAlert alert(const QString &label)
{
    return {label, "Add " + label + " to the playlist?",
            "The playlist has 3 tracks. Replace it to start again with only " + label + ".",
            "Add to playlist", "Replace playlist", "Cancel"};
}

// Answers the next message box by clicking the button with `text`, after `look` has seen it.
void answerWith(const QString &text, std::function<void(QMessageBox &)> look = {})
{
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
    answerWith("Cancel");
    EXPECT_EQ(prompts.askAddOrReplace(alert("Promos")), std::nullopt);
}

TEST(DialogPrompts, namesInTheAlertStayPlainText)
{
    DialogPrompts prompts;
    QStringList seen;
    answerWith("Cancel", [&](QMessageBox &box) {
        for (QLabel *label : box.findChildren<QLabel *>()) {
            if (!label->text().isEmpty() && label->pixmap().isNull()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
                seen << label->text();
            }
        }
    });
    prompts.askAddOrReplace(alert("<b>Bold</b> & Co"));
    EXPECT_TRUE(seen.contains("Add <b>Bold</b> & Co to the playlist?"));
}

TEST(DialogPrompts, theOpenPanelOffersTheAudioFilesTheProgramReads)
{
    const QString filter = DialogPrompts::audioFilter();
    EXPECT_TRUE(filter.startsWith("Audio files ("));
    for (const char *pattern : {"*.mp3", "*.flac", "*.m4a", "*.wav", "*.aiff"})
        EXPECT_TRUE(filter.contains(pattern)) << pattern;
}

} // namespace
} // namespace moravel
