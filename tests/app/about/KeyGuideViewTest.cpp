/*
 * Checks the key guide laid over a window: when it opens, how closing it is remembered, and which
 * key texts it shows. KeyGuideBinding connects three things: the session's isKeyGuideShown flag,
 * the guide widget and the stored hasSeenKeyGuide setting. Setting the flag opens the guide, and
 * closing the guide clears the flag and stores the setting. The tests process events after a
 * change before they look at the widgets. The session rig is declared before the window, so the
 * window and its binding go first.
 */
#include "app/about/KeyGuideView.h"
#include "app/bindings/KeyGuideBinding.h"
#include "app/look/Theme.h"
#include "core/commands/KeyGuide.h"
#include "session/SettingsDefaults.h"
#include "tests/session/SessionRig.h"
#include "tests/support/KeyShorthand.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// The guide open over the window, if any.
KeyGuideView *guideOver(QWidget &window)
{
    // A guide that was closed may still be a child of the window until it is deleted, so being
    // found is not enough and visibility decides.
    const auto guides = window.findChildren<KeyGuideView *>();
    for (KeyGuideView *guide : guides)
        if (guide->isVisible())
            return guide;
    return nullptr;
}

// The main window's part: the guide follows the session once the window is shown.
struct ShownKeyGuide {
    explicit ShownKeyGuide(SessionRig &rig)
    {
        // Attached before the window is shown, so the binding sees it appear; the guide waits for
        // that moment.
        KeyGuideBinding::attach(&window, *rig.session, *rig.defaults);
        window.resize(800, 600);
        window.show();
        QApplication::processEvents();
    }
    QWidget window;
};

// Lists the key texts section by section and row by row, the order in which the guide returns
// them. The row numbers used further down count through this flat list.
std::vector<QString> expectedTexts(const KeyBindings &bindings)
{
    std::vector<QString> texts;
    for (const KeyGuide::Section &section : KeyGuide::sections())
        for (const KeyGuide::Row &row : section.rows)
            texts.push_back(KeyGuide::keysText(row, bindings));
    return texts;
}

} // namespace

TEST(KeyGuideView, opensAtTheFirstStartAndNotOnceClosed)
{
    SessionRig rig;
    rig.start();
    {
        ShownKeyGuide shown(rig);
        KeyGuideView *guide = guideOver(shown.window);
        ASSERT_TRUE(guide);
        EXPECT_EQ(guide->width(), KeyGuideView::sheetWidth);
        EXPECT_EQ(guide->keysTexts(), expectedTexts(rig.session->keyBindings()));
        // Opening the guide does not count as having seen it; the setting is stored when it is
        // closed.
        EXPECT_FALSE(rig.defaults->hasStoredValue(SettingKey::hasSeenKeyGuide));

        // Return presses "Start".
        QTest::keyClick(guide, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(guideOver(shown.window));
        EXPECT_FALSE(rig.session->isKeyGuideShown());
        EXPECT_EQ(rig.settingsObject().value(SettingKey::hasSeenKeyGuide), QJsonValue(true));
    }

    // The inner block has destroyed the first window by now, so nothing is still bound to the
    // first run when the rig starts again over the same settings.
    rig.start();
    EXPECT_FALSE(rig.session->isKeyGuideShown());
    ShownKeyGuide again(rig);
    EXPECT_FALSE(guideOver(again.window));
}

TEST(KeyGuideView, waitsForTheWindowToBeShown)
{
    SessionRig rig;
    rig.start();
    QWidget window;
    KeyGuideBinding::attach(&window, *rig.session, *rig.defaults);
    // Gives the binding a chance to open the guide too early; without this the check below would
    // prove nothing.
    QApplication::processEvents();
    EXPECT_FALSE(guideOver(window));
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(guideOver(window));
}

TEST(KeyGuideView, theHelpCommandBringsItBackOnceAndClosingAnyWayIsRemembered)
{
    SessionRig rig;
    // Written before the start, because the session takes its settings from there.
    rig.writeSettings(R"({"hasSeenKeyGuide":true})");
    rig.start();
    ShownKeyGuide shown(rig);
    EXPECT_FALSE(guideOver(shown.window));

    rig.session->setIsKeyGuideShown(true);
    QApplication::processEvents();
    KeyGuideView *guide = guideOver(shown.window);
    ASSERT_TRUE(guide);
    // Asking again while it is open changes nothing.
    rig.session->setIsKeyGuideShown(true);
    QApplication::processEvents();
    // Counts hidden guides as well, so a second one made and not shown would be noticed.
    EXPECT_EQ(shown.window.findChildren<KeyGuideView *>().size(), 1);

    // The setting was already true from the settings file. Removing it makes the last check prove
    // that closing with Escape stored it again.
    rig.defaults->remove(SettingKey::hasSeenKeyGuide);
    QTest::keyClick(guide, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(guideOver(shown.window));
    EXPECT_FALSE(rig.session->isKeyGuideShown());
    EXPECT_TRUE(rig.defaults->boolean(SettingKey::hasSeenKeyGuide));
}

TEST(KeyGuideView, keyTextsFollowTheBindings)
{
    SessionRig rig;
    rig.start();
    ShownKeyGuide shown(rig);
    KeyGuideView *guide = guideOver(shown.window);
    ASSERT_TRUE(guide);

    // Rows in order: Listen (5), Sort (4), Find (3).
    constexpr std::size_t jumpRow = 2, trashRow = 5, sendRow = 6, filterRow = 9;
    // Counted from zero, Listen holds rows 0 to 4, Sort 5 to 8 and Find 9 to 11. The edits go into
    // a copy, and the guide learns of them through setKeyBindings().
    KeyBindings bindings = rig.session->keyBindings();
    bindings.unbind(QStringLiteral("trash"));
    // Takes away one end of the run from "send.1" to "send.9", while the jump run below gets new
    // keys at both ends.
    bindings.unbind(QStringLiteral("send.9"));
    bindings.assign(KeyStroke{keys::ch(u"j"), keys::command}, QStringLiteral("jump.1"));
    bindings.assign(KeyStroke{keys::ch(u"k"), keys::command}, QStringLiteral("jump.9"));
    bindings.assign(KeyStroke{keys::ch(u"f"), keys::option}, QStringLiteral("filter"));
    rig.session->setKeyBindings(bindings);
    QApplication::processEvents();

    // The guide was opened before the bindings changed, so this shows that an open guide updates
    // in place.
    const std::vector<QString> texts = guide->keysTexts();
    EXPECT_EQ(texts, expectedTexts(bindings));
    EXPECT_EQ(texts[jumpRow], QString::fromUtf16(u"Ctrl+J – Ctrl+K"));
    EXPECT_EQ(texts[trashRow], QStringLiteral("Not set"));
    // A run with one end bound shows that end alone.
    EXPECT_EQ(texts[sendRow], *bindings.shortcutText(QStringLiteral("send.1")));
    EXPECT_EQ(texts[filterRow], QString::fromUtf16(u"Alt+F"));
}

TEST(KeyGuideView, theKeysColumnFitsItsWidestTextWrittenOut)
{
    SessionRig rig;
    rig.start();
    ShownKeyGuide shown(rig);
    KeyGuideView *guide = guideOver(shown.window);
    ASSERT_TRUE(guide);
    // Must be the font of the keys column: it measures the texts here and also picks out the
    // column's labels in the loop below.
    const QFontMetrics metrics(Theme::mono11Medium());
    // By the default bindings the Trash key is the longest: "Ctrl+Alt+Backspace".
    const QString longest = *rig.session->keyBindings().shortcutText(QStringLiteral("trash"));
    EXPECT_EQ(longest, "Ctrl+Alt+Backspace");
    EXPECT_GE(guide->keysWidth(), metrics.horizontalAdvance(longest));
    for (QLabel *label : guide->findChildren<QLabel *>()) {
        if (label->font() == Theme::mono11Medium()) {
            // A label narrower than its text would cut the shortcut off.
            EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text())) << label->text().toStdString();
        }
    }
    EXPECT_EQ(guide->width(), KeyGuideView::sheetWidth) << "the titles make room, not the sheet";

    // Short keys keep the column at its usual width.
    EXPECT_EQ(KeyGuideView::keysColumnWidth({"1", "Space"}), KeyGuideView::minimumKeysColumnWidth);
}
