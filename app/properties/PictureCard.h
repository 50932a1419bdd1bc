#pragma once

#include "core/tags/PictureFile.h"
#include "core/tags/TrackProperties.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace moravel {

class SettingsButton;
class ThemedLabel;

// One picture embedded in a file: the picture in a 240-point square, the card's title, its
// pixel size, kind and byte size, and two actions: copy the picture, save its bytes as a file
// of their own kind. Results are reported as toasts through `onToast`.
//
// Saving writes the stored bytes unchanged, off the main thread, whole or not at all, and
// never over a file the user did not agree to replace.
//
// Main thread.
class PictureCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int pictureSide = 240;
    static constexpr int spacing = 20;

    // A toast to show: title, detail, and whether it warns.
    using ToastSink = std::function<void(const QString &title, const QString &detail, bool isWarning)>;
    // The save panel: the chosen target, or none when cancelled (PictureActions::choose by
    // default).
    using SaveChooser = std::function<std::optional<PictureFile::Target>(
        QWidget *parent, const QString &proposedName, const PictureFile::SaveType &type)>;

    PictureCard(TrackProperties::Picture picture, QString title, ToastSink onToast, SaveChooser chooseSave = {},
                QWidget *parent = nullptr);

    // The button actions.
    void copyImage();
    void saveImage();

    // What it shows, for tests.
    const QImage &image() const { return m_image; }
    QStringList factLines() const;
    QString titleText() const;
    SettingsButton *copyButton() const { return m_copy; }
    SettingsButton *saveButton() const { return m_save; }
    // A save is being written.
    bool isSaving() const { return m_saving > 0; }

signals:
    // A save finished (its toast was shown).
    void saved(bool written);

private:
    class Picture;

    TrackProperties::Picture m_picture;
    QString m_title;
    ToastSink m_onToast;
    SaveChooser m_chooseSave;
    QImage m_image;
    ThemedLabel *m_titleLabel;
    std::vector<ThemedLabel *> m_facts;
    SettingsButton *m_copy;
    SettingsButton *m_save;
    int m_saving = 0;
};

} // namespace moravel
