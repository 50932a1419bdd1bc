/*
 * Shows a column of sections beside a single pane and swaps the pane when another section is
 * chosen. A click on a row reaches setSection(), which records the section, marks the rows and
 * puts a new pane from the constructor's factory in place of the old one. The rows' marks are
 * derived from m_section, and m_items has the order of PR::allSections, so one index serves both.
 * Each showing first fits the window to its screen.
 */
#include "app/preferences/SettingsWindow.h"

#include "app/look/Hairline.h"
#include "app/look/Theme.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace moravel {

namespace PR = PreferencesRules;

namespace {

constexpr int itemPaddingX = 10;
constexpr int itemPaddingY = 6;

QFont itemFont(bool semibold)
{
    QFont font = Theme::system13();
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    return font;
}

// The sidebar's column on `Theme::bg`.
class Sidebar : public QWidget {
public:
    Sidebar()
    {
        setFixedWidth(PR::sidebarWidth);
        setObjectName(QStringLiteral("sidebar"));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::bg()); }
};

} // namespace

SidebarItem::SidebarItem(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarItem::setOn(bool on)
{
    // Painting reads m_isOn, not the checked state. setChecked() emits toggled() but never
    // clicked(), so the click handler can call this without starting itself again.
    m_isOn = on;
    // The selected trait for assistive tools.
    setChecked(on);
    update();
}

QSize SidebarItem::sizeHint() const
{
    // Measured in the semibold font whatever the state, so choosing a row does not change the size
    // it asks for.
    const QFontMetrics metrics(itemFont(true));
    return {metrics.horizontalAdvance(text()) + 2 * itemPaddingX, metrics.height() + 2 * itemPaddingY};
}

void SidebarItem::paintEvent(QPaintEvent *)
{
    const PR::SidebarLook look = PR::sidebarLook(m_isOn, m_hovered);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    painter.setFont(itemFont(look.isSemibold));
    painter.setPen(look.ink);
    const QRect textRect = rect().adjusted(itemPaddingX, itemPaddingY, -itemPaddingX, -itemPaddingY);
    // The painter's metrics are read after setFont(), so the text is shortened for the weight it
    // is drawn in.
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

void SidebarItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

SettingsWindow::SettingsWindow(MakePane makePane, QWidget *parent)
    : QWidget(parent)
    , m_makePane(std::move(makePane))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *sidebar = new Sidebar;
    auto *stack = new QVBoxLayout(sidebar);
    stack->setContentsMargins(8, 12, 8, 12);
    stack->setSpacing(2);
    for (SettingsSection section : PR::allSections) {
        auto *item = new SidebarItem(PR::title(section));
        // A checkable button flips its mark before clicked() arrives. Clicking the chosen row
        // would leave it unchecked; setOn(true) restores it and setSection() then returns early.
        // On another row the mark is first taken back, then set by setSection().
        connect(item, &QAbstractButton::clicked, this, [this, section, item] {
            // The button's own check mark follows the section, not the click.
            item->setOn(m_section == section);
            setSection(section);
        });
        stack->addWidget(item);
        m_items.push_back(item);
    }
    stack->addStretch(1);
    row->addWidget(sidebar);
    row->addWidget(new VerticalHairline);

    // The factory must return a new widget on each call, never null, because setSection() deletes
    // the pane it replaces. Without a factory the pane is blank.
    m_pane = m_makePane ? m_makePane(m_section) : new QWidget;
    row->addWidget(m_pane, 1);
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setOn(PR::allSections[i] == m_section);

    setMinimumSize(PR::idealSize);
    resize(PR::idealSize);
}

void SettingsWindow::setSection(SettingsSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setOn(PR::allSections[i] == section);
    QWidget *fresh = m_makePane ? m_makePane(section) : new QWidget;
    // The layout hands back the item that held the old pane; it is ours to free.
    delete layout()->replaceWidget(m_pane, fresh);
    static_cast<QHBoxLayout *>(layout())->setStretchFactor(fresh, 1);
    // The old pane goes at once, not on a later turn of the event loop, so setSection() must not
    // be called from a handler of a widget inside it.
    delete m_pane;
    m_pane = fresh;
    // A widget added to a parent that is already visible stays hidden until it is shown.
    m_pane->show();
}

void SettingsWindow::fitToScreen()
{
    const QScreen *screen = window()->screen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize();
    QWidget *top = window();
    // The minimums are lowered before the resize, which could not go below them otherwise. Both
    // need it, as the constructor gave this widget the ideal size as its own minimum. With 1280 ×
    // 680 available, a 1040 × 720 window becomes 1040 × 680.
    top->setMinimumSize(PR::minimumSize(available));
    setMinimumSize(PR::minimumSize(available));
    if (top->width() > available.width() || top->height() > available.height())
        top->resize(top->size().boundedTo(available));
}

void SettingsWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::surface());
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    // Done at each showing, since the window may have come to another screen in the meantime.
    fitToScreen();
    QWidget::showEvent(event);
}

} // namespace moravel
