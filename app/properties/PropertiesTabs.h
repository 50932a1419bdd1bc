#pragma once

#include "core/tags/TrackProperties.h"
#include "core/tracks/Track.h"

#include <QByteArray>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace moravel {

class FieldTable;
class PictureCard;
class PropertiesView;
class SectionLabel;
class SettingsButton;
class SymbolImage;
class TagEditor;
class TagTextField;
class ThemedLabel;

// The metadata tab: a notice for files whose tags can't be read, the eleven tag fields of the
// edited files, and for one track every tag its file holds.
class MetadataTab : public QWidget {
    Q_OBJECT

public:
    explicit MetadataTab(PropertiesView &view, QWidget *parent = nullptr);

    void refresh();

    QString notice() const;
    bool showsFields() const;
    TagTextField *field(int index) const;
    // The "Everything in the file" section, none while it does not show.
    QWidget *everything() const { return m_everything; }
    FieldTable *tagTable() const { return m_tagTable; }
    QLabel *noTags() const;

private:
    PropertiesView &m_view;
    QWidget *m_noticeRow;
    ThemedLabel *m_notice;
    QWidget *m_grid;
    std::vector<TagTextField *> m_fields;
    QWidget *m_everything;
    FieldTable *m_tagTable;
    ThemedLabel *m_noTags;
};

// The details tab: where the one shown file lies and what its audio is.
class DetailsTab : public QWidget {
    Q_OBJECT

public:
    explicit DetailsTab(PropertiesView &view, QWidget *parent = nullptr);

    void refresh();

    QLabel *oneAtATime() const;
    QWidget *sections() const { return m_sections; }
    FieldTable *location() const { return m_location; }
    FieldTable *audio() const { return m_audio; }
    SettingsButton *revealButton() const { return m_reveal; }

private:
    PropertiesView &m_view;
    ThemedLabel *m_several;
    QWidget *m_sections;
    FieldTable *m_location;
    FieldTable *m_audio;
    SettingsButton *m_reveal;
};

// The artwork tab: the cover the save would write (a well that takes dropped image files), its
// status and facts, the actions that choose, paste, remove and save it, and for one file with
// several pictures a card for each.
class ArtworkTab : public QWidget {
    Q_OBJECT

public:
    explicit ArtworkTab(PropertiesView &view, QWidget *parent = nullptr);

    void refresh();

    // The actions.
    void chooseImage();
    void pasteImage();
    void removeCover();
    void saveImage();
    // A drop of these files on the well: the first that is an image becomes the new cover.
    // False when none is worth trying (nothing was taken).
    bool dropFiles(const std::vector<QUrl> &urls);

    // What it shows, for tests.
    QString status() const;
    QStringList facts() const;
    QString wellText() const;
    bool wellShowsImage() const { return !m_image.isNull(); }
    SettingsButton *chooseButton() const { return m_choose; }
    SettingsButton *pasteButton() const { return m_paste; }
    SettingsButton *removeButton() const { return m_remove; }
    SettingsButton *saveButton() const { return m_save; }
    std::vector<PictureCard *> pictureCards() const { return m_cards; }
    bool isDropTargeted() const { return m_dropTargeted; }
    // A cover being read from a file or the clipboard.
    bool isTaking() const { return m_taking > 0; }
    bool isSavingImage() const { return m_savingImage > 0; }

signals:
    // A cover taken from a file or the clipboard was applied or found not to be one.
    void taken(bool took);
    void imageSaved(bool written);

private:
    class Well;
    friend class Well;

    void setDropTargeted(bool targeted);
    void rebuildCards();

    PropertiesView &m_view;
    Well *m_well;
    QImage m_image;
    QByteArray m_imageBytes;
    bool m_isMixed = false;
    bool m_dropTargeted = false;
    QWidget *m_row;
    ThemedLabel *m_status;
    std::vector<ThemedLabel *> m_facts;
    SettingsButton *m_choose;
    SettingsButton *m_paste;
    SettingsButton *m_remove;
    SettingsButton *m_save;
    QWidget *m_pictures;
    QVBoxLayout *m_picturesLayout;
    std::vector<PictureCard *> m_cards;
    // What the cards were made for.
    std::optional<std::pair<QUrl, std::vector<TrackProperties::Picture>>> m_cardsFor;
    int m_taking = 0;
    int m_savingImage = 0;
};

} // namespace moravel
