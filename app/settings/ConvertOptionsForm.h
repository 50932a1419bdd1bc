#pragma once

#include "app/settings/ConvertOptionsRules.h"
#include "core/convert/ConvertSettings.h"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QLabel;

namespace moravel {

class SegmentedPickerBase;
class SettingRow;
class SettingToggle;

// The convert options: format, then bit depth and sample rate for AIFF, WAV and FLAC, or MP3
// mode with bitrate or VBR quality for MP3, then whether the original goes to the Trash; rows
// 12 apart, as ConvertOptionsRules says for the value. It holds a copy of the settings its
// owner gives it and hands every change to `changed` at once, the rows following the new value;
// it stores nothing itself. Fields whose rows are hidden keep their values.
//
// Main thread, like every view.
class ConvertOptionsForm : public QWidget {
    Q_OBJECT

public:
    ConvertOptionsForm(const ConvertSettings &settings, std::function<void(const ConvertSettings &)> changed,
                       QWidget *parent = nullptr);

    const ConvertSettings &settings() const { return m_settings; }
    // A value changed elsewhere: shows it, without calling `changed`.
    void setSettings(const ConvertSettings &settings);

    // The width of the rows' label column: SettingRow's own unless set. A sheet narrower than the
    // settings window gives its labels only the room the longest one takes (`widestLabel`).
    void setLabelWidth(int width);
    int widestLabel() const;

    // The rows shown, top to bottom, and their parts, for tests.
    std::vector<ConvertOptionsRules::RowKind> shownRows() const;
    QWidget *row(ConvertOptionsRules::RowKind kind) const { return m_rows.at(kind); }
    // The picker of a row (none for the fixed sample rate and the Original file rows).
    SegmentedPickerBase *picker(ConvertOptionsRules::RowKind kind) const;
    SettingToggle *deleteToggle() const { return m_deleteToggle; }
    QLabel *originalNote() const { return m_originalNote; }

private:
    void edit(const std::function<void(ConvertSettings &)> &change);
    void showSettings();

    ConvertSettings m_settings;
    std::function<void(const ConvertSettings &)> m_changed;
    std::map<ConvertOptionsRules::RowKind, QWidget *> m_rows;
    std::vector<SettingRow *> m_settingRows;
    std::map<ConvertOptionsRules::RowKind, SegmentedPickerBase *> m_pickers;
    std::vector<std::function<void()>> m_refreshes;
    SettingToggle *m_deleteToggle = nullptr;
    QLabel *m_originalNote = nullptr;
};

} // namespace moravel
