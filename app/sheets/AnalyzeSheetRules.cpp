/*
 * Turns the state of the analyze sheet into planned tag changes, labels and table cells, without
 * keeping anything between calls. A track counts as finished once it has a measurement or its URL
 * is in the failed set, and that count drives the progress text. The plan pairs tracks with the
 * tags read for them, and its size is the count that the status text, the Write title and the
 * enabled check take, so those three agree as long as the caller hands them the same number.
 */
#include "app/sheets/AnalyzeSheetRules.h"

#include "core/music/CamelotKey.h"
#include "core/tracks/TrackFormat.h"

#include <QStringList>

#include <algorithm>

namespace moravel::AnalyzeSheetRules {

namespace {

const QString separator = QStringLiteral(" · ");

// A track that has a measurement and is also in the failed set still counts once, so the progress
// can't pass the number of tracks.
bool isFinished(const Track &track, const QSet<QUrl> &failedMeasures)
{
    return track.measured.has_value() || failedMeasures.contains(track.url);
}

// Empty parts are dropped before joining, so no separator is left dangling: "126" and an empty key
// give "126", and two empty parts give an empty text.
QString joined(const QStringList &parts, const QString &with)
{
    QStringList present;
    for (const QString &part : parts)
        if (!part.isEmpty())
            present.append(part);
    return present.join(with);
}

} // namespace

KeyNotation notation(const QString &stored)
{
    return KeyNotations::fromRawValue(stored).value_or(KeyNotation::musical);
}

int finishedCount(const State &state)
{
    return int(std::count_if(state.tracks.begin(), state.tracks.end(),
                             [&](const Track &track) { return isFinished(track, state.failedMeasures); }));
}

std::vector<std::pair<QUrl, TagChanges>> plannedChanges(const State &state)
{
    std::vector<std::pair<QUrl, TagChanges>> planned;
    for (const Track &track : state.tracks) {
        // No entry means the file's tags could not be read or have not arrived yet, so until then
        // the plan stays empty.
        const auto tags = state.tags.constFind(track.url);
        if (tags == state.tags.constEnd())
            continue;
        TagChanges changes = MusicTagging::changes(track, tags->values, state.options);
        if (!changes.isEmpty())
            planned.emplace_back(track.url, std::move(changes));
    }
    return planned;
}

QString statusText(const State &state, size_t plannedCount)
{
    const QString total = QString::number(state.tracks.size());
    // Measuring is checked first, so the planned count has no effect on the text until measuring
    // ends.
    if (state.isMeasuring)
        return QStringLiteral("Analyzing ") + QString::number(finishedCount(state)) + QStringLiteral(" of ") + total
               + QStringLiteral("…");
    if (plannedCount == 0)
        return QStringLiteral("Nothing to write");
    return QStringLiteral("Writes to ") + QString::number(plannedCount) + QStringLiteral(" of ") + total
           + QStringLiteral(" tracks");
}

QString writeTitle(size_t plannedCount)
{
    // Zero and one share the plain title; a count first appears at two.
    if (plannedCount < 2)
        return QStringLiteral("Write");
    return QStringLiteral("Write to ") + QString::number(plannedCount) + QStringLiteral(" tracks");
}

bool canWrite(const State &state, size_t plannedCount)
{
    return !state.isMeasuring && plannedCount > 0;
}

QString nowText(const Track &track)
{
    QString key;
    if (track.key) {
        // A key that parses is shown in the parsed key's own form; one that doesn't is shown as
        // the track has it, so odd values stay visible.
        const std::optional<CamelotKey> parsed = CamelotKey::parse(*track.key);
        key = parsed ? parsed->description() : *track.key;
    }
    return joined({TrackFormat::bpm(track.bpm), key}, separator);
}

QString writesText(const std::optional<TagChanges> &changes)
{
    if (!changes)
        return {};
    // A field that isn't being changed gives an empty text, which the join below drops. A change
    // of tempo alone to 128 therefore reads "128".
    const auto field = [&](TagField f) {
        const auto found = changes->fields.find(f);
        return found == changes->fields.end() ? QString() : found->second;
    };
    return joined({field(TagField::bpm), field(TagField::key)}, separator);
}

QString sourceNote(const QString &name, std::optional<MusicInfoSource> source)
{
    if (!source)
        return {};
    switch (*source) {
    case MusicInfoSource::comment:
        return name + QStringLiteral(" from the comment");
    case MusicInfoSource::title:
        return name + QStringLiteral(" from the title");
    case MusicInfoSource::fileName:
        return name + QStringLiteral(" from the file name");
    case MusicInfoSource::tag:
        break;
    }
    return {};
}

QString sourceHelp(const Track &track, const State &state)
{
    // Before the tags are loaded a missing entry says nothing about the file, so this check has to
    // come before the one that reports it as impossible to tag.
    if (!state.isTagsLoaded)
        return {};
    if (!state.tags.contains(track.url))
        return QStringLiteral("Moravel can’t tag this file");
    return joined({sourceNote(QStringLiteral("BPM"), track.bpmSource), sourceNote(QStringLiteral("Key"), track.keySource)},
                  QStringLiteral(", "));
}

QString measuredHelp(const MusicFacts &facts)
{
    if (!facts.bpm && !facts.key)
        return QStringLiteral("Too long or too quiet to measure");
    // A missing value doesn't count as low confidence; with a reliable tempo and no key the text
    // falls through to the plain one.
    if ((facts.bpm && !facts.hasReliableBPM()) || (facts.key && !facts.hasReliableKey()))
        return QStringLiteral("The faint value is low confidence");
    return QStringLiteral("Measured by Moravel");
}

// A measurement wins over a failed mark for the same URL. With neither, the cell keeps its
// defaults: pending, with no text and no tooltip.
MeasuredCell measuredCell(const Track &track, const QSet<QUrl> &failedMeasures)
{
    MeasuredCell cell;
    if (track.measured) {
        const MusicFacts &facts = *track.measured;
        cell.tooltip = measuredHelp(facts);
        if (!facts.bpm && !facts.key) {
            cell.kind = MeasuredCell::Kind::notMeasured;
            cell.text = QStringLiteral("Not measured");
            return cell;
        }
        cell.kind = MeasuredCell::Kind::values;
        cell.bpm = TrackFormat::bpm(facts.bpm);
        cell.isBPMFaint = !facts.hasReliableBPM();
        if (facts.key)
            cell.key = facts.key->description();
        cell.isKeyFaint = !facts.hasReliableKey();
        return cell;
    }
    if (failedMeasures.contains(track.url)) {
        cell.kind = MeasuredCell::Kind::cantRead;
        cell.text = QStringLiteral("Can’t read");
    }
    return cell;
}

} // namespace moravel::AnalyzeSheetRules
