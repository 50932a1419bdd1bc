/*
 * Builds the metadata, details and artwork tabs of the properties window. Each tab creates its
 * widgets once in its constructor; refresh() then reads the view's tracks, properties and editor
 * and shows, hides or fills them. Edits go the other way: the fields are bound to the view's
 * editor, and a new or removed cover is handed to that editor as a pending change. Work that
 * finishes later reports back through guarded pointers, since a tab may be gone by then. The tabs
 * hold the view by reference, so it must outlive them.
 */
#include "app/properties/PropertiesTabs.h"

#include "app/look/PictureActions.h"
#include "app/look/SectionLabel.h"
#include "app/look/SettingsButton.h"
#include "app/look/SymbolImage.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/properties/FieldTable.h"
#include "app/properties/PictureCard.h"
#include "app/properties/PropertiesRules.h"
#include "app/properties/PropertiesView.h"
#include "app/tageditor/CoverBytes.h"
#include "app/tageditor/RatingPicker.h"
#include "app/tageditor/TagEditor.h"
#include "app/tageditor/TagFieldBinding.h"
#include "app/tageditor/TagTextField.h"
#include "core/tags/PictureFile.h"
#include "core/tags/TagField.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace moravel {

namespace {

// Installs the layout on the widget, which then owns it. The margins are zeroed because the
// style's defaults would indent each nested column further.
QVBoxLayout *column(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void setFieldsIfChanged(FieldTable &table, const std::vector<TrackProperties::Field> &fields)
{
    if (table.fields() != fields)
        table.setFields(fields);
}

// Blocks in a modal dialog and gives none when the user cancels. The name filter only narrows what
// is listed; whether the file really holds an image is found out when its bytes are read.
std::optional<QUrl> chooseImageFile(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Choose a cover image"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("Images (*.jpg *.jpeg *.png *.gif *.bmp *.webp *.tif *.tiff)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Use image"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls().constFirst();
}

} // namespace

// ---- metadata

MetadataTab::MetadataTab(PropertiesView &view, QWidget *parent) : QWidget(parent), m_view(view)
{
    QVBoxLayout *layout = column(this, 20);

    m_noticeRow = new QWidget(this);
    auto *notice = new QHBoxLayout(m_noticeRow);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(6);
    notice->addWidget(new SymbolImage(QStringLiteral("exclamationmark.triangle"), 13, ThemeColour::danger, m_noticeRow),
                      0, Qt::AlignTop);
    m_notice = new ThemedLabel(QString(), Theme::system13(), ThemeColour::danger, m_noticeRow);
    m_notice->setWordWrap(true);
    notice->addWidget(m_notice, 1);
    layout->addWidget(m_noticeRow);

    m_grid = new QWidget(this);
    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    TagEditor &editor = view.editor();
    int row = 0;
    for (const TagField field : TagFields::allCases) {
        auto *label = new ThemedLabel(TagFields::label(field), Theme::system13(), ThemeColour::inkMuted, m_grid);
        label->setFixedWidth(160);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        if (field == TagField::rating) {
            auto *picker = new RatingPicker(m_grid);
            bindRating(*picker, editor);
            grid->addWidget(picker, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
            // The rating has no text field, but its empty slot keeps m_fields in step with
            // TagFields::allCases, so an index means the same field in both.
            m_fields.push_back(nullptr);
        } else {
            auto *text = new TagTextField(TagFields::label(field), m_grid);
            bindField(*text, editor, field);
            // Return in a text field saves the whole view and not just this field.
            text->onReturn = [&view] { view.save(); };
            grid->addWidget(text, row, 1);
            m_fields.push_back(text);
        }
        ++row;
    }
    // The second column takes the spare width, so the text fields grow with the window while the
    // labels keep theirs.
    grid->setColumnStretch(1, 1);
    layout->addWidget(m_grid);

    m_everything = new QWidget(this);
    QVBoxLayout *everything = column(m_everything, 8);
    everything->addSpacing(8);
    everything->addWidget(new SectionLabel(QStringLiteral("Everything in the file"), m_everything));
    m_tagTable = new FieldTable(m_everything);
    everything->addWidget(m_tagTable);
    m_noTags = new ThemedLabel(PropertiesRules::noTagsText, Theme::system13(), ThemeColour::inkMuted, m_everything);
    everything->addWidget(m_noTags);
    layout->addWidget(m_everything);
}

// Three parts are decided apart from each other: the notice by the unreadable files, the grid by
// whether any file's tags were read, and the full tag list by there being exactly one track with
// its properties at hand.
void MetadataTab::refresh()
{
    const TagEditor &editor = m_view.editor();
    const QString notice = PropertiesRules::unreadableNotice(int(editor.unreadable().size()), int(m_view.shownTracks().size()));
    m_notice->setText(notice);
    m_noticeRow->setHidden(notice.isEmpty());
    m_grid->setHidden(editor.originals().isEmpty());
    const auto &properties = m_view.properties();
    const bool everything = m_view.shownTracks().size() == 1 && properties;
    m_everything->setVisible(everything);
    // The properties are looked into only behind this test. The table and the "no tags" text
    // exclude each other.
    if (everything) {
        setFieldsIfChanged(*m_tagTable, properties->tags);
        m_tagTable->setHidden(properties->tags.empty());
        m_noTags->setVisible(properties->tags.empty());
    }
}

QString MetadataTab::notice() const
{
    // Asks isHidden() and not isVisible(): the latter is also false while the tab itself is off
    // screen, which would make a set notice look absent.
    return m_noticeRow->isHidden() ? QString() : m_notice->text();
}

bool MetadataTab::showsFields() const
{
    return !m_grid->isHidden();
}

TagTextField *MetadataTab::field(int index) const
{
    // Null for the rating's index; an index out of range throws, as at() checks it.
    return m_fields.at(size_t(index));
}

QLabel *MetadataTab::noTags() const
{
    return m_noTags;
}

// ---- details

DetailsTab::DetailsTab(PropertiesView &view, QWidget *parent) : QWidget(parent), m_view(view)
{
    QVBoxLayout *layout = column(this, 0);
    m_several = new ThemedLabel(PropertiesRules::detailsOneAtATime, Theme::system13(), ThemeColour::inkMuted, this);
    m_several->setWordWrap(true);
    layout->addWidget(m_several);

    m_sections = new QWidget(this);
    QVBoxLayout *sections = column(m_sections, 20);
    auto *location = new QWidget(m_sections);
    QVBoxLayout *locationLayout = column(location, 8);
    auto *head = new QHBoxLayout();
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(new SectionLabel(QStringLiteral("Location"), location), 0, Qt::AlignVCenter);
    head->addStretch(1);
    m_reveal = new SettingsButton(QStringLiteral("Open Containing Folder"), QStringLiteral("folder"), false, location);
    head->addWidget(m_reveal, 0, Qt::AlignVCenter);
    locationLayout->addLayout(head);
    m_location = new FieldTable(location);
    locationLayout->addWidget(m_location);
    sections->addWidget(location);

    auto *audio = new QWidget(m_sections);
    QVBoxLayout *audioLayout = column(audio, 8);
    audioLayout->addWidget(new SectionLabel(QStringLiteral("Audio"), audio));
    m_audio = new FieldTable(audio);
    audioLayout->addWidget(m_audio);
    sections->addWidget(audio);
    layout->addWidget(m_sections);

    connect(m_reveal, &SettingsButton::clicked, this, [this] {
        // Checked at click time, as the tracks may have changed since the button was made. The
        // host may leave the callback unset, and then the click does nothing.
        if (m_view.shownTracks().size() == 1 && m_view.host().reveal)
            m_view.host().reveal(m_view.shownTracks().front().url);
    });
}

// With two or more tracks just the note shows; with one track whose properties are known just the
// sections show. With no track, or one whose properties are not there, the tab stays blank.
void DetailsTab::refresh()
{
    const size_t shown = m_view.shownTracks().size();
    m_several->setVisible(shown >= 2);
    const auto &properties = m_view.properties();
    const bool one = shown == 1 && properties;
    m_sections->setVisible(one);
    if (one) {
        setFieldsIfChanged(*m_location, properties->location);
        setFieldsIfChanged(*m_audio, properties->audio);
    }
}

QLabel *DetailsTab::oneAtATime() const
{
    return m_several;
}

// ---- artwork

// The 240-point square that shows the cover and takes dropped image files.
class ArtworkTab::Well : public QWidget {
public:
    static constexpr int side = 240;

    explicit Well(ArtworkTab &tab, QWidget *parent) : QWidget(parent), m_tab(tab)
    {
        setFixedSize(side, side);
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        // The clip to the rounded corners is limited to the picture or text; the restore below
        // lifts it before the drop ring is drawn.
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(rect(), Theme::well());
        const QImage &image = m_tab.m_image;
        if (!image.isNull()) {
            const qreal ratio = devicePixelRatioF();
            const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
            // The size alone would not do as a test: a new cover with the same dimensions would
            // leave the old one on screen. The image's cache key changes with its content, so the
            // pixmap is made again for a new cover, a new size or a new pixel ratio.
            if (m_scaled.isNull() || m_scaledFrom != image.cacheKey() || m_scaled.size() != fitted * ratio) {
                m_scaled = QPixmap::fromImage(image.scaled(fitted * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                m_scaled.setDevicePixelRatio(ratio);
                m_scaledFrom = image.cacheKey();
            }
            painter.drawPixmap(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), m_scaled);
        } else {
            painter.setFont(Theme::system13());
            painter.setPen(Theme::inkMuted());
            // The 16-point inset keeps the wrapped text off the edges of the square.
            painter.drawText(QRectF(rect()).adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                             PropertiesRules::wellText(m_tab.m_isMixed));
        }
        painter.restore();
        if (m_tab.m_dropTargeted) {
            painter.setPen(QPen(Theme::focusRing(), 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the whole ring
            // inside the widget. The radius is 5 on that line, which puts its outer edge on the
            // square's own radius of 6.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        }
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Any URLs are let in here; whether they are local files, and whether one holds an image,
        // is decided only after the drop.
        if (!event->mimeData()->hasUrls())
            return event->ignore();
        m_tab.setDropTargeted(true);
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_tab.setDropTargeted(false); }
    void dropEvent(QDropEvent *event) override
    {
        // A drop is not followed by a leave event, so the highlight has to be cleared here as
        // well.
        m_tab.setDropTargeted(false);
        const QList<QUrl> urls = event->mimeData()->urls();
        // Accepted as soon as reading the files has been started; a file that turns out to be no
        // image does not change the answer given to the drag's source.
        if (m_tab.dropFiles(std::vector<QUrl>(urls.begin(), urls.end())))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    ArtworkTab &m_tab;
    QPixmap m_scaled;
    qint64 m_scaledFrom = 0;
};

ArtworkTab::ArtworkTab(PropertiesView &view, QWidget *parent) : QWidget(parent), m_view(view)
{
    QVBoxLayout *layout = column(this, 20);
    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    m_well = new Well(*this, m_row);
    row->addWidget(m_well, 0, Qt::AlignTop);
    auto *side = new QVBoxLayout();
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(8);
    m_status = new ThemedLabel(QString(), Theme::system12Semibold(), ThemeColour::ink, m_row);
    side->addWidget(m_status);
    // Made once and reused; refresh() fills as many as there are facts and hides the rest.
    for (int i = 0; i < 3; ++i) {
        auto *fact = new ThemedLabel(QString(), Theme::mono11Medium(), ThemeColour::inkMuted, m_row);
        m_facts.push_back(fact);
        side->addWidget(fact);
    }
    side->addSpacing(8);
    m_choose = new SettingsButton(QStringLiteral("Choose image…"), QStringLiteral("folder"), false, m_row);
    m_paste = new SettingsButton(QStringLiteral("Paste image"), QString(), false, m_row);
    m_remove = new SettingsButton(QStringLiteral("Remove the cover"), QStringLiteral("trash"), true, m_row);
    m_save = new SettingsButton(QStringLiteral("Save image…"), QStringLiteral("doc.on.doc"), false, m_row);
    for (SettingsButton *button : {m_choose, m_paste, m_remove, m_save})
        side->addWidget(button, 0, Qt::AlignLeft);
    side->addStretch(1);
    row->addLayout(side, 1);
    layout->addWidget(m_row);

    m_pictures = new QWidget(this);
    // Kept as a member because rebuildCards() appends its cards here later, below the heading.
    m_picturesLayout = column(m_pictures, 20);
    m_picturesLayout->addSpacing(8);
    m_picturesLayout->addWidget(new SectionLabel(QStringLiteral("All pictures in the file"), m_pictures));
    layout->addWidget(m_pictures);

    connect(m_choose, &SettingsButton::clicked, this, &ArtworkTab::chooseImage);
    connect(m_paste, &SettingsButton::clicked, this, &ArtworkTab::pasteImage);
    connect(m_remove, &SettingsButton::clicked, this, &ArtworkTab::removeCover);
    connect(m_save, &SettingsButton::clicked, this, &ArtworkTab::saveImage);
}

// Brings the tab in line with the editor. The order matters: the image is decoded first, because
// the facts, the save button and the well all depend on it.
void ArtworkTab::refresh()
{
    const TagEditor &editor = m_view.editor();
    const TagEditor::ShownArtwork shown = editor.shownArtwork();
    const QByteArray bytes = shown.image.value_or(QByteArray());
    // Compares the buffer's address and size instead of its content, which is cheap enough for
    // every refresh. m_imageBytes shares the buffer and so keeps it alive, which means its address
    // cannot be reused for other bytes meanwhile. Equal bytes in another buffer merely cost one
    // more decode.
    if (bytes.constData() != m_imageBytes.constData() || bytes.size() != m_imageBytes.size()) {
        m_imageBytes = bytes;
        m_image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    }
    m_isMixed = shown.isMixed;
    const bool hasBytes = shown.image.has_value();
    // Without a file whose tags were read there is nothing to change a cover in, so the well and
    // all four buttons are disabled together.
    m_row->setEnabled(!editor.originals().isEmpty());
    m_status->setText(PropertiesRules::coverStatus(editor.artworkChange(), shown.isMixed, hasBytes));
    const QStringList facts = hasBytes ? PropertiesRules::coverFacts(m_image, bytes) : QStringList();
    // Cover bytes that do not decode give two facts, so the third label is emptied and hidden and
    // keeps no text from the cover before.
    for (size_t i = 0; i < m_facts.size(); ++i) {
        m_facts[i]->setVisible(qsizetype(i) < facts.size());
        m_facts[i]->setText(qsizetype(i) < facts.size() ? facts[qsizetype(i)] : QString());
    }
    const PropertiesRules::CoverButtons buttons =
        PropertiesRules::coverButtons(int(m_view.shownTracks().size()), hasBytes, !m_image.isNull(), shown.isMixed);
    m_remove->setVisible(buttons.showsRemove);
    m_remove->setText(buttons.removeTitle);
    m_save->setVisible(buttons.showsSave);
    // The well is not told of the new image or mixed flag in any other way.
    m_well->update();

    const bool list = PropertiesRules::showsPictureList(int(m_view.shownTracks().size()), m_view.properties(),
                                                        editor.artworkChange());
    m_pictures->setVisible(list);
    // rebuildCards() takes the first track and the properties without checking them; the list is
    // shown only when exactly one track and its properties are there.
    if (list)
        rebuildCards();
}

void ArtworkTab::rebuildCards()
{
    const QUrl url = m_view.shownTracks().front().url;
    const std::vector<TrackProperties::Picture> &pictures = m_view.properties()->pictures;
    // The same file with the same pictures keeps its cards, so a refresh does not decode every
    // picture again or drop a card whose save is still running.
    if (m_cardsFor && m_cardsFor->first == url && m_cardsFor->second == pictures)
        return;
    for (PictureCard *card : m_cards)
        delete card;
    m_cards.clear();
    const QString title = PropertiesRules::coverName(m_view.shownTracks());
    for (const TrackProperties::Picture &picture : pictures) {
        auto *card = new PictureCard(picture, title, m_view.host().toast, m_view.host().chooseSave, m_pictures);
        m_picturesLayout->addWidget(card);
        m_cards.push_back(card);
    }
    // The pictures are stored along with the URL, so a file whose pictures changed under the same
    // URL gets new cards.
    m_cardsFor = std::pair(url, pictures);
}

QString ArtworkTab::status() const
{
    return m_status->text();
}

QStringList ArtworkTab::facts() const
{
    QStringList lines;
    // A hidden label is left out, so the list has as many entries as the tab displays.
    for (const ThemedLabel *fact : m_facts)
        if (!fact->isHidden())
            lines.append(fact->text());
    return lines;
}

QString ArtworkTab::wellText() const
{
    // Empty while an image is drawn, matching the two branches of the well's painting.
    return m_image.isNull() ? PropertiesRules::wellText(m_isMixed) : QString();
}

void ArtworkTab::setDropTargeted(bool targeted)
{
    // Setting the same state again costs no repaint.
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    m_well->update();
}

// Starts taking the first usable image among the files. False means that nothing was started; true
// means only that reading began, and its result comes later through the taken signal. A failed
// drop shows no toast, unlike a failed choice or paste.
bool ArtworkTab::dropFiles(const std::vector<QUrl> &urls)
{
    // Without a file whose tags were read there is nothing the cover could be written to.
    if (m_view.editor().originals().isEmpty())
        return false;
    // Web addresses are dropped here, since only files on this machine are read.
    std::vector<QUrl> files;
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            files.push_back(url);
    if (files.empty())
        return false;
    // Counts the takes under way, as a second can begin before the first has reported. Each of the
    // completions below takes its own one off again.
    ++m_taking;
    m_view.editor().takeArtwork(
        [files] {
            // The first file that yields artwork wins and the rest are not read: of notes.txt,
            // cover.png and back.jpg, cover.png is taken if the first gives nothing. The list is
            // captured by value, so this does not depend on the tab still being there.
            for (const QUrl &file : files)
                if (std::optional<QByteArray> bytes = CoverBytes::artworkData(file))
                    return bytes;
            // Spelled out as an optional because both returns of the lambda must have the same
            // type; std::nullopt would not compile here.
            return std::optional<QByteArray>();
        },
        [self = QPointer<ArtworkTab>(this)](bool took) {
            if (!self)
                return;
            --self->m_taking;
            emit self->taken(took);
        });
    return true;
}

// The host can supply its own chooser; without one the file dialog opens. Cancelling leaves the
// count and the cover untouched.
void ArtworkTab::chooseImage()
{
    const auto &choose = m_view.host().chooseImage;
    const std::optional<QUrl> file = choose ? choose(window()) : chooseImageFile(window());
    if (!file || file->isEmpty())
        return;
    ++m_taking;
    const QString name = QFileInfo(file->toLocalFile()).fileName();
    m_view.editor().takeArtwork([file = *file] { return CoverBytes::artworkData(file); },
                                [self = QPointer<ArtworkTab>(this), toast = m_view.host().toast, name](bool took) {
                                    // The toast comes before the check for the tab, so a failed
                                    // read is reported even when the tab has been closed. The
                                    // callback and the file name are copies for that reason.
                                    if (!took && toast)
                                        toast(PropertiesRules::couldNotReadImage, name, true);
                                    if (!self)
                                        return;
                                    // The count drops before the signal goes out, so a slot sees
                                    // this take as finished.
                                    --self->m_taking;
                                    emit self->taken(took);
                                });
}

void ArtworkTab::pasteImage()
{
    const auto &clipboard = m_view.host().clipboard;
    const QMimeData *data = clipboard ? clipboard() : QGuiApplication::clipboard()->mimeData();
    // What is needed is taken out of the clipboard's data at once and captured by value, because
    // that data can be replaced at any moment and the pointer must not be kept for later.
    const CoverBytes::Pasted pasted = CoverBytes::pasted(data);
    ++m_taking;
    m_view.editor().takeArtwork([pasted] { return CoverBytes::pastedArtwork(pasted); },
                                [self = QPointer<ArtworkTab>(this), toast = m_view.host().toast](bool took) {
                                    // Not marked as a warning: having no image on the clipboard is
                                    // an ordinary case, and the detail line tells the user what to
                                    // do.
                                    if (!took && toast)
                                        toast(PropertiesRules::noImageToPaste, PropertiesRules::copyAnImageFirst, false);
                                    if (!self)
                                        return;
                                    --self->m_taking;
                                    emit self->taken(took);
                                });
}

void ArtworkTab::removeCover()
{
    // Only a pending change in the editor; the status then reads "No cover after saving" until it
    // is saved or reverted.
    m_view.editor().setArtworkChange(ArtworkChange::remove());
}

// Writes the cover the editor shows, which may be a new one not yet saved to the track. The bytes
// are copied first, so a change of cover while the panel is open does not affect what is written.
void ArtworkTab::saveImage()
{
    const std::optional<QByteArray> bytes = m_view.editor().shownArtwork().image;
    // The same condition under which refresh() shows the button, tested again for other callers.
    if (!bytes || m_image.isNull())
        return;
    // Saved as the kind its bytes are, so that the file's name never lies about them.
    const PictureFile::SaveType type = PictureFile::saveType(*bytes);
    const QString proposed = PictureFile::proposedName(PropertiesRules::coverName(m_view.shownTracks()), type);
    const auto &chooseSave = m_view.host().chooseSave;
    const std::optional<PictureFile::Target> target =
        chooseSave ? chooseSave(window(), proposed, type) : PictureActions::choose(window(), proposed, type);
    if (!target || target->path.isEmpty())
        return;
    // Raised after the panel, so a cancelled one leaves no save counted as running.
    ++m_savingImage;
    const QString fileName = QFileInfo(target->path).fileName();
    PictureActions::saveInBackground(*bytes, *target,
                                     [self = QPointer<ArtworkTab>(this), toast = m_view.host().toast, fileName](bool written) {
                                         // Reported whether or not the tab still exists, because
                                         // the outcome concerns the file; the counter and the
                                         // signal below need the tab.
                                         if (toast) {
                                             if (written)
                                                 toast(PictureActions::savedTitle, fileName, false);
                                             else
                                                 toast(PictureActions::saveFailedTitle, fileName, true);
                                         }
                                         if (!self)
                                             return;
                                         --self->m_savingImage;
                                         emit self->imageSaved(written);
                                     });
}

} // namespace moravel
