#pragma once

#include "app/properties/PictureCard.h"
#include "app/properties/PropertiesRules.h"
#include "core/tags/TrackProperties.h"
#include "core/tracks/Track.h"

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMimeData;
class QScrollArea;
class QStackedWidget;

namespace moravel {

class ArtworkTab;
class DetailsTab;
class FormatBadgeLabel;
class MetadataTab;
class PrimaryButton;
class SegmentedPickerBase;
class SettingsButton;
class SpectrumView;
class TagEditor;
class ThemedLabel;

// The content of the properties window: a header with the shown tracks' cover, title and
// format, the tab picker (Metadata, Details, Artwork, Spectrum), the tab's content, and the
// unsaved-changes bar with "Rename from tags…", Revert and Save (also Ctrl+S).
//
// It shows the files its tag editor edits (the editor follows the selection; that is the
// wiring's) and reads what it needs of the session through `Host`. The full properties of the
// one shown file are read in the background, again whenever that file's revision changes; a
// reading that ends after the shown file changed is dropped. Edits live in the editor, so they
// outlive the window being closed and opened again.
//
// Main thread.
class PropertiesView : public QWidget {
    Q_OBJECT

public:
    using Tab = PropertiesRules::Tab;

    struct Host {
        // The playlist's track for a file, if it is still there.
        std::function<std::optional<Track>(const QUrl &)> track;
        // Whether a track is selected (or the cursor is on one).
        std::function<bool()> hasSelection;
        // A number that changes whenever the file was rewritten.
        std::function<int(const QUrl &)> revision;
        // Saves the editor's changes; `done` when over.
        std::function<void(std::function<void()> done)> save;
        std::function<void(const QUrl &)> reveal;
        std::function<void(const std::vector<QUrl> &)> renameFromTags;
        PictureCard::ToastSink toast;
        // Reads a file's properties off the main thread and calls back on it (a background
        // reading by default).
        std::function<void(const QUrl &, std::function<void(TrackProperties)>)> readProperties;
        // The open panel for a cover image (a file dialog by default).
        std::function<std::optional<QUrl>(QWidget *parent)> chooseImage;
        // The save panel for the cover (PictureActions::choose by default).
        PictureCard::SaveChooser chooseSave;
        // What the clipboard holds (the desktop's by default).
        std::function<const QMimeData *()> clipboard;
        // The view went on or off screen.
        std::function<void(bool)> visible;
    };

    PropertiesView(TagEditor &editor, Host host, QWidget *parent = nullptr);
    ~PropertiesView() override;

    // Looks at the session again: the tracks, the selection or a file's revision changed.
    void refresh();

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);

    // Saves through the host; nothing without changes or while a save runs.
    void save();
    // Drops the edits and the cover change.
    void revert();
    void renameFromTags();
    // What "Rename from tags…" does with the shown tracks' files.
    void setRenameFromTags(std::function<void(const std::vector<QUrl> &)> rename) { m_host.renameFromTags = std::move(rename); }

    // What it shows now.
    const std::vector<Track> &shownTracks() const { return m_shown; }
    const std::optional<TrackProperties> &properties() const { return m_properties; }
    bool hasContent() const;
    TagEditor &editor() const { return m_editor; }
    const Host &host() const { return m_host; }

    // Its parts, for tests.
    QString headerTitle() const;
    QString headerSubtitle() const;
    QString thumbnailSymbol() const { return m_thumbSymbol; }
    bool thumbnailShowsImage() const { return !m_thumbImage.isNull(); }
    FormatBadgeLabel *badge() const { return m_badge; }
    QWidget *bar() const { return m_bar; }
    QString barStatus() const;
    SettingsButton *renameButton() const { return m_rename; }
    SettingsButton *revertButton() const { return m_revert; }
    PrimaryButton *saveButton() const { return m_save; }
    QLabel *emptyText() const;
    QString spectrumText() const;
    SpectrumView *spectrum() const { return m_spectrum; }
    MetadataTab *metadataTab() const { return m_metadata; }
    DetailsTab *detailsTab() const { return m_details; }
    ArtworkTab *artworkTab() const { return m_artwork; }
    SegmentedPickerBase *tabPicker() const { return m_picker; }

    QSize sizeHint() const override { return {620, 640}; }
    QSize minimumSizeHint() const override { return {620, 560}; }

signals:
    // The properties of the shown file arrived or were dropped.
    void propertiesChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Thumbnail;

    void loadProperties();
    // Shows the state again for the same tracks.
    void redraw();
    void updateHeader();
    void updateBar();
    void updateContent();

    TagEditor &m_editor;
    Host m_host;
    Tab m_tab = Tab::metadata;
    std::vector<Track> m_shown;
    std::optional<TrackProperties> m_properties;
    // The file and revision the properties are (being) read for.
    std::optional<std::pair<QUrl, int>> m_propertiesKey;
    int m_propertiesRead = 0;
    bool m_everShown = false;

    QWidget *m_header;
    Thumbnail *m_thumb;
    QString m_thumbSymbol;
    QImage m_thumbImage;
    QByteArray m_thumbBytes;
    ThemedLabel *m_title;
    ThemedLabel *m_subtitle;
    FormatBadgeLabel *m_badge;
    SegmentedPickerBase *m_picker;

    QStackedWidget *m_content;
    ThemedLabel *m_empty;
    QScrollArea *m_scroll;
    MetadataTab *m_metadata;
    DetailsTab *m_details;
    ArtworkTab *m_artwork;
    QWidget *m_spectrumPage;
    SpectrumView *m_spectrum;
    ThemedLabel *m_spectrumText;

    QWidget *m_bar;
    ThemedLabel *m_status;
    SettingsButton *m_rename;
    SettingsButton *m_revert;
    PrimaryButton *m_save;
};

} // namespace moravel
