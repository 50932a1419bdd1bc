// The rating picker's rules and the two field controls over a tag editor.
#include "app/tageditor/RatingPicker.h"
#include "app/tageditor/RatingPickerRules.h"
#include "app/tageditor/TagEditor.h"
#include "app/tageditor/TagFieldBinding.h"
#include "app/tageditor/TagTextField.h"

#include "core/tags/TagFile.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
namespace Rules = moravel::RatingPickerRules;

// Every row runs both rules on the same field text: what is shown, then what a click on star
// `clicked` would write.
TEST(RatingPickerRules, starsShownAndWhatAClickWrites)
{
    struct Case {
        QString text;
        bool mixed;
        // Wide and signed because the count is not clamped to the five stars: "7" stays 7 and "-2"
        // stays -2.
        qint64 shown;
        int clicked;
        QString written;
    };
    // The whole text must be one integer, so " 4" and "4.0" count as 0 while "+2" counts as 2. A
    // number too big for 64 bits also gives 0 instead of the largest value.
    const Case cases[] = {
        {"3", false, 3, 3, ""},      // the last filled star clears
        {"3", false, 3, 5, "5"},
        {"", false, 0, 1, "1"},
        {"2", true, 0, 2, "2"},      // mixed: no star shown, any click sets
        {"7", false, 7, 5, "5"},     // all five filled, but 5 is not the count
        {"0", false, 0, 4, "4"},
        {"-2", false, -2, 4, "4"},
        {" 4", false, 0, 4, "4"},
        {"4.0", false, 0, 4, "4"},
        {"four", false, 0, 4, "4"},
        {"+2", false, 2, 2, ""},
        {"+", false, 0, 1, "1"},
        {"99999999999999999999", false, 0, 1, "1"}, // over 64 bits
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Rules::shownStars(c.text, c.mixed), c.shown) << c.text.toStdString();
        EXPECT_EQ(Rules::pick(c.clicked, c.text, c.mixed), c.written) << c.text.toStdString();
    }
    // A star is filled when its position is not above the count, so "3" fills star 3 but not star
    // 4, and "7" fills star 5. The mixed mark overrides the text, so even star 1 is hollow over
    // "3".
    EXPECT_TRUE(Rules::isFilled(3, "3", false));
    EXPECT_FALSE(Rules::isFilled(4, "3", false));
    EXPECT_EQ(Rules::symbol(5, "7", false), "star.fill");
    EXPECT_EQ(Rules::symbol(1, "3", true), "star");
    EXPECT_EQ(Rules::starLabel(1), "1 star");
    EXPECT_EQ(Rules::starLabel(4), "4 stars");
}

namespace {

// The editor reads from `files` and queues its background work in `readings`, so nothing is read
// until the test runs the queue. The editor is declared last and therefore destroyed first, while
// the containers its lambdas use still exist.
struct FieldControls : ::testing::Test {
    std::vector<std::function<void()>> readings;
    std::map<QUrl, EditableTags> files;
    TagEditor editor{[this](const QUrl &url) {
                         const auto found = files.find(url);
                         if (found == files.end())
                             throw TagFileError::unreadable(url);
                         return found->second;
                     },
                     [this](std::function<void()> work) { readings.push_back(std::move(work)); }};

    void load(std::map<TagField, QString> a, std::map<TagField, QString> b)
    {
        const QUrl first = QUrl::fromLocalFile("/a.flac"), second = QUrl::fromLocalFile("/b.flac");
        files[first] = {std::move(a), {}};
        files[second] = {std::move(b), {}};
        editor.load({first, second});
        // The queue is emptied before its work runs, so anything queued meanwhile cannot disturb
        // this loop.
        for (auto &work : std::exchange(readings, {}))
            work();
        // A reading's result comes back as a posted event. Without this call the editor would
        // still show the state before the load.
        QCoreApplication::sendPostedEvents();
    }
};

} // namespace

TEST_F(FieldControls, aMixedTextFieldStandsEmptyUntilTyping)
{
    TagTextField field(TagFields::label(TagField::artist));
    // Bound before the files are loaded, so the checks below rely on the field following the
    // editor's signals.
    bindField(field, editor, TagField::artist);
    load({{TagField::artist, "X"}}, {{TagField::artist, "Y"}});
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.placeholder(), "Mixed");

    QTest::keyClicks(field.lineEdit(), "Z");
    EXPECT_EQ(editor.edits().at(TagField::artist), "Z");
    EXPECT_EQ(field.placeholder(), "Artist");
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    // The emptied field keeps an entry holding "", which means clearing the tag in both files. Had
    // the entry been dropped, `at` would throw.
    EXPECT_EQ(editor.edits().at(TagField::artist), "");
    EXPECT_EQ(field.placeholder(), "Artist") << "emptied again, it is no longer mixed";

    // With the edit gone, the files' own values X and Y decide again, and they differ.
    editor.revert();
    EXPECT_EQ(field.placeholder(), "Mixed");

    load({{TagField::artist, "X"}}, {{TagField::artist, "X"}});
    EXPECT_EQ(field.text(), "X");
    EXPECT_EQ(field.placeholder(), "Artist");
    EXPECT_EQ(field.height(), TagTextField::fieldHeight);
}

TEST_F(FieldControls, returnInAFieldAsksTheWindowToSave)
{
    TagTextField field("Title");
    int returns = 0;
    field.onReturn = [&] { ++returns; };
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(returns, 1);
}

// Clicks go from the picker into the editor's edits, and the stars are redrawn from what the
// editor then holds.
TEST_F(FieldControls, theRatingPickerWritesThroughTheEditor)
{
    RatingPicker picker;
    bindRating(picker, editor);
    load({{TagField::rating, "3"}}, {{TagField::rating, "3"}});
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(picker.star(n)->isFilled(), n <= 3) << n;
    EXPECT_TRUE(picker.mixedLabel()->isHidden());

    // Star 3 is the last filled one of "3", so the click writes an empty rating and all five stars
    // go hollow.
    QTest::mouseClick(picker.star(3), Qt::LeftButton);
    EXPECT_EQ(editor.edits().at(TagField::rating), "");
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE(picker.star(n)->isFilled()) << n;
    QTest::mouseClick(picker.star(5), Qt::LeftButton);
    EXPECT_EQ(editor.edits().at(TagField::rating), "5");

    // The new load also drops the pending "5". Otherwise that edit would still hide the difference
    // between 2 and 4.
    load({{TagField::rating, "2"}}, {{TagField::rating, "4"}});
    EXPECT_FALSE(picker.mixedLabel()->isHidden());
    EXPECT_EQ(picker.mixedLabel()->text(), "Mixed");
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE(picker.star(n)->isFilled()) << n;
    // A click at the very corner of a star's square counts.
    QTest::mouseClick(picker.star(2), Qt::LeftButton, {}, QPoint(0, 0));
    // The click gives both files one value, so the mixed mark goes although the files themselves
    // still hold 2 and 4.
    EXPECT_EQ(editor.text(TagField::rating), "2");
    EXPECT_FALSE(editor.isMixed(TagField::rating));
    EXPECT_TRUE(picker.mixedLabel()->isHidden());

    EXPECT_EQ(picker.star(1)->toolTip(), "1 star");
    EXPECT_EQ(picker.star(4)->toolTip(), "4 stars");
    EXPECT_EQ(picker.star(4)->accessibleName(), "4 stars");
    EXPECT_EQ(picker.accessibleName(), "Rating");
}
