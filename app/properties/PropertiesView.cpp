/*
 * Shows the files of a tag editor as a header, a stack of three pages and a bottom bar, and keeps
 * them in step with the editor and the host's callbacks. Data takes one path: refresh() fetches
 * the shown tracks into m_shown, starts a background read of the file's properties when exactly
 * one track is shown, and then calls redraw(). redraw() works from that stored list, so it is the
 * cheap route for edits, while a change of files or tab goes through refresh(). Reads finish later
 * and out of step with the window, so a counter decides whether an answer still counts. The read
 * waits until the view is first shown.
 */
#include "app/properties/PropertiesView.h"

#include "app/look/PrimaryButton.h"
#include "app/look/SettingsButton.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/properties/FormatBadgeLabel.h"
#include "app/properties/PropertiesTabs.h"
#include "app/properties/SpectrumView.h"
#include "app/settings/SettingsControls.h"
#include "app/tageditor/TagEditor.h"
#include "core/display/FormatBadge.h"
#include "core/tags/PropertiesReader.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

namespace moravel {

namespace {

// The shared pool's threads read the file; the result comes back on the main thread.
void readInBackground(const QUrl &url, std::function<void(TrackProperties)> done)
{
    // The callback is moved into the task and then into the queued call, which is why both lambdas
    // are mutable.
    QThreadPool::globalInstance()->start([url, done = std::move(done)]() mutable {
        TrackProperties properties = PropertiesReader::read(url);
        // Queuing on the application object makes the callback run in that object's thread, where
        // widgets may be touched, rather than in the pool thread that did the reading.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done), properties = std::move(properties)]() mutable { done(std::move(properties)); },
            Qt::QueuedConnection);
    });
}

// A widget filled with one colour of the design.
class Panel : public QWidget {
public:
    Panel(ThemeColour fill, QWidget *parent) : QWidget(parent), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::colour(m_fill));
    }

private:
    ThemeColour m_fill;
};

// Draws a widget at half or full opacity. The widget owns its graphics effect, so the one made on
// the first call is found again and only its opacity changes afterwards.
void setFaded(QWidget *widget, bool faded)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(faded ? 0.5 : 1.0);
}

} // namespace

// The 56-point square at the start of the header: the cover, else a symbol on the well.
class PropertiesView::Thumbnail : public QWidget {
public:
    static constexpr int side = 56;

    explicit Thumbnail(PropertiesView &view, QWidget *parent) : QWidget(parent), m_view(view)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        // The clip is set before anything is drawn, so the well, the symbol and the cover are all
        // cut to the rounded corners.
        painter.setClipPath(shape);
        painter.fillRect(rect(), Theme::well());
        const QImage &image = m_view.m_thumbImage;
        // Null stands both for no cover and for bytes that could not be decoded; either way the
        // symbol is drawn.
        if (image.isNull()) {
            Symbols::paint(painter, QRectF(rect()), m_view.m_thumbSymbol, 16, Theme::inkMuted());
            return;
        }
        // Scaled to fill the square, the overflow cut off.
        const QSizeF filled = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        // Centres the scaled image, so the offset is zero or negative. A 224 by 112 image fills
        // the 56-point square as 112 by 56 and starts at x = (56 - 112) / 2 = -28, losing 28
        // points on each side.
        const QRectF target((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(), filled.height());
        painter.drawImage(target, image);
    }

private:
    PropertiesView &m_view;
};

// Builds the widgets first, then connects the signals, then calls refresh(), because redrawing
// touches the header, the pages and the bar alike. The order in which pages join m_content
// matters: updateContent() picks them by index, 0 for the empty text, 1 for the scrolled tabs and
// 2 for the spectrum.
PropertiesView::PropertiesView(TagEditor &editor, Host host, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_host(std::move(host))
{
    // With this default in place loadProperties() can call the reader without testing it, unlike
    // the other host callbacks, which may stay unset.
    if (!m_host.readProperties)
        m_host.readProperties = readInBackground;
    // paintEvent() fills the background itself.
    setAutoFillBackground(false);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // ---- header
    m_header = new Panel(ThemeColour::surfaceRaised, this);
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(24, 16, 24, 16);
    header->setSpacing(16);
    auto *row = new QHBoxLayout();
    row->setSpacing(12);
    m_thumb = new Thumbnail(*this, m_header);
    row->addWidget(m_thumb, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_title = new ThemedLabel(QString(), Theme::system15Semibold(), ThemeColour::ink, m_header);
    // Plain text keeps a title that happens to contain markup from being rendered as rich text.
    m_title->setTextFormat(Qt::PlainText);
    // An explicit minimum overrides the label's own size hint, so a long title is cut short
    // instead of forcing the window wider.
    m_title->setMinimumWidth(1);
    m_subtitle = new ThemedLabel(QString(), Theme::system12(), ThemeColour::inkMuted, m_header);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setMinimumWidth(1);
    // The lines sit together in the middle of the row, whatever its height.
    titles->addStretch(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addStretch(1);
    row->addLayout(titles, 1);
    m_badge = new FormatBadgeLabel(FormatBadge(), m_header);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    header->addLayout(row);
    std::vector<std::pair<Tab, QString>> options;
    for (const Tab tab : PropertiesRules::allTabs)
        options.emplace_back(tab, PropertiesRules::title(tab));
    // The picker keeps no tab of its own: it reads m_tab and writes through setTab(), so a click
    // takes the same path as a call from code.
    m_picker = new SegmentedPicker<Tab>(QStringLiteral("Properties"), std::move(options),
                                        Binding<Tab>{[this] { return m_tab; }, [this](const Tab &tab) { setTab(tab); }},
                                        m_header);
    header->addWidget(m_picker, 0, Qt::AlignHCenter);
    root->addWidget(m_header);

    // ---- content
    m_content = new QStackedWidget(this);
    auto *emptyPage = new Panel(ThemeColour::surface, m_content);
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    m_empty = new ThemedLabel(PropertiesRules::noContentText, Theme::system13(), ThemeColour::inkMuted, emptyPage);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    emptyLayout->addWidget(m_empty);
    m_content->addWidget(emptyPage);

    m_scroll = new QScrollArea(m_content);
    // The stack follows the width of the viewport, which the tabs depend on because the horizontal
    // scroll bar is off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *stack = new Panel(ThemeColour::surface, m_scroll);
    auto *stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(24, 24, 24, 24);
    stackLayout->setSpacing(0);
    m_metadata = new MetadataTab(*this, stack);
    m_details = new DetailsTab(*this, stack);
    m_artwork = new ArtworkTab(*this, stack);
    stackLayout->addWidget(m_metadata);
    stackLayout->addWidget(m_details);
    stackLayout->addWidget(m_artwork);
    // Takes up the spare height so that a short tab stays at the top.
    stackLayout->addStretch(1);
    m_scroll->setWidget(stack);
    m_content->addWidget(m_scroll);

    m_spectrumPage = new Panel(ThemeColour::surface, m_content);
    auto *spectrumLayout = new QVBoxLayout(m_spectrumPage);
    spectrumLayout->setContentsMargins(0, 0, 0, 0);
    m_spectrum = new SpectrumView(Clock::steady(), {}, m_spectrumPage);
    m_spectrumText = new ThemedLabel(QString(), Theme::system13(), ThemeColour::inkMuted, m_spectrumPage);
    m_spectrumText->setAlignment(Qt::AlignCenter);
    m_spectrumText->setWordWrap(true);
    spectrumLayout->addWidget(m_spectrum, 1);
    // Shares the page with the spectrum; updateContent() shows one of the two at a time.
    spectrumLayout->addWidget(m_spectrumText, 1);
    m_content->addWidget(m_spectrumPage);
    root->addWidget(m_content, 1);

    // ---- the bar
    m_bar = new Panel(ThemeColour::surfaceRaised, this);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(16, 8, 16, 8);
    bar->setSpacing(8);
    m_status = new ThemedLabel(QString(), Theme::system11(), ThemeColour::inkMuted, m_bar);
    m_status->setMinimumWidth(1);
    bar->addWidget(m_status, 1, Qt::AlignVCenter);
    m_rename = new SettingsButton(QStringLiteral("Rename from tags…"), QString(), false, m_bar);
    m_revert = new SettingsButton(QStringLiteral("Revert"), QString(), false, m_bar);
    m_save = new PrimaryButton(QStringLiteral("Save"), m_bar);
    // Clicking Save leaves the keyboard focus in the field being edited.
    m_save->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(m_rename);
    bar->addWidget(m_revert);
    bar->addWidget(m_save);
    root->addWidget(m_bar);

    connect(m_rename, &SettingsButton::clicked, this, &PropertiesView::renameFromTags);
    connect(m_revert, &SettingsButton::clicked, this, &PropertiesView::revert);
    connect(m_save, &QPushButton::clicked, this, &PropertiesView::save);
    // The window's own stroke: the main window's keys serve only the main window.
    auto *saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // Works wherever the focus is inside the active window, so save() can be reached while the
    // button is disabled and has to check the state itself.
    saveKey->setContext(Qt::WindowShortcut);
    connect(saveKey, &QShortcut::activated, this, &PropertiesView::save);

    // Only a change of files asks the session for the tracks again; a keystroke redraws.
    connect(&editor, &TagEditor::urlsChanged, this, &PropertiesView::refresh);
    for (auto signal : {&TagEditor::originalsChanged, &TagEditor::sheetChanged, &TagEditor::unreadableChanged,
                        &TagEditor::isLoadingChanged, &TagEditor::isSavingChanged, &TagEditor::editsChanged,
                        &TagEditor::artworkChangeChanged})
        connect(&editor, signal, this, &PropertiesView::redraw);
    refresh();
}

PropertiesView::~PropertiesView() = default;

// A selection in the host counts as content even while the editor holds no files.
bool PropertiesView::hasContent() const
{
    return !m_editor.urls().empty() || (m_host.hasSelection && m_host.hasSelection());
}

void PropertiesView::setTab(Tab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    refresh();
}

// Does nothing without changes, during a running save or without a host callback, so a repeated
// keystroke can't start a second save.
void PropertiesView::save()
{
    if (!m_editor.hasChanges() || m_editor.isSaving() || !m_host.save)
        return;
    m_host.save({});
}

void PropertiesView::revert()
{
    m_editor.revert();
}

// Passes on the files of m_shown, the tracks the host could supply, and refuses while edits are
// unsaved.
void PropertiesView::renameFromTags()
{
    if (m_shown.empty() || m_editor.hasChanges() || !m_host.renameFromTags)
        return;
    std::vector<QUrl> urls;
    urls.reserve(m_shown.size());
    for (const Track &track : m_shown)
        urls.push_back(track.url);
    m_host.renameFromTags(urls);
}

// m_shown has to be replaced first, since both loadProperties() and redraw() work from it. Without
// a track callback the list is empty.
void PropertiesView::refresh()
{
    m_shown = m_host.track ? PropertiesRules::shownTracks(m_editor.urls(), m_host.track) : std::vector<Track>{};
    if (m_everShown)
        loadProperties();
    redraw();
}

void PropertiesView::redraw()
{
    updateHeader();
    updateContent();
    updateBar();
}

void PropertiesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_host.visible)
        m_host.visible(true);
    if (!m_everShown) {
        // Set before refresh(), which skips the reading of properties while this is false.
        m_everShown = true;
        refresh();
    }
}

void PropertiesView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_host.visible)
        m_host.visible(false);
}

void PropertiesView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surface());
}

// Keeps m_properties matched to the single shown track. The key is its URL and revision, or
// nothing when no track or several are shown. An unchanged key returns early and leaves a pending
// read running; a changed one drops the old result at once, so stale values don't stay on screen
// during the new read.
void PropertiesView::loadProperties()
{
    std::optional<std::pair<QUrl, int>> key;
    if (m_shown.size() == 1) {
        const QUrl url = m_shown.front().url;
        key = std::pair(url, m_host.revision ? m_host.revision(url) : 0);
    }
    if (key == m_propertiesKey)
        return;
    m_propertiesKey = key;
    // Raised even when nothing will be read. If read 4 is under way and a second track joins the
    // selection, the counter becomes 5 and the answer to read 4 is ignored.
    const int reading = ++m_propertiesRead;
    const bool had = m_properties.has_value();
    // Cleared before the signal goes out, so listeners already find no properties. The signal is
    // sent only if there was something to lose.
    m_properties.reset();
    if (had)
        emit propertiesChanged();
    if (!key)
        return;
    // The view may be destroyed before the answer comes, hence the guarded pointer. The callback
    // changes widgets, so a reader supplied by the host must call it on the main thread.
    m_host.readProperties(key->first, [self = QPointer<PropertiesView>(this), reading](TrackProperties properties) {
        // A reading for a file, or a version of it, that is no longer shown is dropped.
        if (!self || reading != self->m_propertiesRead)
            return;
        self->m_properties = std::move(properties);
        emit self->propertiesChanged();
        // The header and the bar don't use the properties, so only the content is updated.
        self->updateContent();
    });
}

QString PropertiesView::headerTitle() const
{
    return m_title->text();
}

QString PropertiesView::headerSubtitle() const
{
    // isHidden() looks at the label's own flag, not at whether the window is on screen, so the
    // text can be read before the view is shown.
    return m_subtitle->isHidden() ? QString() : m_subtitle->text();
}

QString PropertiesView::barStatus() const
{
    return m_status->text();
}

QLabel *PropertiesView::emptyText() const
{
    return m_empty;
}

QString PropertiesView::spectrumText() const
{
    return m_spectrumText->isHidden() ? QString() : m_spectrumText->text();
}

void PropertiesView::updateHeader()
{
    const PropertiesRules::Header h = PropertiesRules::header(m_shown);
    m_title->setText(h.title);
    m_subtitle->setText(h.subtitle);
    m_subtitle->setHidden(h.subtitle.isEmpty());
    m_subtitle->setWordWrap(m_shown.size() > 1);
    // Several tracks get a wrapped subtitle of at most two lines: with a line spacing of 15 the
    // limit is 2 * 15 + 2 = 32. For one track or none the limit is lifted again.
    m_subtitle->setMaximumHeight(m_shown.size() > 1 ? 2 * m_subtitle->fontMetrics().lineSpacing() + 2 : QWIDGETSIZE_MAX);
    m_badge->setHidden(!h.showsBadge);
    // Reads the first track, so the header may ask for a badge only when m_shown is not empty.
    if (h.showsBadge)
        m_badge->setBadge(FormatBadge(m_shown.front()));
    m_thumbSymbol = h.symbol;
    const TagEditor::ShownArtwork artwork = m_editor.shownArtwork();
    const QByteArray bytes = artwork.image.value_or(QByteArray());
    // Decoded once per cover, not on every change of the window.
    if (bytes.constData() != m_thumbBytes.constData() || bytes.size() != m_thumbBytes.size()) {
        // Keeping this copy shares the buffer and holds it alive, which the comparison of
        // addresses relies on: the same address and size then mean the same cover, as the memory
        // can't be reused for another one.
        m_thumbBytes = bytes;
        m_thumbImage = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
        // Kept at twice the side, so a 1000 by 500 cover is stored as 224 by 112 and painting
        // never handles the full-size picture.
        if (!m_thumbImage.isNull())
            m_thumbImage = m_thumbImage.scaled(QSize(Thumbnail::side, Thumbnail::side) * 2, Qt::KeepAspectRatioByExpanding,
                                               Qt::SmoothTransformation);
    }
    m_thumb->update();
}

// Chooses the page and hands the spectrum its track. The spectrum has one only while its tab is
// open with exactly one track shown; the other paths pass none.
void PropertiesView::updateContent()
{
    if (!hasContent()) {
        m_content->setCurrentIndex(0);
        m_spectrum->setTrack(std::nullopt, 0);
        return;
    }
    if (m_tab == Tab::spectrum) {
        m_content->setCurrentIndex(2);
        const bool one = m_shown.size() == 1;
        m_spectrum->setVisible(one);
        m_spectrumText->setVisible(!one);
        m_spectrumText->setText(PropertiesRules::spectrumText(int(m_shown.size())));
        if (one)
            m_spectrum->setTrack(m_shown.front(), m_host.revision ? m_host.revision(m_shown.front().url) : 0);
        else
            m_spectrum->setTrack(std::nullopt, 0);
        return;
    }
    m_spectrum->setTrack(std::nullopt, 0);
    m_content->setCurrentIndex(1);
    m_metadata->setVisible(m_tab == Tab::metadata);
    m_details->setVisible(m_tab == Tab::details);
    m_artwork->setVisible(m_tab == Tab::artwork);
    // Every tab follows the state, so that switching shows it at once.
    m_metadata->refresh();
    m_details->refresh();
    m_artwork->refresh();
}

// Takes its texts and states from one set of rules, given the tab, the numbers of shown and
// readable files and the editor's state, so the buttons and the status line agree.
void PropertiesView::updateBar()
{
    const PropertiesRules::Bar b =
        PropertiesRules::bar(m_tab, int(m_shown.size()), int(m_editor.readableURLs().size()), m_editor.isLoading(),
                             m_editor.isSaving(), m_editor.hasChanges());
    m_bar->setVisible(b.isShown);
    m_status->setText(b.status);
    m_rename->setVisible(b.showsRename);
    m_rename->setEnabled(b.renameEnabled);
    m_rename->setToolTip(b.renameTip);
    m_revert->setEnabled(b.revertEnabled);
    m_save->setText(b.saveTitle);
    m_save->setEnabled(b.saveEnabled);
    setFaded(m_revert, b.faded);
    setFaded(m_save, b.faded);
    // The picker reads the tab through its binding and has to be told to look again when setTab()
    // was called from code. The cast holds because the constructor made exactly this type.
    static_cast<SegmentedPicker<Tab> *>(m_picker)->refresh();
}

} // namespace moravel
