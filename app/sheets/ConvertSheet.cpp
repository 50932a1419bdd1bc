/*
 * Runs the convert dialog on its own copy of the settings, which the form's edits replace and
 * which the button title follows. The tracks set from outside decide the texts, whether Convert is
 * enabled and whether the lossy question comes up, while the conversion itself gets the full list
 * of ids from the constructor. Convert goes through startConvert, then either straight to
 * convertAndClose or by way of the alert and convertAnyway.
 */
#include "app/sheets/ConvertSheet.h"

#include "app/look/PrimaryButton.h"
#include "app/look/SettingsButton.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/settings/ConvertOptionsForm.h"
#include "app/sheets/ConvertSheetRules.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace moravel {

namespace CSR = ConvertSheetRules;

ConvertSheet::ConvertSheet(std::vector<QUrl> ids, Callbacks callbacks, QWidget *parent)
    : QDialog(parent)
    , m_ids(std::move(ids))
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("ConvertSheet"));
    setWindowTitle(QStringLiteral("Convert"));
    setWindowModality(Qt::WindowModal);
    // Loaded before the form is built, because the form takes these settings as its starting
    // values.
    if (m_callbacks.loadSettings)
        m_settings = m_callbacks.loadSettings();

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(16);
    // The dialog keeps to the layout's size hint, so it follows changes in the height of the form
    // or subtitle and can't be resized by hand.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new ThemedLabel(QStringLiteral("Convert"), Theme::system15Semibold(), ThemeColour::ink));
    m_subtitle = new ThemedLabel(QString(), Theme::system12(), ThemeColour::inkMuted);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFixedWidth(contentWidth);
    header->addWidget(m_subtitle);
    stack->addLayout(header);

    m_form = new ConvertOptionsForm(m_settings, [this](const ConvertSettings &settings) {
        m_settings = settings;
        refresh();
    });
    m_form->setLabelWidth(m_form->widestLabel());
    m_form->setFixedWidth(contentWidth);
    stack->addWidget(m_form);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new SettingsButton(QStringLiteral("Cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_convert = new PrimaryButton(QString());
    m_convert->setDefault(true);
    m_convert->setAutoDefault(true);
    connect(m_convert, &QAbstractButton::clicked, this, &ConvertSheet::startConvert);
    buttons->addWidget(m_convert);
    stack->addLayout(buttons);

    // Comes last because refresh writes to both the subtitle and the Convert button, which have to
    // exist by then.
    refresh();
}

void ConvertSheet::setTracks(std::vector<Track> tracks)
{
    m_tracks = std::move(tracks);
    refresh();
}

void ConvertSheet::refresh()
{
    const QString subtitle = CSR::subtitle(m_tracks.size());
    if (m_subtitle->text() != subtitle) {
        m_subtitle->setText(subtitle);
        // The subtitle wraps, so its height depends on its width; it is worked out again for the
        // fixed content width whenever the text changes.
        m_subtitle->setFixedHeight(m_subtitle->heightForWidth(contentWidth));
    }
    m_convert->setText(CSR::convertTitle(m_tracks.size(), m_settings));
    m_convert->setEnabled(!m_tracks.empty());
}

void ConvertSheet::startConvert()
{
    switch (CSR::convertStep(m_tracks)) {
    case CSR::ConvertStep::none:
        return;
    case CSR::ConvertStep::convert:
        convertAndClose();
        return;
    case CSR::ConvertStep::confirmLossy:
        break;
    }
    // One question at a time. The pointer clears itself when the closed alert is deleted, which
    // lets a later press ask again.
    if (m_alert)
        return;
    auto *alert = new QMessageBox(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(CSR::lossyTitle());
    alert->setText(CSR::lossyTitle());
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(CSR::lossyMessage(CSR::lossyCount(m_tracks), m_settings.format));
    QPushButton *cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton *anyway = alert->addButton(CSR::convertAnywayTitle(), QMessageBox::DestructiveRole);
    // Cancel is both the default and the escape button, so neither Enter nor Escape on the freshly
    // opened alert starts a conversion.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // Queued so that the alert finishes handling its click before the slot closes it and the
    // sheet, which is its parent.
    connect(anyway, &QAbstractButton::clicked, this, &ConvertSheet::convertAnyway, Qt::QueuedConnection);
    m_alert = alert;
    alert->open();
}

void ConvertSheet::convertAnyway()
{
    // By the time the queued call arrives the alert may already be gone, in which case the pointer
    // is null.
    if (m_alert)
        m_alert->close();
    convertAndClose();
}

void ConvertSheet::convertAndClose()
{
    // Stored first, then the sheet goes, then the work starts.
    if (m_callbacks.saveSettings)
        m_callbacks.saveSettings(m_settings);
    // The ids, settings and callback are copied to locals because no member is touched after
    // accept, so the conversion can still start if closing destroys the sheet.
    const std::vector<QUrl> ids = m_ids;
    const ConvertSettings settings = m_settings;
    auto convert = m_callbacks.convert;
    accept();
    if (convert)
        convert(ids, settings);
}

void ConvertSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; reloading then would throw away edits in progress.
    if (event->spontaneous())
        return;
    // Each showing starts from the stored settings; edits are dropped unless Convert stored them.
    if (m_callbacks.loadSettings) {
        m_settings = m_callbacks.loadSettings();
        m_form->setSettings(m_settings);
        refresh();
    }
}

void ConvertSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::surfaceRaised());
}

} // namespace moravel
