/*
 * Builds the destinations column and its legend, and hands each slot view the inputs it is drawn
 * from. A new `DestinationsValue` enters through `setValue`, which splits it into a caption, one
 * set of inputs for each slot and the legend's texts, then fits the width to the keycaps that
 * result. The value itself is not stored; only the base width is kept, since the final width
 * depends on both and either may change alone. The legend measures itself with the same fonts and
 * gaps it paints with, so the layout gives it a second line exactly when painting uses one.
 */
#include "app/destinations/DestinationsPanel.h"

#include "app/destinations/DestinationSlotView.h"
#include "app/look/Hairline.h"
#include "app/look/Keycap.h"
#include "app/look/SectionLabel.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace DSR = DestinationSlotRules;

namespace {

// Used both for measuring and for painting the legend; the two must agree or the wrapping would be
// decided for another width than the one drawn.
constexpr int legendSpacing = 8;
constexpr int legendDot = 10;

// A widget laid in its place with margins of its own (left, top, right, bottom).
QWidget *inset(QWidget *content, int left, int top, int right, int bottom)
{
    // Made without a parent: the box takes over `content` through its layout, and is itself taken
    // over by the layout it is added to.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(content);
    return box;
}

} // namespace

// ---- legend

DestinationsLegend::DestinationsLegend(QWidget *parent) : QWidget(parent)
{
    // As high as its width needs: one line, or two when the undo text goes under the rest.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the layout ask `heightForWidth` for the height, in place of relying on the one-line
    // size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Mouse events pass through to the widget beneath, as if the legend were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DestinationsLegend::setTexts(std::optional<QString> trashKey, QString undo)
{
    // Each new panel value arrives here, mostly with the same texts; returning early saves a
    // layout pass.
    if (trashKey == m_trashKey && undo == m_undo)
        return;
    m_trashKey = std::move(trashKey);
    m_undo = std::move(undo);
    setAccessibleName(DSR::legendAccessibilityText(m_trashKey, m_undo));
    // A longer text or a keycap that comes or goes can change the number of lines, so the height
    // has to be asked for again.
    updateGeometry();
    update();
}

// Follows the steps of `x` in `paintEvent`, without the gap after the word. With a keycap 24 wide
// and a word of 34 it gives 10 + 8 + 34 + 24 + 8 = 84.
qreal DestinationsLegend::leadingWidth() const
{
    qreal width = legendDot + legendSpacing + QFontMetricsF(Theme::system12Semibold()).horizontalAdvance(QStringLiteral("Trash"));
    if (m_trashKey)
        width += Keycap::sizeFor(*m_trashKey, false).width() + legendSpacing;
    return width;
}

qreal DestinationsLegend::lineHeight() const
{
    // The tallest of the dot, both fonts and the keycap, so all of them can be centred on one
    // line.
    qreal height = qMax<qreal>(legendDot, QFontMetricsF(Theme::system12Semibold()).height());
    height = qMax(height, QFontMetricsF(Theme::system11()).height());
    if (m_trashKey)
        height = qMax<qreal>(height, Keycap::sizeFor(*m_trashKey, false).height());
    return height;
}

// The single place where one line or two is decided: `heightForWidth` and `paintEvent` both ask
// it, so the height given fits what is drawn.
bool DestinationsLegend::undoWraps(int width) const
{
    return DSR::legendUndoWraps(width, leadingWidth(), QFontMetricsF(Theme::system11()).horizontalAdvance(m_undo),
                              legendSpacing);
}

QSize DestinationsLegend::sizeHint() const
{
    // The width at which everything fits on one line; narrower widths are dealt with by
    // `heightForWidth`.
    const qreal width = leadingWidth() + legendSpacing + QFontMetricsF(Theme::system11()).horizontalAdvance(m_undo);
    return {int(std::ceil(width)), int(std::ceil(lineHeight()))};
}

QSize DestinationsLegend::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

int DestinationsLegend::heightForWidth(int width) const
{
    if (!undoWraps(width))
        return int(std::ceil(lineHeight()));
    // The first line, a gap of 2 and the undo text below: a line of 20 and a text of 14 make 36.
    return int(std::ceil(lineHeight() + 2 + QFontMetricsF(Theme::system11()).height()));
}

void DestinationsLegend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool wraps = undoWraps(width());
    // On one line the parts are centred in the whole height, even if the layout gives more than
    // needed; when wrapped, they keep to the first line and leave the rest to the undo text.
    const qreal line = wraps ? lineHeight() : height();
    const qreal middle = line / 2.0;
    qreal x = 0;
    if (m_trashKey) {
        const QSize key = Keycap::sizeFor(*m_trashKey, false);
        Keycap::paint(painter, QRectF(x, middle - key.height() / 2.0, key.width(), key.height()), *m_trashKey, false);
        x += key.width() + legendSpacing;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::danger());
    painter.drawEllipse(QRectF(x, middle - legendDot / 2.0, legendDot, legendDot));
    x += legendDot + legendSpacing;

    const QString trash = QStringLiteral("Trash");
    const QFontMetricsF trashMetrics(Theme::system12Semibold());
    painter.setFont(Theme::system12Semibold());
    painter.setPen(Theme::ink());
    // Rounded up so that a fractional text width does not cut off the last letter.
    const qreal trashWidth = std::ceil(trashMetrics.horizontalAdvance(trash));
    painter.drawText(QRectF(x, 0, trashWidth, line), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, trash);
    x += trashWidth + legendSpacing;

    // The undo text keeps to the right edge: beside the rest when it fits, else under it.
    painter.setFont(Theme::system11());
    painter.setPen(Theme::inkMuted());
    // When wrapped, the undo text gets the full width and all the height below the first line.
    // Beside the rest it gets what is left, held at 0 so a very narrow legend does not produce a
    // negative width.
    const QRectF undoRect = wraps ? QRectF(0, line, width(), height() - line) : QRectF(x, 0, qMax<qreal>(0, width() - x), line);
    const QString undo = QFontMetricsF(Theme::system11()).elidedText(m_undo, Qt::ElideRight, undoRect.width());
    painter.drawText(undoRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, undo);
}

// ---- panel

DestinationsPanel::DestinationsPanel(QWidget *parent)
    : QWidget(parent)
    , m_captionKeys(new Keycap(QString(), true))
    , m_scroll(new QScrollArea)
    , m_legend(new DestinationsLegend)
    , m_help(new ThemedLabel(DSR::panelHelpText(), Theme::system11(), ThemeColour::inkMuted))
{
    setObjectName(QStringLiteral("DestinationsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(2);

    auto *caption = new QWidget;
    auto *captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(8, 0, 8, 4);
    captionRow->setSpacing(8);
    captionRow->addWidget(new SectionLabel(QStringLiteral("DESTINATIONS")));
    captionRow->addStretch(1);
    captionRow->addWidget(m_captionKeys);
    column->addWidget(caption);

    // The home folder is looked up once: slot paths below it are shortened from it.
    const QString home = FileName::pathOf(FolderAccess::homeFolder());
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    for (int i = 0; i < Destinations::slotCount; ++i) {
        // Created in index order, which is also the order on screen. The array holds plain
        // pointers for quick access; the widgets belong to the content widget once they are in its
        // layout.
        m_slots[size_t(i)] = new DestinationSlotView(i, home);
        stack->addWidget(m_slots[size_t(i)]);
    }
    stack->addWidget(inset(new Hairline, 8, 4, 8, 4));
    stack->addWidget(inset(m_legend, 8, 4, 8, 4));
    m_help->setWordWrap(true);
    stack->addWidget(inset(m_help, 8, 16, 8, 0));
    stack->addStretch(1);

    // The column's own surface shows through the scroll area.
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so long labels are elided in the slots and
    // there is nothing to scroll sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);

    // Puts the caption, slots and legend into a defined empty state with the default keys. It must
    // come after the slots are made, since `setValue` goes through all of them; the width is left
    // alone because no base width is set yet.
    setValue({.destinations = {},
              .slotStates = std::vector<std::optional<DestinationSlot::Resolution>>(Destinations::slotCount),
              .activeSlot = std::nullopt,
              .keys = KeyBindings::defaults()});
}

void DestinationsPanel::setCallbacks(const DestinationSlotCallbacks &callbacks)
{
    for (DestinationSlotView *slot : m_slots)
        slot->setCallbacks(callbacks);
}

DestinationSlotView &DestinationsPanel::slotView(int index) const
{
    // `at` checks the range, and a negative index turns into a huge one, so both -1 and an index
    // past the end throw instead of reading outside the array.
    return *m_slots.at(size_t(index));
}

void DestinationsPanel::setReducesMotion(bool reduces)
{
    for (DestinationSlotView *slot : m_slots)
        slot->setReducesMotion(reduces);
}

DestinationSlotInputs DestinationsPanel::slotInputs(const DestinationsValue &value, int index)
{
    DestinationSlotInputs inputs;
    inputs.index = index;
    inputs.slot = value.destinations.slot(index);
    const auto &states = value.slotStates;
    // The list of states may be shorter than the number of slots; a slot beyond its end keeps an
    // unset state. The sign is tested first, because the cast would turn a negative index into a
    // large positive one.
    if (index >= 0 && size_t(index) < states.size())
        inputs.state = states[size_t(index)];
    // With no active slot the optional is empty and equals no index, so the flag is false.
    inputs.isActive = value.activeSlot == index;
    inputs.keyText = DSR::keyText(value.keys, index);
    inputs.oppositeKeyText = DSR::oppositeKeyText(value.keys, index);
    return inputs;
}

void DestinationsPanel::setValue(const DestinationsValue &value)
{
    const KeyBindings &keys = value.keys;
    const std::optional<QString> sendKeys = DSR::captionKeys(keys);
    // Without send keys that can be shown the keycap gets an empty text and is hidden, so no empty
    // cap is left in the caption.
    m_captionKeys->setText(sendKeys.value_or(QString()));
    m_captionKeys->setVisible(sendKeys.has_value());
    for (int i = 0; i < Destinations::slotCount; ++i)
        m_slots[size_t(i)]->setInputs(slotInputs(value, i));
    m_legend->setTexts(DSR::trashKeyText(keys), DSR::undoText(keys));
    // Has to come last: it measures the key texts the slots were given just above.
    applyWidth();
}

void DestinationsPanel::setBaseWidth(int width)
{
    m_baseWidth = width;
    applyWidth();
}

void DestinationsPanel::applyWidth()
{
    // Until `setBaseWidth` has given a positive width, the panel's width is left to the layout.
    if (m_baseWidth <= 0)
        return;
    // Stays 0 when no slot has a key.
    qreal widest = 0;
    for (const DestinationSlotView *slot : m_slots) {
        if (slot->inputs().keyText)
            widest = std::max<qreal>(widest, Keycap::sizeFor(*slot->inputs().keyText, false).width());
    }
    // Two digits are about as wide as a modifier sign and a digit.
    const qreal laidOut = Keycap::sizeFor(QStringLiteral("99"), false).width();
    // Fixes the width both ways, so the surrounding layout can neither stretch nor squeeze the
    // column. The base width is kept apart from the result, so repeated calls do not add up.
    setFixedWidth(DSR::panelWidth(m_baseWidth, laidOut, widest));
}

void DestinationsPanel::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::surface());
}

} // namespace moravel
