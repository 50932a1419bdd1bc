// The settings controls: the number field's commits, the picker's chosen segments, the toggle's
// clicks and look, the reading of stored numbers, and how the rows line up.
#include "app/settings/SettingsControlRules.h"
#include "app/settings/SettingsControls.h"
#include "platform/UserDefaults.h"
#include "tests/app/ControlTestSupport.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/TempFolder.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace moravel;
using namespace moravel::test;

// Covers the rule on its own, without a widget: text that is a whole number is clamped to the
// range, and anything else gives back the old value.
TEST(NumberField, commitsClampedWholeNumbersAndKeepsTheOldValueForAnythingElse)
{
    const IntegerRange range{50, 100000};
    // A fixed locale keeps the machine's own settings out of how the digits are read.
    const QLocale c = QLocale::c();
    struct Case {
        QString typed;
        qint64 stored;
    };
    // Inside the range and equal to neither bound, so a kept value can't be mistaken for a clamped
    // one.
    const qint64 old = 2048;
    const std::vector<Case> cases = {
        {"20", 50},
        {"50", 50},
        {"100000", 100000},
        {"100001", 100000},
        {"99999999999999999999999", 100000}, // too long for 64 bits is still above the range
        {"-99999999999999999999999", 50},
        {"-5", 50},
        {"007", 50}, // 7, clamped
        {"0777", 777},
        {" 640 ", 640},
        {"abc", old},
        {"", old},
        {"12a", old},
        {"1.5", old},
    };
    for (const Case &k : cases)
        EXPECT_EQ(SettingsControlRules::committedNumber(k.typed, old, range, c), k.stored) << k.typed.toStdString();
    // With 7 inside the range, the leading zeros are seen to be dropped. In the cases above, 0777
    // gives 777 and not the octal 511.
    EXPECT_EQ(SettingsControlRules::committedNumber("007", 0, IntegerRange{0, 10}, c), 7);
    // The lower bound first: under a range whose bounds cross, a low number gives the lower.
    EXPECT_EQ(SettingsControlRules::committedNumber("5", 0, IntegerRange{10, 1}, c), 10);
}

TEST(NumberField, showsWholeNumbersWithoutGrouping)
{
    // These locales group thousands differently: 12000 would be 12,000 in en_US and 12.000 in
    // de_DE if grouping were on.
    for (const char *name : {"C", "en_US", "de_DE", "fr_FR"}) {
        const QLocale locale(QString::fromLatin1(name));
        EXPECT_EQ(SettingsControlRules::numberText(12000, locale), "12000") << name;
        // The minus sign is left to the locale, so the expected text is too.
        EXPECT_EQ(SettingsControlRules::numberText(-3, locale), locale.toString(-3)) << name;
        // And reads what it shows.
        EXPECT_EQ(SettingsControlRules::committedNumber(SettingsControlRules::numberText(123456, locale), 0, IntegerRange{0, 1000000}, locale), 123456) << name;
    }
}

TEST(NumberField, storesOnlyWhenTheEditIsCommitted)
{
    qint64 value = 2048;
    int stores = 0;
    QWidget window;
    // The field holds a getter and a setter, not the number: it reads value through the first and
    // commits through the second. The window is its parent and deletes it.
    auto *field = new NumberField("Cache limit", {[&] { return value; }, [&](qint64 v) { value = v; ++stores; }}, "MB",
                                  IntegerRange{50, 100000}, &window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    window.activateWindow();
    // Qt gives keyboard focus within the active window, and the commit on losing focus depends on
    // real focus changes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(field->field()->text(), "2048");

    field->field()->setFocus();
    // Selects the old text so that typing replaces it; without this the digits would be added to
    // 2048.
    field->field()->selectAll();
    QTest::keyClicks(field->field(), "20");
    EXPECT_EQ(stores, 0) << "nothing while typing";
    QTest::keyClick(field->field(), Qt::Key_Return);
    EXPECT_EQ(value, 50);
    // The clamped number goes back into the field, so the screen shows 50, the number stored, and
    // not the 20 typed.
    EXPECT_EQ(field->field()->text(), "50");

    // Losing focus commits as Return does.
    field->field()->setFocus();
    field->field()->selectAll();
    QTest::keyClicks(field->field(), "12000");
    // Moving the focus to the other edit is what triggers this commit; no Return is pressed.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(value, 12000);
    EXPECT_EQ(field->field()->text(), "12000");

    // Letters give the old value back.
    field->field()->setFocus();
    field->field()->selectAll();
    QTest::keyClicks(field->field(), "lots");
    QTest::keyClick(field->field(), Qt::Key_Return);
    EXPECT_EQ(value, 12000);
    EXPECT_EQ(field->field()->text(), "12000");

    // A change made elsewhere shows once the caller says so.
    value = 640;
    // The field has no notice of a change to value from outside. refresh makes it read the getter
    // again.
    field->refresh();
    EXPECT_EQ(field->field()->text(), "640");
    EXPECT_EQ(field->field()->accessibleName(), "Cache limit");
}

TEST(StoredNumbers, readAsTheDefaultWhenNotFiniteOrOutOfRange)
{
    TempFolder dir;
    UserDefaults defaults(dir.path("settings.json"));
    // Registered values stand in where nothing is stored. They equal the fallbacks passed to the
    // readers below.
    defaults.registerDefaults(QJsonObject{{"cacheLimitMB", 2048}, {"skimLength", 8.0}});
    const IntegerRange range{50, 100000};
    struct Case {
        QJsonValue stored;
        qint64 integer;
        double number;
    };
    // The same stored value is read twice, as a whole number within 50 to 100000 and as a number
    // within 1 to 60. So 49 fails the first and passes the second, and 640 does the reverse. 640.7
    // is cut to 640, while 12.5 falls below 50 and gives 2048. Out of range means the default
    // here, not the nearest bound as in the number field. Strings and booleans are not converted.
    const std::vector<Case> cases = {
        {QJsonValue(), 2048, 8.0}, // nothing stored: the registered value
        {640, 640, 8.0},
        {640.7, 640, 8.0},
        {49, 2048, 49.0},
        {100001, 2048, 8.0},
        {1e300, 2048, 8.0},
        {-1e300, 2048, 8.0},
        {"640", 2048, 8.0},
        {true, 2048, 8.0},
        {12.5, 2048, 12.5},
    };
    for (const Case &c : cases) {
        defaults.set("cacheLimitMB", c.stored);
        // Both keys are overwritten for each case, so nothing carries over from the one before.
        defaults.set("skimLength", c.stored);
        EXPECT_EQ(SettingsControlRules::integerSetting(defaults, "cacheLimitMB", 2048, range), c.integer) << c.stored.toVariant().toString().toStdString();
        EXPECT_EQ(SettingsControlRules::numberSetting(defaults, "skimLength", 8.0, 1, 60), c.number) << c.stored.toVariant().toString().toStdString();
    }
    // Infinity and NaN cannot be stored as JSON numbers, and read as nothing stored.
    defaults.set("skimLength", std::numeric_limits<double>::infinity());
    EXPECT_EQ(SettingsControlRules::numberSetting(defaults, "skimLength", 8.0, 1, 60), 8.0);
    defaults.set("skimLength", std::nan(""));
    EXPECT_EQ(SettingsControlRules::numberSetting(defaults, "skimLength", 8.0, 1, 60), 8.0);
}

TEST(SegmentedPicker, showsEveryOptionEqualToTheSelectionAsChosen)
{
    using Options = std::vector<std::pair<QString, QString>>;
    struct Case {
        Options options;
        QString selection;
        std::vector<bool> chosen;
    };
    // Equality alone decides: a selection no option has marks nothing, a value listed twice is
    // marked twice, and an empty list gives an empty result.
    const std::vector<Case> cases = {
        {{{"copy", "Copy"}, {"move", "Move"}}, "move", {false, true}},
        {{{"copy", "Copy"}, {"move", "Move"}}, "link", {false, false}},
        {{{"a", "One"}, {"b", "Two"}, {"a", "Again"}}, "a", {true, false, true}},
        {{}, "a", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsControlRules::selectedSegments(c.options, c.selection), c.chosen);
}

TEST(SegmentedPicker, aClickStoresTheSegmentsValueEvenWhenChosen)
{
    // Matches neither option, which is how a value from elsewhere might look.
    QString stored = "unknown";
    std::vector<QString> stores;
    SegmentedPicker<QString> picker("Name clash", {{"keepBoth", "Keep both"}, {"skip", "Skip"}},
                                    {[&] { return stored; }, [&](const QString &v) { stored = v; stores.push_back(v); }});
    picker.show();
    EXPECT_EQ(picker.selectedFlags(), (std::vector<bool>{false, false})) << "a stored value no option has";
    // Showing the picker must not replace an unknown value with one of its own options; storing
    // waits for a click.
    EXPECT_TRUE(stores.empty());
    QTest::mouseClick(picker.segments()[1], Qt::LeftButton);
    EXPECT_EQ(stored, "skip");
    EXPECT_EQ(picker.selectedFlags(), (std::vector<bool>{false, true}));
    // Clicks the segment that is already chosen. It stores again, so a setter must cope with being
    // given the value it already has.
    QTest::mouseClick(picker.segments()[1], Qt::LeftButton);
    EXPECT_EQ(stores, (std::vector<QString>{"skip", "skip"}));
    EXPECT_EQ(picker.accessibleName(), "Name clash");
    EXPECT_EQ(picker.segments()[0]->accessibleName(), "Keep both");

    // Numbers work alike; an empty picker is only its padded track.
    double seconds = 8;
    SegmentedPicker<double> lengths("Skim length", {{4.0, "4 s"}, {8.0, "8 s"}}, {[&] { return seconds; }, [&](double v) { seconds = v; }});
    EXPECT_EQ(lengths.selectedFlags(), (std::vector<bool>{false, true}));
    SegmentedPicker<int> empty("Nothing", {}, {[] { return 0; }, [](int) {}});
    EXPECT_TRUE(empty.segments().empty());
    // No segment adds width here, so what remains is the track's padding.
    EXPECT_GE(empty.sizeHint().width(), 4);
}

TEST(SettingToggle, theWholeRowStoresTheNegationUnlessDisabled)
{
    bool on = false;
    int stores = 0;
    SettingToggle toggle("Fade in and out", {[&] { return on; }, [&](bool v) { on = v; ++stores; }});
    // At its hinted size, the click positions computed from the width land on the switch, the gap
    // and the label.
    toggle.resize(toggle.sizeHint());
    toggle.show();
    // The switch, the gap and the label all take the click.
    for (int x : {4, int(SettingsControlRules::switchWidth) + 3, toggle.width() - 4})
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(x, toggle.height() / 2));
    // Three clicks negate the value three times, from false to true, false and true again, so the
    // count and the final state together show that none was missed.
    EXPECT_EQ(stores, 3);
    EXPECT_TRUE(on);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.accessibleDescription(), "On");

    // Bound to the same on, which the clicks above left true. The last argument disables it.
    SettingToggle disabled("Follow the system", {[&] { return on; }, [&](bool v) { on = v; ++stores; }}, false);
    disabled.resize(disabled.sizeHint());
    disabled.show();
    QTest::mouseClick(&disabled, Qt::LeftButton);
    EXPECT_EQ(stores, 3) << "a disabled toggle ignores clicks";
    EXPECT_TRUE(disabled.isOn()) << "and keeps showing the bound state";
    // Changed behind the toggle's back: being disabled blocks clicks but not refresh.
    on = false;
    disabled.refresh();
    EXPECT_FALSE(disabled.isOn()) << "a change from elsewhere still shows";
}

TEST(SettingToggle, looksOnOffAndDisabled)
{
    // The expected colours are read from the theme as well, so one scheme is set first for both
    // sides.
    Theme::applyScheme(ColourScheme::light);
    // The first argument is the knob's position, from 0 for off to 1 for on, and the second says
    // whether the toggle is enabled.
    const SettingsControlRules::ToggleLook off = SettingsControlRules::toggleLook(0, true);
    const SettingsControlRules::ToggleLook on = SettingsControlRules::toggleLook(1, true);
    EXPECT_EQ(off.trackFill, Theme::line());
    EXPECT_EQ(off.trackBorder, Theme::controlBorder());
    EXPECT_EQ(off.knobFill, Theme::inkMuted());
    EXPECT_EQ(off.knobX, 1);
    EXPECT_EQ(on.trackFill, Theme::accent());
    EXPECT_EQ(on.trackBorder, Theme::accent());
    EXPECT_EQ(on.knobFill, Theme::surfaceRaised());
    // The switch is 28 wide and the knob 12, with 1 left at the edge: 28 - 1 - 12 = 15. Halfway
    // between 1 and 15 is the 8 checked below.
    EXPECT_EQ(on.knobX, 28 - 1 - 12);
    EXPECT_EQ(on.labelInk, Theme::ink());
    EXPECT_EQ(SettingsControlRules::toggleLook(1, false).labelInk, Theme::inkFaint());
    EXPECT_EQ(SettingsControlRules::toggleLook(0.5, true).knobX, 8) << "halfway while it slides";

    const SettingsControlRules::SegmentLook chosen = SettingsControlRules::segmentLook(true);
    const SettingsControlRules::SegmentLook other = SettingsControlRules::segmentLook(false);
    EXPECT_TRUE(chosen.isSemibold);
    EXPECT_EQ(chosen.fill, Theme::surfaceRaised());
    EXPECT_EQ(chosen.border, Theme::controlBorder());
    EXPECT_EQ(other.ink, Theme::inkMuted());
    // A segment that isn't chosen has a fully transparent fill, so the track behind it shows
    // through.
    EXPECT_EQ(other.fill.alpha(), 0);
}

TEST(SettingRow, linesTheLabelUpWithTheContentsFirstBaseline)
{
    auto *button = new SettingsButton("Clear cache", "trash", true);
    SettingRow row("A label long enough to wrap inside its column of two hundred points", std::nullopt, button);
    row.resize(600, row.sizeHint().height());
    row.show();
    // Lets pending layout work finish before any geometry is read.
    QApplication::processEvents();
    const QFontMetrics metrics(Theme::system13());
    // The first baseline is the label's top, plus its top margin, plus the font's ascent. The
    // label wraps, so its centre or bottom would say nothing about its first line.
    const int labelBaseline = row.labelView()->geometry().top() + row.labelView()->contentsMargins().top() + metrics.ascent();
    const int buttonBaseline = button->geometry().top() + firstBaseline(*button);
    // One pixel is allowed for rounding.
    EXPECT_LE(std::abs(labelBaseline - buttonBaseline), 1);
    EXPECT_EQ(row.labelView()->width(), SettingRow::labelWidth);
    EXPECT_GT(row.labelView()->height(), 2 * metrics.height() - 2) << "the long label wraps";
    // The contents start 16 after the label column, whatever the length of the label's text.
    EXPECT_EQ(button->geometry().left(), SettingRow::labelWidth + 16);
}

TEST(SettingsButton, aSymbolStandsEightPointsBeforeTheTitle)
{
    EXPECT_EQ(SettingsButton::labelSpacing, 8);
    const SettingsButton plain("Restore defaults");
    const SettingsButton symbol("Restore defaults", "arrow.uturn.backward");
    // The title's own width plus 24 of padding in all.
    EXPECT_EQ(plain.sizeHint().width(), QFontMetrics(Theme::system13()).horizontalAdvance("Restore defaults") + 24);
    // Greater than 8 more, because the symbol's own width comes on top of the spacing.
    EXPECT_GT(symbol.sizeHint().width(), plain.sizeHint().width() + 8);
}
