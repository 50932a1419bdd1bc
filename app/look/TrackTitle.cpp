/*
 * Paints a title as two runs on one baseline, the main part and a muted version part. setTitle
 * splits the title and keeps both runs; sizeHint measures them whole, and paintEvent passes them
 * through fitted on each paint, so a resize needs no new split.
 */
#include "app/look/TrackTitle.h"

#include "app/look/OneLineText.h"
#include "core/tracks/TrackFormat.h"
#include "platform/LocalPath.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace moravel {

TrackTitle::TrackTitle(const QFont &font, QWidget *parent)
    : QWidget(parent)
    , m_font(font)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont TrackTitle::versionFont() const
{
    QFont font = m_font;
    font.setWeight(QFont::Normal);
    return font;
}

void TrackTitle::setTitle(const QString &title)
{
    // An empty title passes even when m_title is already empty, so a first call with one still
    // sets the accessible name.
    if (title == m_title && !title.isEmpty())
        return;
    m_title = title;
    const TrackFormat::TitleParts parts = TrackFormat::titleParts(title);
    m_main = OneLineText::oneLine(parts.version ? parts.mainTitle + QLatin1Char(' ') : parts.mainTitle);
    m_version = OneLineText::oneLine(parts.version.value_or(QString()));
    setAccessibleName(LocalPath::shown(title));
    updateGeometry();
    update();
}

TrackTitle::Fitted TrackTitle::fitted(const QString &main, const QString &version, const QFont &mainFont,
                                      const QFont &versionFont, qreal width)
{
    const QFontMetricsF mainMetrics(mainFont);
    const QFontMetricsF versionMetrics(versionFont);
    const qreal mainWidth = mainMetrics.horizontalAdvance(main);
    if (mainWidth + versionMetrics.horizontalAdvance(version) <= width)
        return {main, version};
    // With 100 points of room, a main run of 70 and a version of 50 leave the version 30; a main
    // run of 120 drops the version and is itself cut to 100, without its trailing space.
    if (!version.isEmpty() && mainWidth < width)
        return {main, versionMetrics.elidedText(version, Qt::ElideRight, width - mainWidth)};
    return {mainMetrics.elidedText(main.trimmed(), Qt::ElideRight, width), QString()};
}

QSize TrackTitle::sizeHint() const
{
    // Rounded up after adding, so that at this width fitted leaves both runs whole.
    const qreal width = QFontMetricsF(m_font).horizontalAdvance(m_main) + QFontMetricsF(versionFont()).horizontalAdvance(m_version);
    return {int(std::ceil(width)), int(std::ceil(QFontMetricsF(m_font).height()))};
}

QSize TrackTitle::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void TrackTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFont version = versionFont();
    const Fitted runs = fitted(m_main, m_version, m_font, version, width());
    const QFontMetricsF metrics(m_font);
    // The main font's line is centred in the height, and its ascent gives the baseline for both
    // runs.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setFont(m_font);
    painter.setPen(Theme::ink());
    painter.drawText(QPointF(0, baseline), runs.main);
    if (runs.version.isEmpty())
        return;
    painter.setFont(version);
    painter.setPen(Theme::inkMuted());
    painter.drawText(QPointF(metrics.horizontalAdvance(runs.main), baseline), runs.version);
}

} // namespace moravel
