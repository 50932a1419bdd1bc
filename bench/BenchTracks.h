#pragma once
// The made-up track lists the benchmarks measure on, one for all of them: albums of ten in
// folders of their own, the same list on every run.
#include "core/music/CamelotKey.h"
#include "core/music/MusicFacts.h"
#include "core/tracks/Track.h"
#include "core/tracks/TrackTags.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <random>
#include <vector>

namespace moravel::Bench {

// What a made-up list holds beyond artist, title, album, tempo, key, length and size.
struct TrackMix {
    // Every seventh folder (the first among them) untagged, as a scan leaves files whose tags
    // say nothing, with tempo and key measured instead.
    bool someUntagged = false;
    // Genre, year, bitrate and sample rate, a comment on each album's first track, and every
    // fourth track a lossless FLAC: what every column of the track list has to draw.
    bool allColumns = false;
    // Titles and album names a few words longer (" (Extended Mix)", " (Deluxe)").
    bool longNames = false;
};

// `count` tracks in albums of ten under "/home/user/Music/<artist>/<album> <n>", numbered in
// folder order, named from a fixed list of words (accented ones among them) by a fixed seed.
// No file is made.
inline std::vector<Track> madeUpTracks(int count, TrackMix mix = {})
{
    const QStringList words{"love", "night", "Café", "river", "Dream", "fire", "Ångström", "city", "light", "Blue",
                            "heart", "Summer", "ghost", "Électrique", "machine", "rain", "gold", "echo", "Sky", "zero"};
    const QStringList keys{"Am", "C", "8A", "F#m", "Bb", "11B", "Ebm", "G"};
    std::mt19937 random(2024);
    const auto word = [&] { return words[int(random() % words.size())]; };
    std::vector<Track> tracks;
    tracks.reserve(size_t(count));
    for (int folder = 0; int(tracks.size()) < count; ++folder) {
        const QString artist = QString("%1 %2").arg(word()).arg(folder / 10);
        const QString album = QString("%1 %2").arg(word(), word()) + (mix.longNames ? " (Deluxe)" : "");
        const QString path = QString("/home/user/Music/%1/%2 %3").arg(artist, album).arg(folder);
        const bool tagged = !mix.someUntagged || folder % 7 != 0;
        for (int n = 1; n <= 10 && int(tracks.size()) < count; ++n) {
            const QString title = QString("%1 %2 %3").arg(word(), word()).arg(random() % 100)
                + (mix.longNames ? " (Extended Mix)" : "");
            const bool lossless = mix.allColumns && n % 4 == 0;
            Track t(QUrl::fromLocalFile(QString("%1/%2 %3.%4")
                                            .arg(path)
                                            .arg(n, 2, 10, QChar('0'))
                                            .arg(title, lossless ? "flac" : "mp3")),
                    int(tracks.size()));
            TrackTags tags;
            if (tagged) {
                tags.artist = artist;
                tags.title = title;
                tags.album = album;
                tags.key = keys[int(random() % keys.size())];
                tags.bpm = 90 + (random() % 600) / 10.0;
                if (mix.allColumns) {
                    tags.genre = folder % 2 ? "House" : "Techno";
                    tags.year = QString::number(1980 + folder % 45);
                    if (n == 1)
                        tags.comment = "Ripped from vinyl";
                }
            }
            tags.duration = 120 + random() % 400;
            if (mix.allColumns) {
                tags.bitrate = 320;
                tags.sampleRate = 44'100;
                tags.isLossless = lossless;
            }
            t.applyTags(tags);
            t.size = 8'000'000 + random() % 4'000'000;
            if (!tagged) {
                MusicFacts facts;
                facts.bpm = 124;
                facts.bpmConfidence = 0.5;
                facts.key = CamelotKey{8, CamelotKey::Mode::a};
                facts.keyConfidence = 0.7;
                t.measured = facts;
            }
            tracks.push_back(std::move(t));
        }
    }
    return tracks;
}

} // namespace moravel::Bench
