#pragma once

#include "core/tracks/TrackTags.h"

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

namespace moravel {

// Keys and tempos written outside the key and BPM tags: in comments ("8A - 128"), titles and
// file names ("8A - 126 - Artist - Title", "Title [4B]").
//
// Stateless apart from the patterns, which are compiled once on first use and only read
// afterwards; every function may run on several threads at once.
namespace MusicHints {

struct Found {
    std::optional<QString> key; // as written: "8A", "08a", "1m", "F#m", "C major"
    std::optional<double> bpm;  // 40 to 250
    friend bool operator==(const Found &, const Found &) = default;
};

// Completes the key and BPM of `tags` from the comments, then the title and the file name
// (without its extension), and records where each value came from. Values the tags already
// hold are kept, with the source `tag`.
void fill(TrackTags &tags, const std::vector<QString> &comments, const std::optional<QString> &title,
          const QString &fileName);

Found scanComment(const QString &text);
Found scanName(const QString &text);

// Capture groups 1 and 2 of the first match of `pattern` anywhere in `text`, each none when
// the group took no part; none when the pattern does not match.
struct Captures {
    std::optional<QString> first;
    std::optional<QString> second;
    friend bool operator==(const Captures &, const Captures &) = default;
};
std::optional<Captures> captures(const QRegularExpression &pattern, const QString &text);

// The patterns. Comments use the first six; titles and file names the Camelot-only three
// and again the two BPM patterns.
const QRegularExpression &keyThenBPM();
const QRegularExpression &bpmThenKey();
const QRegularExpression &leadingKey();
const QRegularExpression &keyLabel();
const QRegularExpression &bpmSuffix();
const QRegularExpression &bpmLabel();
const QRegularExpression &camelotPrefix();
const QRegularExpression &camelotBracket();
const QRegularExpression &camelotSuffix();

// A BPM text ("124,5" or "124.5") as a number, when it lies between 40 and 250.
std::optional<double> bpmValue(const QString &text);

} // namespace MusicHints
} // namespace moravel
