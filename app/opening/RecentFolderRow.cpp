/*
 * Shows one recent folder as a clickable row. The constructor asks recentRowLook once and builds
 * the symbol and labels from the answer; nothing here updates them later, so a new judgement needs
 * a new row. The text labels let the mouse through to the button, whose click hands the stored
 * folder to the callback. Painting here covers the hover backdrop only, and the child widgets draw
 * the rest.
 */
#include "app/opening/RecentFolderRow.h"

#include "app/look/ControlPainting.h"
#include "app/look/PlainToolTip.h"
#include "app/look/SymbolImage.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace moravel {

RecentFolderRow::RecentFolderRow(const RecentFolder &folder, bool isReachable, const QString &place,
                                 std::function<void(const RecentFolder &)> open, QWidget *parent)
    : QAbstractButton(parent)
    , m_folder(folder)
    , m_reachable(isReachable)
    , m_open(std::move(open))
{
    setFocusPolicy(Qt::NoFocus);
    PlainToolTip::set(*this, folder.path);
    setAccessibleName(EmptyStateRules::recentName(folder.path));
    const EmptyStateRules::RecentRowLook look = EmptyStateRules::recentRowLook(folder.trackCount, isReachable);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(12);
    // The symbol stays muted in both states; the look's colour goes to the name alone.
    m_symbol = new SymbolImage(look.symbol, 13, ThemeColour::inkMuted, this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_name = new ThemedLabel(EmptyStateRules::recentName(folder.path), Theme::system12Semibold(), look.nameColour, this);
    m_place = new ThemedLabel(place, Theme::system11(), ThemeColour::inkMuted, this);
    for (ThemedLabel *label : {m_name, m_place}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A long name gives way before the count does.
        label->setMinimumWidth(0);
        // Ignored makes the layout disregard the text's own width, so a long name or place cannot
        // push the count out of the row.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    // The flexible gap before the count: at least 8 points, besides the spacing either side.
    row->addSpacing(8);

    m_detail = new ThemedLabel(look.detail, Theme::system11(), ThemeColour::inkMuted, this);
    m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_detail, 0, Qt::AlignVCenter);

    // Lets a screen reader tell the count, or why the row is disabled.
    setAccessibleDescription(look.detail);
    setEnabled(look.isEnabled);
    // A disabled button emits no click, and the check on m_reachable holds even if other code
    // enables the row. The folder passed on is the row's own copy.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_reachable && m_open)
            m_open(m_folder);
    });
}

QString RecentFolderRow::nameText() const
{
    return m_name->text();
}

QString RecentFolderRow::placeText() const
{
    return m_place->text();
}

QString RecentFolderRow::detailText() const
{
    return m_detail->text();
}

QString RecentFolderRow::symbol() const
{
    return m_symbol->symbol();
}

QSize RecentFolderRow::sizeHint() const
{
    // Both sizes come from the layout, in which the name and place count no width.
    return layout()->sizeHint();
}

QSize RecentFolderRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void RecentFolderRow::enterEvent(QEnterEvent *event)
{
    // paintEvent reads this flag, so each change has to be followed by update().
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RecentFolderRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RecentFolderRow::paintEvent(QPaintEvent *)
{
    if (!m_hovered)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlPainting::backdrop(painter, QRectF(rect()), cornerRadius, Theme::rowHover());
}

} // namespace moravel
