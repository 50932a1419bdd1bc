/*
 * Arranges the track text, the playlist items, the chip and the key hints in one row, and drops
 * leading hints when the row gets too narrow. The setters only change the child widgets; a changed
 * size or visibility then comes back as a layout request, and that, like a resize, runs the
 * fitting. The stored hint list and the widgets in the hint row are replaced together, so both
 * keep the same order and count.
 */
#include "app/statusbar/StatusBar.h"

#include "app/about/UpdateChip.h"
#include "app/look/Keycap.h"
#include "app/look/OneLineText.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/statusbar/ClearPlaylistButton.h"
#include "app/statusbar/WaveformProgress.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <initializer_list>

namespace moravel {

namespace SBR = StatusBarRules;

namespace {

// A small keycap and what the key does, read as one element.
QWidget *hintView(const SBR::KeyHint &hint)
{
    auto *view = new QWidget;
    // The name sits on the container, so keys and label are announced together.
    view->setAccessibleName(hint.keys + QLatin1Char(' ') + hint.label);
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Keycap(hint.keys, true));
    row->addWidget(new ThemedLabel(hint.label, Theme::system11(), ThemeColour::inkMuted));
    return view;
}

} // namespace

StatusBar::StatusBar(Updater *updater, QWidget *parent)
    : QWidget(parent)
    , m_text(new OneLineText(Theme::system11(), ThemeColour::inkMuted))
    , m_clear(new ClearPlaylistButton)
    , m_progress(new WaveformProgress)
    , m_hintRow(new QHBoxLayout)
{
    setObjectName(QStringLiteral("StatusBar"));
    // Promises Qt that each paint covers the whole exposed area, so paintEvent has to fill all of
    // the event's rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(SBR::barHeight);
    auto *row = new QHBoxLayout(this);
    // The 1 at the top keeps the items clear of the hairline that paintEvent draws there.
    row->setContentsMargins(16, 1, 16, 0);
    row->setSpacing(16);
    // Preferred lets the text shrink below its hint, so it gives way before the items of fixed
    // width do.
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_text, 0);
    row->addWidget(m_clear);
    row->addWidget(m_progress);
    // Pushes the rest to the right edge, never closer than 16 points.
    row->addSpacerItem(new QSpacerItem(16, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The chip stays null without an updater, so its users have to check it, as fitHints does.
    if (updater) {
        m_chip = new UpdateChip(*updater);
        row->addWidget(m_chip);
    }
    m_hintRow->setContentsMargins(0, 0, 0, 0);
    m_hintRow->setSpacing(16);
    row->addLayout(m_hintRow);

    // The callback is looked up at the click, so it may be set or replaced after construction, or
    // left out.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_onClear)
            m_onClear();
    });
    // Starts with the clear button and the progress hidden, until a playlist is reported.
    setPlaylistCounts(0, 0);
}

void StatusBar::setTrackText(const QString &text)
{
    m_text->setText(text);
}

void StatusBar::setPlaylistCounts(int ready, int total)
{
    // A negative total is raised to 0 first; cast directly it would wrap to a huge unsigned count
    // and show the items.
    const bool shows = SBR::showsPlaylistItems(std::size_t(std::max(total, 0)));
    m_clear->setVisible(shows);
    m_progress->setVisible(shows);
    if (shows)
        m_progress->setCounts(ready, total);
}

void StatusBar::setKeyBindings(const KeyBindings &keys)
{
    std::vector<SBR::KeyHint> hints = SBR::keyHints(keys);
    // Equal hints keep their widgets, so bindings that change only other actions cost no rebuild.
    if (hints == m_hints)
        return;
    m_hints = std::move(hints);
    // takeAt hands over the layout item alone; the widget remains a child of the bar, so both are
    // deleted here.
    while (QLayoutItem *item = m_hintRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SBR::KeyHint &hint : m_hints)
        m_hintRow->addWidget(hintView(hint));
}

void StatusBar::fitHints()
{
    // Every item but the track text (which is cut first) keeps its width, 16 points apart;
    // the flexible space keeps at least 16.
    constexpr int spacing = 16;
    const QMargins margins = layout()->contentsMargins();
    // Two margins and three gaps: with the playlist items hidden and no chip this is 16 + 16 + 48
    // = 80, which leaves 320 points for hints in a bar 400 wide.
    int fixed = margins.left() + margins.right() + spacing + spacing + spacing;
    for (QWidget *item : std::initializer_list<QWidget *>{m_clear, m_progress, m_chip}) {
        // A hidden item takes up neither width nor a gap. isHidden reads the item's own state, so
        // this also works before the window is shown.
        if (item && !item->isHidden())
            fixed += item->sizeHint().width() + spacing;
    }
    std::vector<int> widths;
    // Hidden hints are measured too, so they can return when the bar widens.
    for (int i = 0; i < m_hintRow->count(); ++i)
        widths.push_back(m_hintRow->itemAt(i)->widget()->sizeHint().width());
    const std::size_t first = SBR::firstShownHint(widths, width() - fixed, spacing);
    for (int i = 0; i < m_hintRow->count(); ++i) {
        QWidget *hint = m_hintRow->itemAt(i)->widget();
        const bool shows = std::size_t(i) >= first;
        // True just when the state has to change: hidden but due to show, or shown but due to
        // hide.
        if (hint->isHidden() == shows)
            hint->setVisible(shows);
    }
}

std::size_t StatusBar::shownHintCount() const
{
    std::size_t count = 0;
    for (int i = 0; i < m_hintRow->count(); ++i)
        count += m_hintRow->itemAt(i)->widget()->isHidden() ? 0 : 1;
    return count;
}

void StatusBar::resizeEvent(QResizeEvent *event)
{
    fitHints();
    QWidget::resizeEvent(event);
}

bool StatusBar::event(QEvent *event)
{
    // An item that came, went or changed its width (the progress text, the chip) asks for a
    // new layout: the hints are fitted again before it is done.
    if (event->type() == QEvent::LayoutRequest)
        fitHints();
    return QWidget::event(event);
}

void StatusBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Theme::surfaceRaised());
    // Drawn after the fill, which would otherwise cover it.
    painter.fillRect(QRect(0, 0, width(), 1), Theme::line());
}

} // namespace moravel
