#pragma once

#include "app/preferences/PreferencePanes.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace moravel {

class Appearance;
class PlayerSession;
class Updater;
class UserDefaults;

// The one place the settings window meets the session: what the panes show of it and the
// calls they make on it.
namespace PreferencesWiring {

// The panes of the other sections (each may be missing) and the convert options form (the
// settings' own form when missing).
struct Factories {
    std::function<QWidget *(Binding<ConvertSettings>)> makeConvertForm;
    std::function<QWidget *()> makeWaveformPane;
    std::function<QWidget *()> makeKeyboardPane;
};

// `applyTheme` applies a picked theme's text to the program at once; `updater` may be none.
// Everything given must outlive the panes made from the result.
PreferencesServices services(PlayerSession &session, UserDefaults &defaults, std::function<void(const QString &)> applyTheme,
                             const Updater *updater, Factories factories);

// The settings window's content over those services.
QWidget *makeSettingsView(const PreferencesServices &services);

// The settings window's content as the program shows it: every section's own pane over the
// session and the settings store, the shortcut editor under Keyboard and the waveform pane
// under Waveform, a picked theme applied through `appearance`. `updater` may be none;
// everything given must outlive the view.
QWidget *makeProgramSettingsView(PlayerSession &session, UserDefaults &defaults, Appearance &appearance,
                                 const Updater *updater);

} // namespace PreferencesWiring

} // namespace moravel
