#include "app/window/KeyCommandHost.h"

#include "tests/support/KeyShorthand.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <memory>
#include <vector>

namespace moravel {
namespace {

using namespace test::keys;

bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
}

// Counts the key presses a widget itself receives (QTest presses the modifier keys alone
// first; those are not counted).
class KeyCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            presses += isModifier(static_cast<QKeyEvent *>(event)->key()) ? 0 : 1;
        return false;
    }
};

// A main window with a list and a filter field, and a host that records what it is offered.
struct Window {
    Window()
    {
        main.setWindowTitle("main");
        auto *layout = new QVBoxLayout(&main);
        filter = new QLineEdit;
        list = new QListWidget;
        list->addItems({"one", "two", "three"});
        layout->addWidget(filter);
        layout->addWidget(list);
        list->installEventFilter(&listKeys);

        host = std::make_unique<KeyCommandHost>(&main);
        host->setHandler([this](const KeyStroke &stroke) {
            handled.push_back(stroke);
            return takes(stroke);
        });
        host->setMenuHandler([this](const KeyStroke &stroke) {
            menus.push_back(stroke);
            return stroke == KeyStroke{ch(u"o"), command} || stroke == KeyStroke{ch(u"d"), shift | command};
        });
        host->setFunctionKeyHandler([this](int number) {
            functionKeys.push_back(number);
            return number == 11;
        });

        main.show();
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
        list->setFocus();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget *window = nullptr)
    {
        QTest::keyClick((window ? window : &main)->windowHandle(), key, modifiers);
    }

    QWidget main;
    QLineEdit *filter;
    QListWidget *list;
    KeyCounter listKeys;
    std::unique_ptr<KeyCommandHost> host;
    std::vector<KeyStroke> handled;
    std::vector<KeyStroke> menus;
    std::vector<int> functionKeys;
    // The handler takes Space, Ctrl+Shift+D and the arrows, and refuses the rest.
    std::function<bool(const KeyStroke &)> takes = [](const KeyStroke &stroke) {
        return stroke == KeyStroke{Key::space(), none} || stroke == KeyStroke{ch(u"d"), shift | command}
            || stroke.key == Key::down();
    };
};

TEST(KeyCommandHost, aTakenStrokeIsSwallowedBeforeTheFocusedWidget)
{
    Window w;
    w.press(Qt::Key_Space);
    w.press(Qt::Key_Down);
    ASSERT_EQ(w.handled.size(), 2u);
    EXPECT_EQ(w.handled[0], (KeyStroke{Key::space(), none}));
    EXPECT_EQ(w.handled[1], (KeyStroke{Key::down(), none}));
    EXPECT_EQ(w.listKeys.presses, 0);
    EXPECT_TRUE(w.menus.empty());
}

TEST(KeyCommandHost, aRefusedStrokeGoesOnToTheMenusThenToTheWidget)
{
    Window w;
    w.press(Qt::Key_X);
    ASSERT_EQ(w.handled.size(), 1u);
    EXPECT_EQ(w.handled[0], (KeyStroke{ch(u"x"), none}));
    ASSERT_EQ(w.menus.size(), 1u);
    EXPECT_EQ(w.listKeys.presses, 1);

    // A menu's own key that the session does not take runs the menu item, and stops there.
    w.press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(w.menus.size(), 2u);
    EXPECT_EQ(w.menus[1], (KeyStroke{ch(u"o"), command}));
    EXPECT_EQ(w.listKeys.presses, 1);
}

TEST(KeyCommandHost, aHandledStrokeNeverAlsoRunsAMenuItem)
{
    Window w;
    // Ctrl+Shift+D is bound in the session and is the menu's key of Show Destinations: the panel must
    // toggle once, not twice.
    w.press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(w.handled.size(), 1u);
    EXPECT_EQ(w.handled[0], (KeyStroke{ch(u"d"), shift | command}));
    EXPECT_TRUE(w.menus.empty());
}

TEST(KeyCommandHost, functionKeysGoToTheMenusAloneAlsoFromATextField)
{
    Window w;
    w.press(Qt::Key_F11);
    w.filter->setFocus();
    w.press(Qt::Key_F11);
    EXPECT_EQ(w.functionKeys, (std::vector<int>{11, 11}));
    EXPECT_TRUE(w.handled.empty()) << "no stroke for the session";
    EXPECT_TRUE(w.menus.empty());
    // One no item has goes on to the widget; one with Ctrl is no menu's.
    w.list->setFocus();
    w.press(Qt::Key_F5);
    w.press(Qt::Key_F11, Qt::ControlModifier);
    EXPECT_EQ(w.functionKeys, (std::vector<int>{11, 11, 5}));
    EXPECT_EQ(w.listKeys.presses, 2);
}

TEST(KeyCommandHost, withTheFilterFocusedSpaceTypesButMenuKeysStillWork)
{
    Window w;
    w.filter->setFocus();
    for (char c : {'a', ' ', 'b'})
        QTest::keyClick(w.main.windowHandle(), c);
    EXPECT_EQ(w.filter->text(), "a b");
    w.press(Qt::Key_Down);
    EXPECT_TRUE(w.handled.empty());

    w.press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(w.menus.empty());
    EXPECT_EQ(w.menus.back(), (KeyStroke{ch(u"o"), command}));

    // A read-only field edits no text.
    w.filter->setReadOnly(true);
    w.press(Qt::Key_Space);
    EXPECT_EQ(w.handled.size(), 1u);
}

TEST(KeyCommandHost, underASheetKeysAreIgnored)
{
    Window w;
    auto *sheet = new QDialog(&w.main);
    sheet->setWindowModality(Qt::WindowModal);
    auto *field = new QLineEdit(sheet);
    (new QVBoxLayout(sheet))->addWidget(field);
    sheet->open();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    field->setFocus();

    w.press(Qt::Key_Space, Qt::NoModifier, sheet);
    w.press(Qt::Key_O, Qt::ControlModifier, sheet);
    // Keys sent at the main window itself while the sheet is open go nowhere near the host.
    w.press(Qt::Key_Space);
    EXPECT_TRUE(w.handled.empty());
    EXPECT_TRUE(w.menus.empty());
    EXPECT_EQ(field->text(), " ");
    sheet->reject();
}

TEST(KeyCommandHost, keysOfOtherWindowsAreLeftAlone)
{
    Window w;
    QLineEdit other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    w.press(Qt::Key_Space, Qt::NoModifier, &other);
    w.press(Qt::Key_O, Qt::ControlModifier, &other);
    EXPECT_TRUE(w.handled.empty());
    EXPECT_TRUE(w.menus.empty());
    EXPECT_EQ(other.text(), " ");
}

TEST(KeyCommandHost, aDeadKeyGoesOn)
{
    Window w;
    // QTest cannot type dead keys; the event goes to the window as the platform sends it.
    QKeyEvent dead(QEvent::KeyPress, Qt::Key_Dead_Acute, Qt::NoModifier, 21, 0xfe51, 0, QString());
    QCoreApplication::sendEvent(w.main.windowHandle(), &dead);
    EXPECT_TRUE(w.handled.empty());
    EXPECT_TRUE(w.menus.empty());
    EXPECT_EQ(w.listKeys.presses, 1);
}

TEST(KeyCommandHost, noHandlerLetsEveryKeyThrough)
{
    Window w;
    w.host->setHandler({});
    w.host->setMenuHandler({});
    w.press(Qt::Key_Space);
    EXPECT_EQ(w.listKeys.presses, 1);
}

TEST(KeyCommandHost, editsTextKnowsTheEditors)
{
    QLineEdit line;
    QListWidget list;
    EXPECT_TRUE(KeyCommandHost::editsText(&line));
    EXPECT_FALSE(KeyCommandHost::editsText(&list));
    EXPECT_FALSE(KeyCommandHost::editsText(nullptr));
}

} // namespace
} // namespace moravel
