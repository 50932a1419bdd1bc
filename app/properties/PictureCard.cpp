/*
 * Shows one embedded picture with its facts and lets the user copy it or save it. The constructor
 * decodes the stored bytes once; the square, the fact lines and the copy all use that decoded
 * image, while saving goes back to the bytes themselves. A save may outlast the card, so its
 * completion holds its own copies of what the toast needs and reaches the card through a guarded
 * pointer.
 */
#include "app/properties/PictureCard.h"

#include "app/look/PictureActions.h"
#include "app/look/SettingsButton.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/properties/PictureCardRules.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace moravel {

// The picture fitted into its rounded square on the well colour.
class PictureCard::Picture : public QWidget {
public:
    Picture(const QImage &image, QWidget *parent) : QWidget(parent), m_image(image)
    {
        setFixedSize(pictureSide, pictureSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(square);
        painter.fillRect(rect(), Theme::well());
        // Bytes that did not decode leave the plain well.
        if (m_image.isNull())
            return;
        const qreal ratio = devicePixelRatioF();
        const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        // The scaled pixmap is kept between paints and made again when the device pixel ratio
        // changes its size. A 1200 × 800 image fits as 240 × 160; at ratio 2 the pixmap has 480 ×
        // 320 pixels and is drawn at (0, 40).
        if (m_scaled.isNull() || m_scaled.size() != fitted * ratio) {
            m_scaled = QPixmap::fromImage(m_image.scaled(fitted * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            // Without the ratio set, the pixmap would be drawn at its pixel size, twice too large
            // at ratio 2.
            m_scaled.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), m_scaled);
    }

private:
    QImage m_image;
    QPixmap m_scaled;
};

// Members are initialised in the order the class declares them, so m_picture must stay declared
// before m_image, which is decoded from it.
PictureCard::PictureCard(TrackProperties::Picture picture, QString title, ToastSink onToast, SaveChooser chooseSave,
                         QWidget *parent)
    : QWidget(parent)
    , m_picture(std::move(picture))
    , m_title(std::move(title))
    , m_onToast(std::move(onToast))
    , m_chooseSave(chooseSave ? std::move(chooseSave) : SaveChooser(PictureActions::choose))
    , m_image(PictureCardRules::decoded(m_picture.data))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    auto *box = new Picture(m_image, this);
    box->setAccessibleName(m_title);
    row->addWidget(box, 0, Qt::AlignTop);

    auto *caption = new QVBoxLayout();
    caption->setContentsMargins(0, 0, 0, 0);
    caption->setSpacing(8);
    m_titleLabel = new ThemedLabel(m_title, Theme::system12Semibold(), ThemeColour::ink, this);
    m_titleLabel->setWordWrap(true);
    caption->addWidget(m_titleLabel);
    for (const QString &line : PictureCardRules::factLines(m_image, m_picture.data)) {
        auto *fact = new ThemedLabel(line, Theme::mono11Medium(), ThemeColour::inkMuted, this);
        m_facts.push_back(fact);
        caption->addWidget(fact);
    }
    caption->addSpacing(8);
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_copy = new SettingsButton(QStringLiteral("Copy image"), QStringLiteral("doc.on.doc"), false, this);
    m_save = new SettingsButton(QStringLiteral("Save image…"), QStringLiteral("folder"), false, this);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    caption->addLayout(buttons);
    caption->addStretch(1);
    row->addLayout(caption, 1);

    connect(m_copy, &SettingsButton::clicked, this, &PictureCard::copyImage);
    connect(m_save, &SettingsButton::clicked, this, &PictureCard::saveImage);
}

QStringList PictureCard::factLines() const
{
    // Read back from the labels, so this is what the card really displays.
    QStringList lines;
    for (const ThemedLabel *fact : m_facts)
        lines.append(fact->text());
    return lines;
}

QString PictureCard::titleText() const
{
    return m_titleLabel->text();
}

void PictureCard::copyImage()
{
    // With no decoded image the clipboard keeps what it had, and no toast is shown.
    if (m_image.isNull())
        return;
    QGuiApplication::clipboard()->setImage(m_image);
    m_onToast(PictureActions::copiedTitle, PictureActions::copiedDetail, false);
}

// Asks for a target first, then hands the bytes over for writing. It does not need a decoded
// image, so a picture that cannot be displayed can still be saved.
void PictureCard::saveImage()
{
    const PictureFile::SaveType type = PictureFile::saveType(m_picture.data);
    const std::optional<PictureFile::Target> target = m_chooseSave(window(), PictureFile::proposedName(m_title, type), type);
    if (!target || target->path.isEmpty())
        return;
    // A count and not a flag, as a second save can start before the first ends: going from 2 to 1
    // still reports saving. It is raised only after the user chose a target, so a cancelled panel
    // leaves it alone.
    ++m_saving;
    const QString fileName = QFileInfo(target->path).fileName();
    // The toast is shown even when the card went meanwhile: the file was written or not.
    PictureActions::saveInBackground(m_picture.data, *target,
                                     [self = QPointer<PictureCard>(this), onToast = m_onToast, fileName](bool written) {
                                         if (written)
                                             onToast(PictureActions::savedTitle, fileName, false);
                                         else
                                             onToast(PictureActions::saveFailedTitle, fileName, true);
                                         if (self) {
                                             // Lowered before the signal, so that a slot asking
                                             // isSaving() no longer counts this save.
                                             --self->m_saving;
                                             emit self->saved(written);
                                         }
                                     });
}

} // namespace moravel
