/*
 * Divides its area into drop targets and turns a drop on one of them into a call with local files
 * and a mode. DropZones builds its DropZone children from ESR::dropZones and holds the state they
 * share, the targeted mode: their drag events write it, and targetedChanged makes them redraw. On
 * a drop, the zone accepts or ignores the event and then hands the addresses to its owner, which
 * takes the mark off, reads the Alt state and calls onDrop.
 */
#include "app/opening/DropZones.h"

#include "app/look/SymbolImage.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/opening/DropRules.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace moravel {

namespace ESR = EmptyStateRules;

DropZones::DropZones(OnDrop onDrop, QWidget *parent, OptionHeld optionHeld)
    : QWidget(parent)
    , m_onDrop(std::move(onDrop))
    , m_optionHeld(std::move(optionHeld))
{
    if (!m_optionHeld)
        // Read at the moment of the drop, from the keyboard itself.
        m_optionHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); };
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(ESR::zoneInset, ESR::zoneInset, ESR::zoneInset, ESR::zoneInset);
    stack->setSpacing(ESR::zoneSpacing);
    // Builds the zones for the initial m_isEmpty, which is true. setPlaylistEmpty(true) right
    // after construction therefore has nothing to do.
    rebuild();
}

void DropZones::setPlaylistEmpty(bool isEmpty)
{
    if (isEmpty == m_isEmpty)
        return;
    m_isEmpty = isEmpty;
    rebuild();
}

void DropZones::rebuild()
{
    QLayout *stack = layout();
    // takeAt gives up ownership of the item, so it is deleted here; that does not delete the
    // widget it wraps. A rebuild can be set off by onDrop while a zone is still inside its
    // dropEvent, so the widgets are hidden now and deleted later from the event loop.
    while (QLayoutItem *item = stack->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const ESR::DropZone &zone : ESR::dropZones(m_isEmpty)) {
        auto *view = new DropZone(*this, zone, this);
        if (zone.layout == ESR::ZoneLayout::strip)
            view->setFixedHeight(ESR::stripHeight);
        // A strip keeps its fixed height with stretch 0, and a zone with stretch 1 takes the
        // height that is left. The cast holds because the constructor installs a QVBoxLayout.
        static_cast<QVBoxLayout *>(stack)->addWidget(view, zone.layout == ESR::ZoneLayout::strip ? 0 : 1);
    }
}

std::vector<DropZone *> DropZones::zones() const
{
    // Reads the layout rather than the child widgets: zones that a rebuild has taken out are still
    // children until their deferred deletion, but are no longer in the layout.
    std::vector<DropZone *> zones;
    for (int i = 0; i < layout()->count(); ++i)
        if (auto *zone = qobject_cast<DropZone *>(layout()->itemAt(i)->widget()))
            zones.push_back(zone);
    return zones;
}

void DropZones::setTargeted(std::optional<OpenMode> zone)
{
    // Repeated reports of the same target end here, without a repaint or a signal.
    if (zone == m_targeted)
        return;
    m_targeted = zone;
    for (DropZone *view : zones())
        view->update();
    emit targetedChanged();
}

void DropZones::dropped(const QList<QUrl> &urls, OpenMode zoneMode)
{
    const QList<QUrl> files = DropRules::droppedFiles(urls);
    // Qt sends no leave event after a drop, so the mark has to come off here. That happens before
    // onDrop runs, and also when no local file was dropped.
    setTargeted(std::nullopt);
    const OpenMode mode = ESR::dropMode(zoneMode, m_optionHeld());
    if (m_onDrop)
        m_onDrop(files, mode);
}

void DropZones::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::overlayBg());
}

DropZone::DropZone(DropZones &owner, const ESR::DropZone &zone, QWidget *parent)
    : QWidget(parent)
    , m_owner(owner)
    , m_zone(zone)
{
    setAcceptDrops(true);
    m_symbol = new SymbolImage(zone.symbol, 16, ThemeColour::inkMuted, this);
    m_title = new ThemedLabel(zone.title, Theme::system15Semibold(), ThemeColour::ink, this);
    m_detail = new ThemedLabel(zone.detail, Theme::system11(), ThemeColour::inkMuted, this);
    QBoxLayout *content = zone.layout == ESR::ZoneLayout::tall ? static_cast<QBoxLayout *>(new QVBoxLayout(this))
                                                             : static_cast<QBoxLayout *>(new QHBoxLayout(this));
    content->setSpacing(8);
    content->addStretch(1);
    for (QWidget *part : std::initializer_list<QWidget *>{m_symbol, m_title, m_detail})
        content->addWidget(part, 0, Qt::AlignCenter);
    content->addStretch(1);
    showHighlight();
    // Each zone hears of every change of target, so the one losing the mark and the one gaining it
    // both recolour. The zone keeps a reference to its owner, which must outlive it; zones made by
    // rebuild are its children.
    connect(&owner, &DropZones::targetedChanged, this, &DropZone::showHighlight);
}

bool DropZone::isHighlighted() const
{
    // An empty optional equals no mode, so without a target no zone is highlighted.
    return m_owner.targeted() == m_zone.mode;
}

QString DropZone::titleText() const
{
    return m_title->text();
}

QString DropZone::detailText() const
{
    return m_detail->text();
}

void DropZone::showHighlight()
{
    const ThemeColour ink = isHighlighted() ? ThemeColour::accentInk : ThemeColour::inkMuted;
    m_symbol->setColour(ink);
    m_detail->setColour(ink);
    update();
}

void DropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool highlighted = isHighlighted();
    // The border lies inside the edge: inset by half its width.
    const qreal lineWidth = highlighted ? 1.5 : 1.0;
    // A pen is centred on its path, so half of it would fall outside the widget and be cut off. At
    // width 1.5 the path moves in by 0.75 on each side, and the radius shrinks by the same 0.75 to
    // keep the border's outer curve on the corner of the fill.
    const QRectF edge = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const qreal radius = ESR::zoneCornerRadius - lineWidth / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlighted ? Theme::accentSoft() : Theme::surfaceRaised());
    painter.drawRoundedRect(QRectF(rect()), ESR::zoneCornerRadius, ESR::zoneCornerRadius);

    QPen pen(highlighted ? Theme::accent() : Theme::controlBorder(), lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!highlighted)
        // 4 points on, 4 off, in units of the line's width.
        pen.setDashPattern({4 / lineWidth, 4 / lineWidth});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(edge, radius, radius);
}

void DropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // Ignoring the enter event tells Qt that this widget does not want the drag, so the move and
    // drop events need no such check of their own.
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_owner.setTargeted(m_zone.mode);
}

void DropZone::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    // The rule gets the current target as well as this zone's mode, so a leave does not simply
    // clear whatever is marked.
    m_owner.setTargeted(ESR::targetedAfterLeave(m_owner.targeted(), m_zone.mode));
    QWidget::dragLeaveEvent(event);
}

void DropZone::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Accepted only when something can be opened; the owner hears of every drop.
    if (DropRules::droppedFiles(urls).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
    m_owner.dropped(urls, m_zone.mode);
}

} // namespace moravel
