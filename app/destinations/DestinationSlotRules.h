#pragma once

#include "app/look/Theme.h"
#include "core/access/DestinationSlot.h"
#include "core/access/Destinations.h"
#include "core/commands/KeyBindings.h"
#include "core/files/TransferMode.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace moravel {

// What one slot of the destinations panel is drawn from: the session's slot, its last
// resolution, whether it is the slot lit after a send, the keys bound to its two sends, and
// the slot view's own state. Slots are indexed 0 to 8 and numbered from 1 in every text.
struct DestinationSlotInputs {
    int index = 0;
    // None for an empty slot.
    std::optional<DestinationSlot> slot;
    // None for an empty slot and for a slot not resolved yet.
    std::optional<DestinationSlot::Resolution> state;
    bool isActive = false;
    // The display text of the first key of the slot's send and of its opposite send.
    std::optional<QString> keyText;
    std::optional<QString> oppositeKeyText;
    // A drag the slot takes is over it.
    bool isTargeted = false;
    bool isHovered = false;

    friend bool operator==(const DestinationSlotInputs &, const DestinationSlotInputs &) = default;
};

// What the slots ask for, each for its own slot.
struct DestinationSlotCallbacks {
    std::function<void(int slot)> chooseFolder;
    std::function<void(int slot)> grantAccess;
    std::function<void(int slot, TransferMode mode)> setMode;
    std::function<void(int slot)> reveal;
    std::function<void(int slot)> clear;
    std::function<void(int slot, const QString &label)> relabel;
    // A folder dropped on the slot (it proved to be one).
    std::function<void(const QUrl &folder, int slot)> assign;
    // Another slot's drag dropped on this one: the two swap folder, bookmark, label and mode.
    std::function<void(int source, int target)> swap;
};

// What the destinations panel shows: the slots, their resolutions (one per slot), the slot lit
// after a send, the user's key bindings.
struct DestinationsValue {
    Destinations destinations;
    std::vector<std::optional<DestinationSlot::Resolution>> slotStates;
    std::optional<int> activeSlot;
    KeyBindings keys;
};

// The dot before the label: a disc in the slot's crate colour, or for an empty slot a dashed
// ring in `Theme::controlBorder` (line 1.5, 2 on and 2 off, inside the circle).
struct SlotDot {
    bool isRing = false;
    qreal opacity = 1;
    friend bool operator==(const SlotDot &, const SlotDot &) = default;
};

// The line drawn inside the slot's rounded rectangle.
struct SlotBorder {
    enum class Kind { none, solid, dashed };
    Kind kind = Kind::none;
    ThemeColour colour = ThemeColour::line;
    qreal width = 0;
    // On and off lengths in points of a dashed line.
    qreal dash = 0;
    friend bool operator==(const SlotBorder &, const SlotBorder &) = default;
};

// What a slot's context menu can do.
enum class SlotMenuAction { chooseFolder, rename, move, copy, reveal, clear };

// One entry of a slot's context menu: an item, a separator, or the "Action" picker, whose
// choices are `choices` with the one `isChecked` marked.
struct SlotMenuEntry {
    enum class Kind { item, separator, picker };
    Kind kind = Kind::item;
    QString title;
    SlotMenuAction action = SlotMenuAction::chooseFolder;
    bool isEnabled = true;
    bool isChecked = false;
    std::vector<SlotMenuEntry> choices;
    friend bool operator==(const SlotMenuEntry &, const SlotMenuEntry &) = default;
};

// What a single click on a slot asks of the session.
enum class SlotClick { nothing, chooseFolder, grantAccess };

// What a drop on a slot comes to, before the disk is asked anything. A folder candidate is
// assigned only once it proves to be an existing folder.
struct SlotDrop {
    enum class Kind {
        refused,   // nothing offered: the drag is not taken
        nothing,   // taken, but it changes nothing
        folder,    // `folder` may be assigned, if it is an existing folder
        swap,      // the slot at `source` trades places with this one
    };
    Kind kind = Kind::refused;
    QUrl folder;
    int source = -1;
    friend bool operator==(const SlotDrop &, const SlotDrop &) = default;
};

// The measured parts of a slot row, in points: the keycap (none without a key text), one line
// of the label and of the detail text, the symbol's square and the mode word (0 without one).
struct SlotMeasures {
    std::optional<QSizeF> keycap;
    qreal labelHeight = 0;
    qreal detailHeight = 0;
    qreal symbolSide = 0;
    qreal modeWordWidth = 0;
    qreal modeWordHeight = 0;
};

// Where the parts of a slot row go: a row, vertically centred, 8 points between its parts,
// padded 7 points left and right and 5 top and bottom: keycap, dot, the label over the detail
// (taking what width is left), flexible space, the mode indicator (symbol, then 4 points on,
// the word). Rectangles of parts that are not there are empty.
struct SlotGeometry {
    QRectF keycap;
    QRectF dot;
    QRectF label;
    QRectF detail;
    QRectF symbol;
    QRectF modeWord;
    friend bool operator==(const SlotGeometry &, const SlotGeometry &) = default;
};

// The destinations panel's decisions as plain functions of the slot's inputs: texts, colours,
// symbols, the menu, what a click and a drop do. The views (DestinationSlotView,
// DestinationsPanel) only apply them.
namespace DestinationSlotRules {

// Sizes in points.
inline constexpr int slotMinimumHeight = 40;
inline constexpr int slotHorizontalPadding = 7;
inline constexpr int slotVerticalPadding = 5;
inline constexpr int slotSpacing = 8;
inline constexpr int dotSide = 10;
inline constexpr qreal cornerRadius = 6;
inline constexpr qreal symbolPointSize = 13;
inline constexpr int symbolWordGap = 4;
// How long the highlight after a send takes to come and go.
inline constexpr int activeFadeMs = 120;
inline constexpr qreal unavailableKeycapOpacity = 0.5;
inline constexpr qreal unavailableDotOpacity = 0.35;

// The prefix of the plain text a dragged slot carries.
inline constexpr QStringView slotDragPrefix = u"moravel-slot:";

// The display text of the first key bound to slot `index`'s send ("send.3" for index 2), or of
// its opposite send ("send.3.opposite"); none when the action has no key.
std::optional<QString> keyText(const KeyBindings &bindings, int index);
std::optional<QString> oppositeKeyText(const KeyBindings &bindings, int index);

// The row's height for its parts: at least 40 points.
qreal slotHeight(const SlotMeasures &measures);
SlotGeometry slotGeometry(const SlotMeasures &measures, const QSizeF &size);

// The key text, or "Slot N" when no key sends there.
QString slotName(const DestinationSlotInputs &slot);
// The slot's state says its folder cannot be used: needs access, drive not connected or
// missing. An empty slot and one not resolved yet are not unavailable.
bool isUnavailable(const DestinationSlotInputs &slot);

// The path with the home folder shortened to "~", only where the path is the home folder or
// lies below it ("/home/bob2/x" stays as it is when the home folder is "/home/bob").
QString shortenedPath(const QString &path, const QString &homePath);

// The label line: the slot's label, or "Empty slot".
QString labelText(const DestinationSlotInputs &slot);
// Semibold for an assigned slot, regular for an empty one.
bool labelIsSemibold(const DestinationSlotInputs &slot);
ThemeColour labelColour(const DestinationSlotInputs &slot);
// The line under the label: what a drop would do, why the folder cannot be used, or where it
// points (shortened below `homePath`).
QString detailText(const DestinationSlotInputs &slot, const QString &homePath);
ThemeColour detailColour(const DestinationSlotInputs &slot);
// A slot that shows its path keeps the end of it in view; other texts keep their beginning.
Qt::TextElideMode detailElision(const DestinationSlotInputs &slot);

// The symbol of the mode indicator; "Move" or "Copy" beside it for an assigned slot that is
// not unavailable, none otherwise.
QString symbolName(const DestinationSlotInputs &slot);
std::optional<QString> modeWord(const DestinationSlotInputs &slot);
ThemeColour modeColour(const DestinationSlotInputs &slot);

qreal keycapOpacity(const DestinationSlotInputs &slot);
SlotDot dot(const DestinationSlotInputs &slot);
// The fill behind the row, first that applies: targeted, active, hovered; none is clear.
std::optional<ThemeColour> fill(const DestinationSlotInputs &slot);
SlotBorder border(const DestinationSlotInputs &slot);

// The tooltip: for an assigned slot its full path and which keys send there; for an empty one
// how to give it a folder.
QString helpText(const DestinationSlotInputs &slot);
// What assistive technology reads for the slot.
QString accessibilityText(const DestinationSlotInputs &slot, const QString &homePath);

SlotClick click(const DestinationSlotInputs &slot);
std::vector<SlotMenuEntry> menu(const DestinationSlotInputs &slot);

// The rename alert's title, and the text its field opens with: the custom label, else empty.
QString renameTitle(const DestinationSlotInputs &slot);
QString renameText(const DestinationSlotInputs &slot);

// The plain text a drag of slot `index` carries: "moravel-slot:" and the index in decimal.
QString dragText(int index);
// The index a slot drag text names: an optional sign and decimal digits within the range of
// int after the prefix; none for any other text.
std::optional<int> draggedSlot(QStringView text);
// What a drop offering `urls` (the file URLs, first item first) and `text` (the plain text,
// none when there is none) does: only the first item counts; a local file URL is a folder
// candidate; otherwise a slot drag text of another slot swaps.
SlotDrop drop(const QList<QUrl> &urls, const std::optional<QString> &text, int index);

// The panel's caption keycap: the nine send keys as one run ("Ctrl+1–9"), none otherwise.
std::optional<QString> captionKeys(const KeyBindings &bindings);
// The legend's Trash keycap (none when "trash" has no key) and its undo text: "Undo " and the
// key of "undo", or "Undo" alone.
std::optional<QString> trashKeyText(const KeyBindings &bindings);
QString undoText(const KeyBindings &bindings);
// What assistive technology reads for the legend, as one element, from those two texts.
QString legendAccessibilityText(const std::optional<QString> &trashKey, const QString &undo);
// Whether the legend's undo text goes on a line of its own under the rest, at the right: when
// it does not fit beside the keycap, the dot and "Trash" (`leadingWidth`) in a row `width`
// wide, `spacing` apart. A written-out Trash key ("Ctrl+Alt+Backspace") takes that room.
bool legendUndoWraps(qreal width, qreal leadingWidth, qreal undoWidth, qreal spacing);
// The help under the legend.
QString panelHelpText();
// The panel's width: `baseWidth`, which leaves the labels their room beside keycaps up to
// `laidOutKeycap` wide (a sign and a digit), grown by what the widest slot keycap takes beyond
// that: written-out keys ("Ctrl+Alt+9") take their room from the panel, not from the labels.
int panelWidth(int baseWidth, qreal laidOutKeycap, qreal widestKeycap);

} // namespace DestinationSlotRules

} // namespace moravel
