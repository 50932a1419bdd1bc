/*
 * Paints the waveform with its playhead, corner chips, hover time and status, and turns clicks and
 * drags into seeks. Inputs arrive through setInputs, which stores them in m_state, marks the bar
 * images stale when needed and asks for a repaint. The images are rendered lazily at the start of
 * paintEvent and reused while the colours, size and scale stay the same, so a moving playhead only
 * changes how the two copies are clipped. Label and chip frames are not stored but worked out from
 * m_state and m_hoverX when asked for.
 */
#include "app/waveform/WaveformView.h"

#include "app/look/ControlPainting.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <mutex>

namespace moravel {

namespace {

constexpr qreal cornerRadius = 2;

// Drops the alpha, which is why barColours passes the peak colour on as a QColor instead.
HexColour components(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return HexColour(rgb.redF(), rgb.greenF(), rgb.blueF());
}

// The view as assistive technology sees it: a slider named by whether a track is loaded.
QAccessibleInterface *waveformAccessible(const QString &className, QObject *object)
{
    if (object && object->isWidgetType() && className == QLatin1String(WaveformView::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Slider);
    // Null leaves the object to the other accessibility factories.
    return nullptr;
}

void installAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(waveformAccessible); });
}

void drawText(QPainter &painter, const QRectF &frame, const QString &text, const QColor &colour)
{
    painter.setPen(colour);
    painter.drawText(frame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

} // namespace

WaveformView::WaveformView(QWidget *parent) : QWidget(parent)
{
    installAccessibility();
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held and no hover would show.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to begin by filling the whole rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(WaveformLayout::accessibilityLabel(false));
    m_colours = barColours(Theme::scheme());
}

WaveformPalette WaveformView::barColours(ColourScheme scheme)
{
    const auto c = [scheme](ThemeColour token) { return components(Theme::colour(token, scheme)); };
    WaveformPalette p;
    p.well = c(ThemeColour::well);
    p.spectrum = {c(ThemeColour::waveSpectrumLow), c(ThemeColour::waveSpectrumMid), c(ThemeColour::waveSpectrumHigh)};
    p.bands = {c(ThemeColour::waveLow), c(ThemeColour::waveMid), c(ThemeColour::waveHigh)};
    // In the order of WaveformColors::presets: blue, amber (the accent), cyan, green, violet,
    // graphite.
    p.presets = {c(ThemeColour::waveColorBlue),  c(ThemeColour::accent),          c(ThemeColour::waveColorCyan),
                 c(ThemeColour::waveColorGreen), c(ThemeColour::waveColorViolet), c(ThemeColour::waveColorGraphite)};
    p.peak = Theme::colour(ThemeColour::wavePeak, scheme);
    return p;
}

void WaveformView::setInputs(const WaveformWellView &inputs)
{
    // Read first, because the update overwrites m_state.
    const bool hadTrack = m_state.hasTrack;
    const WaveformLayout::Steps steps = WaveformLayout::update(m_state, inputs);
    // The flag stays set until the next paint, so several input changes in between cost one
    // render.
    if (steps.rebuild)
        m_stale = true;
    if (m_state.hasTrack != hadTrack)
        setAccessibleName(WaveformLayout::accessibilityLabel(m_state.hasTrack));
    // Every step, whichever it is, ends in a full repaint, since paintEvent works out the frames
    // afresh. Inputs that ask for no step cause no repaint.
    if (steps != WaveformLayout::Steps{})
        update();
}

void WaveformView::renderIfStale()
{
    // Without a window there is no screen to match; the bars are made for a dense one.
    const qreal scale = window()->windowHandle() ? devicePixelRatioF() : 2.0;
    // Compared on each paint, so a scheme change is caught here without anyone setting m_stale.
    WaveformPalette colours = barColours(Theme::scheme());
    if (colours != m_colours) {
        m_colours = std::move(colours);
        m_stale = true;
    }
    // The images depend on size and scale too: a resize or a move to a screen of another density
    // renders again even when the inputs are unchanged.
    if (!m_stale && m_renderedSize == size() && m_renderedScale == scale)
        return;
    m_stale = false;
    m_renderedSize = size();
    m_renderedScale = scale;
    m_bars = WaveformBars::renderCopies(m_state.waveform ? &*m_state.waveform : nullptr, width(), height(), scale,
                                        m_state.hasTrack, m_state.look, m_colours);
    ++m_renderCount;
}

void WaveformView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new scheme reaches every widget as a new palette; the paint that follows compares
    // the colours and renders only when they changed.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

// Has to measure with the font that paintEvent sets, or the chips and labels would not fit their
// text.
QSizeF WaveformView::textSize(const QString &text) const
{
    const QFontMetricsF metrics(Theme::mono11Medium());
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

std::optional<QString> WaveformView::statusText() const
{
    return WaveformLayout::statusText(m_state.hasTrack, m_state.waveform ? &*m_state.waveform : nullptr);
}

// Has a value exactly when statusText has one, which paintEvent relies on when it dereferences the
// result.
std::optional<QRectF> WaveformView::statusFrame() const
{
    const auto text = statusText();
    if (!text)
        return std::nullopt;
    const double frontier = WaveformLayout::frontier(width(), m_state.waveform ? &*m_state.waveform : nullptr);
    QRectF frame = WaveformLayout::statusFrame(width(), textSize(*text), frontier);
    std::optional<QRectF> chip;
    if (WaveformLayout::showsChip(m_state.hasTrack, m_state.readouts[WaveformCornerTexts::bottomLeft])) {
        chip = WaveformLayout::chipFrame(WaveformCornerTexts::bottomLeft, viewSize(),
                                         textSize(*m_state.readouts[WaveformCornerTexts::bottomLeft]));
    }
    // Both frames are still measured from the bottom-left here; flipping comes last so that the
    // overlap test compares like with like.
    frame = WaveformLayout::statusClearOfChip(frame, chip);
    return WaveformLayout::flipped(frame, height());
}

std::optional<QRectF> WaveformView::chipFrame(int corner) const
{
    const auto &text = m_state.readouts[corner];
    if (!WaveformLayout::showsChip(m_state.hasTrack, text))
        return std::nullopt;
    return WaveformLayout::flipped(WaveformLayout::chipFrame(corner, viewSize(), textSize(*text)), height());
}

std::optional<QString> WaveformView::hoverText() const
{
    const auto x = WaveformLayout::hoverLineX(m_hoverX, m_state.hasTrack, m_state.duration, width());
    if (!x)
        return std::nullopt;
    return WaveformLayout::hoverText(*x, width(), m_state.duration);
}

// Depends on the same hoverLineX test as hoverText, so the two are present or absent together.
std::optional<QRectF> WaveformView::hoverLabelFrame() const
{
    const auto x = WaveformLayout::hoverLineX(m_hoverX, m_state.hasTrack, m_state.duration, width());
    if (!x)
        return std::nullopt;
    const QString text = WaveformLayout::hoverText(*x, width(), m_state.duration);
    return WaveformLayout::flipped(WaveformLayout::hoverLabelFrame(*x, viewSize(), textSize(text)), height());
}

void WaveformView::paintEvent(QPaintEvent *)
{
    // Comes before any drawing because it may replace both images.
    renderIfStale();
    const double h = height();
    QPainter painter(this);
    painter.fillRect(rect(), Theme::well());

    // The bars: the played copy left of the playhead, the full copy right of it.
    const WaveformLayout::Playhead head = WaveformLayout::playhead(viewSize(), m_state.progress, m_state.hasTrack);
    const QRectF whole(0, 0, width(), height());
    // Image sizes are rounded down to whole pixels, so a copy may be stretched slightly to fill
    // the view: 333 points at scale 1.5 make 499 pixels, not 499.5.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Each copy is drawn across the whole view and only the clip differs, so the bars line up at
    // the boundary. At 400 wide and progress 0.25 the played copy shows from 0 to 100 and the full
    // copy from 100 to 400.
    if (!m_bars.played.isNull() && head.playedClip.width() > 0) {
        painter.setClipRect(WaveformLayout::flipped(head.playedClip, h));
        painter.drawImage(whole, m_bars.played);
    }
    if (!m_bars.full.isNull() && head.upcomingClip.width() > 0) {
        painter.setClipRect(WaveformLayout::flipped(head.upcomingClip, h));
        painter.drawImage(whole, m_bars.full);
    }
    // Otherwise the chips and labels would be cut off at the last bar clip.
    painter.setClipping(false);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(Theme::mono11Medium());
    for (int corner = 0; corner < 4; ++corner) {
        const auto frame = chipFrame(corner);
        if (!frame)
            continue;
        ControlPainting::backdrop(painter, *frame, cornerRadius, Theme::overlayBg());
        // This frame is relative to the chip, so it is shifted by the chip's corner before
        // drawing.
        const QRectF text = WaveformLayout::chipTextFrame(textSize(*m_state.readouts[corner]));
        drawText(painter, text.translated(frame->topLeft()), *m_state.readouts[corner], Theme::ink());
    }

    // Keeps the playhead and the hover line crisp when they fall between pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (head.showsLine)
        painter.fillRect(WaveformLayout::flipped(head.line, h), Theme::playhead());

    if (const auto x = WaveformLayout::hoverLineX(m_hoverX, m_state.hasTrack, m_state.duration, width())) {
        painter.fillRect(WaveformLayout::flipped(WaveformLayout::hoverLine(*x, h), h), Theme::inkMuted());
        // Safe to dereference, as is hoverText below: both repeat the test that let this block
        // run.
        const QRectF label = *hoverLabelFrame();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::controlBorder(), 1));
        painter.setBrush(Theme::surfaceRaised());
        // The outline is centred on its path, so half a point of inset keeps the one-point pen
        // inside the label's frame.
        painter.drawRoundedRect(label.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        drawText(painter, label, *hoverText(), Theme::ink());
    }

    if (const auto text = statusText())
        drawText(painter, *statusFrame(), *text, Theme::inkMuted());
}

void WaveformView::seekTo(double x)
{
    // Without a track or a width the press is ignored altogether, and the hover position stays as
    // it was.
    const auto fraction = WaveformLayout::seekFraction(x, width(), m_state.hasTrack);
    if (!fraction)
        return;
    if (m_state.onSeek)
        m_state.onSeek(*fraction);
    // Stored unclamped, as hoverLineX clamps it when painting: a drag to -20 seeks to 0 and shows
    // the line at 0.
    m_hoverX = x;
    update();
}

void WaveformView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        seekTo(event->position().x());
}

void WaveformView::mouseMoveEvent(QMouseEvent *event)
{
    // A drag seeks on each move; seekTo also updates the hover position, so the time label follows
    // the pointer.
    if (event->buttons() & Qt::LeftButton) {
        seekTo(event->position().x());
        return;
    }
    m_hoverX = event->position().x();
    update();
}

void WaveformView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // An empty position makes hoverLineX return none, which removes both the line and its label.
    m_hoverX.reset();
    update();
}

} // namespace moravel
