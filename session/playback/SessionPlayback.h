#pragma once

#include "core/analysis/Waveform.h"
#include "core/base/Clock.h"
#include "core/playback/ListenMeter.h"
#include "core/playback/OutputDevices.h"
#include "core/tracks/AlbumGrouping.h"
#include "core/tracks/RepeatMode.h"
#include "core/tracks/TrackIndices.h"
#include "session/WorkerPool.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace moravel {

class AudioPlayer;
class HeardMarks;
class NowPlayingSink;
class SessionList;
class ShellState;
class ToastCenter;
class UserDefaults;

// Playback: the player and the loaded track, the transport, shuffle and repeat, skim mode, the
// position ticker and listening (which marks tracks heard), the cover, the loudness level, the
// volume and the output device, and what the desktop's now-playing display is told.
//
// Each observable property notifies only when the assigned value differs from the stored one,
// but its effect (the setting it stores, the player it sets, the now-playing display it tells)
// runs on every assignment. Parts above follow through `trackLoaded` (a track's file opened
// and it is the loaded track now) and `shuffleOrderRebuilt`.
//
// Main thread only; the player reports back on it, and cover reads come back by queued calls.
class SessionPlayback : public QObject {
    Q_OBJECT

public:
    static constexpr float defaultVolume = 0.8f;
    // The ticker's period, seconds.
    static constexpr double tickInterval = 0.1;

    // Shuffle and repeat as stored (a repeat text that is none of the three is off), the
    // stored volume, not muted; the player gets the volume and "fades", and reports the end of
    // a track and the files `play` opens here.
    SessionPlayback(SessionList &list, HeardMarks &heard, ShellState &shell, ToastCenter &toasts, UserDefaults &defaults,
                    Clock &clock, std::unique_ptr<AudioPlayer> player, QObject *parent = nullptr);
    ~SessionPlayback() override;

    // The now-playing bridge, told when the loaded track, the play state or the artwork is
    // assigned and after seeks; none tells nothing.
    void setNowPlaying(std::unique_ptr<NowPlayingSink> sink);
    // Routes the player to the device remembered under "outputDevice" when `find` says it is
    // connected; an unplugged device leaves the system default and the stored uid.
    void restoreOutputDevice(const std::function<std::optional<OutputDevice>(const QString &)> &find);

    // ---- properties

    // Assigning it stores "shuffle", rebuilds the shuffle order and tells `shuffleOrderRebuilt`.
    bool isShuffling() const { return m_isShuffling; }
    void setIsShuffling(bool shuffling);
    // Assigning it stores "repeatMode".
    RepeatMode repeatMode() const { return m_repeatMode; }
    void setRepeatMode(RepeatMode mode);
    // The loaded track.
    const std::optional<QUrl> &playingID() const { return m_playingID; }
    void setPlayingID(std::optional<QUrl> id);
    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool playing);
    double currentTime() const { return m_currentTime; }
    void setCurrentTime(double seconds);
    double duration() const { return m_duration; }
    void setDuration(double seconds);
    // The loaded track's picture; null for none.
    const QImage &artwork() const { return m_artwork; }
    void setArtwork(QImage artwork);
    // The picture's bytes, for the cover lightbox.
    const std::optional<QByteArray> &artworkData() const { return m_artworkData; }
    void setArtworkData(std::optional<QByteArray> data);
    // The loaded track's waveform.
    const std::optional<Waveform> &waveform() const { return m_waveform; }
    void setWaveform(std::optional<Waveform> waveform);
    // 0…1 as given (the player clamps). A different value unmutes; every assignment sets the
    // player's volume and stores "volume".
    float volume() const { return m_volume; }
    void setVolume(float volume);
    // Not stored. Sets the player's volume: 0 while muted.
    bool isMuted() const { return m_isMuted; }
    void setIsMuted(bool muted);
    bool isSkimming() const { return m_isSkimming; }
    void setIsSkimming(bool skimming);
    // None is the system's default output.
    const std::optional<OutputDevice> &outputDevice() const { return m_outputDevice; }
    void setOutputDevice(std::optional<OutputDevice> device);
    // Loudness of the loaded track, LUFS.
    const std::optional<double> &playingLoudness() const { return m_playingLoudness; }
    void setPlayingLoudness(std::optional<double> loudness);
    // The shuffle order, by URL; empty while not shuffling.
    const std::vector<QUrl> &shuffledIDs() const { return m_shuffledIDs; }
    AudioPlayer &player() { return *m_player; }

    // `playingID` while the playlist holds it.
    std::optional<QUrl> playingURL() const;

    // ---- the transport

    // Loads the track and starts it at its skim excerpt or start point, levelled. The file
    // opens in the background; a file that cannot be played is marked so and the next
    // playable track of the playback order is tried, until one plays or none is left.
    void play(const QUrl &url);
    void togglePlayPause();
    // Selects the group's tracks and plays its first playable one.
    void playGroup(const AlbumGrouping::Group &group);
    void stop();
    // Moves the loaded track to a fraction of its length (kept within 0…1; not a number is 0):
    // the position, the start of the skim excerpt and the now-playing information follow, and
    // the jump does not count as listening. Nothing when no track is loaded.
    void seek(double fraction);
    // Moves the loaded track on (or back) by the seconds, likewise.
    void skip(double seconds);
    // What next, previous and the end of a track walk, as positions in `tracks`: the shuffle
    // order while shuffling, else the visible order.
    TrackIndices playbackOrder() const;
    // A file is opening for `play`.
    bool isOpeningTrack() const { return m_openingID.has_value(); }
    // Routes playback to the device (none for the system default) and remembers the choice
    // under "outputDevice" (its uid; no value for the default). A device that cannot be
    // switched to says so and changes nothing; a failed switch to the default is not told.
    void selectOutput(const std::optional<OutputDevice> &device);

    // ---- the shuffle order as the playlist changes

    // Tracks that joined the playlist follow the shuffle order so far, while shuffling.
    void appendShuffled(const std::vector<QUrl> &urls);
    // Tracks that left the playlist leave the shuffle order.
    void dropShuffled(const QSet<QUrl> &urls);

    // ---- skim, the position ticker, listening

    void toggleSkim();
    // (Re)starts the position ticker: a tick at once, then every `tickInterval`.
    void startTicker();
    bool isTicking() const { return m_ticker && !m_ticker->isCancelled(); }
    // One beat of the ticker: the position, then `countListening` and `skimStep`.
    void tick();
    void countListening();
    void skimStep();
    const ListenMeter &listenMeter() const { return m_listenMeter; }
    // Where the current skim excerpt began, seconds.
    double skimSnippetStart() const { return m_skimSnippetStart; }

    // ---- the cover and the level

    // Reads the cover of `file` in the background for the loaded track `id`.
    void loadArtwork(const QUrl &file, const QUrl &id, bool keepsLightbox);
    // Sets the player's level for the playing track: with "matchLoudness" the gain toward the
    // target loudness once `playingLoudness` is known (unchanged until then), else full level.
    void applyLoudnessGain(bool ramp);
    // Measured loudness by file URL, delivered in this run: a track that starts takes its
    // level from it.
    const QHash<QUrl, double> &loudnessByURL() const { return m_loudnessByURL; }
    void noteLoudness(const QUrl &url, double loudness);
    // For files that changed their URL (old URL to new): the measured loudness goes to the new
    // URL, unless it has one of its own.
    void carryLoudness(const QHash<QUrl, QUrl> &moves);

    // Tells the now-playing display the state as it is now.
    void updateNowPlaying();

signals:
    void isShufflingChanged();
    void repeatModeChanged();
    void playingIDChanged();
    void isPlayingChanged();
    void currentTimeChanged();
    void durationChanged();
    void artworkChanged();
    void artworkDataChanged();
    void waveformChanged();
    void volumeChanged();
    void isMutedChanged();
    void isSkimmingChanged();
    void outputDeviceChanged();
    void playingLoudnessChanged();

    // The file of a track asked for opened, and it is the loaded track now.
    void trackLoaded();
    // The shuffle order was built anew (every assignment of `isShuffling`).
    void shuffleOrderRebuilt();

private:
    void rebuildShuffleOrder();
    void applyPlayerVolume();
    void openTrack(const QUrl &url);
    void trackOpened(const QUrl &url);
    void trackFailed(const QUrl &url);
    void trackEnded();
    void endSkipRun();
    void cancelTicker();
    void startAtSkimOrStartPoint();

    SessionList &m_list;
    HeardMarks &m_heard;
    ShellState &m_shell;
    ToastCenter &m_toasts;
    UserDefaults &m_defaults;
    Clock &m_clock;
    std::unique_ptr<AudioPlayer> m_player;
    std::unique_ptr<NowPlayingSink> m_nowPlaying;

    bool m_isShuffling = false;
    RepeatMode m_repeatMode = RepeatMode::off;
    std::optional<QUrl> m_playingID;
    bool m_isPlaying = false;
    double m_currentTime = 0;
    double m_duration = 0;
    QImage m_artwork;
    std::optional<QByteArray> m_artworkData;
    std::optional<Waveform> m_waveform;
    float m_volume = defaultVolume;
    bool m_isMuted = false;
    bool m_isSkimming = false;
    std::optional<OutputDevice> m_outputDevice;
    std::optional<double> m_playingLoudness;
    QHash<QUrl, double> m_loudnessByURL;
    std::vector<QUrl> m_shuffledIDs;

    // The ticker and the newest cover read, each stopped through its handle; none at start.
    TimerHandle m_ticker;
    std::stop_source m_artworkTask{std::nostopstate};
    double m_skimSnippetStart = 0;
    ListenMeter m_listenMeter;
    // The track whose file is opening for `play`; none when no open is under way.
    std::optional<QUrl> m_openingID;
    // A run of files that could not be opened, skipped one after another: the playback order
    // as it was when the run began and the row of the file tried last. Marks are set in place
    // and told, with one rebuild of the list, when the run ends.
    struct SkipRun {
        std::vector<QUrl> order;
        size_t row = 0;
        bool marked = false;
    };
    std::optional<SkipRun> m_skipRun;
    // Cover reads; last, so that they are stopped and waited for first.
    WorkerPool m_coverReads{2};
};

} // namespace moravel
