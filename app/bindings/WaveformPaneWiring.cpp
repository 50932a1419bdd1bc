/*
 * Joins the waveform pane to the settings store and the player session through a set of hooks, so
 * that the pane is handed plain values and callbacks instead of the two objects. The hooks read
 * all settings, write one setting, take a snapshot of the loaded track and pass cache calls on to
 * the session. In the other direction, change signals of the store and the session tell the pane
 * that its settings or its preview are out of date. The hooks keep references, so the session and
 * the store must outlive the pane.
 */
#include "app/bindings/WaveformPaneWiring.h"

#include "app/waveformpane/WaveformPane.h"
#include "core/analysis/WaveformCacheStats.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"

#include <QStringList>

namespace moravel {

namespace K = SettingKey;

WaveformPaneSettings waveformPaneSettings(const UserDefaults &settings)
{
    // Each field falls back on the value it was constructed with, so the defaults stay in
    // WaveformPaneSettings alone and a key without a readable value leaves its field untouched.
    WaveformPaneSettings s;
    s.style = settings.stringValue(K::waveformStyle).value_or(s.style);
    s.colour = settings.stringValue(K::waveformColour).value_or(s.colour);
    s.customColour = settings.stringValue(K::waveformCustomColour).value_or(s.customColour);
    s.half = settings.boolValue(K::waveformHalf).value_or(s.half);
    s.height = settings.doubleValue(K::waveformHeight).value_or(s.height);
    s.readouts = settings.stringValue(K::readouts).value_or(s.readouts);
    s.analyseAhead = settings.boolValue(K::analyseAhead).value_or(s.analyseAhead);
    s.analyseWhileIdle = settings.boolValue(K::analyseWhileIdle).value_or(s.analyseWhileIdle);
    s.easeOnPlayingDrive = settings.boolValue(K::easeOnPlayingDrive).value_or(s.easeOnPlayingDrive);
    s.measureMusic = settings.boolValue(K::measureMusic).value_or(s.measureMusic);
    s.keyNotation = settings.stringValue(K::keyNotation).value_or(s.keyNotation);
    s.cacheLimitMB = settings.integerValue(K::cacheLimitMB).value_or(s.cacheLimitMB);
    s.cacheDays = settings.integerValue(K::cacheDays).value_or(s.cacheDays);
    s.sessionOnly = settings.boolValue(K::sessionOnlyCache).value_or(s.sessionOnly);
    return s;
}

WaveformPreviewSource waveformPreviewSource(const PlayerSession &session)
{
    WaveformPreviewSource source;
    // The ID is optional and must be tested before it is dereferenced; with nothing playing,
    // `loaded` stays as constructed.
    if (session.playingID())
        source.loaded = session.track(*session.playingID());
    source.duration = session.duration();
    source.currentTime = session.currentTime();
    source.loudness = session.playingLoudness();
    source.waveform = session.waveform();
    return source;
}

WaveformPane *makeWaveformPane(PlayerSession &session, UserDefaults &settings, QWidget *parent)
{
    WaveformPaneHooks hooks;
    hooks.settings = [&settings] { return waveformPaneSettings(settings); };
    hooks.store = [&settings](const QString &key, const QJsonValue &value) { settings.set(key, value); };
    hooks.preview = [&session] { return waveformPreviewSource(session); };
    // Read once while the pane is made, unlike the hooks around it, which ask the session or the
    // store at each call.
    hooks.startedSessionOnly = session.startedSessionOnly();
    hooks.readStats = [&session](std::function<void(std::optional<WaveformCacheFigures>)> done) {
        // `done` is moved into the inner callback so that it still exists if the session answers
        // after this hook has returned. The session's figures are copied into the pane's own type,
        // and no stats are passed on as nullopt.
        session.readCacheStats([done = std::move(done)](std::optional<WaveformCacheStats> stats) {
            done(stats ? std::optional<WaveformCacheFigures>({stats->count, stats->bytes}) : std::nullopt);
        });
    };
    hooks.clearCache = [&session](std::function<void(bool)> done) { session.clearWaveformCache(std::move(done)); };

    auto *pane = new WaveformPane(std::move(hooks), parent);
    // Only its own keys: a refresh puts back what is being typed in a number field.
    const QStringList keys{K::waveformStyle,   K::waveformColour,   K::waveformCustomColour, K::waveformHalf,
                           K::waveformHeight,  K::readouts,         K::analyseAhead,         K::analyseWhileIdle,
                           K::easeOnPlayingDrive, K::measureMusic,  K::keyNotation,          K::cacheLimitMB,
                           K::cacheDays,       K::sessionOnlyCache};
    // With the pane as context object the connection ends with it, so the captured pointer is not
    // used after its deletion.
    QObject::connect(&settings, &UserDefaults::changed, pane, [pane, keys](const QString &key) {
        if (keys.contains(key))
            pane->settingsChanged();
    });
    // The loop deduces one type for the whole list, so a signal added here needs the same
    // signature as the others.
    for (auto signal : {&PlayerSession::waveformChanged, &PlayerSession::playingIDChanged,
                        &PlayerSession::currentTimeChanged, &PlayerSession::durationChanged,
                        &PlayerSession::playingLoudnessChanged, &PlayerSession::tracksChanged})
        QObject::connect(&session, signal, pane, &WaveformPane::previewChanged);
    return pane;
}

} // namespace moravel
