/*
 * Turns the session, the settings store and the updater into the callbacks that the settings panes
 * read from and act through. Most of the callbacks ask the session when they are called, so a pane
 * sees its present state and not that of the wiring. The settings view keeps a copy of the
 * finished services and passes it along whenever a section's pane is made. The program's own view
 * adds the shortcut and waveform panes first, then goes the same way.
 */
#include "app/bindings/PreferencesWiring.h"

#include "app/bindings/ShortcutsWiring.h"
#include "app/bindings/WaveformPaneWiring.h"
#include "app/look/Appearance.h"
#include "app/preferences/SettingsWindow.h"
#include "app/settings/ConvertOptionsForm.h"
#include "app/shortcuts/ShortcutsPane.h"
#include "app/waveformpane/WaveformPane.h"
#include "core/playback/AudioPlayer.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "session/ToastCenter.h"
#include "session/Updater.h"

namespace moravel::PreferencesWiring {

PreferencesServices services(PlayerSession &session, UserDefaults &defaults, std::function<void(const QString &)> applyTheme,
                             const Updater *updater, Factories factories)
{
    PreferencesServices s;
    s.defaults = &defaults;
    // With no updater the null pointer is captured and the answer is false.
    s.checksAutomatically = [updater] { return updater && updater->checksAutomatically(); };

    PlayerSession *p = &session;
    // The device is asked for at each call; with none, the uid is a null string.
    s.outputUid = [p] { return p->outputDevice() ? p->outputDevice()->uid : QString(); };
    s.systemDefaultDevice = [] { return OutputDevices::defaultDevice(); };
    s.outputDevices = [] { return OutputDevices::list(); };
    s.chooseOutput = [p](const PreferencesRules::OutputChoice &choice) {
        using Kind = PreferencesRules::OutputChoice::Kind;
        switch (choice.kind) {
        case Kind::systemDefault:
            // No device here means following the system default.
            p->selectOutput(std::nullopt);
            break;
        case Kind::device:
            p->selectOutput(choice.device);
            break;
        case Kind::vanished:
            // Gone since the menu was built: a failed switch, so playback and the remembered
            // device stay as they are.
            p->toasts().show(QStringLiteral("Couldn’t switch the output"), choice.device.name, std::nullopt, false, true);
            break;
        }
    };
    s.matchLoudnessChanged = [p] { p->applyLoudnessGain(true); };
    s.fadesChanged = [p](bool on) { p->player().setFades(on); };
    // The connection is handed back so that the caller can end it early; otherwise it ends with
    // the receiver or the session.
    s.watchOutput = [p](QObject *receiver, std::function<void()> onChange) {
        return QObject::connect(p, &PlayerSession::outputDeviceChanged, receiver, std::move(onChange));
    };

    s.applyTheme = std::move(applyTheme);
    s.heardCount = [p] { return p->heardKeys().size(); };
    s.forgetHeard = [p] { p->forgetHeardTracks(); };
    s.watchHeard = [p](QObject *receiver, std::function<void()> onChange) {
        return QObject::connect(p, &PlayerSession::heardKeysChanged, receiver, std::move(onChange));
    };

    s.makeConvertForm = std::move(factories.makeConvertForm);
    // Calling an empty std::function throws, so the convert form gets a fallback here. The two
    // pane factories below are passed on even when empty, and whoever uses them must check.
    if (!s.makeConvertForm) {
        s.makeConvertForm = [](Binding<ConvertSettings> settings) {
            return new ConvertOptionsForm(settings.get(), settings.set);
        };
    }
    s.makeWaveformPane = std::move(factories.makeWaveformPane);
    s.makeKeyboardPane = std::move(factories.makeKeyboardPane);
    return s;
}

QWidget *makeSettingsView(const PreferencesServices &services)
{
    // The lambda holds its own copy of the services, so the argument may be a temporary, as it is
    // in makeProgramSettingsView.
    return new SettingsWindow([services](SettingsSection section) { return makePreferencePane(section, services); });
}

QWidget *makeProgramSettingsView(PlayerSession &session, UserDefaults &defaults, Appearance &appearance,
                                 const Updater *updater)
{
    Factories panes;
    panes.makeKeyboardPane = [&session] { return makeShortcutsPane(session); };
    panes.makeWaveformPane = [&session, &defaults] { return makeWaveformPane(session, defaults); };
    return makeSettingsView(services(
        session, defaults, [&appearance](const QString &text) { appearance.apply(AppearanceChoices::fromStored(text)); },
        updater, std::move(panes)));
}

} // namespace moravel::PreferencesWiring
