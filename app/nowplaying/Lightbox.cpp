/*
 * Shows the cover enlarged on a filled backdrop, with the track's texts, copy and save buttons, a
 * close button and toasts. setValue replaces the whole state, refresh carries it into the child
 * widgets, and layOut places them, as it does again on each resize. A click on the backdrop or on
 * the close button only calls the dismiss callback; showing and hiding is done by present, which
 * fades unless motion is reduced. A save runs in the background and reports back through
 * saveFinished.
 */
#include "app/nowplaying/Lightbox.h"

#include "app/look/FixedKeys.h"
#include "app/look/Keycap.h"
#include "app/look/PictureActions.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/look/ToastStack.h"
#include "session/ToastCenter.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

namespace moravel {

namespace {

constexpr qreal cornerRadius = 6;
// The picture's shadow: black at half opacity, blurred over 12 points, 8 points down.
constexpr int shadowRadius = 12;
constexpr int shadowOffset = 8;
constexpr qreal shadowOpacity = 0.5;
// The large control size of the action buttons.
constexpr int actionHeight = 32;

} // namespace

// The picture, fitted into its frame with its proportions kept, with rounded corners and a
// soft shadow. The widget is larger than the picture by the shadow's reach on every side.
class Lightbox::Picture : public QWidget {
public:
    // 12 + 4 + 8 = 24: the blur's room of 16 and the 8 points the shadow is moved down. Only the
    // lower side needs it all, but one margin for all sides keeps the picture centred in the
    // widget.
    static constexpr int margin = shadowRadius + 4 + shadowOffset;

    explicit Picture(QWidget *parent) : QWidget(parent)
    {
        // A press on the picture would otherwise go on to the Lightbox, whose mousePressEvent
        // dismisses it.
        setAttribute(Qt::WA_NoMousePropagation);
    }

    void setImage(const QImage &image)
    {
        // Copies of one image share their cache key, so this compares no pixels. refresh passes
        // the artwork on for each new value, and the scaled pixmap survives when only the track
        // has changed.
        if (image.cacheKey() == m_image.cacheKey())
            return;
        m_image = image;
        m_scaled = QPixmap();
        update();
    }
    const QImage &image() const { return m_image; }

    // The picture's own rectangle inside the widget.
    QRect pictureRect() const { return rect().adjusted(margin, margin, -margin, -margin); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRect target = pictureRect();
        if (m_image.isNull() || target.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The shadow depends on the size alone, so it outlives a change of picture and is blurred
        // again only when the size changes.
        if (m_shadow.isNull() || m_shadowSize != target.size()) {
            m_shadow = shadowFor(target.size());
            m_shadowSize = target.size();
        }
        // The shadow image has 16 points of room around the shape. With the picture at (24, 24) it
        // is drawn at (8, 16), and its lower edge, 32 points taller than the picture, then meets
        // the widget's.
        painter.drawImage(target.topLeft() + QPoint(-shadowReach, -shadowReach + shadowOffset), m_shadow);
        const qreal ratio = devicePixelRatioF();
        // Compared in device pixels, so a new size or a new pixel ratio makes the pixmap again.
        // The proportions can be ignored in scaling because layOut already gave the target those
        // of the picture.
        if (m_scaled.isNull() || m_scaled.size() != target.size() * ratio) {
            m_scaled = QPixmap::fromImage(
                m_image.scaled(target.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
        }
        QPainterPath clip;
        clip.addRoundedRect(QRectF(target), cornerRadius, cornerRadius);
        // Set only after the shadow is drawn, since the clip would cut it off.
        painter.setClipPath(clip);
        painter.drawPixmap(target.topLeft(), m_scaled);
    }

private:
    // How far the blur reaches beyond the picture's edge.
    static constexpr int shadowReach = shadowRadius + 4;

    // The shadow of a picture of `size`: its rounded shape in black at half opacity, blurred by
    // three passes of a box blur (close to a Gaussian of the shadow's radius), with room for
    // the blur around it.
    static QImage shadowFor(const QSize &size)
    {
        // A picture of 100×100 gives an image of 132×132.
        QImage alpha(size + QSize(2 * shadowReach, 2 * shadowReach), QImage::Format_Alpha8);
        alpha.fill(0);
        {
            // The inner scope ends this painter before the blur writes to the same image.
            QPainter shape(&alpha);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.setPen(Qt::NoPen);
            shape.setBrush(QColor(0, 0, 0, int(std::lround(255 * shadowOpacity))));
            shape.drawRoundedRect(QRectF(shadowReach, shadowReach, size.width(), size.height()), cornerRadius, cornerRadius);
        }
        const int w = alpha.width(), h = alpha.height();
        // Here box is 5, so each average covers 11 pixels. Three passes spread the edge by 15
        // pixels, which fits into the 16 of shadowReach; a larger box needs more room there.
        constexpr int box = shadowRadius / 2 - 1; // three passes of 2·box+1 ≈ a Gaussian of σ ≈ radius/2
        // Holds the unblurred values of the row or column at hand, because the blur overwrites the
        // image in place. It is sized for the longer side and so serves both directions.
        std::vector<int> line(size_t(std::max(w, h)));
        auto blur = [&](bool horizontal) {
            const int count = horizontal ? h : w, length = horizontal ? w : h;
            for (int i = 0; i < count; ++i) {
                auto at = [&](int j) -> uchar & { return horizontal ? alpha.scanLine(i)[j] : alpha.scanLine(j)[i]; };
                for (int j = 0; j < length; ++j)
                    line[size_t(j)] = at(j);
                // The sum starts as the window around pixel 0; places outside the image count as
                // 0, which is transparent.
                int sum = 0;
                for (int j = -box; j <= box; ++j)
                    sum += (j >= 0 && j < length) ? line[size_t(j)] : 0;
                for (int j = 0; j < length; ++j) {
                    at(j) = uchar(sum / (2 * box + 1));
                    // The window slides by one pixel instead of being summed anew. After pixel 7
                    // with a box of 5 it goes from 2…12 to 3…13, so 13 is added and 2 taken away.
                    const int in = j + box + 1, out = j - box;
                    sum += (in < length ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
                }
            }
        };
        for (int pass = 0; pass < 3; ++pass) {
            blur(true);
            blur(false);
        }
        QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        QPainter paint(&shadow);
        paint.drawImage(0, 0, alpha);
        return shadow;
    }

    QImage m_image;
    QPixmap m_scaled;
    QImage m_shadow;
    QSize m_shadowSize;
};

// "Close" and a small Esc keycap, without a bezel; it never takes the keyboard focus.
class Lightbox::CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        auto *text = new ThemedLabel(QStringLiteral("Close"), Theme::system13(), ThemeColour::inkMuted, this);
        // The label and the keycap lie on top of the button; letting the mouse through makes
        // clicks on them count as clicks on it.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *key = new Keycap(FixedKeys::close(), true, this);
        key->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text, 0, Qt::AlignVCenter);
        row->addWidget(key, 0, Qt::AlignVCenter);
        setFixedHeight(28);
    }

    // layOut sizes the button by this hint, so the width has to come from the row of label and
    // keycap.
    QSize sizeHint() const override { return {layout()->sizeHint().width(), 28}; }

protected:
    // The child widgets draw the whole content, but QAbstractButton leaves paintEvent pure
    // virtual, so it must be defined.
    void paintEvent(QPaintEvent *) override {}
};

// An empty `chooseSave` is replaced by PictureActions::choose, and an empty `reducesMotion` counts
// as motion allowed.
Lightbox::Lightbox(ToastCenter &toasts, std::function<bool()> reducesMotion, SaveChooser chooseSave, QWidget *parent)
    : QWidget(parent)
    , m_toastCenter(toasts)
    , m_reducesMotion(std::move(reducesMotion))
    , m_chooseSave(chooseSave ? std::move(chooseSave) : SaveChooser(PictureActions::choose))
{
    // Made first so that the later siblings are stacked above it: its shadow margin may reach
    // under them.
    m_picture = new Picture(this);

    m_block = new QWidget(this);
    auto *column = new QVBoxLayout(m_block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_title = new ThemedLabel(QString(), Theme::system15Semibold(), ThemeColour::ink, m_block);
    m_subtitle = new ThemedLabel(QString(), Theme::system12(), ThemeColour::inkMuted, m_block);
    m_facts = new ThemedLabel(QString(), Theme::mono11Medium(), ThemeColour::inkMuted, m_block);
    for (ThemedLabel *label : {m_title, m_subtitle, m_facts}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        // As on the picture, a press on a text must not reach the backdrop and close the view.
        label->setAttribute(Qt::WA_NoMousePropagation);
        column->addWidget(label);
    }
    // Index 2 lies between the subtitle and the facts, which sets the facts further apart.
    column->insertSpacing(2, 4);

    m_actions = new QWidget(this);
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_copy = new QPushButton(Symbols::icon(QStringLiteral("doc.on.doc")), QStringLiteral("Copy image"), m_actions);
    m_save = new QPushButton(Symbols::icon(QStringLiteral("folder")), QStringLiteral("Save image…"), m_actions);
    for (QPushButton *button : {m_copy, m_save}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(Theme::system13());
        button->setMinimumHeight(actionHeight);
        row->addWidget(button);
    }
    connect(m_copy, &QPushButton::clicked, this, &Lightbox::copyImage);
    connect(m_save, &QPushButton::clicked, this, &Lightbox::saveImage);

    m_close = new CloseButton(this);
    connect(m_close, &QAbstractButton::clicked, this, &Lightbox::dismiss);

    // The callback is looked up when a toast is undone, so one set after construction is used too.
    m_toasts = std::make_unique<ToastStack>(
        m_toastCenter, this,
        [this](const QUuid &toast) {
            if (m_callbacks.undoToast)
                m_callbacks.undoToast(toast);
        },
        [this] { return m_reducesMotion && m_reducesMotion(); });

    m_opacity = new QGraphicsOpacityEffect(this);
    // The effect is on only during a fade, as it makes the whole view render through an offscreen
    // pixmap. present also reads this flag to tell whether the opacity holds a fade's current
    // value.
    m_opacity->setEnabled(false);
    setGraphicsEffect(m_opacity);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { m_opacity->setOpacity(value.toReal()); });
    // Reached when a fade runs to its end; stopping it midway does not emit finished. An opacity
    // of 0 means it was a fade out, and only then is the view hidden.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_opacity->opacity() <= 0)
            hide();
        m_opacity->setEnabled(false);
    });

    setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Cover art"));

    // Last, because refresh and layOut use the child widgets and the toast stack made above.
    refresh();
}

void Lightbox::setValue(Value value)
{
    m_value = std::move(value);
    refresh();
}

Lightbox::~Lightbox() = default;

void Lightbox::present(bool shown)
{
    // A view that is fading out is still visible, so asking to show it again would look like no
    // change; the check for a running fade catches that. It must come before the stop, which ends
    // the running state.
    const bool animate = !(m_reducesMotion && m_reducesMotion()) && (shown != isVisible() || m_fade->state() == QAbstractAnimation::Running);
    m_fade->stop();
    if (!animate) {
        m_opacity->setEnabled(false);
        setVisible(shown);
        if (shown)
            raise();
        return;
    }
    // A reversed fade goes on from where it was: shown again at 0.4 while fading out, it runs from
    // 0.4 to 1 without a jump. Without a fade the start is 1 or 0, by visibility.
    const qreal from = m_opacity->isEnabled() ? m_opacity->opacity() : (isVisible() ? 1.0 : 0.0);
    // Set before show, so that the first frame of a fade in is not drawn at full opacity.
    m_opacity->setOpacity(from);
    m_opacity->setEnabled(true);
    if (shown) {
        show();
        raise();
    }
    m_fade->setStartValue(from);
    m_fade->setEndValue(shown ? 1.0 : 0.0);
    m_fade->start();
}

void Lightbox::dismiss()
{
    // Nothing is hidden here; the view stays until present(false) is called.
    if (m_callbacks.dismiss)
        m_callbacks.dismiss();
}

void Lightbox::copyImage()
{
    if (m_value.artwork.isNull())
        return;
    QGuiApplication::clipboard()->setImage(m_value.artwork);
    m_toastCenter.show(PictureActions::copiedTitle, PictureActions::copiedDetail);
}

void Lightbox::saveImage()
{
    const std::optional<QByteArray> &data = m_value.artworkData;
    if (!data)
        return;
    // A copy of its own, so a setValue that comes while the chooser is open cannot change what is
    // saved. The file type is derived from these same bytes.
    const QByteArray bytes = *data;
    const PictureFile::SaveType type = PictureFile::saveType(bytes);
    const std::optional<Track> &playing = m_value.playing;
    const std::optional<PictureFile::Target> target = m_chooseSave(window(), LightboxRules::proposedName(playing, type), type);
    if (!target || target->path.isEmpty())
        return;
    // Written whole or not at all, off the main thread; the bytes as they are in the file.
    ++m_saving;
    const QString fileName = QFileInfo(target->path).fileName();
    // The Lightbox may be gone when the write ends; the guarded pointer is then null and the
    // result goes unreported.
    PictureActions::saveInBackground(bytes, *target, [self = QPointer<Lightbox>(this), fileName](bool written) {
        if (self)
            self->saveFinished(written, fileName);
    });
}

void Lightbox::saveFinished(bool written, const QString &fileName)
{
    // Balances the increment in saveImage. It is a count because a second save can start before
    // the first has ended.
    --m_saving;
    if (written)
        m_toastCenter.show(PictureActions::savedTitle, fileName);
    else
        m_toastCenter.show(PictureActions::saveFailedTitle, fileName, std::nullopt, false, true);
    emit saved(written);
}

QString Lightbox::titleText() const
{
    return m_title->text();
}

QString Lightbox::subtitleText() const
{
    return m_subtitle->text();
}

QString Lightbox::factsText() const
{
    // Visibility is asked relative to the block, so the answer does not depend on whether the
    // Lightbox itself is on screen.
    return m_facts->isVisibleTo(m_block) ? m_facts->text() : QString();
}

bool Lightbox::showsPicture() const
{
    return m_picture->isVisibleTo(this);
}

bool Lightbox::showsTrackBlock() const
{
    return m_block->isVisibleTo(this);
}

QRect Lightbox::pictureRect() const
{
    // The picture without its shadow margin, in the Lightbox's coordinates: with the widget at
    // (76, 76) it starts at (100, 100).
    return m_picture->pictureRect().translated(m_picture->pos());
}

QString Lightbox::pictureLabel() const
{
    return m_picture->accessibleName();
}

QAbstractButton *Lightbox::closeButton() const
{
    return m_close;
}

void Lightbox::refresh()
{
    const std::optional<Track> &playing = m_value.playing;
    m_picture->setImage(m_value.artwork);
    m_picture->setVisible(!m_value.artwork.isNull());
    m_picture->setAccessibleName(LightboxRules::pictureLabel(playing));

    // Visibility is settled before layOut runs, which gives room only to the parts that are not
    // hidden. Without a track the old texts stay in the hidden labels.
    m_block->setVisible(playing.has_value());
    if (playing) {
        m_title->setText(LightboxRules::title(*playing));
        m_subtitle->setText(LightboxRules::subtitle(*playing));
    }
    const std::optional<QString> facts = LightboxRules::factsLine(m_value.artwork, m_value.artworkData);
    m_facts->setText(facts.value_or(QString()));
    m_facts->setVisible(facts.has_value());
    layOut();
    update();
}

// Places the children by hand, as the picture takes whatever height the others leave. Picture,
// texts and buttons form one column centred in the view.
void Lightbox::layOut()
{
    const int availableWidth = std::max(0, width() - 2 * padding);
    m_close->resize(m_close->sizeHint());
    m_close->move(width() - closeMargin - m_close->width(), closeMargin);

    const QSize actions = m_actions->sizeHint();
    int blockHeight = 0;
    // The labels wrap, so the block's height depends on the width it gets.
    if (m_block->isVisibleTo(this))
        blockHeight = m_block->layout()->hasHeightForWidth() ? m_block->layout()->heightForWidth(availableWidth)
                                                             : m_block->sizeHint().height();
    int fixedHeight = actions.height() + (blockHeight > 0 ? blockHeight + spacing : 0);

    QSize picture;
    if (m_picture->isVisibleTo(this)) {
        const int room = std::max(0, height() - 2 * padding - fixedHeight - spacing);
        const QSize frame(std::min(pictureSide, availableWidth), std::min(pictureSide, room));
        // Fitted whole into the frame, and small pictures are enlarged: in a frame of 300×200,
        // 1000×500 becomes 300×150 and 100×100 becomes 200×200.
        picture = m_picture->image().size().scaled(frame, Qt::KeepAspectRatio);
        fixedHeight += picture.height() + spacing;
    }

    // Content too tall to be centred starts at the padding and runs over at the bottom, so its top
    // stays in view.
    int y = std::max(padding, (height() - fixedHeight) / 2);
    if (!picture.isEmpty()) {
        const int x = (width() - picture.width()) / 2;
        // The widget is widened by the shadow margin, while the column counts only the picture
        // itself; the shadow may thus overlap the neighbours.
        m_picture->setGeometry(QRect(QPoint(x, y), picture).adjusted(-Picture::margin, -Picture::margin, Picture::margin, Picture::margin));
        y += picture.height() + spacing;
    }
    if (blockHeight > 0) {
        m_block->setGeometry(padding, y, availableWidth, blockHeight);
        y += blockHeight + spacing;
    }
    m_actions->setGeometry((width() - actions.width()) / 2, y, actions.width(), actions.height());
    // The order matters: the close button goes above the column, then the toast cards above
    // everything.
    m_close->raise();
    m_toasts->raiseCards();
}

void Lightbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::well());
}

void Lightbox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void Lightbox::mousePressEvent(QMouseEvent *event)
{
    // A click on the backdrop closes; the picture, the texts and the buttons keep theirs.
    if (event->button() == Qt::LeftButton)
        dismiss();
    // Other mouse buttons are accepted too, so that no press on the backdrop passes to the parent
    // widget.
    event->accept();
}

} // namespace moravel
