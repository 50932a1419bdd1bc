// The convert sheet: its texts, the lossy question, what Convert, "Convert anyway" and Cancel
// store and start, and a real WAV converted through the session.
#include "app/bindings/ConvertSheetWiring.h"
#include "app/look/PrimaryButton.h"
#include "app/look/SettingsButton.h"
#include "app/look/ThemedLabel.h"
#include "app/settings/ConvertOptionsForm.h"
#include "app/settings/SettingsControls.h"
#include "app/sheets/ConvertSheet.h"
#include "app/sheets/ConvertSheetRules.h"
#include "platform/UserDefaults.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"

#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;
using RowKind = ConvertOptionsRules::RowKind;

namespace {

// The same name gives the same URL, so a job's ids and the tracks handed to the sheet match.
// Passing nullopt means that it is not yet known whether the track is lossless.
Track trackOfQuality(const QString &name, std::optional<bool> isLossless)
{
    Track track;
    track.url = QUrl::fromLocalFile("/music/" + name);
    track.isLossless = isLossless;
    return track;
}

// The number is a bitrate for CBR and a quality for VBR, and is not used otherwise.
ConvertSettings sheetSettingsOf(ConvertFormat format, MP3Mode mode = MP3Mode::cbr, qint64 number = 0)
{
    ConvertSettings settings;
    settings.format = format;
    settings.mp3Mode = mode;
    // For CBR a zero keeps the default bitrate. For VBR a zero is stored, because 0 is a quality
    // of its own.
    if (mode == MP3Mode::cbr && number)
        settings.mp3CBRBitrate = number;
    if (mode == MP3Mode::vbr)
        settings.mp3VBRQuality = number;
    return settings;
}

// Plays the settings store and the converter and records each call. The callbacks point back to
// this object, so it has to outlive the sheet.
struct ConvertCalls {
    ConvertSettings stored = ConvertSettings::standard();
    int loads = 0;
    std::vector<ConvertSettings> saves;
    std::vector<std::pair<std::vector<QUrl>, ConvertSettings>> converts;
    // What had been saved when each conversion started.
    std::vector<size_t> savesBeforeConvert;

    ConvertSheet::Callbacks callbacks()
    {
        ConvertSheet::Callbacks c;
        c.loadSettings = [this] {
            ++loads;
            return stored;
        };
        // A save also becomes what the next load returns, as with a real store, so reopening a
        // sheet shows what was kept.
        c.saveSettings = [this](const ConvertSettings &s) {
            saves.push_back(s);
            stored = s;
        };
        c.convert = [this](const std::vector<QUrl> &ids, const ConvertSettings &s) {
            converts.emplace_back(ids, s);
            // Notes the number of saves at the moment the conversion starts. A 1 proves that the
            // settings were stored first; a later save would leave a 0 here.
            savesBeforeConvert.push_back(saves.size());
        };
        return c;
    }
};

// Runs the event loop until the question is on screen, for at most five seconds. It returns null
// on a timeout, so callers check the result before they use it.
QMessageBox *waitForAlert(ConvertSheet &sheet)
{
    if (!QTest::qWaitFor([&] { return sheet.lossyAlert() && sheet.lossyAlert()->isVisible(); }, 5000))
        return nullptr;
    return sheet.lossyAlert();
}

// Finds a button by its exact text and returns null if there is none, so the wording of the
// buttons is tested along the way.
QAbstractButton *alertButton(QMessageBox *alert, const QString &title)
{
    for (QAbstractButton *button : alert->buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

} // namespace

TEST(ConvertSheetRules, titlesAndSubtitlesFollowTheCountAndTheSettings)
{
    struct Case {
        size_t count;
        ConvertSettings settings;
        QString title;
    };
    // Zero and one track share the title without a number. MP3 adds its detail to the format: "VBR
    // 2" for the quality, or just "192" for a constant bitrate.
    const std::vector<Case> cases = {
        {1, sheetSettingsOf(ConvertFormat::flac), "Convert to FLAC"},
        {1, sheetSettingsOf(ConvertFormat::wav), "Convert to WAV"},
        {0, sheetSettingsOf(ConvertFormat::aiff), "Convert to AIFF"},
        {2, sheetSettingsOf(ConvertFormat::flac), "Convert 2 to FLAC"},
        {12, sheetSettingsOf(ConvertFormat::mp3, MP3Mode::vbr, 2), "Convert 12 to MP3 VBR 2"},
        {3, sheetSettingsOf(ConvertFormat::mp3, MP3Mode::cbr, 192), "Convert 3 to MP3 192"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConvertSheetRules::convertTitle(c.count, c.settings), c.title) << c.count;

    EXPECT_EQ(ConvertSheetRules::subtitle(1), "The new file goes beside the original. A name that’s taken gets “ (2)”.");
    EXPECT_EQ(ConvertSheetRules::subtitle(2), "2 tracks. Each new file goes beside its original. A name that’s taken gets “ (2)”.");
    // Zero takes the plural wording, unlike the button's title, which treats zero like one.
    EXPECT_EQ(ConvertSheetRules::subtitle(0), "0 tracks. Each new file goes beside its original. A name that’s taken gets “ (2)”.");
}

TEST(ConvertSheetRules, lossyTracksAreCountedAndNamedForTheTarget)
{
    const std::vector<Track> tracks = {trackOfQuality("a.flac", true), trackOfQuality("b.mp3", false), trackOfQuality("c.wav", true),
                                       trackOfQuality("d.m4a", std::nullopt)};
    // b.mp3 is lossy and d.m4a is unknown, which makes two. Counting the unknown one means that
    // the question is asked rather than left out by mistake.
    EXPECT_EQ(ConvertSheetRules::lossyCount(tracks), 2) << "not yet known counts as lossy";
    // A single lossy track is enough to ask. An empty list is a step of its own, so that it starts
    // nothing instead of passing as all lossless.
    EXPECT_EQ(ConvertSheetRules::convertStep(tracks), ConvertSheetRules::ConvertStep::confirmLossy);
    EXPECT_EQ(ConvertSheetRules::convertStep({tracks[0], tracks[2]}), ConvertSheetRules::ConvertStep::convert);
    EXPECT_EQ(ConvertSheetRules::convertStep({}), ConvertSheetRules::ConvertStep::none);

    struct Case {
        int count;
        ConvertFormat format;
        QString message;
    };
    // The wording changes with the count, "it" or "them", and names a lossless target. For MP3 it
    // speaks of another lossy format instead.
    const std::vector<Case> cases = {
        {1, ConvertFormat::wav, "1 track is lossy. Converting it to WAV won’t bring back what compression left out."},
        {3, ConvertFormat::flac, "3 tracks are lossy. Converting them to FLAC won’t bring back what compression left out."},
        {2, ConvertFormat::aiff, "2 tracks are lossy. Converting them to AIFF won’t bring back what compression left out."},
        {1, ConvertFormat::mp3,
         "1 track is lossy. Converting it to another lossy format won’t bring back what compression left out."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConvertSheetRules::lossyMessage(c.count, c.format), c.message);
}

TEST(ConvertSheet, convertStoresThenClosesThenStartsWithEveryURLOfTheJob)
{
    ConvertCalls calls;
    calls.stored = sheetSettingsOf(ConvertFormat::flac);
    // gone.wav belongs to the job but has no track. The title and subtitle count two, while the
    // conversion must still receive all three URLs.
    const std::vector<QUrl> ids = {trackOfQuality("a.wav", true).url, trackOfQuality("gone.wav", true).url, trackOfQuality("b.aiff", true).url};
    QWidget window;
    window.show();
    auto *sheet = new ConvertSheet(ids, calls.callbacks(), &window);
    // Tells whether the sheet still exists at the end, as the test itself created it with new.
    QPointer<ConvertSheet> alive(sheet);
    sheet->setTracks({trackOfQuality("a.wav", true), trackOfQuality("b.aiff", true)});
    sheet->open();
    EXPECT_EQ(sheet->width(), ConvertSheet::sheetWidth);
    // The labels take only the room they need, so that the widest picker fits beside them.
    for (RowKind kind : {RowKind::format, RowKind::bitDepth, RowKind::sampleRate}) {
        // Maps the picker's right edge into the form's coordinates; if that exceeds the form's
        // width, the picker is cut off.
        QWidget *picker = sheet->form()->picker(kind);
        EXPECT_LE(picker->mapTo(sheet->form(), QPoint(picker->width(), 0)).x(), sheet->form()->width()) << int(kind);
    }
    EXPECT_EQ(sheet->convertButton()->text(), "Convert 2 to FLAC");
    EXPECT_EQ(sheet->subtitleLabel()->text(), ConvertSheetRules::subtitle(2));

    // The format changes the title at once; nothing is stored while editing.
    QTest::mouseClick(sheet->form()->picker(RowKind::format)->segments()[3], Qt::LeftButton);
    // The fourth segment is MP3. The 320 is the default bitrate, which the helper left alone
    // because it got no number.
    EXPECT_EQ(sheet->convertButton()->text(), "Convert 2 to MP3 320");
    EXPECT_TRUE(calls.saves.empty());

    QTest::mouseClick(sheet->convertButton(), Qt::LeftButton);
    // With lossless tracks only, the conversion starts within the click itself, so there is
    // nothing to wait for.
    ASSERT_EQ(calls.converts.size(), 1u);
    EXPECT_EQ(calls.converts[0].first, ids) << "all of the job's URLs; the session sorts out the rest";
    EXPECT_EQ(calls.converts[0].second.format, ConvertFormat::mp3);
    ASSERT_EQ(calls.saves.size(), 1u);
    // The settings stored and the settings handed to the conversion must be equal, or the next
    // showing would start from something other than what was used.
    EXPECT_EQ(calls.saves[0], calls.converts[0].second);
    EXPECT_EQ(calls.savesBeforeConvert[0], 1u) << "stored before the work starts";
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->lossyAlert(), nullptr) << "only lossless tracks: no question";
    // Deleting a null pointer does nothing, so this line works whether or not the sheet has
    // already gone.
    delete alive.data();
}

// One lossy track among two is enough for the question. The test answers it both ways on the same
// sheet, first with Cancel and then with "Convert anyway".
TEST(ConvertSheet, lossyTracksAskFirstAndTheAlertsCancelKeepsTheEdits)
{
    ConvertCalls calls;
    QWidget window;
    window.show();
    const std::vector<QUrl> ids = {trackOfQuality("a.mp3", false).url, trackOfQuality("b.flac", true).url};
    ConvertSheet sheet(ids, calls.callbacks(), &window);
    sheet.setTracks({trackOfQuality("a.mp3", false), trackOfQuality("b.flac", true)});
    sheet.open();
    QTest::mouseClick(sheet.form()->picker(RowKind::format)->segments()[1], Qt::LeftButton); // WAV

    QTest::mouseClick(sheet.convertButton(), Qt::LeftButton);
    // The click returns while the question is still open, so the test can wait for it and press
    // its buttons.
    QMessageBox *alert = waitForAlert(sheet);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Convert lossy files?");
    EXPECT_EQ(alert->informativeText(),
              "1 track is lossy. Converting it to WAV won’t bring back what compression left out.");
    // Until the question is answered, nothing has been stored or started.
    EXPECT_TRUE(calls.converts.empty());
    EXPECT_TRUE(calls.saves.empty());

    QTest::mouseClick(alertButton(alert, "Cancel"), Qt::LeftButton);
    // The old question has to be gone before Convert is clicked again; otherwise the next wait
    // could pick up the old box instead of a new one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.lossyAlert() == nullptr; }, 5000));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.settings().format, ConvertFormat::wav) << "the edits stay";
    EXPECT_TRUE(calls.converts.empty());
    EXPECT_TRUE(calls.saves.empty());

    QTest::mouseClick(sheet.convertButton(), Qt::LeftButton);
    // The question is asked anew each time. The first box no longer exists, so the pointer has to
    // be fetched again.
    alert = waitForAlert(sheet);
    ASSERT_NE(alert, nullptr);
    QTest::mouseClick(alertButton(alert, "Convert anyway"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !calls.converts.empty(); }, 5000));
    ASSERT_EQ(calls.saves.size(), 1u);
    EXPECT_EQ(calls.saves[0].format, ConvertFormat::wav);
    EXPECT_EQ(calls.converts[0].first, ids);
    // The save comes before the conversion on this path too, just as it does without a question.
    EXPECT_EQ(calls.savesBeforeConvert[0], 1u);
    EXPECT_FALSE(sheet.isVisible());
}

TEST(ConvertSheet, cancelStoresNothingAndTheNextShowingStartsFromTheStoredSettings)
{
    ConvertCalls calls;
    calls.stored = sheetSettingsOf(ConvertFormat::aiff);
    QWidget window;
    window.show();
    ConvertSheet sheet({trackOfQuality("a.wav", true).url}, calls.callbacks(), &window);
    sheet.setTracks({trackOfQuality("a.wav", true)});
    sheet.open();
    EXPECT_EQ(sheet.convertButton()->text(), "Convert to AIFF");
    QTest::mouseClick(sheet.form()->picker(RowKind::format)->segments()[2], Qt::LeftButton);
    EXPECT_EQ(sheet.convertButton()->text(), "Convert to FLAC");
    // Escape counts as Cancel: the sheet closes and the change to FLAC is dropped.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(calls.saves.empty());
    EXPECT_TRUE(calls.converts.empty());

    // The same sheet object is shown again. It loads the stored AIFF on opening, so the FLAC
    // picked before does not linger.
    sheet.open();
    EXPECT_EQ(sheet.settings().format, ConvertFormat::aiff);
    EXPECT_EQ(sheet.convertButton()->text(), "Convert to AIFF");

    // With every track gone there is nothing to convert.
    sheet.setTracks({});
    // The tracks vanish while the sheet is open, and the button and subtitle follow at once.
    EXPECT_FALSE(sheet.convertButton()->isEnabled());
    EXPECT_EQ(sheet.subtitleLabel()->text(), ConvertSheetRules::subtitle(0));
    // Called directly, past the disabled button, to show that the method itself does nothing
    // without tracks and asks no question either.
    sheet.startConvert();
    EXPECT_TRUE(calls.converts.empty());
    EXPECT_EQ(sheet.lossyAlert(), nullptr);
}

namespace {

// Puts the sheet on a real session with WAV files in an Inbox folder, so a conversion leaves a
// file that can be checked.
struct ConvertSheetOverSession : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;

    // Sorted by name, so the whole folder can be compared with a fixed list, which also reveals
    // leftover files.
    QStringList inbox() const { return QDir(rig.dir.path("Inbox")).entryList(QDir::Files, QDir::Name); }

    std::vector<QUrl> start(const QStringList &names)
    {
        rig.deliverPlan = [](const AnalysisPlan &) {};
        session = &rig.start();
        QStringList paths;
        for (const QString &name : names)
            paths << rig.dir.path("Inbox/" + name + ".wav");
        std::vector<Track> tracks = audioTracks(paths);
        std::vector<QUrl> urls;
        for (Track &t : tracks) {
            // Set by hand, because an unknown quality counts as lossy and would bring up the
            // question.
            t.isLossless = true;
            urls.push_back(t.url);
        }
        // The URLs were copied out in the loop above, since this call takes the tracks away.
        loadTracks(*session, std::move(tracks));
        return urls;
    }
};

} // namespace

TEST_F(ConvertSheetOverSession, aWAVBecomesAFLACBesideItAndTheSettingsAreStoredOnlyByConvert)
{
    const std::vector<QUrl> ids = start({"one"});
    QWidget window;
    window.show();

    // Opened and cancelled: nothing stored.
    ConvertSheet *first = openConvertSheet(&window, *session, *rig.defaults, ids);
    // Cancel has to delete the sheet, not just hide it. This pointer turns null when that happens.
    QPointer<ConvertSheet> firstAlive(first);
    QTest::mouseClick(first->form()->picker(RowKind::format)->segments()[1], Qt::LeftButton); // WAV
    QTest::mouseClick(first->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstAlive.isNull(); }, 5000)) << "the sheet went";
    // WAV was picked before cancelling, so a stored value here would mean that editing alone had
    // saved it.
    EXPECT_FALSE(rig.defaults->hasStoredValue("convertSettings"));

    ConvertSheet *sheet = openConvertSheet(&window, *session, *rig.defaults, ids);
    EXPECT_EQ(sheet->convertButton()->text(), "Convert to FLAC") << "the standard settings again";
    QTest::mouseClick(sheet->convertButton(), Qt::LeftButton);
    // The new file can appear before the session has finished with it, so the test waits for the
    // name first and then for the file work to end.
    ASSERT_TRUE(waitFor([&] { return inbox().contains("one.flac"); }));
    ASSERT_TRUE(waitForFileWork(*session));
    // The original stays and nothing else is left in the folder.
    EXPECT_EQ(inbox(), QStringList({"one.flac", "one.wav"}));
    // FLAC is also the standard format, so loading it proves little by itself. The next line shows
    // that a value was really stored.
    EXPECT_EQ(ConvertSettings::load(*rig.defaults).format, ConvertFormat::flac);
    EXPECT_TRUE(rig.defaults->hasStoredValue("convertSettings"));
}
