#pragma once

#include "app/waveformpane/WaveformPaneRules.h"

#include <QJsonValue>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QFrame;
class QLabel;
class QMessageBox;

namespace moravel {

class ColourSwatch;
class CustomSwatch;
class NumberField;
class SettingToggle;
class SimpleColourPicker;
class ValueSlider;
class WaveformPreview;
template<typename T>
class SegmentedPicker;

// What the waveform pane reads and asks for. The settings are read afresh after every store
// and whenever the owner calls `settingsChanged`; the preview's track whenever it calls
// `previewChanged`.
struct WaveformPaneHooks {
    std::function<WaveformPaneSettings()> settings;
    // Stores one setting under its key.
    std::function<void(const QString &key, const QJsonValue &value)> store;
    std::function<WaveformPreviewSource()> preview;
    // The run began with a cache of its own that goes when it ends.
    bool startedSessionOnly = false;
    // Reads the cache's figures (none when it cannot be read) and hands them to the callback,
    // later, on the main thread.
    std::function<void(std::function<void(std::optional<WaveformCacheFigures>)>)> readStats;
    // Clears the cache and says whether it was cleared, later, on the main thread.
    std::function<void(std::function<void(bool cleared)>)> clearCache;
};

// The "Waveform and cache" pane of the settings: a live preview of the waveform, its style,
// colour, shape, height and corner readouts, the analysis switches and the key spelling, and the
// cache's limits with its figures and a confirmed Clear. Every control stores its setting at
// once; the main window's waveform reads the same settings and follows. The cache's figures are
// read each time the pane is shown and after a clear. Main thread only.
class WaveformPane : public QWidget {
    Q_OBJECT

public:
    explicit WaveformPane(WaveformPaneHooks hooks, QWidget *parent = nullptr);
    ~WaveformPane() override;

    // A setting changed elsewhere (or here): every control and the preview read it again.
    void settingsChanged();
    // The loaded track, its position or its waveform changed.
    void previewChanged();

    WaveformLook look() const { return WaveformPaneRules::look(m_settings); }
    const std::optional<WaveformCacheFigures> &stats() const { return m_stats; }
    QString statsLine() const;
    // Reads the cache's figures again.
    void readStats();

    // The parts, for tests and the showcase.
    WaveformPreview &preview() const { return *m_preview; }
    const std::vector<ColourSwatch *> &presetSwatches() const { return m_presets; }
    CustomSwatch &customSwatch() const { return *m_custom; }
    QWidget &swatchRow() const { return *m_swatchRow; }
    ValueSlider &heightSlider() const { return *m_height; }
    QComboBox &cornerPicker(int corner) const { return *m_corners.at(size_t(corner)); }
    SettingToggle &sessionOnlyToggle() const { return *m_sessionOnly; }
    QAbstractButton &clearButton() const { return *m_clear; }
    // The texts shown now: the notes of the Style, Color and Shape rows (empty when hidden),
    // the height beside the slider, the statistics line.
    QString styleNoteText() const;
    QString colourNoteText() const;
    QString shapeNoteText() const;
    QString heightLabelText() const;
    // The custom colour's picker while it is open.
    SimpleColourPicker *colourPicker() const;
    QWidget *colourPopover() const;
    // The Clear confirmation while it is shown.
    QMessageBox *clearAlert() const;

signals:
    // Figures of the cache came back (or could not be read) and the line shows them.
    void statsRead();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildContent();
    void store(const QString &key, const QJsonValue &value);
    void openPicker();
    void askToClear();
    void clearConfirmed();

    WaveformPaneHooks m_hooks;
    WaveformPaneSettings m_settings;
    std::optional<WaveformCacheFigures> m_stats;
    // Figures that come back after a newer read was asked are dropped.
    int m_statsRequest = 0;

    WaveformPreview *m_preview = nullptr;
    QLabel *m_styleNote = nullptr;
    QLabel *m_colourNote = nullptr;
    QLabel *m_shapeNote = nullptr;
    SegmentedPicker<QString> *m_style = nullptr;
    SegmentedPicker<bool> *m_shape = nullptr;
    SegmentedPicker<QString> *m_keyNotation = nullptr;
    QWidget *m_swatchRow = nullptr;
    std::vector<ColourSwatch *> m_presets;
    CustomSwatch *m_custom = nullptr;
    ValueSlider *m_height = nullptr;
    QLabel *m_heightText = nullptr;
    std::array<QComboBox *, 4> m_corners{};
    std::vector<SettingToggle *> m_toggles;
    SettingToggle *m_sessionOnly = nullptr;
    std::vector<NumberField *> m_numbers;
    QLabel *m_statsText = nullptr;
    QAbstractButton *m_clear = nullptr;
    QPointer<QFrame> m_popover;
    QPointer<SimpleColourPicker> m_picker;
    QPointer<QMessageBox> m_alert;
};

} // namespace moravel
