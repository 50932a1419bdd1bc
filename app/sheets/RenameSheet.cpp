/*
 * Turns a pattern and the tags read into a live list of new names, and hands both on when Rename
 * is pressed. Typing, token chips, a change of tracks and the arrival of tags update one piece of
 * state each and then call `refresh`, which builds the whole preview again and passes it to the
 * labels, the button and the list. The list works out where its rows go when it takes a preview,
 * and painting only looks those positions up. Reading starts at the first show and is told to stop
 * when the dialog is done or destroyed.
 */
#include "app/sheets/RenameSheet.h"

#include "app/look/FixedKeys.h"
#include "app/look/PrimaryButton.h"
#include "app/look/SectionLabel.h"
#include "app/look/SettingsButton.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/sheets/FlowTokens.h"
#include "core/tags/RenamePattern.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace moravel {

namespace {

// The sheet's margin, which leaves 560 - 2 * 20 = 520 for the content. Inside `RenamePreviewList`
// the plain name `padding` means that class's own 12 instead.
constexpr int padding = 20;
constexpr int contentWidth = RenameSheet::sheetWidth - 2 * padding;
constexpr int fieldHeight = 26;
constexpr int previewHeight = 240;

const QString readingText = QStringLiteral("Reading tags…");

// A rounded frame (corner radius 6, continuous border 1 point inside the edge) behind a child.
class RoundedFrame : public QWidget {
public:
    RoundedFrame(ThemeColour fill, ThemeColour border, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(fill)
        , m_border(border)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::colour(m_border), 1));
        painter.setBrush(Theme::colour(m_fill));
        // A 1-wide pen straddles its path, so moving the path in by 0.5 keeps the whole line
        // inside the widget. The radius shrinks by the same half, and the outer edge still curves
        // at 6.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    }

private:
    ThemeColour m_fill;
    ThemeColour m_border;
};

} // namespace

// ---- RenamePreviewList

RenamePreviewList::RenamePreviewList(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int RenamePreviewList::rowHeight(const RenamePreview::Row &row) const
{
    const int second = row.name ? QFontMetrics(Theme::system12()).height() : QFontMetrics(Theme::system11()).height();
    return 2 * rowPadding + QFontMetrics(Theme::system11()).height() + second;
}

// Fixes each row's top and the total height in one pass. The heights added here must match what
// `paintEvent` draws, or rows overlap and the lookup by position finds the wrong ones.
void RenamePreviewList::setPreview(const RenamePreview::Preview &preview)
{
    m_preview = preview;
    m_rowTops.clear();
    m_rowTops.reserve(m_preview.rows.size());
    int y = padding;
    // The gap goes between neighbours only, so whatever comes first, the reading line or a row,
    // gets none above it. With small and name fonts 14 and 15 high and no reading line, a named
    // first row starts at 12 and takes 4 + 14 + 15 = 33, and the next starts at 12 + 33 + 4 = 49.
    bool first = true;
    if (m_preview.isReading) {
        y += QFontMetrics(Theme::system13()).height();
        first = false;
    }
    const int nameHeight = QFontMetrics(Theme::system12()).height();
    const int reasonHeight = QFontMetrics(Theme::system11()).height();
    for (const RenamePreview::Row &row : m_preview.rows) {
        if (!first)
            y += rowSpacing;
        first = false;
        m_rowTops.push_back(y);
        y += 2 * rowPadding + reasonHeight + (row.name ? nameHeight : reasonHeight);
    }
    m_height = y + padding;
    // The scroll area resizes its widget to the viewport, so the fixed height is what keeps the
    // list taller than the view and gives it something to scroll.
    setFixedHeight(m_height);
    update();
}

QSize RenamePreviewList::sizeHint() const
{
    return {contentWidth, m_height};
}

void RenamePreviewList::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    const int textWidth = std::max(0, width() - 2 * padding);
    const QFontMetrics small(Theme::system11());
    const QFontMetrics name(Theme::system12());
    if (m_preview.isReading) {
        painter.setFont(Theme::system13());
        painter.setPen(Theme::inkMuted());
        painter.drawText(QRect(padding, padding, textWidth, QFontMetrics(Theme::system13()).height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, readingText);
    }
    // The first row that reaches into the area, then on until one starts below it.
    auto row = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), area.top());
    // `upper_bound` finds the first row that starts below the area's top, and the row before it
    // may still reach in. With tops 12, 49 and 86 and an area from 60, it finds index 2 and
    // drawing starts at 1. If no row starts at or above the area's top, there is none to step back
    // to and drawing starts at 0.
    size_t index = row == m_rowTops.begin() ? 0 : size_t(row - m_rowTops.begin()) - 1;
    for (; index < m_preview.rows.size() && m_rowTops[index] <= area.bottom(); ++index) {
        const RenamePreview::Row &r = m_preview.rows[index];
        int y = m_rowTops[index] + rowPadding;
        painter.setFont(Theme::system11());
        painter.setPen(Theme::inkMuted());
        painter.drawText(QRect(padding, y, textWidth, small.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         small.elidedText(r.currentName, Qt::ElideMiddle, textWidth));
        y += small.height();
        if (r.name) {
            painter.setFont(Theme::system12());
            painter.setPen(Theme::ink());
            painter.drawText(QRect(padding, y, textWidth, name.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             name.elidedText(*r.name, Qt::ElideMiddle, textWidth));
        } else {
            // The reason uses the small font and muted ink already set for the current name, so
            // the painter needs no change here.
            painter.drawText(QRect(padding, y, textWidth, small.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             small.elidedText(r.reason, Qt::ElideMiddle, textWidth));
        }
    }
}

// ---- RenameSheet

RenameSheet::RenameSheet(std::vector<QUrl> ids, const QString &pattern, Callbacks callbacks, QWidget *parent)
    : QDialog(parent)
    , m_ids(std::move(ids))
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("RenameSheet"));
    setWindowTitle(QStringLiteral("Rename from Tags"));
    setWindowModality(Qt::WindowModal);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(16);
    // The dialog takes the size its layout asks for and can't be resized by the user; the fixed
    // widths below therefore decide how wide it is.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    // Header.
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new ThemedLabel(QStringLiteral("Rename from tags"), Theme::system15Semibold(), ThemeColour::ink));
    auto *note = new ThemedLabel(
        QStringLiteral("Files stay in their folders. A name that’s taken gets “ (2)”, and %1 renames them back.")
            .arg(FixedKeys::undo()),
        Theme::system12(), ThemeColour::inkMuted);
    note->setWordWrap(true);
    note->setFixedWidth(contentWidth);
    // A wrapped label's height depends on its width, so the height for the final width is pinned
    // here to keep its last line from being cut off.
    note->setMinimumHeight(note->heightForWidth(contentWidth));
    header->addWidget(note);
    stack->addLayout(header);

    // Pattern.
    auto *patternBlock = new QVBoxLayout;
    patternBlock->setSpacing(8);
    auto *fieldFrame = new RoundedFrame(ThemeColour::surface, ThemeColour::controlBorder);
    fieldFrame->setFixedSize(contentWidth, fieldHeight);
    auto *fieldLayout = new QHBoxLayout(fieldFrame);
    fieldLayout->setContentsMargins(8, 0, 8, 0);
    m_field = new QLineEdit(fieldFrame);
    m_field->setFrame(false);
    m_field->setFont(Theme::mono11Medium());
    // Shown while the field is empty; it is only a hint, and `pattern()` still returns an empty
    // string then.
    m_field->setPlaceholderText(RenamePattern::defaultPattern().text);
    m_field->setAccessibleName(QStringLiteral("Pattern"));
    QPalette fieldPalette = m_field->palette();
    // Lets the fill of the frame behind show through the field.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->setText(pattern);
    fieldLayout->addWidget(m_field);
    patternBlock->addWidget(fieldFrame);
    m_tokens = new FlowTokens([this](const QString &token) { insertToken(token); });
    m_tokens->setFixedWidth(contentWidth);
    // The chips wrap into as many rows as the width needs, so their height is asked of the layout
    // once the width is known.
    m_tokens->setFixedHeight(m_tokens->layout()->heightForWidth(contentWidth));
    patternBlock->addWidget(m_tokens);
    stack->addLayout(patternBlock);

    // Preview.
    auto *previewBlock = new QVBoxLayout;
    previewBlock->setSpacing(8);
    previewBlock->addWidget(new SectionLabel(QStringLiteral("Preview")));
    auto *previewFrame = new RoundedFrame(ThemeColour::surface, ThemeColour::line);
    previewFrame->setFixedSize(contentWidth, previewHeight);
    auto *previewLayout = new QVBoxLayout(previewFrame);
    // Keeps the scrolling content off the frame's 1-wide border.
    previewLayout->setContentsMargins(1, 1, 1, 1);
    m_scroll = new QScrollArea(previewFrame);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new RenamePreviewList;
    m_list->setAutoFillBackground(false);
    m_scroll->setWidget(m_list);
    previewLayout->addWidget(m_scroll);
    previewBlock->addWidget(previewFrame);
    stack->addLayout(previewBlock);

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_summary = new ThemedLabel(QString(), Theme::system12(), ThemeColour::inkMuted);
    footer->addWidget(m_summary);
    footer->addStretch(1);
    m_cancel = new SettingsButton(QStringLiteral("Cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancel);
    m_rename = new PrimaryButton(QStringLiteral("Rename"));
    // Return pressed in the pattern field triggers this button.
    m_rename->setDefault(true);
    m_rename->setAutoDefault(true);
    // `refresh` casts the button's effect to this type without a check, so it must be in place
    // before the first call and must not be replaced by another kind. The button owns it.
    m_rename->setGraphicsEffect(new QGraphicsOpacityEffect(m_rename));
    connect(m_rename, &QAbstractButton::clicked, this, &RenameSheet::renameAndClose);
    footer->addWidget(m_rename);
    stack->addLayout(footer);

    // `textEdited` fires for the user's typing but not for `setText`, so code that sets the text
    // has to store the pattern and refresh by itself, as `insertToken` does.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_callbacks.storePattern)
            m_callbacks.storePattern(text);
        refresh();
    });
    // Fills the summary, button and list before the first show, still without tracks or tags. It
    // comes last because it uses the widgets created above.
    refresh();
}

// Covers a sheet that is destroyed without having gone through `done`.
RenameSheet::~RenameSheet()
{
    stopReading();
}

// An unchanged list returns early, so playlist changes that don't touch the job cost no rebuild.
// New tracks are not read here: they are matched against the tags already held.
void RenameSheet::setTracks(std::vector<QUrl> tracks)
{
    if (tracks == m_tracks)
        return;
    m_tracks = std::move(tracks);
    refresh();
}

// Replaces the earlier tags rather than adding to them. The flag is kept apart from the map
// because an empty map can also mean that no file could be read, which is not the same as still
// reading.
void RenameSheet::tagsRead(QHash<QUrl, EditableTags> tags)
{
    m_tags = std::move(tags);
    m_isLoaded = true;
    refresh();
}

QString RenameSheet::pattern() const
{
    return m_field->text();
}

QLabel *RenameSheet::summaryLabel() const
{
    return m_summary;
}

void RenameSheet::insertToken(const QString &token)
{
    const QString text = RenamePreview::appending(m_field->text(), token);
    m_field->setText(text);
    if (m_callbacks.storePattern)
        m_callbacks.storePattern(text);
    refresh();
}

// The guard uses the preview on screen, so a call that doesn't come from the button obeys the same
// condition. The callback gets `m_ids`, the whole job, and not just the tracks now in the
// playlist. It runs before `accept`, which closes the sheet through `done`.
void RenameSheet::renameAndClose()
{
    if (!m_list->preview().canRename)
        return;
    if (m_callbacks.rename)
        m_callbacks.rename(m_ids, m_field->text(), m_tags);
    accept();
}

// Needs every widget to exist. The list keeps its copy of the preview, which `renameAndClose`
// later asks whether renaming is allowed.
void RenameSheet::refresh()
{
    const RenamePreview::Preview preview = RenamePreview::make(m_tracks, m_field->text(), m_tags, m_isLoaded);
    m_summary->setText(preview.summary);
    m_rename->setText(preview.buttonTitle);
    m_rename->setEnabled(preview.canRename);
    static_cast<QGraphicsOpacityEffect *>(m_rename->graphicsEffect())->setOpacity(preview.canRename ? 1.0 : 0.5);
    m_list->setPreview(preview);
}

// A dialog can be shown more than once; the flag makes both the reading and the placing of the
// caret happen at the first show only. The files read are the tracks held at that moment, so
// `setTracks` has to come before it.
void RenameSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_hasStartedReading)
        return;
    m_hasStartedReading = true;
    // The caret at the end of the pattern, nothing selected, so that typing adds to it; after
    // the dialog has given its first focus, which selects the whole text.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_field->setFocus();
            m_field->deselect();
            m_field->end(false);
        },
        Qt::QueuedConnection);
    if (m_callbacks.readTags)
        m_callbacks.readTags(m_tracks, this, m_reading.get_token());
}

void RenameSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::surfaceRaised());
}

// Accepting and rejecting both end here, so every ordinary way of closing stops the reading before
// the dialog finishes.
void RenameSheet::done(int result)
{
    stopReading();
    QDialog::done(result);
}

// Asking again has no further effect, so `done` and the destructor can both call this.
void RenameSheet::stopReading()
{
    m_reading.request_stop();
}

} // namespace moravel
