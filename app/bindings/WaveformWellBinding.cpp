/*
 * Feeds a waveform well from the session and the settings by building a complete set of inputs
 * each time something it shows changes. Session signals lead to a refresh directly, settings
 * changes only when the well reads that key. Seeking goes the other way, from the well's callback
 * into the session.
 */
#include "app/bindings/WaveformWellBinding.h"

#include "app/waveform/WaveformWell.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"

namespace moravel::WaveformWellBinding {

WaveformWellView inputs(const PlayerSession &session, const UserDefaults &settings)
{
    WaveformWellView inputs;
    inputs.waveform = session.waveform();
    inputs.hasTrack = session.playingID().has_value();
    // The tags are looked up afresh on each call, which is why a change of the tracks must refresh
    // the well too.
    const std::optional<Track> playing = session.playingID() ? session.track(*session.playingID()) : std::nullopt;
    inputs.readouts = WaveformWell::cornerTexts(playing, WaveformWell::readoutSetting(settings), session.playingLoudness(),
                                                session.currentTime(), session.duration());
    inputs.look = WaveformWell::look(settings);
    inputs.progress = WaveformWell::progress(session.currentTime(), session.duration());
    inputs.duration = session.duration();
    return inputs;
}

void bind(PlayerSession &session, UserDefaults &settings, WaveformWell &well)
{
    auto *s = &session;
    const auto refresh = [s, &settings, &well] {
        WaveformWellView next = inputs(*s, settings);
        // Set on every refresh, because setInputs gets a whole new value and inputs() leaves the
        // callback out.
        next.onSeek = [s](double fraction) { s->seek(fraction); };
        well.setInputs(next);
    };
    // The playlist too, for the playing track's tags.
    for (auto signal : {&PlayerSession::waveformChanged, &PlayerSession::playingIDChanged,
                        &PlayerSession::currentTimeChanged, &PlayerSession::durationChanged,
                        &PlayerSession::playingLoudnessChanged, &PlayerSession::tracksChanged})
        QObject::connect(s, signal, &well, refresh);
    QObject::connect(&settings, &UserDefaults::changed, &well, [refresh](const QString &key) {
        if (WaveformWell::readsSetting(key))
            refresh();
    });
    // Fills the well at once; otherwise it would wait for the first change.
    refresh();
}

} // namespace moravel::WaveformWellBinding
