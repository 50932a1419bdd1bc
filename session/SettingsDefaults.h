#pragma once

#include <QJsonValue>
#include <QString>

#include <vector>

namespace moravel {

class UserDefaults;

// The names of the settings, as stored.
namespace SettingKey {
// The 40 with a registered default, in registration order.
inline const QString groupByAlbum = QStringLiteral("groupByAlbum");
inline const QString sortInsideAlbums = QStringLiteral("sortInsideAlbums");
inline const QString shuffle = QStringLiteral("shuffle");
inline const QString repeatMode = QStringLiteral("repeatMode");
inline const QString autoAdvance = QStringLiteral("autoAdvance");
inline const QString fades = QStringLiteral("fades");
inline const QString startPoint = QStringLiteral("startPoint");
inline const QString dimHeard = QStringLiteral("dimHeard");
inline const QString skimLength = QStringLiteral("skimLength");
inline const QString matchLoudness = QStringLiteral("matchLoudness");
inline const QString albumWithFolder = QStringLiteral("albumWithFolder");
inline const QString showsCovers = QStringLiteral("showsCovers");
inline const QString colorKeys = QStringLiteral("colorKeys");
inline const QString highlightMixingKeys = QStringLiteral("highlightMixingKeys");
inline const QString mixEnergyBoost = QStringLiteral("mixEnergyBoost");
inline const QString dragOutMode = QStringLiteral("dragOutMode");
inline const QString showsDestinations = QStringLiteral("showsDestinations");
inline const QString appearance = QStringLiteral("appearance");
inline const QString includeSubfolders = QStringLiteral("includeSubfolders");
inline const QString autoplayOnOpen = QStringLiteral("autoplayOnOpen");
inline const QString nameClash = QStringLiteral("nameClash");
inline const QString seekStep = QStringLiteral("seekStep");
inline const QString rowDensity = QStringLiteral("rowDensity");
inline const QString listTextSize = QStringLiteral("listTextSize");
inline const QString waveformStyle = QStringLiteral("waveformStyle");
inline const QString waveformColour = QStringLiteral("waveformColour");
inline const QString waveformCustomColour = QStringLiteral("waveformCustomColour");
inline const QString waveformHalf = QStringLiteral("waveformHalf");
inline const QString waveformHeight = QStringLiteral("waveformHeight");
inline const QString readouts = QStringLiteral("readouts");
inline const QString renamePattern = QStringLiteral("renamePattern");
inline const QString analyseAhead = QStringLiteral("analyseAhead");
inline const QString analyseWhileIdle = QStringLiteral("analyseWhileIdle");
inline const QString measureMusic = QStringLiteral("measureMusic");
inline const QString keyNotation = QStringLiteral("keyNotation");
inline const QString analyzeSkipsLowConfidence = QStringLiteral("analyzeSkipsLowConfidence");
inline const QString easeOnPlayingDrive = QStringLiteral("easeOnPlayingDrive");
inline const QString cacheLimitMB = QStringLiteral("cacheLimitMB");
inline const QString cacheDays = QStringLiteral("cacheDays");
inline const QString sessionOnlyCache = QStringLiteral("sessionOnlyCache");

// Kept without a registered default; their readers bring their own fallback.
inline const QString volume = QStringLiteral("volume");
inline const QString outputDevice = QStringLiteral("outputDevice");
inline const QString hasSeenKeyGuide = QStringLiteral("hasSeenKeyGuide");
inline const QString recentOpened = QStringLiteral("recentOpened");
inline const QString convertSettings = QStringLiteral("convertSettings");
// What a double-click on the window's drag areas does: "Minimize", "None", anything else (or
// nothing stored) zooms. The desktop keeps no such choice for windows that draw their own
// title band, so the program keeps its own.
inline const QString actionOnDoubleClick = QStringLiteral("actionOnDoubleClick");
// "keyBindings", "keyBindingsVersion" and "destinations" are named by the core types that
// store them (KeyBindings, Destinations).
} // namespace SettingKey

// One registered default.
struct SettingDefault {
    QString key;
    QJsonValue value;
};

// The 40 registered defaults in registration order. Three are made from core values: the
// custom waveform colour "#ED5CBF", the readouts "quality,year,album,timeLeft" and the rename
// pattern "{artist} - {title}". Built once per process.
const std::vector<SettingDefault> &settingsDefaults();

// Hands the defaults to the store; they live only in memory there, so a stored value always
// wins and removing it brings the default back. Doing it again changes nothing.
void registerSettingsDefaults(UserDefaults &defaults);

} // namespace moravel
