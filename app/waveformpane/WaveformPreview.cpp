/*
 * Stacks two child widgets over the same rectangle, the waveform view masked to rounded corners
 * and a border painted above it, and passes the inputs straight to the view.
 */
#include "app/waveformpane/WaveformPreview.h"

#include "app/look/Theme.h"
#include "app/waveform/WaveformView.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace moravel {

namespace {

// The border, laid over the view; the pointer passes through it.
class PreviewBorder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::line(), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen 1 wide straddles its path, so the path runs half a unit inside the widget and its
        // radius drops by the same half, from 6 to 5.5. The outer edge then keeps the full radius
        // and is not cut off.
        const qreal r = WaveformPreview::cornerRadius - 0.5;
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
};

} // namespace

WaveformPreview::WaveformPreview(QWidget *parent)
    : QWidget(parent)
    , m_view(new WaveformView(this))
    , m_border(new PreviewBorder(this))
{
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_border->setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WaveformPreview::setInputs(const WaveformWellView &inputs)
{
    m_view->setInputs(inputs);
}

void WaveformPreview::resizeEvent(QResizeEvent *)
{
    m_view->setGeometry(rect());
    m_border->setGeometry(rect());
    m_border->raise();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    m_view->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace moravel
