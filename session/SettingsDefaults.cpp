/*
 * Holds one table of setting keys with their default values and hands it to the settings store.
 * The table is built on the first call of settingsDefaults, and later callers share it.
 * Registration walks that same table, so an entry added to makeTable is registered with no further
 * step.
 */
#include "session/SettingsDefaults.h"

#include "core/display/WaveformColor.h"
#include "core/display/WaveformReadout.h"
#include "core/display/WaveformStyle.h"
#include "core/files/FileAction.h"
#include "core/files/TransferMode.h"
#include "core/music/KeyNotation.h"
#include "core/tags/RenamePattern.h"
#include "core/tracks/RepeatMode.h"
#include "core/tracks/StartPoint.h"
#include "platform/UserDefaults.h"

#include <QJsonObject>
#include <QStringList>

namespace moravel {

namespace {

// Joins the raw names in the order of defaultSelection, so reordering that selection changes the
// default text as well.
QString defaultReadouts()
{
    QStringList names;
    for (WaveformReadout readout : WaveformReadouts::defaultSelection)
        names << WaveformReadouts::rawValue(readout);
    return names.join(u',');
}

std::vector<SettingDefault> makeTable()
{
    namespace K = SettingKey;
    // Most choices backed by a core type take their text from its rawValue, which keeps the
    // default in step with the conversion used there. The appearance and row density are spelled
    // out here, so a renamed choice must be changed by hand.
    return {
        {K::groupByAlbum, true},
        {K::sortInsideAlbums, false},
        {K::shuffle, false},
        {K::repeatMode, RepeatModes::rawValue(RepeatMode::off)},
        {K::autoAdvance, true},
        {K::fades, true},
        {K::startPoint, StartPoint::beginning},
        {K::dimHeard, true},
        {K::skimLength, 8.0},
        {K::matchLoudness, true},
        {K::albumWithFolder, true},
        {K::showsCovers, true},
        {K::colorKeys, true},
        {K::highlightMixingKeys, true},
        {K::mixEnergyBoost, false},
        {K::dragOutMode, rawValue(TransferMode::copy)},
        {K::showsDestinations, true},
        {K::appearance, QStringLiteral("dark")},
        {K::includeSubfolders, true},
        {K::autoplayOnOpen, true},
        {K::nameClash, NameClashes::rawValue(NameClash::keepBoth)},
        {K::seekStep, 10.0},
        {K::rowDensity, QStringLiteral("normal")},
        {K::listTextSize, 12.0},
        {K::waveformStyle, WaveformStyles::rawValue(WaveformStyles::defaultStyle)},
        {K::waveformColour, WaveformColors::rawValue(WaveformColors::defaultColor)},
        {K::waveformCustomColour, WaveformColors::defaultCustom().hexText()},
        {K::waveformHalf, false},
        {K::waveformHeight, 112.0},
        {K::readouts, defaultReadouts()},
        {K::renamePattern, RenamePattern::defaultPattern().text},
        {K::analyseAhead, true},
        {K::analyseWhileIdle, true},
        {K::measureMusic, true},
        {K::keyNotation, KeyNotations::rawValue(KeyNotation::musical)},
        {K::analyzeSkipsLowConfidence, true},
        {K::easeOnPlayingDrive, true},
        {K::cacheLimitMB, 2048},
        {K::cacheDays, 180},
        {K::sessionOnlyCache, false},
    };
}

} // namespace

const std::vector<SettingDefault> &settingsDefaults()
{
    // A local static is initialised once even if several threads make the first call together, and
    // the reference returned stays valid for later callers without copying the table.
    static const std::vector<SettingDefault> table = makeTable();
    return table;
}

void registerSettingsDefaults(UserDefaults &defaults)
{
    QJsonObject all;
    // Inserting under a key that is already there replaces its value, so of two entries with one
    // key the later would win. The JSON object sorts its keys, so the table's order does not carry
    // over to the store.
    for (const SettingDefault &entry : settingsDefaults())
        all.insert(entry.key, entry.value);
    defaults.registerDefaults(all);
}

} // namespace moravel
