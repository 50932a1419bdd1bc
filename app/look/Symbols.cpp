/*
 * Turns named SVG resources into tinted pixmaps, direct drawing and icons. `paint` and the icon
 * engine both go through `pixmap`, which looks in `QPixmapCache` first and, on a miss, renders the
 * shape with the shared renderer for that name and tints it. Parsed renderers stay for the
 * process, while finished pixmaps can be evicted and are then made again.
 */
#include "app/look/Symbols.h"

#include "app/look/Theme.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

namespace moravel {

namespace {

const QString symbolFolder = QStringLiteral(":/moravel/symbols");

// One renderer per symbol (none for an unknown name), made on first use and kept for the
// process.
QSvgRenderer *renderer(const QString &name)
{
    static auto *const renderers = new QHash<QString, QSvgRenderer *>;
    if (const auto found = renderers->constFind(name); found != renderers->constEnd())
        return *found;
    QSvgRenderer *made = nullptr;
    QFile file(symbolFolder + u'/' + name + QStringLiteral(".svg"));
    if (!name.contains(u'/') && file.open(QIODevice::ReadOnly)) {
        made = new QSvgRenderer(file.readAll());
        if (!made->isValid()) {
            delete made;
            made = nullptr;
        }
    }
    // Failures are stored too, so a name that is unknown, holds a slash or has an invalid file is
    // tried once and gives null from then on.
    renderers->insert(name, made);
    return made;
}

// Holds just the name and picks the colour when asked to draw, so an icon made under one scheme
// draws in the next scheme's ink without being rebuilt.
class SymbolIconEngine : public QIconEngine {
public:
    explicit SymbolIconEngine(QString name) : m_name(std::move(name)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Symbols are drawn at the size text of the same height would be.
        const qreal side = qMin(rect.width(), rect.height());
        // Dividing by `extent(1.0)`, which is 1.5, turns a side into a point size: a 24-unit
        // square gives 16 points, whose extent is 24 again.
        Symbols::paint(*painter, rect, m_name, side / Symbols::extent(1.0), colourFor(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const qreal side = qMin(size.width(), size.height());
        QPixmap symbol = Symbols::pixmap(m_name, side / Symbols::extent(1.0), colourFor(mode), scale);
        if (symbol.isNull())
            return {};
        // The icon asks for exactly `size`; the symbol is centred in it.
        QPixmap framed(size * scale);
        // Set before the painter opens, so that it works in logical units: for a 24 × 16 request
        // the symbol is 16 wide and starts at x = 4, at scale 2 as at 1.
        framed.setDevicePixelRatio(scale);
        framed.fill(Qt::transparent);
        QPainter painter(&framed);
        const QSizeF drawn = symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), symbol);
        return framed;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new SymbolIconEngine(m_name); }
    QString key() const override { return QStringLiteral("moravel.symbol"); }
    bool isNull() override { return !Symbols::has(m_name); }

private:
    static QColor colourFor(QIcon::Mode mode)
    {
        switch (mode) {
        case QIcon::Disabled: return Theme::inkFaint();
        case QIcon::Selected: return Theme::onAccent();
        case QIcon::Active:
        case QIcon::Normal: break;
        }
        return Theme::ink();
    }

    QString m_name;
};

} // namespace

namespace Symbols {

QStringList names()
{
    static const QStringList all = [] {
        QStringList found;
        for (const QString &file : QDir(symbolFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
            found << file.chopped(4);
        // Sorted again because the suffix affects the order: `a.b.svg` comes before `a.svg`, but
        // `a` before `a.b`.
        found.sort();
        return found;
    }();
    return all;
}

bool has(const QString &name)
{
    return renderer(name) != nullptr;
}

qreal extent(qreal pointSize)
{
    return pointSize * 1.5;
}

QPixmap pixmap(const QString &name, qreal pointSize, const QColor &colour, qreal devicePixelRatio)
{
    // 13 points at ratio 1 is 19.5, rounded to 20 pixels; at ratio 2 it's 39. The floor of 1 keeps
    // the image from being empty.
    const int side = qMax(1, int(std::lround(extent(pointSize) * devicePixelRatio)));
    // The ratio is part of the key because the pixmap carries it: 26 points at ratio 1 and 13 at
    // ratio 2 both need 39 pixels but differ in logical size.
    const QString key = QStringLiteral("moravel.symbol/%1/%2/%3").arg(name).arg(side).arg(colour.rgba(), 8, 16, QChar(u'0'))
                        + QStringLiteral("/%1").arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QSvgRenderer *svg = renderer(name);
    if (!svg)
        return {};
    // The drawing gives the shape; the colour is laid over it, so one drawing serves every
    // colour whatever colour the file itself names.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the image is moved into a pixmap.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg->render(&painter, QRectF(0, 0, side, side));
        // `SourceIn` keeps the drawing's alpha and replaces its colour, so soft edges stay soft
        // and a translucent colour thins the whole shape.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    QPixmap made = QPixmap::fromImage(std::move(image));
    made.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, made);
    return made;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, qreal pointSize, const QColor &colour)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap symbol = pixmap(name, pointSize, colour, ratio);
    if (symbol.isNull())
        return;
    // A 39-pixel symbol at ratio 2 is 19.5 wide; centred in a 28-unit square it would start at
    // 4.25, which the rounding below moves to 4.5.
    const QSizeF drawn = symbol.deviceIndependentSize();
    QPointF topLeft(rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2);
    // Whole device pixels keep the strokes crisp.
    topLeft = QPointF(std::round(topLeft.x() * ratio) / ratio, std::round(topLeft.y() * ratio) / ratio);
    painter.drawPixmap(topLeft, symbol);
}

QIcon icon(const QString &name)
{
    // The `QIcon` takes ownership of the engine.
    return QIcon(new SymbolIconEngine(name));
}

} // namespace Symbols

} // namespace moravel
