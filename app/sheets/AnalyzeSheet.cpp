/*
 * Shows a modal table of tracks with their present tags, what was measured and what would be
 * written, and hands the planned changes to a callback when the user confirms. The first show asks
 * for the tags, `tagsRead` stores them and starts the measuring, and `measuringEnded` closes that
 * phase. Each of these steps, like each option change, alters `m_state` and then calls `refresh`,
 * which derives the plan, the rows, the status and the button from it. The list paints its rows
 * itself and finds tooltips with the same column geometry. Closing by any button passes through
 * `done`, which asks the running work to stop.
 */
#include "app/sheets/AnalyzeSheet.h"

#include "app/look/FixedKeys.h"
#include "app/look/PlainToolTip.h"
#include "app/look/PrimaryButton.h"
#include "app/look/SectionLabel.h"
#include "app/look/SettingsButton.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/settings/SettingsControls.h"
#include "app/sheets/WrappingStack.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace moravel {

namespace ASR = AnalyzeSheetRules;
using Mode = MusicTagOptions::Mode;

namespace {

// The table's rounded frame: corner radius 6, a 1 point border inside the edge.
class TableFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::line(), 1));
        painter.setBrush(Theme::surface());
        // A 1 point pen straddles its path, so the rectangle moves in by half a point to keep the
        // whole stroke inside the widget. The path's radius of 5.5 plus that half point gives the
        // outer radius of 6.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    }
};

// A column caption at its own width, with room for the rounding of its spaced letters.
SectionLabel *caption(const QString &text)
{
    auto *label = new SectionLabel(text);
    label->setFixedWidth(label->sizeHint().width() + 2);
    return label;
}

// A caption over a value column: as wide as the column, at its trailing edge.
QWidget *valueHeader(const QString &text)
{
    auto *frame = new QWidget;
    frame->setFixedWidth(AnalyzeTrackList::valueWidth);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare width and pushes the caption to the right, where the list's
    // right-aligned values end.
    layout->addStretch(1);
    layout->addWidget(caption(text));
    return frame;
}

// A picker with its label before it.
QWidget *labelled(const QString &label, QWidget *picker)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ThemedLabel(label, Theme::system13(), ThemeColour::inkMuted));
    layout->addWidget(picker);
    return box;
}

} // namespace

// ---- AnalyzeTrackList

AnalyzeTrackList::AnalyzeTrackList(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    setRows({});
}

int AnalyzeTrackList::rowHeight()
{
    // The title and the values use different fonts, so the taller of the two sets the height for
    // both, with the inset added above and below.
    return 2 * rowInset + std::max(QFontMetrics(Theme::system12()).height(), QFontMetrics(Theme::mono11Medium()).height());
}

void AnalyzeTrackList::setRows(std::vector<Row> rows)
{
    // `refresh` passes a full set of rows after every change of state, so an equal set leaves the
    // list untouched and unpainted.
    if (rows == m_rows && height() > 0)
        return;
    m_rows = std::move(rows);
    const int count = int(m_rows.size());
    // Spacing lies between rows, not after the last: three rows take two margins, three row
    // heights and two spacings. The maximum keeps an empty list from subtracting a spacing.
    const int height = 2 * margin + count * rowHeight() + std::max(0, count - 1) * rowSpacing;
    setFixedHeight(height);
    update();
}

QSize AnalyzeTrackList::sizeHint() const
{
    return {AnalyzeSheet::contentWidth, height()};
}

// Works from the right edge inwards, so the three value columns keep their width and the title
// takes what remains. Were the width 500, the margin 10, the values 80 wide and the spacing 10,
// the values would start at 410, 320 and 230, and the title would run from 10 for 210 points.
// Painting and tooltips both use these rectangles, so a column moved here moves in both.
AnalyzeTrackList::Columns AnalyzeTrackList::columns(int top) const
{
    const int h = rowHeight() - 2 * rowInset;
    const int y = top + rowInset;
    const int right = width() - margin;
    Columns c;
    c.writes = QRect(right - valueWidth, y, valueWidth, h);
    c.measured = QRect(c.writes.left() - cellSpacing - valueWidth, y, valueWidth, h);
    c.now = QRect(c.measured.left() - cellSpacing - valueWidth, y, valueWidth, h);
    // A list too narrow for its value columns gives a title of width 0 instead of a negative one.
    c.title = QRect(margin, y, std::max(0, c.now.left() - cellSpacing - margin), h);
    return c;
}

int AnalyzeTrackList::rowAt(int y) const
{
    const int step = rowHeight() + rowSpacing;
    // Has to come before the division, which truncates towards zero: a point slightly above the
    // first row would otherwise come out as row 0.
    if (y < margin)
        return -1;
    const int index = (y - margin) / step;
    // A remainder of a row height or more lies in the gap below a row. With rows 20 high and 2
    // apart, an offset of 43 gives index 1 and remainder 21, so no row is hit.
    if (index >= int(m_rows.size()) || (y - margin) % step >= rowHeight())
        return -1;
    return index;
}

// The rows are painted, not widgets, so the point is mapped back to a row and then to a column.
// The rectangles leave out the row inset, so a point in that strip has no tooltip, and neither has
// one over the title or the last column.
QString AnalyzeTrackList::toolTipAt(const QPoint &point) const
{
    const int index = rowAt(point.y());
    if (index < 0)
        return {};
    const Columns c = columns(margin + index * (rowHeight() + rowSpacing));
    const Row &row = m_rows[size_t(index)];
    if (c.now.contains(point))
        return row.nowHelp;
    if (c.measured.contains(point))
        return row.measured.tooltip;
    return {};
}

bool AnalyzeTrackList::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        // Hiding on an empty result keeps the tip of a cell the pointer has left from staying over
        // one that has none.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), PlainToolTip::of(tip), this);
        return true;
    }
    return QWidget::event(event);
}

void AnalyzeTrackList::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    const int step = rowHeight() + rowSpacing;
    // Starts at the row the exposed area begins in, so a long list costs no more to scroll than
    // the rows in view. An area that starts within the top margin gives 0.
    const int first = std::max(0, (area.top() - margin) / step);
    const QFontMetrics titleMetrics(Theme::system12());
    const QFontMetrics mono(Theme::mono11Medium());
    const auto right = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    for (int index = first; index < int(m_rows.size()); ++index) {
        const int top = margin + index * step;
        // Rows run downwards, so the first one below the exposed area ends the loop.
        if (top > area.bottom())
            break;
        const Row &row = m_rows[size_t(index)];
        const Columns c = columns(top);

        painter.setFont(Theme::system12());
        painter.setPen(Theme::ink());
        // The cut falls in the middle, so both the start and the end of a long title stay
        // readable.
        painter.drawText(c.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         titleMetrics.elidedText(row.title, Qt::ElideMiddle, c.title.width()));

        painter.setFont(Theme::mono11Medium());
        painter.setPen(Theme::inkMuted());
        painter.drawText(c.now, right, mono.elidedText(row.now, Qt::ElideRight, c.now.width()));

        const ASR::MeasuredCell &m = row.measured;
        switch (m.kind) {
        case ASR::MeasuredCell::Kind::pending:
            break;
        case ASR::MeasuredCell::Kind::notMeasured:
        case ASR::MeasuredCell::Kind::cantRead:
            painter.setFont(Theme::system11());
            painter.setPen(Theme::inkFaint());
            painter.drawText(c.measured, right, m.text);
            break;
        case ASR::MeasuredCell::Kind::values: {
            // From the trailing edge: the key, the separator, the tempo.
            painter.setFont(Theme::mono11Medium());
            // `QRect::right` is the last column inside the rectangle, so one more gives the edge
            // the text ends at.
            int x = c.measured.right() + 1;
            // Each call moves `x` left by the width of its text, so the parts must be drawn from
            // last to first. From an edge at 400, a key 14 wide starts at 386, a separator 20 wide
            // at 366 and a tempo 30 wide at 336. An empty part takes no room.
            const auto drawPart = [&](const QString &text, const QColor &colour) {
                if (text.isEmpty())
                    return;
                const int w = mono.horizontalAdvance(text);
                x -= w;
                painter.setPen(colour);
                painter.drawText(QRect(x, c.measured.top(), w, c.measured.height()), right, text);
            };
            drawPart(m.key, m.isKeyFaint ? Theme::inkFaint() : Theme::inkMuted());
            if (m.hasSeparator())
                drawPart(QStringLiteral(" · "), Theme::inkFaint());
            drawPart(m.bpm, m.isBPMFaint ? Theme::inkFaint() : Theme::inkMuted());
            break;
        }
        }

        painter.setPen(Theme::ink());
        painter.drawText(c.writes, right, mono.elidedText(row.writes, Qt::ElideRight, c.writes.width()));
    }
}

// ---- AnalyzeSheet

AnalyzeSheet::AnalyzeSheet(std::vector<QUrl> ids, const QString &notation, bool skipsLowConfidence, Callbacks callbacks,
                           QWidget *parent)
    : QDialog(parent)
    , m_ids(std::move(ids))
    , m_callbacks(std::move(callbacks))
    , m_notation(notation)
{
    setObjectName(QStringLiteral("AnalyzeSheet"));
    setWindowTitle(QStringLiteral("Analyze Key and BPM"));
    setWindowModality(Qt::WindowModal);
    m_state.options.mode = Mode::fillEmpty;
    // The notation is held twice: `m_notation` is the stored string the picker compares with its
    // options, and the state holds the value parsed from it for planning. Both have to change
    // together.
    m_state.options.notation = ASR::notation(m_notation);
    m_state.options.skipsLowConfidence = skipsLowConfidence;

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(16);
    // The dialog follows the size its layout asks for and can't be resized by the user.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    // Heading.
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new ThemedLabel(QStringLiteral("Analyze key and BPM"), Theme::system15Semibold(), ThemeColour::ink));
    auto *note = new ThemedLabel(QStringLiteral("Analyzing changes nothing. Only Write touches the tags, and ")
                                     + FixedKeys::undo() + QStringLiteral(" puts them back."),
                                 Theme::system12(), ThemeColour::inkMuted);
    note->setWordWrap(true);
    note->setFixedWidth(contentWidth);
    // Reserves the height the wrapped text needs at this width, so the layout can't squeeze its
    // lines.
    note->setMinimumHeight(note->heightForWidth(contentWidth));
    header->addWidget(note);
    stack->addLayout(header);

    // Options.
    // The two pickers side by side, the second under the first when the fonts make them wider
    // than the sheet.
    auto *optionsRow = new QWidget;
    auto *options = new WrappingStack(16, optionsRow);
    const QString modeLabel = QStringLiteral("What to write");
    // Building a picker reads its binding but never sets it. The setter's `refresh` therefore
    // can't run here, before the list, the status and the buttons it touches exist.
    auto *modePicker = new SegmentedPicker<Mode>(
        modeLabel, {{Mode::fillEmpty, QStringLiteral("Fill empty tags")}, {Mode::replace, QStringLiteral("Replace with Moravel")}},
        Binding<Mode>{[this] { return m_state.options.mode; },
                      [this](const Mode &mode) {
                          m_state.options.mode = mode;
                          refresh();
                      }});
    m_modePicker = modePicker;
    options->addWidget(labelled(modeLabel, modePicker));
    std::vector<std::pair<QString, QString>> notations;
    for (KeyNotation n : KeyNotations::allCases)
        notations.emplace_back(KeyNotations::rawValue(n), KeyNotations::label(n));
    const QString notationLabel = QStringLiteral("Write keys as");
    // Choosing a segment updates both forms of the notation, passes the string on to be stored,
    // and then plans again, since the planned values depend on it.
    auto *notationPicker = new SegmentedPicker<QString>(notationLabel, std::move(notations),
                                                        Binding<QString>{[this] { return m_notation; },
                                                                         [this](const QString &stored) {
                                                                             m_notation = stored;
                                                                             m_state.options.notation = ASR::notation(stored);
                                                                             if (m_callbacks.storeNotation)
                                                                                 m_callbacks.storeNotation(stored);
                                                                             refresh();
                                                                         }});
    m_notationPicker = notationPicker;
    options->addWidget(labelled(notationLabel, notationPicker));
    optionsRow->setFixedWidth(contentWidth);
    // Must follow the adding of both pickers, as the height depends on whether they fit side by
    // side.
    optionsRow->setFixedHeight(options->heightForWidth(contentWidth));
    stack->addWidget(optionsRow);

    m_skipToggle = new SettingToggle(QStringLiteral("Skip results Moravel isn’t sure of"),
                                     Binding<bool>{[this] { return m_state.options.skipsLowConfidence; },
                                                   [this](const bool &on) {
                                                       m_state.options.skipsLowConfidence = on;
                                                       if (m_callbacks.storeSkipsLowConfidence)
                                                           m_callbacks.storeSkipsLowConfidence(on);
                                                       refresh();
                                                   }});
    stack->addWidget(m_skipToggle, 0, Qt::AlignLeft);

    // The table.
    auto *table = new QVBoxLayout;
    table->setSpacing(8);
    auto *frame = new TableFrame;
    frame->setFixedSize(contentWidth, listHeight);
    auto *frameLayout = new QVBoxLayout(frame);
    // Keeps the scroll area off the frame's 1 point border, which it would otherwise cover.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_scroll = new QScrollArea(frame);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar stays even when the rows fit, so the width of the list, and with it the header's
    // alignment, doesn't depend on the number of tracks.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new AnalyzeTrackList;
    m_list->setAutoFillBackground(false);
    m_scroll->setWidget(m_list);
    frameLayout->addWidget(m_scroll);

    // The header's columns over the list's, whose right edge the scroll bar takes.
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(AnalyzeTrackList::cellSpacing);
    const int barWidth = m_scroll->verticalScrollBar()->sizeHint().width();
    // Repeats what lies beside the list's columns: the border and the list's margin on the left,
    // and on the right the scroll bar as well. The header also shares the list's cell spacing and
    // value width, so a change to the list's geometry has to be matched here.
    headerRow->setContentsMargins(1 + AnalyzeTrackList::margin, 0, 1 + barWidth + AnalyzeTrackList::margin, 0);
    headerRow->addWidget(caption(QStringLiteral("Track")));
    headerRow->addStretch(1);
    for (const QString &title : {QStringLiteral("Now"), QStringLiteral("Moravel"), QStringLiteral("Writes")})
        headerRow->addWidget(valueHeader(title));
    table->addLayout(headerRow);
    table->addWidget(frame);
    stack->addLayout(table);

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_status = new ThemedLabel(QString(), Theme::system12(), ThemeColour::inkMuted);
    footer->addWidget(m_status, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_cancel = new SettingsButton(QStringLiteral("Cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancel);
    m_write = new PrimaryButton(QStringLiteral("Write"));
    m_write->setDefault(true);
    m_write->setAutoDefault(true);
    // `refresh` fetches this effect from the button and casts it without a check, so it must be in
    // place before the first `refresh` and stay of this type.
    m_write->setGraphicsEffect(new QGraphicsOpacityEffect(m_write));
    connect(m_write, &QAbstractButton::clicked, this, &AnalyzeSheet::writeAndClose);
    footer->addWidget(m_write);
    stack->addLayout(footer);

    // Comes last because it writes to the list, the status and the button made above.
    refresh();
}

AnalyzeSheet::~AnalyzeSheet()
{
    // Covers a sheet destroyed without having been closed through `done`.
    stopWork();
}

// Replaces the tracks and the failures together, so no row is drawn from a mix of old and new. It
// starts no work: the tracks to be read are taken from the state at the first show, so they should
// be set before it.
void AnalyzeSheet::setTracks(std::vector<Track> tracks, QSet<QUrl> failedMeasures)
{
    m_state.tracks = std::move(tracks);
    m_state.failedMeasures = std::move(failedMeasures);
    refresh();
}

// Shows the tags before the measuring starts, so the present values needn't wait for it. Each call
// starts a measuring run.
void AnalyzeSheet::tagsRead(QHash<QUrl, EditableTags> tags)
{
    m_state.tags = std::move(tags);
    m_state.isTagsLoaded = true;
    refresh();
    startMeasuring();
}

void AnalyzeSheet::startMeasuring()
{
    // Only what has no measurement yet: results from earlier, or from the background
    // analysis, are not measured again.
    std::vector<QUrl> urls;
    for (const Track &track : m_state.tracks)
        if (!track.measured)
            urls.push_back(track.url);
    // With nothing to measure with, the phase ends at once, so the state isn't left measuring. An
    // empty list of tracks still goes to the callback, which then has to report the end itself.
    if (!m_callbacks.measure) {
        measuringEnded();
        return;
    }
    // The work can outlast the sheet, and the `QPointer` turns null when the sheet is destroyed,
    // so a late report does nothing. The report must arrive on the main thread, because it updates
    // widgets.
    QPointer<AnalyzeSheet> self(this);
    m_callbacks.measure(urls, m_work.get_token(), [self] {
        if (self)
            self->measuringEnded();
    });
}

void AnalyzeSheet::measuringEnded()
{
    m_state.isMeasuring = false;
    refresh();
}

// Derives everything shown from `m_state` anew, so callers change the state first and then call
// this. The plan is kept in `m_planned`, which `writeAndClose` hands on, so what is written is
// what the rows show.
void AnalyzeSheet::refresh()
{
    m_planned = ASR::plannedChanges(m_state);
    // The pointers refer to entries of `m_planned`, so that must not change while the rows are
    // being built.
    QHash<QUrl, const TagChanges *> byURL;
    for (const auto &[url, changes] : m_planned)
        byURL.insert(url, &changes);

    std::vector<AnalyzeTrackList::Row> rows;
    rows.reserve(m_state.tracks.size());
    for (const Track &track : m_state.tracks) {
        // A track without planned changes gives a null pointer here, which becomes an empty
        // optional for the last column.
        const TagChanges *changes = byURL.value(track.url);
        rows.push_back({track.displayTitle(), ASR::nowText(track), ASR::sourceHelp(track, m_state),
                        ASR::measuredCell(track, m_state.failedMeasures),
                        ASR::writesText(changes ? std::optional<TagChanges>(*changes) : std::nullopt)});
    }
    m_list->setRows(std::move(rows));

    m_status->setText(ASR::statusText(m_state, m_planned.size()));
    m_write->setText(ASR::writeTitle(m_planned.size()));
    const bool canWrite = ASR::canWrite(m_state, m_planned.size());
    m_write->setEnabled(canWrite);
    static_cast<QGraphicsOpacityEffect *>(m_write->graphicsEffect())->setOpacity(canWrite ? 1.0 : 0.5);
}

// Copies the plan, the tags and the callback before closing, because `accept` can lead to the
// sheet being destroyed, after which its members are gone. The write runs after the close and uses
// nothing but these copies, so stopping the sheet's work doesn't withdraw it.
void AnalyzeSheet::writeAndClose()
{
    if (!ASR::canWrite(m_state, m_planned.size()))
        return;
    const Planned planned = m_planned;
    const QHash<QUrl, EditableTags> tags = m_state.tags;
    auto write = m_callbacks.write;
    accept();
    if (write)
        write(planned, tags);
}

void AnalyzeSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A sheet hidden and shown again doesn't read and measure a second time.
    if (m_hasStarted)
        return;
    m_hasStarted = true;
    std::vector<QUrl> urls;
    for (const Track &track : m_state.tracks)
        urls.push_back(track.url);
    // The reading gets the same stop token as the measuring, so closing the sheet asks both to
    // stop. Without a reader the sheet goes on with no tags, so the measuring still starts.
    if (m_callbacks.readTags)
        m_callbacks.readTags(urls, this, m_work.get_token());
    else
        tagsRead({});
}

void AnalyzeSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::surfaceRaised());
}

// `accept` and `reject` both end here, so the stop is requested whether the user writes or
// cancels, and before `QDialog::done` hides the sheet and reports the result.
void AnalyzeSheet::done(int result)
{
    stopWork();
    QDialog::done(result);
}

void AnalyzeSheet::stopWork()
{
    // This is a request, which the work has to look for through its token. Repeating it does
    // nothing, so `done` and the destructor can both make it. It can't be withdrawn: any token
    // taken from `m_work` afterwards is already stopped.
    m_work.request_stop();
}

} // namespace moravel
