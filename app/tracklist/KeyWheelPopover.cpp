/*
 * Shows one key's mixing partners twice in a popup, as a wheel and as a sentence. The key is fixed
 * at construction, while the energy boost setting is read anew by refresh(), which gives both
 * views the same partners and then fits the height. refresh() runs at construction, when the
 * setting changes, and in showAt(), which places the popover by its current size before showing
 * it. The first hiding reports the closing.
 */
#include "app/tracklist/KeyWheelPopover.h"

#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/tracklist/KeyWheel.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

constexpr double infoPointSize = 11;

} // namespace

// The settings are held by reference and must outlive the popover. The layout is built before the
// closing refresh(), so that the first height can be worked out from it.
KeyWheelPopover::KeyWheelPopover(const CamelotKey &key, UserDefaults &defaults, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_key(key)
    , m_defaults(defaults)
    , m_wheel(new KeyWheel(this))
    , m_sentence(new ThemedLabel(QString(), Theme::system12Semibold(), ThemeColour::ink, this))
    , m_info(new QLabel(this))
{
    setObjectName(QStringLiteral("KeyWheelPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(popoverWidth);

    m_wheel->setFixedSize(wheelSide, wheelSide);
    m_wheel->setMarked(key);
    m_sentence->setWordWrap(true);
    m_sentence->setObjectName(QStringLiteral("KeyWheelSentence"));
    m_info->setObjectName(QStringLiteral("KeyWheelInfo"));
    m_info->setToolTip(tips().join(QLatin1Char('\n')));
    m_info->setAccessibleName(QStringLiteral("How keys mix"));
    m_info->setAccessibleDescription(tips().join(QLatin1Char(' ')));
    refreshSymbol();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(m_wheel, 0, Qt::AlignHCenter);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(m_sentence, 1, Qt::AlignTop);
    row->addWidget(m_info, 0, Qt::AlignTop);
    column->addLayout(row);

    // Passing this as the context ends the connection with the popover, so the lambda cannot run
    // on a deleted one.
    connect(&defaults, &UserDefaults::changed, this, [this](const QString &changed) {
        if (changed == SettingKey::mixEnergyBoost)
            refresh();
    });
    refresh();
}

bool KeyWheelPopover::energyBoost() const
{
    return m_defaults.boolean(SettingKey::mixEnergyBoost);
}

QString KeyWheelPopover::sentence() const
{
    return m_sentence->text();
}

void KeyWheelPopover::refresh()
{
    const bool boost = energyBoost();
    const std::vector<CamelotKey> partners = CamelotKey::compatibleKeys(m_key, boost);
    // The partner list begins with the key itself, so the marked segment is lit too.
    m_wheel->setLit(QSet<CamelotKey>(partners.begin(), partners.end()));
    m_sentence->setText(mixSentence(m_key, boost));
    // The sentence may take another line: the popover grows or shrinks to its content.
    if (layout()) {
        // The width is fixed and the wrapped sentence's height depends on it, so the height is
        // asked for that width. It has to be right by the end of this call, because showAt()
        // positions the popover by size().
        layout()->activate();
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(popoverWidth)
                                                         : layout()->totalSizeHint().height();
        resize(popoverWidth, height);
    }
}

void KeyWheelPopover::refreshSymbol()
{
    const double side = Symbols::extent(infoPointSize);
    m_info->setPixmap(Symbols::pixmap(QStringLiteral("info.circle"), infoPointSize, Theme::inkMuted(), devicePixelRatioF()));
    m_info->setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
}

void KeyWheelPopover::showAt(const QRect &anchor)
{
    refresh();
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.center() - QPoint(2000, 2000), QSize(4000, 4000));
    move(placement(anchor, size(), area));
    show();
}

QString KeyWheelPopover::mixSentence(const CamelotKey &key, bool energyBoost)
{
    std::vector<CamelotKey> partners = CamelotKey::compatibleKeys(key, energyBoost);
    if (!partners.empty())
        partners.erase(partners.begin()); // the key itself
    QStringList names;
    for (const CamelotKey &partner : partners)
        names.push_back(partner.description());
    QString list;
    if (names.size() == 1) {
        list = names.front();
    } else if (!names.isEmpty()) {
        const QString last = names.takeLast();
        list = names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    }
    return key.description() + QStringLiteral(" mixes with ") + list + QLatin1Char('.');
}

const QStringList &KeyWheelPopover::tips()
{
    static const QStringList all{
        QStringLiteral("Same key: the cleanest blend."),
        QStringLiteral("One number up or down: a small lift, or a calmer turn."),
        QStringLiteral("A and B of one number: the same notes, a darker or brighter mood."),
        QStringLiteral("Two numbers up: a bigger lift (energy boost). Keep the blend short, melodies can clash."),
        QStringLiteral("Get the tempo close first. Detected keys can be wrong, so trust your ears."),
    };
    return all;
}

QPoint KeyWheelPopover::placement(const QRect &anchor, QSize size, const QRect &screen)
{
    // QRect's right and bottom are the last pixels inside, hence each + 1. Take a 300 by 360
    // popover and a 40 by 20 anchor at (100, 700) on a 1440 by 800 screen at the origin: x is 120
    // - 150 = -30, held to 0; y is 720, which would end at 1080, so it becomes 700 - 360 = 340. If
    // neither side has room, it starts below and is pushed up over the anchor. The max is applied
    // last, so an oversized popover keeps its left and top edges on screen.
    int x = anchor.x() + anchor.width() / 2 - size.width() / 2;
    int y = anchor.bottom() + 1;
    if (y + size.height() > screen.bottom() + 1 && anchor.top() - size.height() >= screen.top())
        y = anchor.top() - size.height();
    x = std::max(std::min(x, screen.right() + 1 - size.width()), screen.left());
    y = std::max(std::min(y, screen.bottom() + 1 - size.height()), screen.top());
    return {x, y};
}

void KeyWheelPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surfaceRaised());
    painter.setPen(QPen(Theme::line(), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-wide pen on the outermost pixels; on the bare rectangle
    // half of the line would fall outside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void KeyWheelPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Hiding is what counts as closing here, and the flag keeps a second hide event from emitting
    // the signal again.
    if (!m_closed) {
        m_closed = true;
        emit closed();
    }
}

void KeyWheelPopover::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange) {
        // The symbol is a pixmap with its colour baked in, so it has to be made again; the frame
        // reads its colours while painting and needs only a repaint.
        refreshSymbol();
        update();
    }
    QFrame::changeEvent(event);
}

} // namespace moravel
