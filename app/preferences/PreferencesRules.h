#pragma once

#include "core/convert/ConvertSettings.h"
#include "core/playback/OutputDevices.h"

#include <QColor>
#include <QLocale>
#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace moravel {

class UserDefaults;

// The sections of the settings window, in the sidebar's order.
enum class SettingsSection { general, playback, convert, waveform, keyboard, appearance };

// The decisions of the settings window and its panes, apart from their widgets.
namespace PreferencesRules {

inline constexpr std::array<SettingsSection, 6> allSections = {
    SettingsSection::general, SettingsSection::playback, SettingsSection::convert,
    SettingsSection::waveform, SettingsSection::keyboard, SettingsSection::appearance};

// "General", "Playback", "Convert", "Waveform and cache", "Keyboard", "Appearance".
QString title(SettingsSection section);
// The section whose title is exactly `text`.
std::optional<SettingsSection> sectionTitled(const QString &text);

// The sidebar: 200 wide, its rows 2 apart, padded 12 above and below and 8 either side.
inline constexpr int sidebarWidth = 200;
// What a sidebar row draws: the chosen row keeps its fill under the pointer.
struct SidebarLook {
    bool isSemibold = false;
    QColor ink;
    QColor fill; // transparent for none
};
SidebarLook sidebarLook(bool isOn, bool isHovered);

// The window's smallest size: 1040 × 720, or the screen's available area where that is
// smaller (the panes scroll then).
inline constexpr QSize idealSize{1040, 720};
QSize minimumSize(QSize available);

// "None yet", "1 track heard", "1,204 tracks heard" (grouped in the locale's way).
QString heardCountText(qsizetype count, const QLocale &locale);

// One entry of the output picker: the device's uid (empty for the system default) and its text.
struct OutputEntry {
    QString uid;
    QString title;
    friend bool operator==(const OutputEntry &, const OutputEntry &) = default;
};
// "System default (name)" (or "System default" when the system names none), then each device.
std::vector<OutputEntry> outputEntries(const std::optional<OutputDevice> &systemDefault,
                                       const std::vector<OutputDevice> &devices);

// What choosing an output entry asks of the session.
struct OutputChoice {
    enum class Kind { systemDefault, device, vanished };
    Kind kind = Kind::systemDefault;
    // The device for `device`; for `vanished` the uid and the name the picker showed.
    OutputDevice device;
};
// An empty uid is the system default; a uid no connected device has any more is a device
// that vanished since the menu was built (its switch fails: nothing changes).
OutputChoice outputChoice(const QString &uid, const QString &shownName, const std::vector<OutputDevice> &devices);

// The start points as the picker offers them: the percent and its text ("The beginning", "10 %").
std::vector<std::pair<int, QString>> startPointEntries();
// The skim lengths: 5.0 → "5 s" …
std::vector<std::pair<double, QString>> skimLengthOptions();

// The Convert pane's settings: what the pane shows and whether an edit must be stored. The
// pane stores only an edit that changes the value, and reads the store again whenever it
// changes (a conversion storing its settings), so an edit never writes older settings over
// newer ones.
class ConvertPaneState {
public:
    explicit ConvertPaneState(UserDefaults &defaults);

    const ConvertSettings &settings() const { return m_settings; }
    // Reads the stored settings again; true when what the pane shows changed.
    bool reload();
    // An edit in the form: stores the whole value when it differs from what is shown.
    void edit(const ConvertSettings &settings);

private:
    UserDefaults &m_defaults;
    ConvertSettings m_settings;
};

// Who gives a registered setting its control.
enum class SettingOwner {
    generalPane,
    playbackPane,
    appearancePane,
    waveformPane, // the "Waveform and cache" section's pane
    mainWindow,   // switches, menus and sheets of the main window
};
// The owner of a registered key; none for a key no one gives a control.
std::optional<SettingOwner> ownerOf(const QString &key);

} // namespace PreferencesRules

} // namespace moravel
