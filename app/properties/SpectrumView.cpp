/*
 * Shows one track's spectrum, or a spinner or failure text in its place. `setTrack` and the show
 * and hide events decide which key the loader has; the loader's signal leads to `phaseChanged`,
 * which sets the spinner timer and the accessible name and asks for a repaint. Painting reads the
 * loader's phase afresh and lays out what `SpectrumRules` works out. The track is kept here and
 * the spectrogram in the loader, and texts such as the verdict need both.
 */
#include "app/properties/SpectrumView.h"

#include "app/look/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

constexpr int spinnerSide = 16;
constexpr int spinnerSteps = 24;
constexpr int spinnerIntervalMs = 40;

} // namespace

SpectrumView::SpectrumView(Clock &clock, SpectrumLoader::Build build, QWidget *parent)
    : QWidget(parent)
    , m_loader(clock, std::move(build))
    , m_spin(new QTimer(this))
{
    m_spin->setInterval(spinnerIntervalMs);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // A turn takes 24 steps of 40 ms, 960 ms in all; the remainder brings the step back to 0
        // without a jump.
        m_spinStep = (m_spinStep + 1) % spinnerSteps;
        update();
    });
    connect(&m_loader, &SpectrumLoader::phaseChanged, this, &SpectrumView::phaseChanged);
    // The loader has signalled nothing yet, so the starting state is applied by hand.
    phaseChanged();
}

void SpectrumView::setTrack(const std::optional<Track> &track, int saved)
{
    m_track = track;
    m_saved = saved;
    // While the view is not visible the track is only remembered; `showEvent` passes its key on
    // later.
    if (isVisible())
        m_loader.setKey(wantedKey());
    // Needed even if the loader stayed quiet: with the same file and number the key is equal, yet
    // the track's title or cutoff may differ, and the name and picture use them.
    phaseChanged();
}

std::optional<SpectrumLoader::Key> SpectrumView::wantedKey() const
{
    if (!m_track)
        return std::nullopt;
    return SpectrumLoader::Key{m_track->url, m_saved};
}

QString SpectrumView::verdict() const
{
    // A changed key clears the loader's result at once, so an old file's spectrogram is not judged
    // with the new track.
    const SpectrumLoader::Ready *ready = m_loader.ready();
    if (!ready || !m_track)
        return {};
    return SpectrumRules::verdictText(*m_track, ready->spectrogram.cutoff, ready->spectrogram.sampleRate);
}

void SpectrumView::phaseChanged()
{
    // The loader also rests in the loading phase when it has no key, so the phase alone would keep
    // the timer running for an empty view.
    const bool spinning = m_track && m_loader.phase() == SpectrumLoader::Phase::loading && isVisible();
    // Starting an active timer would begin its interval again, so frequent calls could hold the
    // spinner still.
    if (spinning && !m_spin->isActive())
        m_spin->start();
    else if (!spinning)
        m_spin->stop();
    switch (m_loader.phase()) {
    case SpectrumLoader::Phase::loading:
        setAccessibleName(m_track ? SpectrumRules::loadingLabel : QString());
        break;
    case SpectrumLoader::Phase::failed:
        setAccessibleName(SpectrumRules::failedText);
        break;
    case SpectrumLoader::Phase::ready:
        setAccessibleName(m_track ? SpectrumRules::accessibleLabel(*m_track, verdict()) : QString());
        break;
    }
    update();
}

void SpectrumView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An unchanged key does nothing here; after a hide the key is empty, so the build begins anew.
    m_loader.setKey(wantedKey());
    phaseChanged();
}

void SpectrumView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Stops a build under way and lets go of the finished spectrogram; the track stays in
    // `m_track` for the next show.
    m_loader.setKey(std::nullopt);
    phaseChanged();
}

void SpectrumView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are fetched from the theme at each paint, so a repaint is enough and the scaled
    // picture can be kept.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

// Works upwards from the bottom edge: the bottom row takes the tallest of its texts and the
// legend, the times sit above it, and the picture gets what is left. The `max` and `min` calls
// keep the picture's width and height from going negative in a tiny widget. The axis and the
// picture share top and height, so one fraction means the same level in both.
SpectrumView::Layout SpectrumView::layout(QSizeF size, double smallLine, double verdictLine)
{
    const double left = padding;
    const double right = std::max(left, size.width() - padding);
    const double bottomRow = std::max(verdictLine, std::max(smallLine, double(legendHeight)));
    const double bottomTop = std::max(double(padding), size.height() - padding - bottomRow);
    const double timesTop = std::max(double(padding), bottomTop - rowSpacing - smallLine);
    const double imageBottom = std::max(double(padding), timesTop - rowSpacing);
    const double imageLeft = std::min(right, left + axisWidth + axisSpacing);
    Layout l;
    l.axis = QRectF(left, padding, axisWidth, imageBottom - padding);
    l.image = QRectF(imageLeft, padding, right - imageLeft, imageBottom - padding);
    l.times = QRectF(imageLeft, timesTop, right - imageLeft, smallLine);
    l.bottom = QRectF(left, bottomTop, right - left, bottomRow);
    return l;
}

void SpectrumView::paintEvent(QPaintEvent *)
{
    // Without a track the loader's phase is still loading, so this must come before the switch or
    // the spinner would show.
    if (!m_track)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (m_loader.phase()) {
    case SpectrumLoader::Phase::loading:
        paintSpinner(painter);
        break;
    case SpectrumLoader::Phase::failed:
        painter.setFont(Theme::system13());
        painter.setPen(Theme::inkMuted());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, SpectrumRules::failedText);
        break;
    case SpectrumLoader::Phase::ready:
        // The ready phase is entered only together with a result, so the pointer is not null here.
        paintReady(painter, *m_loader.ready());
        break;
    }
}

void SpectrumView::paintSpinner(QPainter &painter)
{
    const QRectF box(width() / 2.0 - spinnerSide / 2.0, height() / 2.0 - spinnerSide / 2.0, spinnerSide, spinnerSide);
    // The pen is 2 wide and centred on its path; moving in by 1 keeps the stroke inside the box.
    const QRectF circle = box.adjusted(1, 1, -1, -1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::line(), 2));
    painter.drawEllipse(circle);
    painter.setPen(QPen(Theme::inkMuted(), 2, Qt::SolidLine, Qt::RoundCap));
    // A quarter of the circle, turning clockwise.
    const int start = int(std::lround((90.0 - 360.0 * m_spinStep / spinnerSteps) * 16));
    // Qt counts in sixteenths of a degree, counter-clockwise from three o'clock. Step 0 starts at
    // 90 × 16 = 1440, the top; step 6 at 0, the right. The negative span draws clockwise.
    painter.drawArc(circle, start, -90 * 16);
}

void SpectrumView::paintReady(QPainter &painter, const SpectrumLoader::Ready &ready)
{
    const Spectrogram &s = ready.spectrogram;
    const QFont &small = Theme::system11();
    const QFontMetricsF smallMetrics(small);
    const QFontMetricsF verdictMetrics(Theme::system12());
    const Layout l = layout(size(), smallMetrics.height(), verdictMetrics.height());

    // The picture, stretched over its area and clipped to rounded corners; scaled once per size.
    const QRect target = l.image.toAlignedRect();
    // The pixmap is made in device pixels: an area of 400 × 200 at a ratio of 2 needs 800 × 400.
    const qreal ratio = devicePixelRatioF();
    // The cache key tells a new image from the one scaled before, even when both have the same
    // size.
    if (m_scaled.isNull() || m_scaledFrom != ready.image.cacheKey() || m_scaled.size() != target.size() * ratio) {
        m_scaled = QPixmap::fromImage(ready.image.scaled(target.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
        m_scaledFrom = ready.image.cacheKey();
    }
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(target), 4, 4);
    painter.setClipPath(clip);
    painter.drawPixmap(target.topLeft(), m_scaled);
    if (const auto line = SpectrumRules::cutoffLine(*m_track, s.cutoff, s.sampleRate)) {
        QPen pen(Theme::colour(line->colour), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({4, 4});
        pen.setMiterLimit(10);
        // Without smoothing, and with y on the middle of a pixel row, the line stays one crisp
        // row. For a top of 12, a height of 400 and a fraction of 0.252, y is 112.8, floored to
        // 112 and drawn at 112.5.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen);
        const double y = std::floor(target.top() + line->y * target.height()) + 0.5;
        // QRect's right() is the last pixel inside, one short of the edge.
        painter.drawLine(QPointF(target.left(), y), QPointF(target.right() + 1, y));
    }
    // Ends the clip and brings smoothing back; the labels below lie outside the picture and would
    // otherwise be cut away.
    painter.restore();

    // The frequency axis: labels right-aligned in the axis column, centred on their height.
    painter.setFont(small);
    painter.setPen(Theme::inkMuted());
    for (const SpectrumRules::Tick &tick : SpectrumRules::frequencyTicks(s.sampleRate)) {
        // Puts the text's middle on the tick: a fraction of 0.773 on an axis 400 high is about 309
        // below its top.
        const double y = l.axis.top() + tick.y * l.axis.height();
        const QRectF box(l.axis.left(), y - smallMetrics.height() / 2, l.axis.width(), smallMetrics.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, tick.label);
    }

    // The time axis: the first label at the picture's left edge, the last at its right, the
    // room between them shared equally.
    const std::array<QString, 5> times = SpectrumRules::timeLabels(s.duration);
    double textWidths = 0;
    for (const QString &time : times)
        textWidths += smallMetrics.horizontalAdvance(time);
    // Five labels leave four gaps: a width of 500 with 140 of text gives 90 each. When the texts
    // do not fit, the gap is 0 and they touch instead of overlapping.
    const double gap = std::max(0.0, (l.times.width() - textWidths) / 4);
    double x = l.times.left();
    for (const QString &time : times) {
        const double w = smallMetrics.horizontalAdvance(time);
        painter.drawText(QRectF(x, l.times.top(), w, l.times.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, time);
        x += w + gap;
    }

    // The bottom row: the verdict on one line, the legend at the trailing edge.
    const double lowWidth = smallMetrics.horizontalAdvance(SpectrumRules::legendLow);
    const double highWidth = smallMetrics.horizontalAdvance(SpectrumRules::legendHigh);
    const double legendTotal = lowWidth + axisSpacing + legendWidth + axisSpacing + highWidth;
    // Measured back from the trailing edge, so the verdict takes whatever room remains.
    const double legendLeft = l.bottom.right() - legendTotal;
    const double centreY = l.bottom.center().y();
    // Both legend texts are drawn without TextDontClip, so their boxes are one unit wider than
    // measured.
    painter.drawText(QRectF(legendLeft, l.bottom.top(), lowWidth + 1, l.bottom.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     SpectrumRules::legendLow);
    painter.drawText(QRectF(l.bottom.right() - highWidth - 1, l.bottom.top(), highWidth + 1, l.bottom.height()),
                     Qt::AlignRight | Qt::AlignVCenter, SpectrumRules::legendHigh);
    const QRectF bar(legendLeft + lowWidth + axisSpacing, centreY - legendHeight / 2.0, legendWidth, legendHeight);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    const std::array<QColor, 6> colours = SpectrumRules::legendColours();
    // Six colours sit at 0, 0.2, 0.4, 0.6, 0.8 and 1, so both end colours reach the bar's ends.
    for (size_t i = 0; i < colours.size(); ++i)
        gradient.setColorAt(double(i) / double(colours.size() - 1), colours[i]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(bar, legendHeight / 2.0, legendHeight / 2.0);

    // May come to 0 in a narrow view, where the legend keeps its full width and the verdict gives
    // way.
    const double verdictWidth = std::max(0.0, legendLeft - rowSpacing - l.bottom.left());
    // Must be the font `verdictMetrics` was made from, or the shortened text would not match the
    // width it was cut for.
    painter.setFont(Theme::system12());
    painter.setPen(Theme::ink());
    const QString text = verdictMetrics.elidedText(verdict(), Qt::ElideRight, verdictWidth);
    painter.drawText(QRectF(l.bottom.left(), l.bottom.top(), verdictWidth, l.bottom.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace moravel
