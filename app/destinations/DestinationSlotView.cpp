/*
 * Draws one destination row and turns clicks, drags, drops and menu choices on it into calls
 * through callbacks that its owner sets. Input handed in through `setInputs` is merged with the
 * row's own targeted and hovered flags in `m_inputs`; `DSR` functions then derive texts, colours,
 * border and geometry from that one value, both for measuring and for painting. The highlight
 * alone is kept apart, in `m_activeLevel`, which an animation moves between 0 and 1. A left press
 * is remembered in `m_pressedAt` and ends as either a click or a drag, never both. Results of
 * slower work come back to the main thread before they reach a callback.
 */
#include "app/destinations/DestinationSlotView.h"

#include "app/look/Keycap.h"
#include "app/look/PlainToolTip.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "core/access/Destinations.h"
#include "platform/FileStatus.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace moravel {

namespace DSR = DestinationSlotRules;

namespace {

// Wide enough for a label and a short path beside the mode indicator; the panel sets the width.
constexpr int preferredWidth = 264;

// Measuring and painting both take the label font from here, so the height reserved for the label
// is that of the weight drawn.
const QFont &labelFont(const DestinationSlotInputs &inputs)
{
    return DSR::labelIsSemibold(inputs) ? Theme::system12Semibold() : Theme::system12();
}

// Rounded up to a whole point, so that a fractional font height never leaves a line box a little
// too short for its text.
qreal lineHeight(const QFont &font)
{
    return std::ceil(QFontMetricsF(font).height());
}

// A rounded rectangle `inset` points inside `rect`, so that a line of twice that width lies
// wholly within the shape.
QPainterPath roundedInside(const QRectF &rect, qreal inset)
{
    QPainterPath path;
    // The radius shrinks with the inset so that the inner curve stays concentric with the outer
    // one; an inset larger than the corner radius gives square corners instead of a negative
    // radius.
    const qreal radius = qMax<qreal>(0, DSR::cornerRadius - inset);
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    return path;
}

} // namespace

DestinationSlotView::DestinationSlotView(int index, QString homePath, QWidget *parent)
    : QWidget(parent)
    , m_homePath(std::move(homePath))
    , m_activeFade(new QVariantAnimation(this))
{
    // The index is set only here: `setInputs` puts it back whatever it is handed, so a slot keeps
    // its number for life.
    m_inputs.index = index;
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_activeFade->setDuration(DSR::activeFadeMs);
    m_activeFade->setEasingCurve(QEasingCurve::OutCubic);
    // Each step of the fade is stored before the repaint, because `paintEvent` reads
    // `m_activeLevel` and not the animation.
    connect(m_activeFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &level) {
        m_activeLevel = level.toReal();
        update();
    });
    // Gives the tooltip, the accessible name and the height their first values, before the first
    // `setInputs`.
    inputsChanged();
}

DestinationSlotView::~DestinationSlotView() = default;

void DestinationSlotView::setInputs(const DestinationSlotInputs &inputs)
{
    // The view's own fields are copied into the new value before the comparison. Otherwise a
    // caller, which leaves them at their defaults, would switch off the hover or the drag
    // highlight on each update, and equal inputs would look changed.
    DestinationSlotInputs next = inputs;
    next.index = m_inputs.index;
    next.isTargeted = m_inputs.isTargeted;
    next.isHovered = m_inputs.isHovered;
    if (next == m_inputs)
        return;
    // Must be compared before the next line overwrites the old inputs.
    const bool activeChanged = next.isActive != m_inputs.isActive;
    m_inputs = std::move(next);
    if (activeChanged) {
        const qreal target = m_inputs.isActive ? 1.0 : 0.0;
        // A fade still running would go on writing `m_activeLevel` over the value set below.
        m_activeFade->stop();
        if (m_reducesMotion || !isVisible()) {
            m_activeLevel = target;
        } else {
            // Starts from the level now shown, not from the opposite end: a highlight switched off
            // while at 0.4 fades from 0.4 to 0 without a jump.
            m_activeFade->setStartValue(m_activeLevel);
            m_activeFade->setEndValue(target);
            m_activeFade->start();
        }
    }
    inputsChanged();
}

void DestinationSlotView::setReducesMotion(bool reduces)
{
    // Only read when `isActive` next changes; a fade already running plays to its end.
    m_reducesMotion = reduces;
}

// Brings everything derived from `m_inputs` up to date. Whoever changes a field that can alter a
// text or a size has to call it, as the layout and the tooltip do not look at the inputs
// themselves.
void DestinationSlotView::inputsChanged()
{
    // Paths and labels are the user's: the tooltip shows them as typed, never as markup.
    PlainToolTip::set(*this, DSR::helpText(m_inputs));
    setAccessibleName(DSR::accessibilityText(m_inputs, m_homePath));
    setMinimumHeight(int(std::ceil(DSR::slotHeight(measures()))));
    // The size hint is computed from the inputs, so the layout has to be told to ask for it again.
    updateGeometry();
    update();
}

// Sizes of the parts for `DSR::slotHeight` and `DSR::slotGeometry`. The fonts and the symbol size
// must be those used in `paintEvent`, or the parts would be drawn into boxes made for others.
// Without a key or a mode word the matching sizes keep their defaults.
SlotMeasures DestinationSlotView::measures() const
{
    SlotMeasures m;
    if (m_inputs.keyText)
        m.keycap = QSizeF(Keycap::sizeFor(*m_inputs.keyText, false));
    m.labelHeight = lineHeight(labelFont(m_inputs));
    m.detailHeight = lineHeight(Theme::system11());
    m.symbolSide = Symbols::extent(DSR::symbolPointSize);
    if (const std::optional<QString> word = DSR::modeWord(m_inputs)) {
        m.modeWordWidth = std::ceil(QFontMetricsF(Theme::system11()).horizontalAdvance(*word));
        m.modeWordHeight = lineHeight(Theme::system11());
    }
    return m;
}

QSize DestinationSlotView::sizeHint() const
{
    return {preferredWidth, int(std::ceil(DSR::slotHeight(measures())))};
}

QSize DestinationSlotView::minimumSizeHint() const
{
    // No minimum width: the label and the detail line are elided when the row is narrow, so only
    // the height is insisted on.
    return {0, int(std::ceil(DSR::slotHeight(measures())))};
}

// Paints from back to front: fill, border, keycap, dot, label, detail line, then the mode symbol
// and its word. Nothing here changes state, so it may run at any time.
void DestinationSlotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();

    // The fill: the highlight after a send fades over whatever lies under it, unless a drag
    // is over the slot, whose fill always shows.
    DestinationSlotInputs unlit = m_inputs;
    // The base fill is asked for as if the slot were not active, since the highlight is laid on
    // separately by its level. With the real flag the full highlight would appear at once and the
    // fade would not show.
    unlit.isActive = false;
    std::optional<QColor> fill;
    if (const std::optional<ThemeColour> base = DSR::fill(unlit))
        fill = Theme::colour(*base);
    if (!m_inputs.isTargeted && m_activeLevel > 0) {
        // Over a base colour the highlight is mixed in by the level; with no base it is drawn
        // alone at that opacity, so at level 0.5 it is half transparent.
        const QColor &lit = Theme::rowSelected();
        fill = fill ? Theme::mix(*fill, lit, m_activeLevel) : Theme::withOpacity(lit, m_activeLevel);
    }
    if (fill)
        painter.fillPath(roundedInside(bounds, 0), *fill);

    const SlotBorder border = DSR::border(m_inputs);
    if (border.kind != SlotBorder::Kind::none) {
        QPen pen(Theme::colour(border.colour), border.width);
        // Qt counts dash lengths in pen widths, not points: a dash of 4 with a width of 2 has to
        // be passed as 2.
        if (border.kind == SlotBorder::Kind::dashed)
            pen.setDashPattern({border.dash / border.width, border.dash / border.width});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so insetting by half its width keeps the whole line inside
        // the widget, where it is not clipped.
        painter.drawPath(roundedInside(bounds, border.width / 2));
    }

    const SlotGeometry g = DSR::slotGeometry(measures(), bounds.size());

    if (m_inputs.keyText) {
        // Opacity applies to everything painted afterwards, hence the return to 1 once the keycap
        // is done.
        painter.setOpacity(DSR::keycapOpacity(m_inputs));
        Keycap::paint(painter, g.keycap, *m_inputs.keyText, false);
        painter.setOpacity(1);
    }

    const SlotDot dot = DSR::dot(m_inputs);
    if (dot.isRing) {
        constexpr qreal ringWidth = 1.5;
        QPen pen(Theme::controlBorder(), ringWidth);
        // Dashes and gaps of 2 points, given in pen widths: 2 / 1.5 is about 1.33. The circle is
        // inset by 0.75 so the ring has the same outer size as the filled dot.
        pen.setDashPattern({2 / ringWidth, 2 / ringWidth});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal inset = ringWidth / 2;
        painter.drawEllipse(g.dot.adjusted(inset, inset, -inset, -inset));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Theme::crate(m_inputs.index), dot.opacity));
        painter.drawEllipse(g.dot);
    }

    // The elided text is measured with the same font the painter draws with; `g.label.width()` is
    // what the geometry leaves for it.
    const QFont &label = labelFont(m_inputs);
    painter.setFont(label);
    painter.setPen(Theme::colour(DSR::labelColour(m_inputs)));
    painter.drawText(g.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(label).elidedText(DSR::labelText(m_inputs), Qt::ElideRight, g.label.width()));

    painter.setFont(Theme::system11());
    // Which end of the detail text gives way to the ellipsis depends on the inputs, so the rules
    // choose the elision along with the text.
    painter.setPen(Theme::colour(DSR::detailColour(m_inputs)));
    painter.drawText(g.detail, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(Theme::system11())
                         .elidedText(DSR::detailText(m_inputs, m_homePath), DSR::detailElision(m_inputs), g.detail.width()));

    const QColor &mode = Theme::colour(DSR::modeColour(m_inputs));
    Symbols::paint(painter, g.symbol, DSR::symbolName(m_inputs), DSR::symbolPointSize, mode);
    // Drawn without eliding, because `measures()` has already reported the full width of this word
    // to the geometry.
    if (const std::optional<QString> word = DSR::modeWord(m_inputs)) {
        painter.setPen(mode);
        painter.drawText(g.modeWord, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *word);
    }
}

void DestinationSlotView::setTargeted(bool targeted)
{
    if (m_inputs.isTargeted == targeted)
        return;
    m_inputs.isTargeted = targeted;
    // Takes the full route, unlike a hover, so the tooltip, accessible name and height follow the
    // drag state too.
    inputsChanged();
}

void DestinationSlotView::setHovered(bool hovered)
{
    if (m_inputs.isHovered == hovered)
        return;
    m_inputs.isHovered = hovered;
    // A hover only repaints: the tooltip, the accessible name and the height are not worked out
    // again.
    update();
}

void DestinationSlotView::followPointer()
{
    // A menu, a drag or an alert holds the pointer while it is open, and the slot hears no
    // leave when the pointer ends up elsewhere: ask where it is now.
    setHovered(isVisible() && rect().contains(mapFromGlobal(QCursor::pos())));
}

void DestinationSlotView::changeEvent(QEvent *event)
{
    // Back from a chooser or another window: the pointer may have left meanwhile.
    if (event->type() == QEvent::ActivationChange)
        followPointer();
    QWidget::changeEvent(event);
}

void DestinationSlotView::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void DestinationSlotView::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void DestinationSlotView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressedAt = event->position().toPoint();
    // Accepting the press makes this widget the one that receives the moves and the release that
    // belong to it.
    event->accept();
}

void DestinationSlotView::mouseMoveEvent(QMouseEvent *event)
{
    // Both are needed: the press has to have begun on this slot, and the left button has to be
    // still down.
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton))
        return;
    // Distance is the sum of both axes: with a start distance of 10, a move of 6 across and 5 down
    // makes 11 and starts a drag, while 6 and 3 still counts as a click.
    if ((event->position().toPoint() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    startDrag();
}

void DestinationSlotView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressedAt) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the click runs, so that whatever a callback opens does not find a press still
    // pending. A release outside the row cancels the click.
    m_pressedAt.reset();
    if (rect().contains(event->position().toPoint()))
        runClick();
}

// The rules decide from the inputs what a click means. A callback that was not set makes the click
// do nothing.
void DestinationSlotView::runClick()
{
    switch (DSR::click(m_inputs)) {
    case SlotClick::chooseFolder:
        if (m_callbacks.chooseFolder)
            m_callbacks.chooseFolder(index());
        break;
    case SlotClick::grantAccess:
        if (m_callbacks.grantAccess)
            m_callbacks.grantAccess(index());
        break;
    case SlotClick::nothing:
        break;
    }
}

void DestinationSlotView::startDrag()
{
    // Read before the reset below. Without a press the hot spot falls back to the top left corner.
    const QPoint hotSpot = m_pressedAt.value_or(QPoint());
    // The press has become a drag: with it forgotten, a later release cannot count as a click.
    m_pressedAt.reset();
    auto *data = new QMimeData;
    // The index travels as plain text; the slot it is dropped on reads it back through `DSR::drop`
    // in `takeDrop`.
    data->setText(DSR::dragText(index()));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The drag image is the row as it looks now, held at the point that was pressed, so it seems
    // to be lifted in place.
    drag->setPixmap(grab());
    drag->setHotSpot(hotSpot);
    // Runs its own event loop and returns only once the drag has ended, which is why the pointer
    // is looked up afterwards.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    followPointer();
}

void DestinationSlotView::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu = makeMenu();
    QPointer<DestinationSlotView> self(this);
    menu->exec(event->globalPos());
    // An entry may have opened a chooser or an alert; the slot may even be gone.
    if (self)
        followPointer();
}

std::unique_ptr<QMenu> DestinationSlotView::makeMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    auto add = [this](QMenu &into, const SlotMenuEntry &entry) {
        QAction *action = into.addAction(entry.title);
        action->setEnabled(entry.isEnabled);
        // Copied by value, because `entry` refers into a list that is gone by the time the action
        // is triggered.
        const SlotMenuAction what = entry.action;
        connect(action, &QAction::triggered, this, [this, what] { runMenuAction(what); });
        return action;
    };
    for (const SlotMenuEntry &entry : DSR::menu(m_inputs)) {
        switch (entry.kind) {
        case SlotMenuEntry::Kind::item:
            add(*menu, entry);
            break;
        case SlotMenuEntry::Kind::separator:
            menu->addSeparator();
            break;
        case SlotMenuEntry::Kind::picker: {
            QMenu *picker = menu->addMenu(entry.title);
            // An action group is exclusive by default, so checking one choice unchecks the others.
            // It belongs to the submenu and goes with it.
            auto *group = new QActionGroup(picker);
            for (const SlotMenuEntry &choice : entry.choices) {
                QAction *action = add(*picker, choice);
                action->setCheckable(true);
                action->setChecked(choice.isChecked);
                group->addAction(action);
            }
            break;
        }
        }
    }
    return menu;
}

// Renaming is the one action handled here, as it first needs a text from the user; the others go
// straight to the callbacks, with move and copy sharing `setMode`.
void DestinationSlotView::runMenuAction(SlotMenuAction action)
{
    switch (action) {
    case SlotMenuAction::chooseFolder:
        if (m_callbacks.chooseFolder)
            m_callbacks.chooseFolder(index());
        break;
    case SlotMenuAction::rename:
        openRenameAlert();
        break;
    case SlotMenuAction::move:
        if (m_callbacks.setMode)
            m_callbacks.setMode(index(), TransferMode::move);
        break;
    case SlotMenuAction::copy:
        if (m_callbacks.setMode)
            m_callbacks.setMode(index(), TransferMode::copy);
        break;
    case SlotMenuAction::reveal:
        if (m_callbacks.reveal)
            m_callbacks.reveal(index());
        break;
    case SlotMenuAction::clear:
        if (m_callbacks.clear)
            m_callbacks.clear(index());
        break;
    }
}

void DestinationSlotView::openRenameAlert()
{
    // One alert at a time: the guarded pointer becomes null by itself when the closed dialog is
    // deleted, and only then can another open.
    if (m_renameAlert)
        return;
    // Set before the field exists, so accepting without typing hands back the text the alert
    // opened with.
    m_newLabel = DSR::renameText(m_inputs);

    auto *alert = new QDialog(window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setWindowTitle(DSR::renameTitle(m_inputs));
    auto *layout = new QVBoxLayout(alert);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    auto *title = new ThemedLabel(DSR::renameTitle(m_inputs), Theme::systemFont(13, QFont::DemiBold), ThemeColour::ink);
    layout->addWidget(title);
    auto *message = new ThemedLabel(QStringLiteral("Leave it empty to use the folder's name."), Theme::system12(),
                                    ThemeColour::inkMuted);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto *field = new QLineEdit(m_newLabel);
    field->setObjectName(QStringLiteral("label"));
    field->setPlaceholderText(QStringLiteral("Label"));
    field->setMinimumWidth(260);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *rename = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    // Keeps Return on Rename, even when Cancel has the focus.
    cancel->setAutoDefault(false);
    rename->setDefault(true);
    layout->addSpacing(4);
    layout->addWidget(buttons);

    // The typed text is kept in the slot, so the accept handler below needs no pointer to the
    // field.
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { m_newLabel = text; });
    connect(buttons, &QDialogButtonBox::accepted, alert, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, alert, &QDialog::reject);
    const int slot = index();
    connect(alert, &QDialog::accepted, this, [this, slot] {
        if (m_callbacks.relabel)
            m_callbacks.relabel(slot, m_newLabel);
    });

    // `finished` comes after accepting and cancelling alike, so the hover is put right in both
    // cases.
    connect(alert, &QDialog::finished, this, [this] { followPointer(); });

    m_renameAlert = alert;
    // Returns at once, unlike `exec()`, so the lines after it run while the alert is showing.
    alert->open();
    field->setFocus();
    // With the old label selected, typing replaces it.
    field->selectAll();
}

// The answer tells whether the drop is taken, not whether it changed anything: `nothing` is taken
// without effect, and a folder is reported as taken before the disk has been asked.
bool DestinationSlotView::takeDrop(const QMimeData &data)
{
    const std::optional<QString> text = data.hasText() ? std::optional<QString>(data.text()) : std::nullopt;
    const SlotDrop drop = DSR::drop(data.urls(), text, index());
    switch (drop.kind) {
    case SlotDrop::Kind::refused:
        return false;
    case SlotDrop::Kind::nothing:
        break;
    case SlotDrop::Kind::swap:
        swapWith(drop.source);
        break;
    case SlotDrop::Kind::folder: {
        // Whether it is a folder is the disk's to say: asked off the main thread, and the
        // answer comes back only to a slot that is still there.
        QPointer<DestinationSlotView> self(this);
        const QUrl folder = drop.folder;
        // The worker gets copies of the URL and the index, so it touches no member of the slot.
        const int slot = index();
        QThreadPool::globalInstance()->start([self = std::move(self), folder, slot]() mutable {
            const std::optional<FileStatus> status = FileStatus::of(folder.toLocalFile());
            // A path that cannot be read, or that is a plain file, ends here without any message.
            if (!status || !status->isDirectory())
                return;
            // Posted to the application object, which lives on the main thread and outlasts the
            // slot. The guarded pointer is only carried through the worker and is first tested on
            // the main thread, where widgets are deleted.
            QMetaObject::invokeMethod(
                qApp,
                [self = std::move(self), folder, slot] {
                    if (self && self->m_callbacks.assign)
                        self->m_callbacks.assign(folder, slot);
                },
                Qt::QueuedConnection);
        });
        break;
    }
    }
    return true;
}

void DestinationSlotView::swapWith(int source)
{
    if (m_callbacks.swap)
        m_callbacks.swap(source, index());
}

void DestinationSlotView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Only the kinds of data are checked here, so the row can light up for a drop that `takeDrop`
    // will later refuse.
    if (!data || !(data->hasUrls() || data->hasText())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void DestinationSlotView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void DestinationSlotView::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the drag highlight has to be cleared here as
    // well.
    setTargeted(false);
    if (event->mimeData() && takeDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace moravel
