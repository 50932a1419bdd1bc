#pragma once

#include "core/convert/ConvertSettings.h"
#include "core/tracks/Track.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <vector>

namespace moravel {

class ConvertOptionsForm;
class PrimaryButton;
class SettingsButton;
class ThemedLabel;

// The convert sheet: where the new files go, the convert options over the sheet's own copy of
// the settings, Cancel and Convert. Convert asks first when any track is lossy (or not known to
// be lossless); then, or at once, it stores the settings, closes and hands the job's URLs and
// the settings to `convert`. Cancel and Escape close it and store nothing. Every showing starts
// from the stored settings (`loadSettings`).
//
// Its tracks are the job's tracks that are in the playlist, handed in by its wiring whenever
// the playlist changes (`setTracks`).
class ConvertSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;
    static constexpr int padding = 20;
    static constexpr int contentWidth = sheetWidth - 2 * padding;

    struct Callbacks {
        std::function<ConvertSettings()> loadSettings;
        std::function<void(const ConvertSettings &)> saveSettings;
        // The job's URLs, all of them, and the settings.
        std::function<void(const std::vector<QUrl> &ids, const ConvertSettings &settings)> convert;
    };

    ConvertSheet(std::vector<QUrl> ids, Callbacks callbacks, QWidget *parent = nullptr);

    void setTracks(std::vector<Track> tracks);

    const std::vector<QUrl> &ids() const { return m_ids; }
    const ConvertSettings &settings() const { return m_settings; }
    // Convert: the lossy question, or the conversion at once.
    void startConvert();
    // The lossy question's "Convert anyway".
    void convertAnyway();

    // The parts, for tests.
    ConvertOptionsForm *form() const { return m_form; }
    ThemedLabel *subtitleLabel() const { return m_subtitle; }
    PrimaryButton *convertButton() const { return m_convert; }
    SettingsButton *cancelButton() const { return m_cancel; }
    // The lossy question while it is open.
    QMessageBox *lossyAlert() const { return m_alert; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void convertAndClose();

    std::vector<QUrl> m_ids;
    std::vector<Track> m_tracks;
    Callbacks m_callbacks;
    ConvertSettings m_settings;

    ThemedLabel *m_subtitle = nullptr;
    ConvertOptionsForm *m_form = nullptr;
    SettingsButton *m_cancel = nullptr;
    PrimaryButton *m_convert = nullptr;
    QPointer<QMessageBox> m_alert;
};

} // namespace moravel
