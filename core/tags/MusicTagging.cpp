/*
 * Decides whether a track's BPM and key tags need writing and with what text. The measured values
 * that pass the confidence bar are set against the current tag texts: replace mode overwrites a
 * tag that differs, while the other mode fills only blank ones and prefers the values the track
 * already has. An empty result means that there is nothing to write.
 */
#include "core/tags/MusicTagging.h"

#include "core/base/FiniteNumber.h"
#include "core/base/Text.h"
#include "core/tags/TagReader.h"
#include "core/tracks/TrackFormat.h"

#include <cmath>

namespace moravel {

QString MusicTagOptions::rawValue(Mode mode)
{
    return mode == Mode::fillEmpty ? QStringLiteral("fillEmpty") : QStringLiteral("replace");
}

std::optional<MusicTagOptions::Mode> MusicTagOptions::modeFromRawValue(const QString &text)
{
    // Goes through rawValue so that both directions share one spelling; unknown text gives none.
    for (Mode mode : allModes)
        if (rawValue(mode) == text)
            return mode;
    return std::nullopt;
}

namespace MusicTagging {

namespace {

constexpr double lowestBPMConfidence = 0.25;
constexpr double lowestKeyConfidence = 0.6;
// Tempos closer than this are the same tempo: the written form keeps a tenth.
constexpr double bpmTolerance = 0.05;

std::optional<QString> currentText(const std::map<TagField, QString> &current, TagField field)
{
    const auto found = current.find(field);
    return found == current.end() ? std::nullopt : std::optional(found->second);
}

bool isEmptyTag(const std::optional<QString> &text)
{
    return !text || Text::isBlank(*text);
}

// A confidence that is not a number never passes the bar.
bool reaches(double confidence, double bar)
{
    return !std::isnan(confidence) && confidence >= bar;
}

} // namespace

TagChanges changes(const Track &track, const std::map<TagField, QString> &current, const MusicTagOptions &options)
{
    std::optional<double> measuredBPM;
    std::optional<CamelotKey> measuredKey;
    if (track.measured) {
        const MusicFacts &facts = *track.measured;
        if (!options.skipsLowConfidence || reaches(facts.bpmConfidence, lowestBPMConfidence))
            measuredBPM = facts.bpm;
        if (!options.skipsLowConfidence || reaches(facts.keyConfidence, lowestKeyConfidence))
            measuredKey = facts.key;
    }
    // A tempo that is not a finite positive number cannot be written.
    measuredBPM = positiveFiniteValue(measuredBPM);

    TagChanges result;
    const std::optional<QString> bpmText = currentText(current, TagField::bpm);
    const std::optional<QString> keyText = currentText(current, TagField::key);

    if (options.mode == MusicTagOptions::Mode::replace) {
        // A tag that cannot be read as a tempo counts as different and is replaced. Next to a tag
        // of 128, a measured 128.04 is left alone and 128.1 is written.
        const std::optional<double> existing = bpmText ? TagReader::tagBPM(*bpmText) : std::nullopt;
        if (measuredBPM && (!existing || std::abs(*existing - *measuredBPM) >= bpmTolerance))
            result.fields[TagField::bpm] = TrackFormat::bpm(measuredBPM);
        if (measuredKey) {
            const std::optional<CamelotKey> existingKey = keyText ? CamelotKey::parse(*keyText) : std::nullopt;
            // Keys are compared after parsing, so a tag that parses to the same key is not
            // rewritten into the chosen notation. A missing or unreadable tag differs from the
            // measured key and is written.
            if (existingKey != measuredKey)
                result.fields[TagField::key] = KeyNotations::text(options.notation, *measuredKey);
        }
    } else {
        if (isEmptyTag(bpmText)) {
            // The confidence bar applies to measured values only, so a usable track.bpm is taken
            // without it.
            std::optional<double> value = positiveFiniteValue(track.bpm);
            if (!value)
                value = measuredBPM;
            if (value)
                result.fields[TagField::bpm] = TrackFormat::bpm(value);
        }
        if (isEmptyTag(keyText)) {
            // A track key that does not parse gives way to the measured one.
            std::optional<CamelotKey> key = track.key ? CamelotKey::parse(*track.key) : std::nullopt;
            if (!key)
                key = measuredKey;
            if (key)
                result.fields[TagField::key] = KeyNotations::text(options.notation, *key);
        }
    }
    return result;
}

} // namespace MusicTagging
} // namespace moravel
