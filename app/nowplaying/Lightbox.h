#pragma once

#include "app/nowplaying/LightboxRules.h"
#include "core/tracks/Track.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QPushButton;
class QVariantAnimation;

namespace moravel {

class ToastCenter;
class ThemedLabel;
class ToastStack;

// The cover lightbox: the playing track's picture large over the whole window, with the
// album (or title), artist and year, the facts of the picture, and two actions: copy the
// picture, save its bytes to a file. It is handed the picture and the playing track each time
// they change, so it follows a new picture or track while open; its close button and a click
// on the backdrop ask to dismiss it (Esc, compact mode and a new track close it from outside).
//
// Results show as toasts of the toast centre it is given, in a toast stack of its own. The file is
// written off the main thread, atomically, never over a file the user did not agree to
// replace, and reported when it is done.
//
// Main thread.
class Lightbox : public QWidget {
    Q_OBJECT

public:
    static constexpr int pictureSide = 520;
    static constexpr int padding = 32;
    static constexpr int spacing = 20;
    static constexpr int closeMargin = 16;
    static constexpr int fadeMs = 180;

    // Where the picture is saved: the chosen path and whether the user agreed to replace a
    // file there, or none when cancelled. Given the proposed file name and the one type the
    // file may have.
    using SaveChooser = std::function<std::optional<PictureFile::Target>(
        QWidget *parent, const QString &proposedName, const PictureFile::SaveType &type)>;

    // What it shows: the picture, its bytes as they are in the file, the playing track.
    struct Value {
        QImage artwork;
        std::optional<QByteArray> artworkData;
        std::optional<Track> playing;
    };
    struct Callbacks {
        std::function<void()> dismiss;
        // A toast's Undo.
        std::function<void(const QUuid &toast)> undoToast;
    };

    // `toasts` must outlive the lightbox. `reducesMotion` is asked at each change (none:
    // motion is not reduced); `chooseSave` shows the save panel (none: the standard file
    // dialog).
    Lightbox(ToastCenter &toasts, std::function<bool()> reducesMotion = {}, SaveChooser chooseSave = {},
             QWidget *parent = nullptr);
    ~Lightbox() override;

    void setValue(Value value);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    // Shown or hidden with a fade, or at once when motion is reduced.
    void present(bool shown);

    // The actions, as the buttons run them.
    void dismiss();
    void copyImage();
    void saveImage();

    // What it shows, for tests.
    QString titleText() const;
    QString subtitleText() const;
    // Empty when there is no facts line.
    QString factsText() const;
    bool showsPicture() const;
    bool showsTrackBlock() const;
    QRect pictureRect() const;
    QString pictureLabel() const;
    QAbstractButton *closeButton() const;
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *saveButton() const { return m_save; }
    ToastStack &toastStack() const { return *m_toasts; }
    // A save is being written.
    bool isSaving() const { return m_saving > 0; }

signals:
    // A save finished (the toast is shown).
    void saved(bool written);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    class Picture;
    class CloseButton;

    void refresh();
    void layOut();
    void saveFinished(bool written, const QString &fileName);

    ToastCenter &m_toastCenter;
    Value m_value;
    Callbacks m_callbacks;
    std::function<bool()> m_reducesMotion;
    SaveChooser m_chooseSave;

    Picture *m_picture;
    QWidget *m_block;
    ThemedLabel *m_title;
    ThemedLabel *m_subtitle;
    ThemedLabel *m_facts;
    QWidget *m_actions;
    QPushButton *m_copy;
    QPushButton *m_save;
    CloseButton *m_close;
    std::unique_ptr<ToastStack> m_toasts;
    QGraphicsOpacityEffect *m_opacity;
    QVariantAnimation *m_fade;
    int m_saving = 0;
};

} // namespace moravel
