// What a destination slot shows and does, decided apart from the widgets.
#include "app/destinations/DestinationSlotRules.h"

#include "core/commands/KeyBindings.h"
#include "core/commands/KeyStroke.h"

#include <gtest/gtest.h>

#include <limits>

using namespace moravel;
using Resolution = DestinationSlot::Resolution;

namespace {

// A fixed home folder, passed in wherever paths are shortened, keeps the results independent of
// the account running the tests.
const QString home = QStringLiteral("/home/bob");

// An assigned slot that moves files and whose label follows its folder, unless the caller says
// otherwise.
DestinationSlot folder(const QString &path, TransferMode mode = TransferMode::move, const QString &label = "Crates",
                       bool custom = false)
{
    return DestinationSlot{"bookmark", path, label, custom, mode};
}

// Slot `index` assigned to /home/bob/Music/Crates, moving, sent to by Ctrl+N and the opposite by Ctrl+Shift+N.
DestinationSlotInputs assigned(int index = 2, std::optional<Resolution> state = std::nullopt)
{
    DestinationSlotInputs in;
    in.index = index;
    in.slot = folder("/home/bob/Music/Crates");
    in.state = std::move(state);
    // Slots count from 0 and their keys from 1, so the default index 2 reads Ctrl+3.
    in.keyText = QStringLiteral("Ctrl+") + QString::number(index + 1);
    in.oppositeKeyText = QStringLiteral("Ctrl+Shift+") + QString::number(index + 1);
    return in;
}

// Takes away the folder alone. The key texts stay, as an empty slot still has its keys.
DestinationSlotInputs empty(int index = 2)
{
    DestinationSlotInputs in = assigned(index);
    in.slot.reset();
    return in;
}

KeyStroke digit(int n, KeyModifiers modifiers = KeyModifiers::none())
{
    return KeyStroke{KeyStroke::Key::characterKey(QString::number(n)), modifiers};
}

// Flattens a menu to its titles, with a dash for each separator, so that order and grouping can be
// compared in one go.
std::vector<QString> titles(const std::vector<SlotMenuEntry> &entries)
{
    std::vector<QString> out;
    for (const SlotMenuEntry &e : entries)
        out.push_back(e.kind == SlotMenuEntry::Kind::separator ? QStringLiteral("—") : e.title);
    return out;
}

} // namespace

TEST(DestinationSlotRules, keysComeFromTheBindingsAndAnUnboundSlotIsNamedByItsNumber)
{
    KeyBindings keys = KeyBindings::defaults();
    // The functions take the slot's index: 0 gives the key with digit 1, and 8 the one with digit
    // 9.
    EXPECT_EQ(DestinationSlotRules::keyText(keys, 0), QString("Ctrl+1"));
    EXPECT_EQ(DestinationSlotRules::oppositeKeyText(keys, 8), QString("Ctrl+Shift+9"));
    EXPECT_EQ(DestinationSlotRules::captionKeys(keys), QString("Ctrl+1–9"));

    // Command names count from 1, so send.3 belongs to the slot with index 2.
    keys.unbind("send.3");
    DestinationSlotInputs slot3 = assigned(2);
    slot3.keyText = DestinationSlotRules::keyText(keys, 2);
    slot3.oppositeKeyText.reset();
    EXPECT_FALSE(slot3.keyText);
    // Without a key the slot's number takes the place of the key in each text that names the slot:
    // help, rename title and the menu's last entry.
    EXPECT_EQ(DestinationSlotRules::slotName(slot3), "Slot 3");
    EXPECT_TRUE(DestinationSlotRules::helpText(slot3).endsWith("\nNo key sends here."));
    EXPECT_EQ(DestinationSlotRules::renameTitle(slot3), "Rename Slot 3");
    EXPECT_EQ(titles(DestinationSlotRules::menu(slot3)).back(), "Clear Slot 3");
    slot3.slot.reset();
    EXPECT_EQ(DestinationSlotRules::helpText(slot3), "Drop a folder here or click to choose one for Slot 3");
    EXPECT_FALSE(DestinationSlotRules::captionKeys(keys)) << "the nine keys no longer run in order";
}

TEST(DestinationSlotRules, plainDigitKeysNameTheSlotsAndTheCaption)
{
    // Starts from an empty set instead of the defaults, so that the digits stand alone without
    // Ctrl.
    KeyBindings keys;
    for (int n = 1; n <= 9; ++n)
        keys.assign(digit(n), "send." + QString::number(n));
    // Only the first slot gets an opposite key. The option modifier is written as Alt in the
    // texts.
    keys.assign(digit(1, KeyModifiers::option()), "send.1.opposite");
    DestinationSlotInputs slot1 = assigned(0);
    slot1.keyText = DestinationSlotRules::keyText(keys, 0);
    slot1.oppositeKeyText = DestinationSlotRules::oppositeKeyText(keys, 0);
    EXPECT_EQ(slot1.keyText, QString("1"));
    EXPECT_EQ(titles(DestinationSlotRules::menu(slot1)).back(), "Clear 1");
    // The opposite is named by what it does for this slot: the slot moves, so the other key
    // copies.
    EXPECT_EQ(DestinationSlotRules::helpText(slot1), "/home/bob/Music/Crates\n1 sends here. Alt+1 does the opposite (copy).");
    EXPECT_EQ(DestinationSlotRules::captionKeys(keys), QString("1–9"));
}

TEST(DestinationSlotRules, eachStateHasItsTextSymbolAndLook)
{
    // One state of a slot with everything that must follow from it. An empty word means that no
    // Move or Copy is shown beside the symbol.
    struct Row {
        const char *name;
        DestinationSlotInputs in;
        const char *detail;
        const char *symbol;
        std::optional<QString> word;
        ThemeColour label;
        bool unavailable;
        SlotClick click;
    };
    const QUrl url = QUrl::fromLocalFile("/home/bob/Music/Crates");
    // A slot not resolved yet looks just like a ready one, so nothing flickers while its folder is
    // looked up. Of the three unavailable states only the one that needs access reacts to a click.
    const Row rows[] = {
        {"empty", empty(), "Drop a folder or click to choose", "folder", {}, ThemeColour::inkMuted, false,
         SlotClick::chooseFolder},
        {"not resolved yet", assigned(), "~/Music/Crates", "arrow.right.to.line", "Move", ThemeColour::ink, false,
         SlotClick::nothing},
        {"ready", assigned(2, Resolution::available(url)), "~/Music/Crates", "arrow.right.to.line", "Move",
         ThemeColour::ink, false, SlotClick::nothing},
        {"needs access", assigned(2, Resolution::needsAccess(url)), "Click to give Moravel access", "folder", {},
         ThemeColour::inkMuted, true, SlotClick::grantAccess},
        {"drive not connected", assigned(2, Resolution::driveNotConnected()), "Drive not connected", "externaldrive",
         {}, ThemeColour::inkMuted, true, SlotClick::nothing},
        {"missing", assigned(2, Resolution::missing()), "Folder not found", "externaldrive", {}, ThemeColour::inkMuted,
         true, SlotClick::nothing},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DestinationSlotRules::detailText(row.in, home), QString::fromUtf8(row.detail));
        EXPECT_EQ(DestinationSlotRules::symbolName(row.in), row.symbol);
        EXPECT_EQ(DestinationSlotRules::modeWord(row.in), row.word);
        EXPECT_EQ(DestinationSlotRules::labelColour(row.in), row.label);
        EXPECT_EQ(DestinationSlotRules::isUnavailable(row.in), row.unavailable);
        EXPECT_EQ(DestinationSlotRules::click(row.in), row.click);
        // An empty slot is not unavailable, so its keycap keeps full strength; the states that
        // cannot take files are dimmed.
        EXPECT_EQ(DestinationSlotRules::keycapOpacity(row.in), row.unavailable ? 0.5 : 1.0);
        EXPECT_EQ(DestinationSlotRules::modeColour(row.in), ThemeColour::inkMuted);
        if (row.in.slot) {
            EXPECT_EQ(DestinationSlotRules::dot(row.in), (SlotDot{false, row.unavailable ? 0.35 : 1.0}));
            // Entry 3 is Open Containing Folder, after Change Folder, Rename and Action. A new
            // entry ahead of it shifts this index, which is why the title is checked first.
            const SlotMenuEntry reveal = DestinationSlotRules::menu(row.in)[3];
            EXPECT_EQ(reveal.title, "Open Containing Folder");
            EXPECT_EQ(reveal.isEnabled, !row.unavailable);
        }
    }
    EXPECT_EQ(DestinationSlotRules::dot(empty()), (SlotDot{true, 1.0}));
    // Copying changes the symbol and the word. The slot is unresolved here, which is enough for
    // both to show.
    DestinationSlotInputs copying = assigned();
    copying.slot->mode = TransferMode::copy;
    EXPECT_EQ(DestinationSlotRules::symbolName(copying), "doc.on.doc");
    EXPECT_EQ(DestinationSlotRules::modeWord(copying), QString("Copy"));
}

TEST(DestinationSlotRules, aDragOverTheSlotSaysWhatTheDropWillDo)
{
    // Sets a missing folder, a drag and the highlight all at once, to show which wins: the drag
    // decides the detail text, fill and border, while the missing folder still decides the mode's
    // colour.
    DestinationSlotInputs full = assigned(2, Resolution::missing());
    full.isTargeted = true;
    full.isActive = true;
    EXPECT_EQ(DestinationSlotRules::detailText(full, home), "Drop to replace");
    EXPECT_EQ(DestinationSlotRules::detailColour(full), ThemeColour::accentInk);
    EXPECT_EQ(DestinationSlotRules::detailElision(full), Qt::ElideRight);
    EXPECT_EQ(DestinationSlotRules::fill(full), ThemeColour::accentSoft) << "the drag's fill wins over the highlight";
    EXPECT_EQ(DestinationSlotRules::border(full), (SlotBorder{SlotBorder::Kind::solid, ThemeColour::accent, 1.5, 0}));
    EXPECT_EQ(DestinationSlotRules::modeColour(full), ThemeColour::inkMuted) << "an unusable slot shows its symbol alone";

    // The same drag over a usable slot does colour the mode, which shows that the missing folder
    // made the difference above.
    DestinationSlotInputs ready = assigned(2, Resolution::available(QUrl::fromLocalFile("/x")));
    ready.isTargeted = true;
    EXPECT_EQ(DestinationSlotRules::modeColour(ready), ThemeColour::accentInk);

    // An empty slot under a drag offers to assign where a full one offers to replace. Its label
    // stays the plain "Empty slot".
    DestinationSlotInputs free = empty();
    free.isTargeted = true;
    EXPECT_EQ(DestinationSlotRules::detailText(free, home), "Drop to assign to this slot");
    EXPECT_EQ(DestinationSlotRules::labelText(free), "Empty slot");
    EXPECT_FALSE(DestinationSlotRules::labelIsSemibold(free));
}

TEST(DestinationSlotRules, fillAndBorderFollowDragHighlightAndPointer)
{
    // The flags are added one at a time and not taken back, so each step shows the stronger one
    // winning: the highlight covers the pointer's hover.
    DestinationSlotInputs in = assigned();
    EXPECT_FALSE(DestinationSlotRules::fill(in));
    in.isHovered = true;
    EXPECT_EQ(DestinationSlotRules::fill(in), ThemeColour::rowHover);
    in.isActive = true;
    EXPECT_EQ(DestinationSlotRules::fill(in), ThemeColour::rowSelected);
    EXPECT_EQ(DestinationSlotRules::border(in).kind, SlotBorder::Kind::none) << "an assigned slot has no border";

    // Only an empty slot has a resting border, a dashed one. The pointer changes its colour and
    // leaves the width of 1 and the dash of 3 alone.
    DestinationSlotInputs free = empty();
    EXPECT_EQ(DestinationSlotRules::border(free), (SlotBorder{SlotBorder::Kind::dashed, ThemeColour::line, 1, 3}));
    free.isHovered = true;
    EXPECT_EQ(DestinationSlotRules::border(free), (SlotBorder{SlotBorder::Kind::dashed, ThemeColour::controlBorder, 1, 3}));
}

TEST(DestinationSlotRules, onlyTheHomeFolderAndWhatLiesBelowItIsShortened)
{
    struct Row {
        const char *home;
        const char *path;
        const char *shown;
    };
    // A home folder matches whole path parts only, so /home/bob2 is not taken for /home/bob. A
    // slash at the end of the home makes no difference, a home of / shortens every absolute path,
    // and an empty home shortens nothing.
    for (const Row &row : {
             Row{"/home/bob", "/home/bob/Music/Crates", "~/Music/Crates"},
             Row{"/home/bob", "/home/bob", "~"},
             Row{"/home/bob", "/home/bob2/x", "/home/bob2/x"},
             Row{"/home/bob", "/home/bobby", "/home/bobby"},
             Row{"/home/bob", "/media/bob/Ext/Sets", "/media/bob/Ext/Sets"},
             Row{"/home/bob/", "/home/bob/Sets", "~/Sets"},
             Row{"/", "/srv/music", "~/srv/music"},
             Row{"", "/home/bob/Sets", "/home/bob/Sets"},
         }) {
        EXPECT_EQ(DestinationSlotRules::shortenedPath(row.path, row.home), row.shown) << row.home << " " << row.path;
    }
    // The tooltip keeps the whole path; the line under the label keeps its end in view.
    EXPECT_TRUE(DestinationSlotRules::helpText(assigned()).startsWith("/home/bob/Music/Crates\n"));
    // A path is cut on the left, since its last folder tells the most. The texts that are
    // sentences are cut on the right.
    EXPECT_EQ(DestinationSlotRules::detailElision(assigned()), Qt::ElideLeft);
    EXPECT_EQ(DestinationSlotRules::detailElision(empty()), Qt::ElideRight);
    EXPECT_EQ(DestinationSlotRules::detailElision(assigned(2, Resolution::needsAccess(QUrl::fromLocalFile("/x")))), Qt::ElideRight)
        << "a sentence keeps its beginning";
}

TEST(DestinationSlotRules, helpAndAccessibilityTexts)
{
    // Index 4 has Ctrl+Shift+5 as its opposite key. The slot copies, so the opposite is a move,
    // and losing the send key does not hide the opposite one.
    DestinationSlotInputs copying = assigned(4);
    copying.slot->mode = TransferMode::copy;
    copying.keyText.reset();
    EXPECT_EQ(DestinationSlotRules::helpText(copying), "/home/bob/Music/Crates\nNo key sends here. Ctrl+Shift+5 does the opposite (move).");
    copying.oppositeKeyText.reset();
    EXPECT_EQ(DestinationSlotRules::helpText(copying), "/home/bob/Music/Crates\nNo key sends here.");

    // The accessible text joins key, label and detail line, so a state that replaces the path on
    // screen replaces it here too.
    EXPECT_EQ(DestinationSlotRules::accessibilityText(assigned(2, Resolution::driveNotConnected()), home),
              "Ctrl+3, Crates, Drive not connected");
    EXPECT_EQ(DestinationSlotRules::accessibilityText(assigned(), home), "Ctrl+3, Crates, ~/Music/Crates");
    // An empty slot has no label to read, so the key itself becomes the subject of the sentence.
    EXPECT_EQ(DestinationSlotRules::accessibilityText(empty(0), home), "Ctrl+1 is empty. Drop a folder or click to choose");
}

TEST(DestinationSlotRules, menusOfAnEmptyAndOfAnAssignedSlot)
{
    const std::vector<SlotMenuEntry> free = DestinationSlotRules::menu(empty());
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(free[0].title, "Choose Folder…");
    EXPECT_EQ(free[0].action, SlotMenuAction::chooseFolder);

    DestinationSlotInputs copying = assigned();
    copying.slot->mode = TransferMode::copy;
    const std::vector<SlotMenuEntry> full = DestinationSlotRules::menu(copying);
    // The checks below reach entries by position, so this order is what they rest on. The
    // separator takes place 4, which puts Clear at 5.
    EXPECT_EQ(titles(full), (std::vector<QString>{"Change Folder…", "Rename…", "Action", "Open Containing Folder", "—",
                                                  "Clear Ctrl+3"}));
    EXPECT_EQ(full[0].action, SlotMenuAction::chooseFolder);
    EXPECT_EQ(full[1].action, SlotMenuAction::rename);
    EXPECT_EQ(full[5].action, SlotMenuAction::clear);
    // Action is a picker with both modes, and the check mark sits on the one the slot has now.
    ASSERT_EQ(full[2].kind, SlotMenuEntry::Kind::picker);
    ASSERT_EQ(full[2].choices.size(), 2u);
    EXPECT_EQ(full[2].choices[0].title, "Move");
    EXPECT_EQ(full[2].choices[0].action, SlotMenuAction::move);
    EXPECT_FALSE(full[2].choices[0].isChecked);
    EXPECT_EQ(full[2].choices[1].title, "Copy");
    EXPECT_TRUE(full[2].choices[1].isChecked);
}

TEST(DestinationSlotRules, renameOpensWithACustomLabelOnly)
{
    DestinationSlotInputs in = assigned();
    EXPECT_EQ(DestinationSlotRules::renameText(in), "") << "a label that follows the folder is not offered for editing";
    // Text alone is not enough to be offered for editing; hasCustomLabel decides. The title names
    // the slot by its key and not by its label.
    in.slot->label = "Warm-up";
    in.slot->hasCustomLabel = true;
    EXPECT_EQ(DestinationSlotRules::renameText(in), "Warm-up");
    EXPECT_EQ(DestinationSlotRules::renameTitle(in), "Rename Ctrl+3");
}

TEST(DestinationSlotRules, slotDragTextsAreReadStrictly)
{
    // The text carries the slot's index from 0, not the digit on its key.
    EXPECT_EQ(DestinationSlotRules::dragText(1), "moravel-slot:1");
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    struct Row {
        const char *text;
        std::optional<int> index;
    };
    // After the exact prefix comes one whole int in ASCII digits, with an optional sign and
    // leading zeros. 2147483647 is read and 2147483648 is refused instead of wrapping round.
    // Spaces, trailing letters, digits of other scripts and another case in the prefix are
    // refused. -1 is read as a number here; drop() is what turns it down.
    for (const Row &row : {
             Row{"moravel-slot:4", 4},
             Row{"moravel-slot:+4", 4},
             Row{"moravel-slot:-1", -1},
             Row{"moravel-slot:0007", 7},
             Row{"moravel-slot:2147483647", most},
             Row{"moravel-slot:-2147483648", least},
             Row{"moravel-slot:2147483648", std::nullopt},
             Row{"moravel-slot:-2147483649", std::nullopt},
             Row{"moravel-slot:99999999999999999999", std::nullopt},
             Row{"moravel-slot:", std::nullopt},
             Row{"moravel-slot:-", std::nullopt},
             Row{"moravel-slot: 4", std::nullopt},
             Row{"moravel-slot:4 ", std::nullopt},
             Row{"moravel-slot:4x", std::nullopt},
             Row{"moravel-slot:٤", std::nullopt},
             Row{"Moravel-slot:4", std::nullopt},
             Row{"slot:4", std::nullopt},
         }) {
        EXPECT_EQ(DestinationSlotRules::draggedSlot(QString::fromUtf8(row.text)), row.index) << row.text;
    }
}

TEST(DestinationSlotRules, aDropLooksAtItsFirstItemOnly)
{
    const QUrl a = QUrl::fromLocalFile("/music/A");
    const QUrl b = QUrl::fromLocalFile("/music/B");
    using K = SlotDrop::Kind;
    // The arguments are the dropped URLs, the dropped text and the index of the slot dropped on.
    // With neither URL nor text there is nothing to take, so the drop is refused.
    EXPECT_EQ(DestinationSlotRules::drop({}, std::nullopt, 2).kind, K::refused);
    // B and C are ignored. The -1 says that no slot was dragged.
    EXPECT_EQ(DestinationSlotRules::drop({a, b, QUrl::fromLocalFile("/music/C")}, std::nullopt, 2), (SlotDrop{K::folder, a, -1}));
    EXPECT_EQ(DestinationSlotRules::drop({a}, QStringLiteral("moravel-slot:1"), 2).kind, K::folder) << "a file URL is taken as one";
    // With no URL the text is read as a slot drag: slot 1 dropped on slot 4 swaps the two.
    EXPECT_EQ(DestinationSlotRules::drop({}, QStringLiteral("moravel-slot:1"), 4), (SlotDrop{K::swap, {}, 1}));
    EXPECT_EQ(DestinationSlotRules::drop({}, QStringLiteral("moravel-slot:4"), 4).kind, K::nothing) << "a slot onto itself";
    // The nine slots have the indexes 0 to 8, so 9 and the -1 below read well as numbers but name
    // no slot.
    EXPECT_EQ(DestinationSlotRules::drop({}, QStringLiteral("moravel-slot:9"), 4).kind, K::nothing);
    EXPECT_EQ(DestinationSlotRules::drop({}, QStringLiteral("moravel-slot:-1"), 4).kind, K::nothing);
    EXPECT_EQ(DestinationSlotRules::drop({}, QStringLiteral("Crates"), 4).kind, K::nothing);
    EXPECT_EQ(DestinationSlotRules::drop({QUrl("https://example.com/a")}, QStringLiteral("https://example.com/a"), 4).kind, K::nothing)
        << "a web link is no folder";
}

TEST(DestinationSlotRules, theRowLaysOutKeyDotTextsAndIndicator)
{
    // Sizes are passed in as plain numbers, so the layout can be checked without fonts or a
    // screen.
    SlotMeasures m;
    m.keycap = QSizeF(26, 18);
    m.labelHeight = 15;
    m.detailHeight = 14;
    m.symbolSide = 16;
    m.modeWordWidth = 30;
    m.modeWordHeight = 14;
    EXPECT_EQ(DestinationSlotRules::slotHeight(m), 40) << "texts of 29 points and the padding stay under the minimum";
    const SlotGeometry g = DestinationSlotRules::slotGeometry(m, QSizeF(264, 40));
    // The padding is 7 at the side, and the keycap is centred in the height: (40 - 18) / 2 = 11.
    EXPECT_EQ(g.keycap, QRectF(7, 11, 26, 18));
    // Left is 7 + 26 + 8 = 41, after the keycap and a gap of 8. Top is (40 - 10) / 2 = 15.
    EXPECT_EQ(g.dot, QRectF(41, 15, 10, 10));
    EXPECT_EQ(g.modeWord, QRectF(264 - 7 - 30, 13, 30, 14)) << "the word keeps to the right edge";
    // Laid out from the right: the word starts at 264 - 7 - 30 = 227, and a gap of 4 and the 16 of
    // the symbol put the symbol at 207.
    EXPECT_EQ(g.symbol, QRectF(264 - 7 - 30 - 4 - 16, 12, 16, 16));
    // Left is 41 + 10 + 8 = 59, past the dot and its gap. The two texts are centred as one block,
    // so the top is (40 - 29) / 2 = 5.5. The width ends 16 before the symbol: 207 - 16 - 59 = 132.
    EXPECT_EQ(g.label, QRectF(59, 5.5, g.symbol.left() - 16 - 59, 15));
    // Starts right under the label, at 5.5 + 15 = 20.5.
    EXPECT_EQ(g.detail, QRectF(59, 20.5, g.label.width(), 14));

    // No key: the dot moves to the padding; no word: the symbol keeps to the edge.
    m.keycap.reset();
    m.modeWordWidth = 0;
    m.labelHeight = 24;
    m.detailHeight = 20;
    // The texts now take 24 + 20 = 44, and the 10 of padding above and below brings the slot over
    // its minimum of 40.
    EXPECT_EQ(DestinationSlotRules::slotHeight(m), 54);
    const SlotGeometry bare = DestinationSlotRules::slotGeometry(m, QSizeF(264, 54));
    EXPECT_TRUE(bare.keycap.isEmpty());
    EXPECT_EQ(bare.dot.left(), 7);
    EXPECT_EQ(bare.symbol.right(), 264 - 7);
    EXPECT_TRUE(bare.modeWord.isEmpty());
    // In a width of 40 the symbol starts at 17 and the label at 25, so 17 - 16 - 25 would be -24;
    // it is held at 0.
    EXPECT_EQ(DestinationSlotRules::slotGeometry(m, QSizeF(40, 54)).label.width(), 0) << "never a negative width";
}

TEST(DestinationSlotRules, theLegendsUndoTextTakesALineOfItsOwnWhenItDoesNotFitBeside)
{
    // The undo text wraps when leading + 8 + undo is more than the width. 171 + 8 + 70 = 249 is
    // one point over 248.
    struct Case {
        qreal width, leading, undo;
        bool wraps;
    } cases[] = {
        {248, 100, 70, false},
        {248, 170, 70, false}, // 170 + 8 + 70 = 248: just fits
        {248, 171, 70, true},
        {248, 260, 70, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DestinationSlotRules::legendUndoWraps(c.width, c.leading, c.undo, 8), c.wraps) << c.leading;
}

TEST(DestinationSlotRules, thePanelGrowsByWhatItsWidestKeycapTakesBeyondASignAndADigit)
{
    // The width is 280 plus what the widest keycap has beyond 26, rounded up: 26.2 adds 0.2 and so
    // 1, 46 adds 20, and 126.5 adds 100.5 and so 101. A narrower keycap never takes anything away.
    struct Case {
        qreal widest;
        int width;
    } cases[] = {
        {0, 280},     // no slot has a key
        {20, 280},    // narrower keycaps leave the width as it is
        {26, 280},    // as wide as laid out
        {26.2, 281},  // a part of a point still takes a whole one
        {46, 300},    // "Ctrl+1"
        {126.5, 381}, // "Ctrl+Alt+Shift+9"
    };
    for (const Case &c : cases)
        EXPECT_EQ(DestinationSlotRules::panelWidth(280, 26, c.widest), c.width) << c.widest;
}

TEST(DestinationSlotRules, legendTexts)
{
    KeyBindings keys = KeyBindings::defaults();
    EXPECT_EQ(DestinationSlotRules::trashKeyText(keys), QString("Ctrl+Alt+Backspace"));
    EXPECT_EQ(DestinationSlotRules::undoText(keys), "Undo Ctrl+Z");
    EXPECT_EQ(DestinationSlotRules::legendAccessibilityText(DestinationSlotRules::trashKeyText(keys), DestinationSlotRules::undoText(keys)), "Ctrl+Alt+Backspace Trash, Undo Ctrl+Z");
    // Without its key the trash text is missing altogether, while the undo text falls back to the
    // bare word. The accessible text then names both actions without keys.
    keys.unbind("trash");
    keys.unbind("undo");
    EXPECT_FALSE(DestinationSlotRules::trashKeyText(keys));
    EXPECT_EQ(DestinationSlotRules::undoText(keys), "Undo");
    EXPECT_EQ(DestinationSlotRules::legendAccessibilityText(std::nullopt, "Undo"), "Trash, Undo");
}
