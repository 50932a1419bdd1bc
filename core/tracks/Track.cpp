/*
 * Works out what a track shows from its tags, its measured facts and its file name, and compares
 * and hashes tracks. A usable tag goes before a measurement, and the file name stands in for a
 * blank title. The methods telling whether a value was measured repeat the choices of those
 * returning it, so both sides must change together.
 */
#include "core/tracks/Track.h"

#include "core/base/FileName.h"
#include "core/base/FiniteNumber.h"
#include "core/base/SameURL.h"
#include "core/base/Text.h"

#include <functional>
#include <tuple>

namespace moravel {

// Fields without a parameter keep their defaults, so `tagsLoaded` stays false until applyTags
// runs.
Track::Track(QUrl url, int folderIndex, std::optional<QString> artist, std::optional<QString> title,
             std::optional<double> duration, std::optional<double> bpm, std::optional<QString> key,
             std::optional<qint64> size, std::optional<QDateTime> dateAdded)
    : url(std::move(url))
    , folderIndex(folderIndex)
    , artist(std::move(artist))
    , title(std::move(title))
    , duration(duration)
    , bpm(bpm)
    , key(std::move(key))
    , size(size)
    , dateAdded(std::move(dateAdded))
{
}

QString Track::fileStem() const
{
    return FileName::stem(FileName::pathOf(url));
}

QString Track::displayTitle() const
{
    if (title && !Text::isBlank(*title))
        return *title;
    return fileStem();
}

QString Track::formatName() const
{
    return FileName::extension(FileName::pathOf(url)).toUpper();
}

std::optional<double> Track::effectiveBPM() const
{
    // A tempo that is not a finite number ("nan" in a tag) counts as no tempo.
    if (finiteValue(bpm))
        return bpm;
    // The measured tempo passes the same test, so a returned tempo is always finite.
    if (measured)
        return finiteValue(measured->bpm);
    return std::nullopt;
}

std::optional<CamelotKey> Track::camelotKey() const
{
    // A key tag that cannot be parsed gives no key here, even when a measured one exists.
    if (key)
        return CamelotKey::parse(*key);
    if (measured)
        return measured->key;
    return std::nullopt;
}

std::optional<QString> Track::keyText() const
{
    if (key) {
        if (const auto parsed = CamelotKey::parse(*key))
            return parsed->description();
        // Text that does not parse is shown as the tag has it, though camelotKey gives none for
        // it.
        return key;
    }
    if (measured && measured->key)
        return measured->key->description();
    return std::nullopt;
}

bool Track::bpmIsMeasured() const
{
    // True exactly when effectiveBPM returns the measured value: a tag of "nan" with 128 measured
    // counts as measured.
    return !finiteValue(bpm) && measured && finiteValue(measured->bpm);
}

bool Track::keyIsMeasured() const
{
    // Any key tag makes this false, even one that cannot be parsed.
    return !key && measured && measured->key;
}

// Size, date added, loudness, cutoff and the measured facts are not part of a reading and stay as
// they are.
void Track::applyTags(const TrackTags &tags)
{
    artist = tags.artist;
    title = tags.title;
    album = tags.album;
    genre = tags.genre;
    duration = tags.duration;
    bpm = tags.bpm;
    key = tags.key;
    bpmSource = tags.bpmSource;
    keySource = tags.keySource;
    year = tags.year;
    comment = tags.comment;
    rating = tags.rating;
    bitrate = tags.bitrate;
    sampleRate = tags.sampleRate;
    isLossless = tags.isLossless;
    bitDepth = tags.bitDepth;
    isVariableBitrate = tags.isVariableBitrate.value_or(false);
    // Only ever set here: a later reading that finds the file playable does not clear the mark.
    if (!tags.isPlayable)
        isUnplayable = true;
    tagsLoaded = true;
}

namespace {

// An optional text compared as such, but at once when both share their characters, as copies
// of one track do.
struct SharedText {
    // A reference, so no text is copied; the track must outlive this object.
    const std::optional<QString> &text;

    friend bool operator==(const SharedText &x, const SharedText &y)
    {
        if (x.text.has_value() != y.text.has_value())
            return false;
        if (!x.text)
            return true;
        const QString &a = *x.text;
        const QString &b = *y.text;
        // The size is compared as well, since texts starting at the same address could still
        // differ in length.
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }
};

// The fields as one tuple, the URL left out.
auto fieldsOf(const Track &t)
{
    using T = SharedText;
    // The tuple refers to the track's fields instead of copying them, so it may only be used while
    // the track lives.
    return std::make_tuple(std::cref(t.folderIndex), T{t.artist}, T{t.title}, T{t.album}, T{t.genre},
                           std::cref(t.duration), std::cref(t.bpm), T{t.key}, std::cref(t.bpmSource),
                           std::cref(t.keySource), T{t.year}, std::cref(t.bitrate), std::cref(t.isLossless),
                           std::cref(t.isVariableBitrate), std::cref(t.bitDepth), std::cref(t.sampleRate),
                           T{t.comment}, std::cref(t.rating), std::cref(t.size), std::cref(t.dateAdded),
                           std::cref(t.loudness), std::cref(t.cutoff), std::cref(t.measured), std::cref(t.tagsLoaded),
                           std::cref(t.isUnplayable));
}

// A field added to Track changes its size: this stops the build until the new field joins
// fieldsOf (and qHash), and the size here is brought up to date.
static_assert(sizeof(Track) == 424, "Track's fields changed: compare the new ones in operator== and qHash");

} // namespace

bool operator==(const Track &a, const Track &b)
{
    // The URL is compared apart because it needs sameURL instead of its own operator.
    return sameURL(a.url, b.url) && fieldsOf(a) == fieldsOf(b);
}

size_t qHash(const Track &t, size_t seed)
{
    Hasher h(seed);
    // Only fields that operator== compares may be added; any other could give equal tracks
    // different hashes and break lookups in hashed containers.
    h.add(t.url).add(t.folderIndex).add(t.artist).add(t.title).add(t.album).add(t.genre).add(t.duration);
    h.add(t.bpm).add(t.key).add(t.bpmSource).add(t.keySource).add(t.year).add(t.bitrate).add(t.isLossless);
    h.add(t.isVariableBitrate).add(t.bitDepth).add(t.sampleRate).add(t.comment).add(t.rating).add(t.size);
    h.add(t.dateAdded).add(t.loudness).add(t.cutoff).add(t.measured).add(t.tagsLoaded).add(t.isUnplayable);
    return h.result();
}

} // namespace moravel
