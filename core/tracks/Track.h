#pragma once

#include "core/base/Boxed.h"
#include "core/base/FileName.h"
#include "core/base/Hashing.h"
#include "core/music/CamelotKey.h"
#include "core/music/MusicFacts.h"
#include "core/music/MusicInfoSource.h"
#include "core/tracks/TrackTags.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace moravel {

// One audio file of the playlist. Its URL is its identity.
struct Track {
    QUrl url;
    int folderIndex = 0;
    std::optional<QString> artist;
    std::optional<QString> title;
    std::optional<QString> album;
    std::optional<QString> genre;
    std::optional<double> duration;
    std::optional<double> bpm;
    std::optional<QString> key;
    std::optional<MusicInfoSource> bpmSource;
    std::optional<MusicInfoSource> keySource;
    std::optional<QString> year;
    std::optional<int> bitrate;
    std::optional<bool> isLossless;
    bool isVariableBitrate = false;
    std::optional<int> bitDepth;
    std::optional<double> sampleRate;
    std::optional<QString> comment;
    std::optional<int> rating;
    std::optional<qint64> size;
    std::optional<QDateTime> dateAdded;
    std::optional<double> loudness;
    std::optional<double> cutoff;
    // Kept apart: most tracks have none, and a track holds many.
    Boxed<MusicFacts> measured;
    bool tagsLoaded = false;
    bool isUnplayable = false;

    Track() = default;
    Track(QUrl url, int folderIndex, std::optional<QString> artist = {}, std::optional<QString> title = {},
          std::optional<double> duration = {}, std::optional<double> bpm = {}, std::optional<QString> key = {},
          std::optional<qint64> size = {}, std::optional<QDateTime> dateAdded = {});

    const QUrl &id() const { return url; }

    // The file name without its extension.
    QString fileStem() const;
    // The title when it is not blank, else the file stem.
    QString displayTitle() const;
    // The extension in upper case ("MP3"); empty without one.
    QString formatName() const;
    std::optional<double> effectiveBPM() const;
    // A key tag decides alone; the measured key only counts when there is no key tag.
    std::optional<CamelotKey> camelotKey() const;
    std::optional<QString> keyText() const;
    bool bpmIsMeasured() const;
    bool keyIsMeasured() const;

    // Merges one tag reading: its values replace the track's, absent ones included.
    void applyTags(const TrackTags &tags);

    // Field by field. Lists of tracks are compared whole on every rebuild, so a URL that
    // shares its data with the other one is taken as equal without QUrl's slow comparison.
    friend bool operator==(const Track &a, const Track &b);
};

size_t qHash(const Track &track, size_t seed = 0);


} // namespace moravel

MORAVEL_STD_HASH(moravel::Track)
