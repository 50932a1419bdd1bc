/*
 * Turns the decided content of cells, album headers, covers and rows into QPainter calls.
 * paintTrackCell clips to the cell, then draws the mark, the badge, the stars and the text, each
 * only if the content holds it. Boxes come from TrackCellLayout relative to the cell and are
 * translated by its top left corner. The public functions leave the painter's state as they found
 * it, which lets helpers such as drawPlain and paintSpinner change pen, brush and font without
 * restoring them. The badge font cache is the one state kept between calls.
 */
#include "app/tracklist/TrackCellPainter.h"

#include "app/look/FormatBadgeLook.h"
#include "app/look/KeyColourTable.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/tracklist/TrackCellLayout.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace moravel::TrackCellPainter {

namespace {

// Used for both the status marks and the stars: their boxes are sized by Symbols::extent of this
// value and the symbols painted at it, so the two must change together.
constexpr double symbolPointSize = 10;

// The badge font: the list's badge font with its letters set 0.2 points apart.
const QFont &badgeFont(const ListFont &font)
{
    // Filled on first use, one entry per list font, and kept until the program ends. The returned
    // reference points into the hash, which a later insertion may rearrange, so use it before
    // asking for another font. There is no lock, so this relies on the main thread rule.
    static auto *const fonts = new QHash<ListFont, QFont>();
    auto found = fonts->constFind(font);
    if (found == fonts->cend()) {
        QFont f = font.font();
        // The same constant that badgeTextWidth adds per character, so the measured width matches
        // what is drawn.
        f.setLetterSpacing(QFont::AbsoluteSpacing, TrackCells::badgeKerning);
        found = fonts->insert(font, f);
    }
    return *found;
}

int alignmentFlags(CellAlignment alignment)
{
    switch (alignment) {
    case CellAlignment::right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case CellAlignment::centred:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case CellAlignment::left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The text as it fits `width`: cut at its tail with an ellipsis, or whole when centred (which
// clips instead).
QString fitted(const QString &text, const ListFont &font, double width, CellAlignment alignment)
{
    if (alignment == CellAlignment::centred)
        return text;
    // Most cells fit: the sum of their characters' advances, which bounds the text's width,
    // says so without shaping the text once more than drawing it does.
    if (const std::optional<double> bound = FontTextMetrics::advanceSum(text, font); bound && *bound <= width)
        return text;
    // Reached when there is no bound or it exceeds the width. The bound may overestimate, so text
    // that fits after all comes back from elidedText unchanged.
    return font.metrics().elidedText(text, Qt::ElideRight, width);
}

// Leaves its font and pen set on the painter. Qt::TextSingleLine treats line breaks as spaces, so
// a tag that contains some still stays on one line.
void drawPlain(QPainter &painter, const QRectF &rect, const QString &text, const ListFont &font, const QColor &colour,
               int flags)
{
    painter.setFont(font.font());
    painter.setPen(colour);
    // Plain text: drawText never reads markup.
    painter.drawText(rect, flags | Qt::TextSingleLine, text);
}

// A main part and an optional second part drawn after it on one baseline, cut at the tail of
// the whole.
void drawTwoParts(QPainter &painter, const QRectF &box, double baselineTop, const QString &first, const ListFont &firstFont,
                  const QColor &firstColour, const QString &second, const ListFont &secondFont,
                  const QColor &secondColour)
{
    // Drawing at a point places the baseline there, not the top of the text. Taking the ascent
    // from the first font alone keeps both parts on one line even when their fonts differ.
    const double baseline = baselineTop + firstFont.metrics().ascent();
    const double width = box.width();
    const double firstWidth = firstFont.metrics().horizontalAdvance(first);
    painter.setFont(firstFont.font());
    painter.setPen(firstColour);
    // Once the first part fills the box the second is dropped entirely. Past this test some width
    // is always left: in a box of 200, a first part of 150 leaves 50 for the second to be cut to.
    if (firstWidth >= width || second.isEmpty()) {
        painter.drawText(QPointF(box.left(), baseline), firstFont.metrics().elidedText(first, Qt::ElideRight, width));
        return;
    }
    painter.drawText(QPointF(box.left(), baseline), first);
    painter.setFont(secondFont.font());
    painter.setPen(secondColour);
    painter.drawText(QPointF(box.left() + firstWidth, baseline),
                     secondFont.metrics().elidedText(second, Qt::ElideRight, width - firstWidth));
}

void paintSpinner(QPainter &painter, const QRectF &rect, double turn)
{
    const double side = std::min(rect.width(), rect.height());
    // The inset is half the 1.5 pen, so the stroke stays inside the rectangle: a side of 10 gives
    // a circle of 8.5 whose outer edge measures 10.
    const QRectF circle = QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side)
                              .adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::line(), 1.5));
    painter.drawEllipse(circle);
    painter.setPen(QPen(Theme::accent(), 1.5, Qt::SolidLine, Qt::FlatCap));
    // A quarter of the circle, turning clockwise on screen.
    const int start = int(std::lround((90.0 - 360.0 * turn) * 16));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Turn 0 starts at
    // 90 × 16 = 1440, the top; turn 0.25 starts at 0, the right. The negative span runs clockwise.
    painter.drawArc(circle, start, -90 * 16);
}

// Needs content.badge to be set; paintTrackCell checks that first.
void paintBadge(QPainter &painter, const QRectF &cell, const TrackCell &content)
{
    const QString &text = content.badge->text;
    const QFont &font = badgeFont(content.badgeFont);
    const double textWidth = TrackCells::badgeTextWidth(FontTextMetrics::shared(), text, content.badgeFont);
    // The frame stops at the cell's width while the chip below keeps the full width of its text,
    // so in a narrow column the clip cuts the badge off at the right instead of squeezing it.
    const QRectF frame = TrackCellLayout::badgeFrame(cell.size(), textWidth).translated(cell.topLeft());
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    const QRectF chip = TrackCellLayout::badgeChip(frame.height(), textWidth).translated(frame.topLeft());
    const FormatBadgeLook::Look look = FormatBadgeLook::look(content.badge->tone);
    // Undoes the half point inset of badgeChip, so paintChip receives the full outer box, 16 high.
    FormatBadgeLook::paintChip(painter, chip.adjusted(-0.5, -0.5, 0.5, 0.5), look);
    painter.setFont(font);
    painter.setPen(Theme::colour(look.text));
    const QFontMetricsF metrics(font);
    // Centres the font's line height on the chip, then steps down by the ascent to reach the
    // baseline.
    const double baseline = chip.center().y() - metrics.height() / 2 + metrics.ascent();
    // The 5 is half of the 10 points that badgeFrame adds to the text, which leaves equal room on
    // both sides.
    painter.drawText(QPointF(frame.left() + 5, baseline), text);
    painter.restore();
}

void paintStars(QPainter &painter, const QRectF &cell, int rating, bool showsEmpty)
{
    if (rating <= 0 && !showsEmpty)
        return;
    const QRectF strip = TrackCellLayout::starsRect(cell.size()).translated(cell.topLeft());
    const double side = Symbols::extent(symbolPointSize);
    for (int i = 0; i < 5; ++i) {
        // A rating of 3 fills stars 0, 1 and 2; stars 3 and 4 appear as outlines only when
        // showsEmpty is set.
        const bool filled = i < rating;
        if (!filled && !showsEmpty)
            continue;
        const QRectF star = TrackCellLayout::starRect(i, QSizeF(side, side)).translated(strip.topLeft());
        Symbols::paint(painter, star, filled ? QStringLiteral("star.fill") : QStringLiteral("star"), symbolPointSize,
                       filled ? Theme::ink() : Theme::inkFaint());
    }
}

} // namespace

void paintTrackCell(QPainter &painter, const QRectF &cell, const TrackCell &content, bool rowHovered,
                    double spinnerTurn)
{
    painter.save();
    // Intersecting keeps a clip the caller has already set, such as the area being repainted;
    // replacing it would let the cell draw outside that area.
    painter.setClipRect(cell, Qt::IntersectClip);
    const QSizeF size = cell.size();
    switch (content.mark) {
    case TrackCell::Mark::playing:
    case TrackCell::Mark::unplayable: {
        const double side = Symbols::extent(symbolPointSize);
        const QRectF icon = TrackCellLayout::iconRect(size, QSizeF(side, side)).translated(cell.topLeft());
        Symbols::paint(painter, icon, content.symbol, symbolPointSize, Theme::colour(content.symbolColour));
        break;
    }
    case TrackCell::Mark::spinner:
        paintSpinner(painter, TrackCellLayout::spinnerRect(size).translated(cell.topLeft()), spinnerTurn);
        break;
    case TrackCell::Mark::none:
        break;
    }
    if (content.badge)
        paintBadge(painter, cell, content);
    // The value is 0 for an unrated track, not absent, so hovering its row shows five outlines to
    // click.
    if (content.stars)
        paintStars(painter, cell, *content.stars, rowHovered);

    if (!content.text.isEmpty()) {
        const double lineHeight = FontTextMetrics::shared().lineHeight(content.font);
        const QColor &colour = Theme::colour(content.colour);
        if (content.key) {
            const QRectF chip = TrackCellLayout::chipRect(size, lineHeight, content.chipWidth).translated(cell.topLeft());
            // A key without a fill still uses the chip's box, so coloured and uncoloured keys line
            // up in the column.
            if (content.chip) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Theme::colour(*content.chip));
                painter.drawRoundedRect(chip, 4, 4);
            }
            // Takes its sides from the chip but its height from the text line. Centred text is
            // never shortened, so the clip below is what bounds a key too wide for the chip.
            const QRectF box(chip.left(), cell.top() + (size.height() - lineHeight) / 2, chip.width(), lineHeight);
            painter.save();
            painter.setClipRect(box, Qt::IntersectClip);
            drawPlain(painter, box, content.text, content.font, colour, alignmentFlags(CellAlignment::centred));
            painter.restore();
        } else {
            const QRectF box = TrackCellLayout::textRect(size, lineHeight).translated(cell.topLeft());
            if (content.version) {
                drawTwoParts(painter, box, box.top(), content.text, content.font, colour, *content.version,
                             content.font.weighted(QFont::Normal), Theme::inkMuted());
            } else {
                drawPlain(painter, box, fitted(content.text, content.font, box.width(), content.alignment),
                          content.font, colour, alignmentFlags(content.alignment));
            }
        }
    }
    painter.restore();
}

// `right` is in the same coordinates as `cell` and may lie well beyond its right edge: the label
// runs over the following columns, so the clip reaches to `right` and not to the cell's edge.
void paintAlbumHeader(QPainter &painter, const QRectF &cell, double right, const AlbumHeaderText &header)
{
    const double width = std::max(right - cell.left(), 0.0);
    if (width <= 0)
        return;
    const double lineHeight = FontTextMetrics::shared().lineHeight(header.titleFont);
    const QRectF box(cell.left(), cell.top() + (cell.height() - lineHeight) / 2, width, lineHeight);
    painter.save();
    painter.setClipRect(QRectF(cell.left(), cell.top(), width, cell.height()), Qt::IntersectClip);
    // A missing artist becomes an empty second part, which makes drawTwoParts draw the title alone
    // across the full width.
    drawTwoParts(painter, box, box.top(), header.title, header.titleFont, Theme::colour(header.titleColour),
                 header.artist.value_or(QString()), header.artistFont, Theme::inkMuted());
    painter.restore();
}

void paintCoverSlice(QPainter &painter, const QRectF &cell, int slice, double rowHeight, bool small, const QImage *image)
{
    // Each row places the whole square, shifted up by its slice, and lets the clip pick out its
    // strip. Rows further down than the cover end at the next test: with a side of 120 and rows of
    // 24, slice 6 puts the square from -140 to -20, above the cell.
    const QRectF square = TrackCellLayout::coverSquare(cell.width(), slice, rowHeight, small).translated(cell.topLeft());
    if (square.isEmpty() || !square.intersects(cell))
        return;
    const double radius = small ? 2 : 4;
    painter.save();
    painter.setClipRect(cell, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(square, radius, radius);
    // Added to the cell's clip, not replacing it. The rounding belongs to the whole square, so
    // inner slices keep straight edges and only those at the corners are rounded.
    painter.setClipPath(rounded, Qt::IntersectClip);
    if (image && !image->isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(square, *image);
    } else {
        painter.fillRect(square, Theme::well());
        // Only one slice carries the note, otherwise every row of the block would draw it. The
        // lowered opacity is undone by the restore at the end.
        if (!small && slice == TrackCellLayout::placeholderSlice(cell.width(), rowHeight)) {
            const double side = Symbols::extent(20);
            painter.setOpacity(0.6);
            Symbols::paint(painter, QRectF(square.center().x() - side / 2, square.center().y() - side / 2, side, side),
                           QStringLiteral("music.note"), 20, Theme::inkMuted());
        }
    }
    painter.restore();
}

void paintRowBackground(QPainter &painter, const QRectF &row, const QRectF &shape, bool playing, bool selected,
                        bool hovered, bool isTrack)
{
    // Covers the full row, including the margins outside `shape`, before any highlight goes on
    // top. It comes ahead of the early return, so a row without highlights is still cleared.
    painter.fillRect(row, Theme::surface());
    const std::vector<ThemeColour> fills = TrackCells::rowHighlights(playing, selected, hovered, isTrack);
    if (fills.empty() || shape.width() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The order of the list is the order of painting. A playing row that is also selected lists
    // its colour twice, which deepens it if that colour is translucent.
    for (const ThemeColour fill : fills) {
        painter.setBrush(Theme::colour(fill));
        painter.drawRoundedRect(shape, TrackCellLayout::rowShapeRadius, TrackCellLayout::rowShapeRadius);
    }
    painter.restore();
}

} // namespace moravel::TrackCellPainter
