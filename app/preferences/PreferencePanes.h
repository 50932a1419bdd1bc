#pragma once

#include "app/preferences/PreferencesRules.h"
#include "app/settings/SettingsControlRules.h"
#include "core/convert/ConvertSettings.h"
#include "core/playback/OutputDevices.h"

#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QMessageBox;

namespace moravel {

class SettingsButton;
class UserDefaults;

// Tells `receiver` of a change until it goes; the connection it made is returned.
using ChangeWatch = std::function<QMetaObject::Connection(QObject *receiver, std::function<void()> onChange)>;

// What the panes show and ask beyond the stored settings, handed in by the one wiring file
// (the panes never hold the session). A missing callback reads as nothing there.
struct PreferencesServices {
    UserDefaults *defaults = nullptr;

    // General: whether the update service checks on its own (shown; this desktop has no
    // such service, so the row cannot be changed).
    std::function<bool()> checksAutomatically;

    // Playback: the uid of the device the session plays on (empty for the system default),
    // the system's devices, and the choice of one. The two settings that reach the running
    // player at once are told after they are stored.
    std::function<QString()> outputUid;
    std::function<std::optional<OutputDevice>()> systemDefaultDevice;
    std::function<std::vector<OutputDevice>()> outputDevices;
    std::function<void(const PreferencesRules::OutputChoice &)> chooseOutput;
    std::function<void()> matchLoudnessChanged;
    std::function<void(bool)> fadesChanged;
    ChangeWatch watchOutput;

    // Appearance: the theme applied at once, the heard marks and their forgetting.
    std::function<void(const QString &)> applyTheme;
    std::function<qsizetype()> heardCount;
    std::function<void()> forgetHeard;
    ChangeWatch watchHeard;

    // Convert: the options form over a binding of the settings; none shows the pane empty.
    std::function<QWidget *(Binding<ConvertSettings>)> makeConvertForm;
    // The panes of the other sections.
    std::function<QWidget *()> makeWaveformPane;
    std::function<QWidget *()> makeKeyboardPane;
};

// A pane that reads its settings again whenever one of them changes, wherever from. Each
// control carries the key it binds as its object name.
class PreferencePane : public QWidget {
    Q_OBJECT

public:
    explicit PreferencePane(UserDefaults &defaults, QWidget *parent = nullptr);

    // Adds something to do when the pane reads its values again.
    void onRefresh(std::function<void()> refresh) { m_refreshers.push_back(std::move(refresh)); }
    void refresh();

private:
    std::vector<std::function<void()>> m_refreshers;
};

// "General": drag-out, the seek step, name clashes, what follows a file action, sending albums,
// opening folders, update checks.
PreferencePane *makeGeneralPane(const PreferencesServices &services);
// "Playback": the output device, the start point, the skim length, loudness and fades.
PreferencePane *makePlaybackPane(const PreferencesServices &services);
// "Convert": the stored conversion settings in the options form, each edit stored at once.
PreferencePane *makeConvertPane(const PreferencesServices &services);
// "Appearance": the theme, the list's rows, albums, keys and heard tracks.
PreferencePane *makeAppearancePane(const PreferencesServices &services);

// The pane of a section: the four above, or the other sections' panes through their factories
// (an empty pane until there is one).
QWidget *makePreferencePane(SettingsSection section, const PreferencesServices &services);

} // namespace moravel
