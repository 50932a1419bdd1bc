/*
 * Lays out the toolbar and forwards clicks to its owner. Clicks on the list's buttons go to the
 * replaceable callbacks, while theme and settings go to the actions fixed at construction. A click
 * changes no switch face here: the owner passes the new state back through setValue, which takes
 * labels and checked state from ToolbarRules.
 */
#include "app/toolbar/WindowToolbar.h"

#include "app/look/FixedKeys.h"
#include "app/look/QuietButton.h"
#include "app/look/SwitchButton.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/nowplaying/PlaybackSwitches.h"
#include "app/toolbar/FilterField.h"
#include "app/toolbar/ToolbarRules.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>

namespace moravel {

namespace {

// The settings link: the symbol in `Theme::inkMuted` in a 28-point square, without a hover
// state.
class SettingsLink : public QAbstractButton {
public:
    SettingsLink()
    {
        // A click here leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(QuietButton::side, QuietButton::side);
        setToolTip(QStringLiteral("Settings (") + FixedKeys::settings() + QLatin1Char(')'));
        setAccessibleName(QStringLiteral("Settings"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (isDown())
            painter.setOpacity(0.6);
        Symbols::paint(painter, rect(), QStringLiteral("slider.horizontal.3"), QuietButton::symbolSize, Theme::inkMuted());
    }
};

} // namespace

WindowToolbar::WindowToolbar(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_filter(new FilterField)
    , m_grouping(new SwitchButton(QString(), QString()))
    , m_destinations(new SwitchButton(QString(), QString()))
    , m_open(new QuietButton(QStringLiteral("folder"),
                             QStringLiteral("Open a folder or audio files (") + FixedKeys::open() + QLatin1Char(')')))
    , m_compact(new QuietButton(QStringLiteral("rectangle.compress.vertical"),
                                QStringLiteral("Compact mode (") + FixedKeys::compact() + QLatin1Char(')')))
    , m_theme(new QuietButton(QStringLiteral("circle.lefthalf.filled"), QStringLiteral("Switch theme")))
    , m_settings(new SettingsLink)
{
    setObjectName(QStringLiteral("WindowToolbar"));
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Three columns, the outer two equally wide, so the filter stays in the middle.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 0, 8, 0);
    grid->setHorizontalSpacing(8);
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The braced list needs a single element type, hence the casts; m_settings is already held as
    // a plain QWidget. The order here is the order on screen.
    for (QWidget *button : {static_cast<QWidget *>(m_grouping), static_cast<QWidget *>(m_destinations),
                            static_cast<QWidget *>(m_open), static_cast<QWidget *>(m_compact),
                            static_cast<QWidget *>(m_theme), m_settings})
        row->addWidget(button);
    grid->addWidget(m_filter, 0, 1, Qt::AlignCenter);
    grid->addWidget(buttons, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    // The left column holds no widget, so equal stretch alone would let it shrink further than the
    // buttons' column in a narrow window. If the buttons ask for 180 points, the left is kept at
    // 180 or more as well. The hint is read after the row is filled, since an empty row would
    // report too little.
    grid->setColumnMinimumWidth(0, buttons->sizeHint().width());

    // Makes a click handler from a pointer to a member of Callbacks. The member is looked up at
    // click time, so callbacks set after construction, or replaced later, take effect without
    // connecting again; an empty one is skipped.
    const auto ask = [this](std::function<void()> Callbacks::*callback) {
        return [this, callback] {
            if (m_callbacks.*callback)
                (m_callbacks.*callback)();
        };
    };
    connect(m_grouping, &QAbstractButton::clicked, this, ask(&Callbacks::toggleGrouping));
    connect(m_destinations, &QAbstractButton::clicked, this, ask(&Callbacks::toggleDestinations));
    connect(m_open, &QAbstractButton::clicked, this, ask(&Callbacks::open));
    connect(m_compact, &QAbstractButton::clicked, this, ask(&Callbacks::toggleCompact));
    connect(m_theme, &QAbstractButton::clicked, this, [this] {
        if (m_actions.toggleAppearance)
            m_actions.toggleAppearance();
    });
    // The member is typed as QWidget because SettingsLink is local to this source file; the cast
    // gives back the base class that has the clicked signal.
    connect(static_cast<QAbstractButton *>(m_settings), &QAbstractButton::clicked, this, [this] {
        if (m_actions.openSettings)
            m_actions.openSettings();
    });

    // Both switches were created with empty strings, so this gives them their off faces until the
    // owner sets a value.
    setValue({});
}

void WindowToolbar::setValue(Value value)
{
    showFace(*m_grouping, ToolbarRules::groupingSwitch(value.groupsByAlbum));
    showFace(*m_destinations, ToolbarRules::destinationsSwitch(value.showsDestinations));
}

void WindowToolbar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Only the exposed part is filled, which is enough because the fill is one flat colour.
    painter.fillRect(event->rect(), Theme::surfaceRaised());
}

} // namespace moravel
