// The waveform pane over a real session and settings store: what it shows, what its controls
// store, how the main window's waveform follows, and the cache's figures and clearing.
#include "app/bindings/WaveformWellBinding.h"
#include "app/waveformpane/WaveformPane.h"

#include "app/bindings/WaveformPaneWiring.h"
#include "app/look/ValueSlider.h"
#include "app/settings/SettingsControls.h"
#include "app/waveform/WaveformView.h"
#include "app/waveform/WaveformWell.h"
#include "app/waveformpane/ColourSwatch.h"
#include "app/waveformpane/SimpleColourPicker.h"
#include "app/waveformpane/WaveformPreview.h"
#include "core/analysis/WaveformCache.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "tests/app/SettingsControlsTestSupport.h"
#include "tests/session/SessionRig.h"
#include "tests/support/Unprivileged.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace moravel;
using namespace moravel::test;

namespace {

// Milliseconds, the unit both QSignalSpy::wait and QTest::qWaitFor take, so one minute. It is an
// upper bound: a wait ends as soon as its signal or condition comes, and only a failing test uses
// it up.
constexpr int patience = 60000;

// Members are built in this order and destroyed in reverse, so the pane goes before the rig that
// owns the settings store it was made with. The session is already running when a test body
// begins, so a test that must prepare files before the start can't use this fixture.
struct WaveformPaneSession : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = &rig.start();
    std::unique_ptr<WaveformPane> pane;

    // Makes a pane on the rig's present session and store, replacing any earlier one. The pane is
    // sized but not shown, so the cache figures stay unread until showAndRead.
    WaveformPane &open()
    {
        pane.reset(makeWaveformPane(*session, *rig.defaults));
        pane->resize(760, 1400);
        return *pane;
    }
    UserDefaults &settings() { return *rig.defaults; }

    // Shows the pane and waits for the figures it reads on showing.
    void showAndRead()
    {
        // The spy must exist before show(), or a read that ends during show() would be missed.
        // wait() sees only signals that come after it is called, hence the check of the count
        // first.
        QSignalSpy read(pane.get(), &WaveformPane::statsRead);
        pane->show();
        ASSERT_TRUE(read.count() > 0 || read.wait(patience));
    }

    // Presses the alert's button with this text.
    void answerAlert(const QString &text)
    {
        // An ASSERT in a helper returns from the helper only; the test that called it goes on with
        // the failure recorded.
        ASSERT_TRUE(pane->clearAlert());
        for (QAbstractButton *button : pane->clearAlert()->buttons()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        FAIL() << "no button " << text.toStdString();
    }

    // Asks the cache itself, not the pane, so a test can tell what is stored from what the pane
    // says is stored.
    int rows() { return session->waveformCache()->stats().count; }
};

// Gives the titles of all selected segments, matching flag i with segment i. A list rather than
// one title makes a picker with nothing chosen, or with two chosen, fail the comparison.
template<typename T>
std::vector<QString> chosen(const SegmentedPicker<T> &picker)
{
    std::vector<QString> titles;
    const auto flags = picker.selectedFlags();
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            titles.push_back(picker.segments()[i]->text());
    return titles;
}

// Finds a picker by its accessible name. The search goes through the base class because a class
// template can't have its own Q_OBJECT. T isn't checked by the cast, so it must be the value type
// the picker was made with: bool for the shape, QString for the style and the key notation.
template<typename T>
SegmentedPicker<T> &pickerLabelled(QWidget &root, const QString &label)
{
    for (auto *picker : root.findChildren<SegmentedPickerBase *>())
        if (picker->accessibleName() == label)
            return *static_cast<SegmentedPicker<T> *>(picker);
    // Throwing lets the helper return a reference; GoogleTest reports the exception as a failure
    // of the running test.
    throw std::runtime_error("no picker " + label.toStdString());
}

} // namespace

TEST_F(WaveformPaneSession, withNothingStoredItShowsEveryDefault)
{
    WaveformPane &p = open();
    EXPECT_EQ(chosen(pickerLabelled<QString>(p, "Waveform style")), std::vector<QString>{"RGB"});
    EXPECT_EQ(chosen(pickerLabelled<bool>(p, "Waveform shape")), std::vector<QString>{"Full"});
    EXPECT_EQ(chosen(pickerLabelled<QString>(p, "Write keys as")), std::vector<QString>{"Musical"});
    EXPECT_EQ(p.heightLabelText(), "112 pt");
    EXPECT_EQ(p.preview().height(), 112);
    const char *corners[] = {"Bitrate and sample rate", "Year", "Album", "Time left"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.cornerPicker(i).currentText(), corners[i]);
    // The expected value is the comparison itself: true for every switch but the session-only one,
    // so that one must be off and the others on.
    for (SettingToggle *toggle : p.findChildren<SettingToggle *>())
        EXPECT_EQ(toggle->isOn(), toggle != &p.sessionOnlyToggle()) << toggle->text().toStdString();
    const auto fields = p.findChildren<NumberField *>();
    ASSERT_EQ(fields.size(), 2);
    QStringList numbers;
    for (NumberField *field : fields)
        numbers << field->field()->text();
    // Sorted as text, so the check doesn't depend on the order in which the fields were added:
    // "180" comes before "2048" because '1' sorts before '2'.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"180", "2048"}));
    EXPECT_EQ(p.statsLine(), "The cache can’t be read") << "until the first read";
    // Checked after the controls have been filled in, since a control that wrote its default back
    // while being set up would leave a stored value here.
    EXPECT_FALSE(settings().hasStoredValue("waveformStyle")) << "showing stores nothing";
}

TEST_F(WaveformPaneSession, theColourRowWorksOnlyInTheColorStyle)
{
    WaveformPane &p = open();
    EXPECT_FALSE(p.swatchRow().isEnabled());
    EXPECT_EQ(p.colourNoteText(), "RGB has its own colors.");
    // Written straight to the store with no click, so the notes can only change if the open pane
    // follows the store.
    settings().set("waveformStyle", "threeBands");
    EXPECT_EQ(p.colourNoteText(), "3Band has its own colors.");
    EXPECT_TRUE(p.styleNoteText().startsWith("Lows are blue, mids orange"));

    segmentTitled(pickerLabelled<QString>(p, "Waveform style"), "Color").click();
    EXPECT_EQ(settings().stringValue("waveformStyle"), QString("color"));
    EXPECT_TRUE(p.swatchRow().isEnabled());
    EXPECT_EQ(p.colourNoteText(), "") << "a preset has no note";
    ASSERT_EQ(p.presetSwatches().size(), 6u);
    // No colour has been stored yet, so the first preset is the one in use by default.
    EXPECT_TRUE(p.presetSwatches()[0]->isOn());

    // The click has to store the name, turn this swatch on and turn the former one off; the pane
    // is not made again in between.
    p.presetSwatches()[4]->click();
    EXPECT_EQ(settings().stringValue("waveformColour"), QString("violet"));
    EXPECT_TRUE(p.presetSwatches()[4]->isOn());
    EXPECT_FALSE(p.presetSwatches()[0]->isOn());
    EXPECT_EQ(p.presetSwatches()[4]->toolTip(), "Violet");
}

TEST_F(WaveformPaneSession, theCustomSwatchOpensAPickerWhoseEveryChangeIsStored)
{
    // With nothing stored the style is RGB and the row of swatches is disabled, so the style is
    // set before the pane is made.
    settings().set("waveformStyle", "color");
    WaveformPane &p = open();
    p.show();
    p.customSwatch().click();
    EXPECT_EQ(settings().stringValue("waveformColour"), QString("custom"));
    EXPECT_TRUE(p.customSwatch().isOn());
    EXPECT_EQ(p.colourNoteText(), "Custom: #ED5CBF. Click its swatch to change it. It stays the same in light and dark.");
    SimpleColourPicker *picker = p.colourPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->hexField()->text(), "#ED5CBF");

    // The custom colour is written before the colour turns custom.
    settings().set("waveformColour", "blue");
    QStringList order;
    QObject::connect(&settings(), &UserDefaults::changed, &p, [&](const QString &key) { order << key; });
    // The last pixel of the top row: x runs from 0 to width - 1, and a click at width would fall
    // outside the square.
    QTest::mouseClick(picker->square(), Qt::LeftButton, {}, QPoint(picker->square()->width() - 1, 0));
    // Whoever redraws when the colour turns custom then finds the new custom colour already
    // stored. In the other order it would first draw with the old one.
    EXPECT_EQ(order, (QStringList{"waveformCustomColour", "waveformColour"}));
    const QString stored = settings().string("waveformCustomColour");
    EXPECT_EQ(stored, picker->hexField()->text()) << "the hex field follows";
    EXPECT_EQ(p.customSwatch().custom().hexText(), stored);

    // Typing changes nothing until Return, and a change of another setting leaves the text.
    picker->hexField()->setText(" 0080ff ");
    // An unrelated key, written while the field holds text not yet entered. A pane that refilled
    // the hex field on every change of the store would wipe what the user is typing.
    settings().set("waveformHalf", true);
    EXPECT_EQ(picker->hexField()->text(), " 0080ff ");
    EXPECT_EQ(settings().string("waveformCustomColour"), stored);
    QTest::keyClick(picker->hexField(), Qt::Key_Return);
    // The entry is tidied before it is stored: the spaces go, the # is added and the letters
    // become capitals, so " 0080ff " ends as "#0080FF".
    EXPECT_EQ(settings().string("waveformCustomColour"), "#0080FF");
    EXPECT_EQ(p.colourNoteText(), "Custom: #0080FF. Click its swatch to change it. It stays the same in light and dark.");

    p.colourPopover()->close();
    // The picker goes some time after its popover closes, so its absence is waited for rather than
    // checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p.colourPicker(); }, patience));
}

TEST_F(WaveformPaneSession, aChangeInThePaneShowsAtOnceInTheMainWindowsWaveform)
{
    // The well and the pane know nothing of each other here; the settings store is all they share,
    // and each change has to travel through it.
    WaveformWell well;
    WaveformWellBinding::bind(*session, settings(), well);
    WaveformPane &p = open();
    segmentTitled(pickerLabelled<QString>(p, "Waveform style"), "3Band").click();
    EXPECT_EQ(well.view().inputs().look.style, WaveformStyle::threeBands);
    // Compares the whole look, so the preview can't differ from the main waveform in some field
    // this test doesn't name.
    EXPECT_EQ(p.preview().view().inputs().look, well.view().inputs().look);
    segmentTitled(pickerLabelled<bool>(p, "Waveform shape"), "Half").click();
    EXPECT_TRUE(well.view().inputs().look.half);
    EXPECT_EQ(p.shapeNoteText(), "Drawn up from the bottom of the well.");
    // And the other way: a change made elsewhere shows in the pane.
    settings().set("waveformHalf", false);
    EXPECT_EQ(chosen(pickerLabelled<bool>(p, "Waveform shape")), std::vector<QString>{"Full"});
    EXPECT_EQ(p.shapeNoteText(), "");
}

TEST_F(WaveformPaneSession, theHeightSliderStoresWholePointsFrom48To240)
{
    WaveformPane &p = open();
    struct Case {
        double fraction;
        double stored;
        const char *text;
    };
    // The slider's 0 to 1 covers 48 to 240 evenly, in whole points. For 0.05 that is 48 + 0.05 ×
    // 192 = 57.6, stored as 58; cutting off the fraction would give 57.
    for (const Case &c : {Case{0, 48, "48 pt"}, Case{1, 240, "240 pt"}, Case{0.05, 58, "58 pt"}}) {
        p.heightSlider().editValue(c.fraction);
        EXPECT_EQ(settings().doubleValue("waveformHeight"), c.stored);
        EXPECT_EQ(p.heightLabelText(), c.text);
        EXPECT_EQ(p.preview().height(), int(c.stored));
    }
    // Stored past the slider's range by writing to the store directly. The label tells the stored
    // value as it is, while the preview stops at 240.
    settings().set("waveformHeight", 400.0);
    EXPECT_EQ(p.heightLabelText(), "400 pt");
    EXPECT_EQ(p.preview().height(), 240);
}

TEST_F(WaveformPaneSession, eachCornerPickerReplacesItsOwnEntry)
{
    // A list with one entry for four corners: the missing ones read as Nothing.
    settings().set("readouts", "year");
    WaveformPane &p = open();
    EXPECT_EQ(p.cornerPicker(0).currentText(), "Year");
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(p.cornerPicker(i).currentText(), "Nothing");
    ASSERT_EQ(p.cornerPicker(1).count(), 12);
    const int artist = p.cornerPicker(1).findText("Artist");
    p.cornerPicker(1).setCurrentIndex(artist);
    // setCurrentIndex doesn't emit activated, which QComboBox keeps for a choice made by the user,
    // so the test emits it to stand for that choice.
    emit p.cornerPicker(1).activated(artist);
    // All four entries are written even though the stored list had one. The first keeps its year,
    // the second becomes the artist and the other two are filled with "nothing".
    EXPECT_EQ(settings().stringValue("readouts"), QString("year,artist,nothing,nothing"));
    EXPECT_EQ(p.preview().view().inputs().readouts[1], QString("Orla Vennick")) << "the sample's artist";
}

TEST_F(WaveformPaneSession, theSessionOnlyLabelSaysWhenTheSwitchTakesEffect)
{
    WaveformPane &p = open();
    SettingToggle &toggle = p.sessionOnlyToggle();
    EXPECT_EQ(toggle.text(), "Keep waveforms for the current session only");
    toggle.click();
    EXPECT_EQ(settings().boolValue("sessionOnlyCache"), true);
    // The running session keeps the mode it started with, so the label adds when the change
    // counts. Turned back to that mode, there is nothing to wait for and the addition goes again.
    EXPECT_EQ(toggle.text(), "Keep waveforms for the current session only (from the next launch)");
    toggle.click();
    EXPECT_EQ(toggle.text(), "Keep waveforms for the current session only");
}

namespace {

// Matches the whole text, so it suits the switches whose label stays fixed. The session-only
// switch changes its label when clicked and is reached through the pane's own accessor.
SettingToggle &toggleLabelled(QWidget &root, const QString &label)
{
    for (SettingToggle *toggle : root.findChildren<SettingToggle *>())
        if (toggle->text() == label)
            return *toggle;
    throw std::runtime_error("no switch " + label.toStdString());
}

// The accessible name is on the line edit inside the NumberField, so that is what is compared and
// returned.
QLineEdit &numberFieldNamed(QWidget &root, const QString &name)
{
    for (NumberField *number : root.findChildren<NumberField *>())
        if (number->field()->accessibleName() == name)
            return *number->field();
    throw std::runtime_error("no number field " + name.toStdString());
}

// A stored value as words, so that a number stored as a whole number and one read back as a
// double compare alike, and a mismatch reads plainly.
std::string storedText(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? "true" : "false";
    // With 'g', 17 digits are enough to tell any two doubles apart, and a whole number gets no
    // decimal point: 4096.0 gives "4096".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17).toStdString();
    if (value.isString())
        return value.toString().toStdString();
    // A key that isn't there comes back undefined, so a control that stored nothing shows as
    // "(none)" in the failure.
    return value.isUndefined() ? "(none)" : "(other)";
}

// QJsonObject keeps its keys sorted, so equal objects give equal text, and a failure prints both
// in full.
std::string jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

// Every analysis and cache control stores its own setting, and only that one, and a pane made
// again after a restart (a new store reading the same settings file) shows what was stored.
TEST_F(WaveformPaneSession, eachAnalysisAndCacheControlStoresItsSettingAndShowsItAfterARestart)
{
    const QString limit = "Cache size limit in megabytes";
    const QString days = "Remove waveforms after this many days unplayed";
    using Act = std::function<void(WaveformPane &)>;
    using Show = std::function<std::string(WaveformPane &)>;
    // Each of these helpers returns a function that runs later, once for each pane, so the label
    // is captured by value; a reference would outlive the argument it refers to.
    auto flip = [](const QString &label) -> Act {
        return [label](WaveformPane &p) { toggleLabelled(p, label).click(); };
    };
    auto switchShows = [](const QString &label) -> Show {
        return [label](WaveformPane &p) -> std::string { return toggleLabelled(p, label).isOn() ? "on" : "off"; };
    };
    auto pick = [](const QString &title) -> Act {
        return [title](WaveformPane &p) { segmentTitled(pickerLabelled<QString>(p, "Write keys as"), title).click(); };
    };
    auto pickerShows = [](WaveformPane &p) {
        const std::vector<QString> titles = chosen(pickerLabelled<QString>(p, "Write keys as"));
        // With no or several segments chosen this gives a text such as "0 chosen", which matches
        // no expected title and says what went wrong.
        return titles.size() == 1 ? titles.front().toStdString() : std::to_string(titles.size()) + " chosen";
    };
    auto type = [](const QString &name, const QString &text) -> Act {
        return [name, text](WaveformPane &p) {
            QLineEdit &field = numberFieldNamed(p, name);
            field.setText(text);
            // setText alone emits neither returnPressed nor editingFinished, so the key press is
            // what enters the number.
            QTest::keyClick(&field, Qt::Key_Return);
        };
    };
    auto fieldShows = [](const QString &name) -> Show {
        return [name](WaveformPane &p) { return numberFieldNamed(p, name).text().toStdString(); };
    };

    struct Case {
        const char *what;
        // Stored before the pane is made, when not null.
        QJsonValue before;
        QString key;
        Act act;
        // In the form storedText gives, which can differ from what the control shows: "camelot" is
        // shown as "Camelot", and false as "off".
        std::string stored;
        Show shows;
        std::string shown;
    };
    const QString ahead = "Analyze the next 3 tracks ahead";
    const QString idle = "Scan the whole playlist while idle";
    const QString measure = "Measure key and BPM";
    const QString ease = "Go easy on the drive that is playing";
    // The switches are on by default, so each "off" case starts from an empty store and each "on"
    // case from a stored false. "Back to musical" starts from Camelot because Musical is already
    // chosen by default. Typed numbers are held to 50 to 100000 megabytes and 1 to 3650 days, so
    // 10 is stored as 50 and 5000 days as 3650. The last case starts from 90 rather than the
    // default 180, so falling back to the default would be noticed.
    const Case cases[] = {
        {"ahead off", {}, "analyseAhead", flip(ahead), "false", switchShows(ahead), "off"},
        {"ahead on", false, "analyseAhead", flip(ahead), "true", switchShows(ahead), "on"},
        {"idle off", {}, "analyseWhileIdle", flip(idle), "false", switchShows(idle), "off"},
        {"idle on", false, "analyseWhileIdle", flip(idle), "true", switchShows(idle), "on"},
        {"measure off", {}, "measureMusic", flip(measure), "false", switchShows(measure), "off"},
        {"measure on", false, "measureMusic", flip(measure), "true", switchShows(measure), "on"},
        {"ease off", {}, "easeOnPlayingDrive", flip(ease), "false", switchShows(ease), "off"},
        {"ease on", false, "easeOnPlayingDrive", flip(ease), "true", switchShows(ease), "on"},
        {"Camelot", {}, "keyNotation", pick("Camelot"), "camelot", pickerShows, "Camelot"},
        {"Open Key", {}, "keyNotation", pick("Open Key"), "openKey", pickerShows, "Open Key"},
        {"back to musical", "camelot", "keyNotation", pick("Musical"), "musical", pickerShows, "Musical"},
        {"a limit in range", {}, "cacheLimitMB", type(limit, "4096"), "4096", fieldShows(limit), "4096"},
        {"the smallest limit", {}, "cacheLimitMB", type(limit, "50"), "50", fieldShows(limit), "50"},
        {"a limit too small", {}, "cacheLimitMB", type(limit, "10"), "50", fieldShows(limit), "50"},
        {"a negative limit", {}, "cacheLimitMB", type(limit, "-5"), "50", fieldShows(limit), "50"},
        {"a limit too large", {}, "cacheLimitMB", type(limit, "250000"), "100000", fieldShows(limit), "100000"},
        {"the largest limit", {}, "cacheLimitMB", type(limit, "100000"), "100000", fieldShows(limit), "100000"},
        {"days in range", {}, "cacheDays", type(days, "30"), "30", fieldShows(days), "30"},
        {"one day", {}, "cacheDays", type(days, "1"), "1", fieldShows(days), "1"},
        {"no days", {}, "cacheDays", type(days, "0"), "1", fieldShows(days), "1"},
        {"ten years", {}, "cacheDays", type(days, "3650"), "3650", fieldShows(days), "3650"},
        {"days too many", {}, "cacheDays", type(days, "5000"), "3650", fieldShows(days), "3650"},
        {"not a number keeps the days", 90, "cacheDays", type(days, "soon"), "90", fieldShows(days), "90"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The pane uses the session and the store, so it goes before start() replaces them.
        pane.reset();
        // One rig serves every case, so the settings file is emptied here; otherwise a case would
        // begin with what the one before it stored.
        rig.writeSettings("{}");
        session = &rig.start();
        if (!c.before.isNull())
            settings().set(c.key, c.before);
        WaveformPane &p = open();
        // Taken after the pane is made, so that only what the control itself writes counts as a
        // change.
        const QJsonObject before = rig.settingsObject();

        c.act(p);
        EXPECT_EQ(storedText(settings().value(c.key)), c.stored) << "written";
        QJsonObject expected = before;
        expected.remove(c.key);
        QJsonObject after = rig.settingsObject();
        // take() returns the value and removes the key, leaving both objects without it for the
        // next comparison. That is why this check comes before that one.
        EXPECT_EQ(storedText(after.take(c.key)), c.stored) << "written to the file";
        EXPECT_EQ(jsonText(after), jsonText(expected)) << "no other setting changed";
        EXPECT_EQ(c.shows(p), c.shown) << "shown at once";

        pane.reset();
        // The file isn't emptied this time: the new store has only what was written there to show.
        session = &rig.start();
        EXPECT_EQ(c.shows(open()), c.shown) << "shown by a pane made after a restart";
    }
}

TEST_F(WaveformPaneSession, aCacheOfOneWaveformReadsAsOneTrackAndAConfirmedClearEmptiesIt)
{
    session->waveformCache()->store(Waveform(1), "ab", QDateTime::currentDateTimeUtc());
    WaveformPane &p = open();
    showAndRead();
    ASSERT_TRUE(p.stats());
    EXPECT_EQ(p.stats()->count, 1);
    // Only the end is checked, as the size before it depends on the cache. One waveform reads "1
    // track", not "1 tracks".
    EXPECT_TRUE(p.statsLine().endsWith(" used by 1 track")) << p.statsLine().toStdString();

    // Cancel changes nothing.
    p.clearButton().click();
    answerAlert("Cancel");
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(session->toasts().toasts().empty());
    // The alert has to be gone before the button is clicked again, so that the next checks see the
    // new alert and not the cancelled one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p.clearAlert(); }, patience));

    p.clearButton().click();
    EXPECT_EQ(p.clearAlert()->text(), "Clear the waveform cache?");
    EXPECT_EQ(p.clearAlert()->informativeText(),
              "Every waveform is analyzed again when its track plays. This can’t be undone.");
    // Made after the first read, so it counts only the read that follows the clearing.
    QSignalSpy read(&p, &WaveformPane::statsRead);
    answerAlert("Clear cache");
    ASSERT_TRUE(read.wait(patience));
    EXPECT_EQ(rows(), 0);
    // The pane's figures may be missing, and missing isn't the same as zero: this asks for figures
    // that were read and are zero.
    EXPECT_EQ(p.stats(), (WaveformCacheFigures{0, 0}));
    EXPECT_TRUE(p.statsLine().endsWith(" used by 0 tracks")) << p.statsLine().toStdString();
    // Exactly one toast also shows that the cancelled attempt left none behind.
    ASSERT_EQ(session->toasts().toasts().size(), 1u);
    EXPECT_EQ(session->toasts().toasts()[0].title, "Cleared the waveform cache");
}

// A plain TEST, because the fixture starts its session before the test body, and here the cache
// has to be filled and made read-only first.
TEST(WaveformPaneCache, aCacheThatCannotBeClearedSaysSoAndKeepsItsFigure)
{
    SessionRig rig;
    {
        // The scope closes this cache before the permissions change, so no writable handle is left
        // open on it.
        WaveformCache cache(rig.places.waveformCache);
        cache.store(Waveform(1), "ab", QDateTime::currentDateTimeUtc());
    }
    // A cache the program may read but not write: the file and its folder read-only.
    const QString file = rig.places.waveformCache.toLocalFile();
    const QString folder = rig.dir.path("cache");
    QFile::setPermissions(file, QFile::ReadOwner);
    // The execute permission on a folder lets the files in it be reached; without write permission
    // no file can be added beside the cache or removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    {
        // As root the cache would be written all the same; the session's workers start under this.
        FilePermissionsHold permissions;
        PlayerSession &session = rig.start();
        std::unique_ptr<WaveformPane> pane(makeWaveformPane(session, *rig.defaults));
        QSignalSpy shown(pane.get(), &WaveformPane::statsRead);
        pane->show();
        ASSERT_TRUE(shown.count() > 0 || shown.wait(patience));
        // The whole line is kept, so the size as well as the count has to come back unchanged
        // after the failed clearing.
        const QString before = pane->statsLine();
        EXPECT_TRUE(before.endsWith(" used by 1 track")) << before.toStdString();

        pane->clearButton().click();
        ASSERT_TRUE(pane->clearAlert());
        QSignalSpy read(pane.get(), &WaveformPane::statsRead);
        for (QAbstractButton *button : pane->clearAlert()->buttons())
            if (button->text() == "Clear cache")
                button->click();
        // The figures are read again after a failed clearing too, and that signal is what tells
        // the test the attempt is over.
        ASSERT_TRUE(read.wait(patience));
        EXPECT_EQ(pane->statsLine(), before);
        EXPECT_EQ(session.waveformCache()->stats().count, 1);
        ASSERT_EQ(session.toasts().toasts().size(), 1u);
        EXPECT_EQ(session.toasts().toasts()[0].title, "Couldn’t clear the waveform cache");
        EXPECT_TRUE(session.toasts().toasts()[0].isWarning);
        // The pane goes before its session, and both end inside this scope, while the permissions
        // hold still lasts and the cache is still read-only.
        pane.reset();
        rig.session.reset();
    }
    // The folder needs its write permission back before the files in it can be removed with the
    // rig.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(ColourSwatch, theRingShowsWhichColourIsInUse)
{
    // The ring in use differs in its figure as well as its colour, 2 against 1, so the choice
    // doesn't rest on colour alone.
    EXPECT_EQ(ColourSwatch::ring(true), (SwatchRing{ThemeColour::focusRing, 2}));
    EXPECT_EQ(ColourSwatch::ring(false), (SwatchRing{ThemeColour::line, 1}));
    CustomSwatch custom(WaveformColors::defaultCustom(), false, {});
    EXPECT_EQ(custom.toolTip(), "Pick your own color");
    // The accessible name also tells what a click does, which the tooltip leaves to be seen.
    EXPECT_EQ(custom.accessibleName(), "Custom color. Opens a color picker");
}
