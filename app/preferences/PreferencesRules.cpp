/*
 * Turns settings into what the settings window and its panes show, and turns picker choices back
 * into requests, without touching a widget. The output picker makes a round trip: outputEntries()
 * gives each entry a uid, and outputChoice() looks that uid up in the device list it is handed.
 * ConvertPaneState alone holds changing state, a copy of the stored conversion settings that
 * reload() refreshes from the store and edit() writes back to it. The rest are free functions over
 * their arguments, the theme and fixed tables.
 */
#include "app/preferences/PreferencesRules.h"

#include "app/look/Theme.h"
#include "core/tracks/SkimPlan.h"
#include "core/tracks/StartPoint.h"
#include "session/SettingsDefaults.h"

#include <QHash>

#include <algorithm>

namespace moravel::PreferencesRules {

QString title(SettingsSection section)
{
    // There is no default case, so a compiler that warns of unhandled enumerators points here when
    // a section is added. A value outside the enum ends in a null string.
    switch (section) {
    case SettingsSection::general:
        return QStringLiteral("General");
    case SettingsSection::playback:
        return QStringLiteral("Playback");
    case SettingsSection::convert:
        return QStringLiteral("Convert");
    case SettingsSection::waveform:
        return QStringLiteral("Waveform and cache");
    case SettingsSection::keyboard:
        return QStringLiteral("Keyboard");
    case SettingsSection::appearance:
        return QStringLiteral("Appearance");
    }
    return {};
}

std::optional<SettingsSection> sectionTitled(const QString &text)
{
    // Compares against title() itself, so the texts live in one place. Case counts: "Playback"
    // finds its section, "playback" finds none.
    for (SettingsSection section : allSections) {
        if (title(section) == text)
            return section;
    }
    return std::nullopt;
}

SidebarLook sidebarLook(bool isOn, bool isHovered)
{
    SidebarLook look;
    look.isSemibold = isOn;
    // Hovering changes the fill alone; ink and weight follow the selection.
    look.ink = isOn ? Theme::ink() : Theme::inkMuted();
    if (isOn)
        look.fill = Theme::rowSelected();
    else if (isHovered)
        look.fill = Theme::rowHover();
    else
        look.fill = Qt::transparent;
    return look;
}

QSize minimumSize(QSize available)
{
    if (!available.isValid() || available.isEmpty())
        return idealSize;
    // Each side is bounded on its own: an area of 1280 × 680 gives 1040 × 680.
    return idealSize.boundedTo(available);
}

QString heardCountText(qsizetype count, const QLocale &locale)
{
    if (count <= 0)
        return QStringLiteral("None yet");
    // The C locale omits group separators by default, so that option is cleared on a copy, and
    // 1204 reads "1,204" there too.
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(qint64(count)) + (count == 1 ? QStringLiteral(" track heard") : QStringLiteral(" tracks heard"));
}

std::vector<OutputEntry> outputEntries(const std::optional<OutputDevice> &systemDefault,
                                       const std::vector<OutputDevice> &devices)
{
    std::vector<OutputEntry> entries;
    QString first = QStringLiteral("System default");
    if (systemDefault)
        first += QStringLiteral(" (") + systemDefault->name + QLatin1Char(')');
    // The empty uid is what outputChoice() turns back into the system default. This entry is there
    // even when the device list is empty.
    entries.push_back({QString(), first});
    for (const OutputDevice &device : devices)
        entries.push_back({device.uid, device.name});
    return entries;
}

OutputChoice outputChoice(const QString &uid, const QString &shownName, const std::vector<OutputDevice> &devices)
{
    if (uid.isEmpty())
        return {};
    // Matched by uid, since two devices may share a name. The list must be a current one: an old
    // list would still find a device that has gone.
    const auto found = std::find_if(devices.begin(), devices.end(), [&](const OutputDevice &d) { return d.uid == uid; });
    if (found == devices.end())
        return {OutputChoice::Kind::vanished, OutputDevice{0, uid, shownName}};
    return {OutputChoice::Kind::device, *found};
}

std::vector<std::pair<int, QString>> startPointEntries()
{
    std::vector<std::pair<int, QString>> entries;
    for (int percent : StartPoint::choices)
        entries.emplace_back(percent, StartPoint(percent).label());
    return entries;
}

std::vector<std::pair<double, QString>> skimLengthOptions()
{
    std::vector<std::pair<double, QString>> options;
    // The cast drops a fraction from the text but not from the value, so a choice of 7.5 would
    // read "7 s" and still mean 7.5. Choices need to be whole seconds for the two to agree.
    for (double seconds : SkimPlan::lengthChoices)
        options.emplace_back(seconds, QString::number(qint64(seconds)) + QStringLiteral(" s"));
    return options;
}

// Keeps a reference, so the defaults must outlive this object. Loading here makes settings()
// usable before the first reload().
ConvertPaneState::ConvertPaneState(UserDefaults &defaults)
    : m_defaults(defaults)
    , m_settings(ConvertSettings::load(defaults))
{
}

bool ConvertPaneState::reload()
{
    ConvertSettings stored = ConvertSettings::load(m_defaults);
    if (stored == m_settings)
        return false;
    m_settings = stored;
    return true;
}

void ConvertPaneState::edit(const ConvertSettings &settings)
{
    if (settings == m_settings)
        return;
    // The copy changes before the save. If the save is announced and leads back to reload(), the
    // store then matches m_settings and the edit is not reported as a change from elsewhere.
    m_settings = settings;
    m_settings.save(m_defaults);
}

std::optional<SettingOwner> ownerOf(const QString &key)
{
    namespace K = SettingKey;
    // Built on the first call and only read afterwards. Inserting a key again replaces its owner,
    // so a key listed in two groups would belong to the later one.
    static const QHash<QString, SettingOwner> owners = [] {
        QHash<QString, SettingOwner> table;
        for (const QString &key : {K::dragOutMode, K::seekStep, K::nameClash, K::autoAdvance, K::albumWithFolder,
                                   K::includeSubfolders, K::autoplayOnOpen})
            table.insert(key, SettingOwner::generalPane);
        for (const QString &key : {K::fades, K::startPoint, K::skimLength, K::matchLoudness})
            table.insert(key, SettingOwner::playbackPane);
        for (const QString &key : {K::dimHeard, K::colorKeys, K::highlightMixingKeys, K::mixEnergyBoost, K::appearance,
                                   K::rowDensity, K::listTextSize, K::groupByAlbum, K::sortInsideAlbums})
            table.insert(key, SettingOwner::appearancePane);
        for (const QString &key : {K::waveformStyle, K::waveformColour, K::waveformCustomColour, K::waveformHalf,
                                   K::waveformHeight, K::readouts, K::analyseAhead, K::analyseWhileIdle,
                                   K::measureMusic, K::keyNotation, K::easeOnPlayingDrive, K::cacheLimitMB,
                                   K::cacheDays, K::sessionOnlyCache})
            table.insert(key, SettingOwner::waveformPane);
        // The playback switches, the View menu and toolbar, the rename and analyse sheets.
        for (const QString &key : {K::shuffle, K::repeatMode, K::showsCovers, K::showsDestinations, K::renamePattern,
                                   K::analyzeSkipsLowConfidence})
            table.insert(key, SettingOwner::mainWindow);
        return table;
    }();
    const auto found = owners.constFind(key);
    if (found == owners.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace moravel::PreferencesRules
