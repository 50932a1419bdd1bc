/*
 * Measures and paints one toast card with its Undo button. setToast() stores the toast and runs
 * measure(), which fixes the card size, the column width and the wrapped title; painting and the
 * rectangles read these results. It does not resize the widget: the owner must follow with
 * setGeometry(geometryFor(...)), and the resize then moves the button. The widget is larger than
 * the card by the shadow's reach, so positions are converted between the two by geometryFor() and
 * cardTopLeft().
 */
#include "app/look/ToastView.h"

#include "app/look/Keycap.h"
#include "app/look/OneLineText.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace L = ToastLayout;

namespace {

// The title as the layout takes it: its line breaks as line separators.
QString titleText(QString title)
{
    // The pair goes first: taken one character at a time, "\r\n" would become two separators and
    // leave an empty line.
    title.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    for (QChar &c : title) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QChar::LineSeparator;
    }
    return title;
}

// Lays out `layout` in lines `width` wide (none: unbounded), breaking between words and
// inside a word only when it does not fit on a line of its own; returns the height and the
// widest line.
QSizeF layOut(QTextLayout &layout, std::optional<qreal> width)
{
    QTextOption option(Qt::AlignLeft);
    // Without a width only line separators end a line, which gives the title's unwrapped size.
    option.setWrapMode(width ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    qreal y = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what breaks the line, so its height and natural width can be read
        // only after this. The natural width is that of the text itself, not the 1e6 it was
        // offered.
        line.setLineWidth(width.value_or(1e6));
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

// Three box blurs over the alpha channel come close to a Gaussian of the same radius.
void blurAlpha(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // The box reaches this far to each side of a pixel: radius 12 gives 6, an average over 13
    // pixels.
    const int box = std::max(1, radius / 2);
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            // Finds the alpha byte of pixel i along the current row or column: four bytes a pixel,
            // with alpha last in memory on little-endian machines.
            auto at = [&](int i) -> uchar & {
                return horizontal ? image.scanLine(o)[i * 4 + 3] : image.scanLine(i)[o * 4 + 3];
            };
            // The averages overwrite the image, so the sums read from this copy of the unblurred
            // line.
            for (int i = 0; i < inner; ++i)
                line[i] = at(i);
            // The window starts centred on pixel 0; where it hangs over an end, the end pixel is
            // counted again.
            int sum = 0;
            for (int i = -box; i <= box; ++i)
                sum += line[std::clamp(i, 0, inner - 1)];
            for (int i = 0; i < inner; ++i) {
                at(i) = uchar(sum / (2 * box + 1));
                // Slides the window by one pixel instead of adding it up anew, so the cost does
                // not grow with the radius. With box 6 at i = 10 the sum covers 4 to 16; adding 17
                // and dropping 4 makes it right for 11.
                sum += line[std::min(i + box + 1, inner - 1)] - line[std::max(i - box, 0)];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

// The card's shadow for a card size, kept once made: black at 30 %, blurred, drawn 8 down.
const QPixmap &shadowFor(QSize card, qreal dpr)
{
    // Shared by all cards, so repaints at an unchanged size, such as for progress, skip the blur.
    // The scale is part of the key because the pixels differ with it.
    static QHash<QString, QPixmap> shadows;
    const QString key = QStringLiteral("%1x%2@%3").arg(card.width()).arg(card.height()).arg(dpr);
    auto it = shadows.find(key);
    if (it != shadows.end())
        return *it;
    const int margin = L::shadowBlur;
    const QSize size(card.width() + 2 * margin, card.height() + 2 * margin);
    // Premultiplied black: only the alpha channel carries the shape, so blurring it is enough.
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before blurAlpha() writes to the same pixels.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(255 * L::shadowOpacity)));
        p.drawRoundedRect(QRectF(margin, margin, card.width(), card.height()), L::cardRadius, L::cardRadius);
    }
    // The blur counts device pixels, so the radius is scaled: 12 becomes 24 at a ratio of 2.
    blurAlpha(image, int(std::lround(L::shadowBlur * dpr)));
    // Black premultiplied: colour channels are 0, so only alpha needed the blur.
    if (shadows.size() > 64)
        shadows.clear();
    // Clearing comes before the insert, so the returned entry is alive. A later call may clear or
    // move it, so callers should draw it at once and not keep the reference.
    return *shadows.insert(key, QPixmap::fromImage(image));
}

QSize undoSize()
{
    // Both the button's sizeHint() and the card's measure() use this, so the card reserves just
    // the room the button takes.
    const QFontMetrics metrics(Theme::system12Semibold());
    const QSize keycap = Keycap::sizeFor(L::undoKey, true);
    return {L::undoButtonWidth(metrics.horizontalAdvance(L::undoTitle), keycap.width()),
            L::undoButtonHeight(metrics.height(), keycap.height())};
}

} // namespace

// ---- ToastUndoButton

ToastUndoButton::ToastUndoButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_keycap(new Keycap(L::undoKey, true, this))
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setText(L::undoTitle);
    setAccessibleName(L::undoTitle);
    // Clicks on the keycap fall through to the button beneath it.
    m_keycap->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

QSize ToastUndoButton::sizeHint() const
{
    return undoSize();
}

void ToastUndoButton::resizeEvent(QResizeEvent *)
{
    // The keycap stands against the right padding; paintEvent() derives the room for the text from
    // its x.
    const QSize keycap = m_keycap->sizeHint();
    m_keycap->setGeometry(width() - L::undoPaddingH - keycap.width(), (height() - keycap.height()) / 2,
                          keycap.width(), keycap.height());
}

void ToastUndoButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToastUndoButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToastUndoButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentSoft());
        painter.drawRoundedRect(QRectF(rect()), L::undoRadius, L::undoRadius);
    }
    painter.setFont(Theme::system12Semibold());
    painter.setPen(Theme::accentInk());
    // The text gets what lies between the left padding and the gap before the keycap: in a button
    // 92 wide with a keycap of 40 at x 44, that is 44 - 6 - 8 = 30.
    const QRect textRect(L::undoPaddingH, 0, m_keycap->x() - L::undoSpacing - L::undoPaddingH, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, L::undoTitle);
}

// ---- ToastView

ToastView::ToastView(const Toast &toast, std::function<void(const QUuid &)> onUndo, QWidget *parent)
    : QWidget(parent)
    , m_toast(toast)
    , m_undo(new ToastUndoButton(this))
{
    // The margin around the card must let the host show through the shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // The id is read from m_toast at the click, so it is that of the toast last set. An empty
    // callback makes the click do nothing.
    connect(m_undo, &QAbstractButton::clicked, this, [this, onUndo = std::move(onUndo)] {
        if (onUndo)
            onUndo(m_toast.id);
    });
    setToast(toast);
}

void ToastView::setToast(const Toast &toast)
{
    // Stored first, because measure() reads the toast from the member.
    m_toast = toast;
    m_undo->setVisible(toast.canUndo);
    const ToastLayout::Look look = ToastLayout::look(toast);
    // One accessibility element for the whole card: its symbol's meaning and its texts.
    setAccessibleName(toast.detail ? toast.title + QStringLiteral(", ") + *toast.detail : toast.title);
    setAccessibleDescription(look.isWarning ? QStringLiteral("Warning") : QString());
    measure();
    update();
}

void ToastView::measure()
{
    const QFontMetrics detail(Theme::system11());
    const int undoWidth = m_toast.canUndo ? undoSize().width() : 0;
    const int undoHeight = m_toast.canUndo ? undoSize().height() : 0;
    L::Measures measures;
    // The title's widest line, as it would stand unwrapped.
    m_titleLayout.setText(titleText(m_toast.title));
    m_titleLayout.setFont(Theme::system12Semibold());
    // Rounded up, since a column even a fraction too narrow would wrap a title that fits: 200.3
    // asks for 201.
    measures.titleWidth = int(std::ceil(layOut(m_titleLayout, std::nullopt).width()));
    measures.detailWidth = m_toast.detail ? detail.horizontalAdvance(OneLineText::oneLine(*m_toast.detail)) : 0;
    measures.undoWidth = undoWidth;
    const int cardWidth = L::cardWidth(L::contentWidth(measures));
    m_columnWidth = L::columnWidth(cardWidth, undoWidth);
    // This second pass must come last: it leaves in m_titleLayout the wrapped lines that
    // paintEvent() draws. A title 500 wide without a button, for example, gets a 440 wide card and
    // is wrapped at 384. The column can shrink to 0, hence the minimum of 1.
    m_titleHeight = int(std::ceil(layOut(m_titleLayout, qreal(std::max(1, m_columnWidth))).height()));
    const int column = L::columnHeight(m_titleHeight, m_toast.detail ? detail.height() : 0, m_toast.progress.has_value());
    m_cardSize = QSize(cardWidth, L::cardHeight(column, undoHeight));
}

QRect ToastView::geometryFor(QPoint cardTopLeft) const
{
    // A 300 × 51 card at (250, 486) gets a 324 × 75 widget at (238, 482).
    return {cardTopLeft.x() - L::shadowLeft, cardTopLeft.y() - L::shadowTop,
            m_cardSize.width() + L::shadowLeft + L::shadowRight, m_cardSize.height() + L::shadowTop + L::shadowBottom};
}

QPoint ToastView::cardTopLeft() const
{
    // The inverse of geometryFor() for the position, so a motion can start from where the card
    // stands now.
    return pos() + QPoint(L::shadowLeft, L::shadowTop);
}

QRect ToastView::cardRect() const
{
    // In the widget's own coordinates, and taken from the measured size rather than from the
    // widget's current one.
    return {L::shadowLeft, L::shadowTop, m_cardSize.width(), m_cardSize.height()};
}

QRect ToastView::columnRect() const
{
    const QRect card = cardRect();
    const int column = L::columnHeight(m_titleHeight, m_toast.detail ? QFontMetrics(Theme::system11()).height() : 0,
                                       m_toast.progress.has_value());
    const int left = card.left() + L::paddingLeading + L::badgeSide + L::rowSpacing;
    // Centred in the card, as the badge or the button may be taller than the texts.
    return {left, card.top() + (card.height() - column) / 2, m_columnWidth, column};
}

void ToastView::setOpacity(qreal opacity)
{
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    // The effect draws the card and its button through a layer; it is only there while the
    // card fades.
    if (m_opacity < 1) {
        // One effect serves the whole fade; the widget owns it once it is set.
        if (!m_fade) {
            m_fade = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(m_fade);
        }
        m_fade->setOpacity(m_opacity);
    } else if (m_fade) {
        setGraphicsEffect(nullptr); // deletes it
        // Without this the next fade would use the deleted effect.
        m_fade = nullptr;
    }
}

QString ToastView::shownDetail() const
{
    if (!m_toast.detail)
        return {};
    // Shortened from the same single-line text that measure() took the width of, so a detail that
    // fits the column stays whole.
    return QFontMetrics(Theme::system11()).elidedText(OneLineText::oneLine(*m_toast.detail), Qt::ElideMiddle, m_columnWidth);
}

qreal ToastView::progressFillWidth() const
{
    return m_toast.progress ? L::fillWidth(*m_toast.progress, m_columnWidth) : 0;
}

void ToastView::resizeEvent(QResizeEvent *)
{
    if (m_toast.canUndo) {
        const QRect card = cardRect();
        const QSize undo = m_undo->size();
        // QRect::right() is one less than left plus width, hence the + 1. In a card 358 wide a
        // button of 90 lands at x 272, which is 12 past the end of the 200 wide column.
        m_undo->move(card.right() + 1 - L::paddingTrailing - undo.width(), card.top() + (card.height() - undo.height()) / 2);
    }
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect();

    // The offsets cancel the card's own inset, so the pixmap starts at the widget's corner and
    // fills it exactly.
    painter.drawPixmap(card.topLeft() + QPoint(-L::shadowBlur, -L::shadowBlur + L::shadowOffsetY),
                       shadowFor(card.size(), devicePixelRatioF()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surfaceRaised());
    painter.drawRoundedRect(QRectF(card), L::cardRadius, L::cardRadius);

    const ToastLayout::Look look = ToastLayout::look(m_toast);
    // Halved as a fraction, so the badge stays centred in a card of odd height.
    const QRectF badge(card.left() + L::paddingLeading, card.top() + (card.height() - L::badgeSide) / 2.0, L::badgeSide,
                       L::badgeSide);
    painter.setBrush(look.isWarning ? Theme::dangerSoft() : Theme::okSoft());
    painter.drawRoundedRect(badge, L::badgeRadius, L::badgeRadius);
    Symbols::paint(painter, badge, look.symbol, L::symbolPointSize, look.isWarning ? Theme::danger() : Theme::ok());

    const QRect column = columnRect();
    painter.setPen(Theme::ink());
    m_titleLayout.draw(&painter, column.topLeft());
    // From here y goes down by the same parts that columnHeight() added up; a change to one must
    // be made in the other, or the column is no longer centred.
    int y = column.top() + m_titleHeight;
    if (m_toast.detail) {
        const QFontMetrics metrics(Theme::system11());
        painter.setFont(Theme::system11());
        painter.setPen(Theme::inkMuted());
        painter.drawText(QRect(column.left(), y, column.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shownDetail());
        y += metrics.height();
    }
    if (m_toast.progress) {
        y += L::progressGap;
        const qreal radius = L::progressHeight / 2.0;
        painter.setBrush(Theme::line());
        painter.drawRoundedRect(QRectF(column.left(), y, column.width(), L::progressHeight), radius, radius);
        const qreal fill = progressFillWidth();
        if (fill > 0) {
            painter.setBrush(Theme::accent());
            painter.drawRoundedRect(QRectF(column.left(), y, fill, L::progressHeight), radius, radius);
        }
    }
}

} // namespace moravel
