/*
 * Turns one slot's inputs into the texts, colours, geometry, menu entries and click or drop
 * results that a view applies, and does the same for the panel's caption, legend and width. The
 * functions keep no state between calls, and the result depends on the arguments alone. Three
 * questions steer most of the slot functions: whether a folder is assigned, whether its last
 * resolution makes it unusable, and whether a drag is over it. The order in which a function asks
 * them is its precedence, so functions describing the same line or indicator have to agree on it.
 * Slot drags make a round trip through plain text: `dragText` writes the index and `drop` reads it
 * back through `draggedSlot`.
 */
#include "app/destinations/DestinationSlotRules.h"

#include "app/look/FixedKeys.h"
#include "core/access/Destinations.h"
#include "core/commands/KeyBindings.h"
#include "platform/LocalPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace moravel {

namespace DestinationSlotRules {

namespace {

using Kind = DestinationSlot::Resolution::Kind;

// Turns the zero-based index into the number people read: index 2 gives "3". Action identifiers
// use the same numbering, but drag texts carry the raw index.
QString number(int index)
{
    return QString::number(index + 1);
}

QString sendID(int index)
{
    return QStringLiteral("send.") + number(index);
}

// False while the slot has no resolution yet, so an assigned but unresolved slot is treated as
// usable by everything built on this.
bool hasState(const DestinationSlotInputs &slot, Kind kind)
{
    return slot.state && slot.state->kind == kind;
}

bool isAssigned(const DestinationSlotInputs &slot)
{
    return slot.slot.has_value();
}

SlotMenuEntry item(const QString &title, SlotMenuAction action, bool enabled = true)
{
    SlotMenuEntry entry;
    entry.title = title;
    entry.action = action;
    entry.isEnabled = enabled;
    return entry;
}

} // namespace

qreal slotHeight(const SlotMeasures &measures)
{
    // The label and detail are stacked, so their heights add up, while the other parts stand
    // beside them and only compete for the maximum. Texts of 18 and 15 give 33, plus 5 above and
    // below makes 43; texts of 16 and 12 give 38, which the minimum raises to 40.
    qreal content = qMax<qreal>(dotSide, measures.labelHeight + measures.detailHeight);
    content = qMax(content, measures.symbolSide);
    content = qMax(content, measures.modeWordHeight);
    if (measures.keycap)
        content = qMax(content, measures.keycap->height());
    return qMax<qreal>(slotMinimumHeight, content + 2 * slotVerticalPadding);
}

SlotGeometry slotGeometry(const SlotMeasures &measures, const QSizeF &size)
{
    SlotGeometry geometry;
    const qreal middle = size.height() / 2;
    auto centred = [middle](qreal left, qreal width, qreal height) {
        return QRectF(left, middle - height / 2, width, height);
    };

    // `x` walks from the left edge past each part that is present. With a keycap 20 wide, the
    // keycap starts at 7, the dot at 35 and the texts at 53; without one, the dot starts at 7.
    qreal x = slotHorizontalPadding;
    if (measures.keycap) {
        geometry.keycap = centred(x, measures.keycap->width(), measures.keycap->height());
        x += measures.keycap->width() + slotSpacing;
    }
    geometry.dot = centred(x, dotSide, dotSide);
    x += dotSide + slotSpacing;

    // The indicator keeps its width at the right edge; the texts take what is left before the
    // flexible space, which has the row's spacing on either side.
    const qreal wordPart = measures.modeWordWidth > 0 ? symbolWordGap + measures.modeWordWidth : 0;
    // Worked out from the right edge. In a row 200 wide with a symbol of 14 and a word of 30, the
    // word part is 34 and the symbol starts at 145; the word then starts at 163 and ends at 193, 7
    // short of the edge.
    const qreal indicatorLeft = size.width() - slotHorizontalPadding - measures.symbolSide - wordPart;
    geometry.symbol = centred(indicatorLeft, measures.symbolSide, measures.symbolSide);
    if (measures.modeWordWidth > 0)
        geometry.modeWord = centred(indicatorLeft + measures.symbolSide + symbolWordGap, measures.modeWordWidth,
                                    measures.modeWordHeight);

    // Two spacings are taken off, one for each side of the flexible space: with the indicator at
    // 145 and the texts at 53, 76 remains. In a row too narrow for its parts the width stops at
    // zero instead of going negative.
    const qreal textWidth = qMax<qreal>(0, indicatorLeft - 2 * slotSpacing - x);
    const qreal textTop = middle - (measures.labelHeight + measures.detailHeight) / 2;
    geometry.label = QRectF(x, textTop, textWidth, measures.labelHeight);
    geometry.detail = QRectF(x, textTop + measures.labelHeight, textWidth, measures.detailHeight);
    return geometry;
}

std::optional<QString> keyText(const KeyBindings &bindings, int index)
{
    return bindings.shortcutText(sendID(index));
}

std::optional<QString> oppositeKeyText(const KeyBindings &bindings, int index)
{
    return bindings.shortcutText(sendID(index) + QStringLiteral(".opposite"));
}

QString slotName(const DestinationSlotInputs &slot)
{
    if (slot.keyText)
        return *slot.keyText;
    return QStringLiteral("Slot ") + number(slot.index);
}

bool isUnavailable(const DestinationSlotInputs &slot)
{
    return hasState(slot, Kind::needsAccess) || hasState(slot, Kind::driveNotConnected) || hasState(slot, Kind::missing);
}

QString shortenedPath(const QString &path, const QString &homePath)
{
    // The home folder as a folder: "/home/bob" (a trailing separator left out), or "/".
    QString home = homePath;
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    // Without this return an unknown home would turn into the folder "/" below, and "/mnt/x" would
    // be shown as "~/mnt/x".
    if (home.isEmpty())
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The separator at the end is what keeps a sibling such as "/home/bob2" from matching. The
    // root already ends in one; a second would give "//", which "/music" does not start with.
    const QString folder = home == QLatin1String("/") ? home : home + QLatin1Char('/');
    if (path.startsWith(folder))
        return QStringLiteral("~/") + path.mid(folder.size());
    return path;
}

QString labelText(const DestinationSlotInputs &slot)
{
    return slot.slot ? slot.slot->label : QStringLiteral("Empty slot");
}

bool labelIsSemibold(const DestinationSlotInputs &slot)
{
    return isAssigned(slot);
}

ThemeColour labelColour(const DestinationSlotInputs &slot)
{
    return isAssigned(slot) && !isUnavailable(slot) ? ThemeColour::ink : ThemeColour::inkMuted;
}

QString detailText(const DestinationSlotInputs &slot, const QString &homePath)
{
    // A drag over the slot comes first, so even an unavailable slot says what the drop would do.
    // The empty check has to stay ahead of the last line, which reads the slot's path.
    if (slot.isTargeted)
        return isAssigned(slot) ? QStringLiteral("Drop to replace") : QStringLiteral("Drop to assign to this slot");
    if (!slot.slot)
        return QStringLiteral("Drop a folder or click to choose");
    if (hasState(slot, Kind::needsAccess))
        return QStringLiteral("Click to give Moravel access");
    if (hasState(slot, Kind::driveNotConnected))
        return QStringLiteral("Drive not connected");
    if (hasState(slot, Kind::missing))
        return QStringLiteral("Folder not found");
    return shortenedPath(slot.slot->path, homePath);
}

ThemeColour detailColour(const DestinationSlotInputs &slot)
{
    return slot.isTargeted ? ThemeColour::accentInk : ThemeColour::inkMuted;
}

Qt::TextElideMode detailElision(const DestinationSlotInputs &slot)
{
    // The head goes only from a path, whose end says most; a sentence keeps its beginning
    // ("Click to give …" rather than "…k to give Moravel access").
    const bool showsPath = isAssigned(slot) && !slot.isTargeted && !isUnavailable(slot);
    return showsPath ? Qt::ElideLeft : Qt::ElideRight;
}

QString symbolName(const DestinationSlotInputs &slot)
{
    // An empty slot and one that needs access share the folder symbol, and a click on either leads
    // to a request: choosing a folder or granting access.
    if (!slot.slot || hasState(slot, Kind::needsAccess))
        return QStringLiteral("folder");
    if (hasState(slot, Kind::driveNotConnected) || hasState(slot, Kind::missing))
        return QStringLiteral("externaldrive");
    return slot.slot->mode == TransferMode::copy ? QStringLiteral("doc.on.doc") : QStringLiteral("arrow.right.to.line");
}

std::optional<QString> modeWord(const DestinationSlotInputs &slot)
{
    if (!slot.slot || isUnavailable(slot))
        return std::nullopt;
    return slot.slot->mode == TransferMode::copy ? QStringLiteral("Copy") : QStringLiteral("Move");
}

ThemeColour modeColour(const DestinationSlotInputs &slot)
{
    // Only the full indicator of a usable slot takes the accent while targeted.
    if (modeWord(slot) && slot.isTargeted)
        return ThemeColour::accentInk;
    return ThemeColour::inkMuted;
}

qreal keycapOpacity(const DestinationSlotInputs &slot)
{
    return isUnavailable(slot) ? unavailableKeycapOpacity : 1.0;
}

SlotDot dot(const DestinationSlotInputs &slot)
{
    if (!slot.slot)
        return {true, 1.0};
    return {false, isUnavailable(slot) ? unavailableDotOpacity : 1.0};
}

std::optional<ThemeColour> fill(const DestinationSlotInputs &slot)
{
    if (slot.isTargeted)
        return ThemeColour::accentSoft;
    if (slot.isActive)
        return ThemeColour::rowSelected;
    if (slot.isHovered)
        return ThemeColour::rowHover;
    return std::nullopt;
}

SlotBorder border(const DestinationSlotInputs &slot)
{
    // The targeted outline comes before the assigned check, so an assigned slot, otherwise without
    // a border, gets one during a drag.
    if (slot.isTargeted)
        return {SlotBorder::Kind::solid, ThemeColour::accent, 1.5, 0};
    if (isAssigned(slot))
        return {};
    return {SlotBorder::Kind::dashed, slot.isHovered ? ThemeColour::controlBorder : ThemeColour::line, 1, 3};
}

QString helpText(const DestinationSlotInputs &slot)
{
    if (!slot.slot)
        return QStringLiteral("Drop a folder here or click to choose one for ") + slotName(slot);
    // The path is given in full here, unlike in the detail line. For a moving slot the second line
    // can read "Ctrl+3 sends here. Ctrl+Alt+3 does the opposite (copy)."
    QString text = slot.slot->path + QLatin1Char('\n');
    text += slot.keyText ? *slot.keyText + QStringLiteral(" sends here.") : QStringLiteral("No key sends here.");
    if (slot.oppositeKeyText) {
        text += QLatin1Char(' ') + *slot.oppositeKeyText + QStringLiteral(" does the opposite (")
                + (slot.slot->mode == TransferMode::move ? QStringLiteral("copy") : QStringLiteral("move"))
                + QStringLiteral(").");
    }
    return text;
}

QString accessibilityText(const DestinationSlotInputs &slot, const QString &homePath)
{
    if (!slot.slot)
        return slotName(slot) + QStringLiteral(" is empty. Drop a folder or click to choose");
    return slotName(slot) + QStringLiteral(", ") + slot.slot->label + QStringLiteral(", ") + detailText(slot, homePath);
}

SlotClick click(const DestinationSlotInputs &slot)
{
    if (!slot.slot)
        return SlotClick::chooseFolder;
    if (hasState(slot, Kind::needsAccess))
        return SlotClick::grantAccess;
    // Reached by usable slots and also by those whose drive or folder is not found; their folder
    // is changed from the menu or by a drop.
    return SlotClick::nothing;
}

std::vector<SlotMenuEntry> menu(const DestinationSlotInputs &slot)
{
    if (!slot.slot)
        return {item(QStringLiteral("Choose Folder…"), SlotMenuAction::chooseFolder)};
    // The picker and the separator keep the default action `chooseFolder`, so `kind` has to be
    // looked at before `action`. The picker's real actions sit in its two choices, of which the
    // slot's current mode is checked.
    SlotMenuEntry picker;
    picker.kind = SlotMenuEntry::Kind::picker;
    picker.title = QStringLiteral("Action");
    SlotMenuEntry move = item(QStringLiteral("Move"), SlotMenuAction::move);
    move.isChecked = slot.slot->mode == TransferMode::move;
    SlotMenuEntry copy = item(QStringLiteral("Copy"), SlotMenuAction::copy);
    copy.isChecked = slot.slot->mode == TransferMode::copy;
    picker.choices = {move, copy};
    SlotMenuEntry separator;
    separator.kind = SlotMenuEntry::Kind::separator;
    return {
        item(QStringLiteral("Change Folder…"), SlotMenuAction::chooseFolder),
        item(QStringLiteral("Rename…"), SlotMenuAction::rename),
        picker,
        item(QStringLiteral("Open Containing Folder"), SlotMenuAction::reveal, !isUnavailable(slot)),
        separator,
        item(QStringLiteral("Clear ") + slotName(slot), SlotMenuAction::clear),
    };
}

QString renameTitle(const DestinationSlotInputs &slot)
{
    return QStringLiteral("Rename ") + slotName(slot);
}

QString renameText(const DestinationSlotInputs &slot)
{
    // An empty result means the label is not a custom one, so the field does not open with it as
    // if the user had typed it.
    return slot.slot && slot.slot->hasCustomLabel ? slot.slot->label : QString();
}

QString dragText(int index)
{
    // Writes the zero-based index, not the displayed number: the slot shown as 3 is dragged as
    // "moravel-slot:2".
    return slotDragPrefix.toString() + QString::number(index);
}

std::optional<int> draggedSlot(QStringView text)
{
    if (!text.startsWith(slotDragPrefix))
        return std::nullopt;
    QStringView digits = text.mid(slotDragPrefix.size());
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    // Counted toward the sign's side so that the most negative int is in range.
    constexpr long long limit = std::numeric_limits<int>::max();
    long long magnitude = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // Checked after each digit, so `magnitude` stays far inside long long however long the
        // text is. "2147483648" is refused, while "-2147483648" passes because the negative side
        // reaches one further.
        if (magnitude > limit + (negative ? 1 : 0))
            return std::nullopt;
    }
    return int(negative ? -magnitude : magnitude);
}

SlotDrop drop(const QList<QUrl> &urls, const std::optional<QString> &text, int index)
{
    // A text that is present but is no slot drag still gets past this: the drop is taken and ends
    // as `nothing`, not as `refused`.
    if (urls.isEmpty() && !text)
        return {};
    if (!urls.isEmpty()) {
        const QUrl &first = urls.constFirst();
        if (first.isLocalFile())
            return {SlotDrop::Kind::folder, LocalPath::inProgramForm(first), -1};
    }
    const std::optional<int> source = text ? draggedSlot(*text) : std::nullopt;
    // `draggedSlot` accepts any int, so the range is checked here before the index can reach a
    // swap. A slot dropped on itself also changes nothing.
    if (!source || *source == index || *source < 0 || *source >= Destinations::slotCount)
        return {SlotDrop::Kind::nothing, {}, -1};
    return {SlotDrop::Kind::swap, {}, *source};
}

std::optional<QString> captionKeys(const KeyBindings &bindings)
{
    return bindings.sendKeysText();
}

std::optional<QString> trashKeyText(const KeyBindings &bindings)
{
    return bindings.shortcutText(QStringLiteral("trash"));
}

QString undoText(const KeyBindings &bindings)
{
    if (const std::optional<QString> key = bindings.shortcutText(QStringLiteral("undo")))
        return QStringLiteral("Undo ") + *key;
    return QStringLiteral("Undo");
}

QString legendAccessibilityText(const std::optional<QString> &trashKey, const QString &undo)
{
    return (trashKey ? *trashKey + QLatin1Char(' ') : QString()) + QStringLiteral("Trash, ") + undo;
}

int panelWidth(int baseWidth, qreal laidOutKeycap, qreal widestKeycap)
{
    // Rounded up so that a fraction of a point is not cut from the labels: a base of 300 with
    // keycaps of 41.2 against 30 gives 312. Narrower keycaps never shrink the panel below its
    // base.
    return baseWidth + int(std::ceil(std::max<qreal>(0, widestKeycap - laidOutKeycap)));
}

bool legendUndoWraps(qreal width, qreal leadingWidth, qreal undoWidth, qreal spacing)
{
    // An exact fit stays on one line: 100 + 8 + 60 wraps in a width of 167 but not in 168.
    return leadingWidth + spacing + undoWidth > width;
}

QString panelHelpText()
{
    // The remove key's text comes from `FixedKeys` and not from the bindings, which is why this
    // function takes none.
    return QStringLiteral("Drag a folder from the file manager onto any slot, or click an empty one to choose. "
                          "Right-click a slot to change, rename or clear it. ")
        + FixedKeys::remove() + QStringLiteral(" only removes tracks from the playlist.");
}

} // namespace DestinationSlotRules

} // namespace moravel
