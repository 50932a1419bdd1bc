/*
 * Turns a settings value into plain data that a form can show, without touching a widget. `rows`
 * picks the kinds from the format and the MP3 mode and fills each one through `label` and `note`.
 * The option functions pair each selectable value with its title through `optionsOf`, taking the
 * values from the settings types so that the choices are defined in one place. Nothing here keeps
 * state, so the same settings give the same rows.
 */
#include "app/settings/ConvertOptionsRules.h"

#include "app/look/FixedKeys.h"

namespace moravel::ConvertOptionsRules {

namespace {

// Keeps the order of `cases`, which becomes the order of the segments on screen. `title` can be a
// label function or a lambda, as long as it takes one value and returns its text.
template<typename Enum, size_t N, typename Title>
std::vector<std::pair<Enum, QString>> optionsOf(const std::array<Enum, N> &cases, Title title)
{
    std::vector<std::pair<Enum, QString>> options;
    options.reserve(N);
    for (Enum value : cases)
        options.emplace_back(value, title(value));
    return options;
}

} // namespace

QString label(RowKind kind)
{
    // There is no default case, so the compiler can warn when a new RowKind lacks a label. The
    // empty return below is reached only by a value outside the enum.
    switch (kind) {
    case RowKind::format:
        return QStringLiteral("Format");
    case RowKind::mp3Mode:
        return QStringLiteral("MP3 mode");
    case RowKind::vbrQuality:
        return QStringLiteral("VBR quality");
    case RowKind::bitrate:
        return QStringLiteral("Bitrate");
    // Two kinds share this label because they stand for the same setting; `rows` never returns
    // both at once.
    case RowKind::autoSampleRate:
    case RowKind::sampleRate:
        return QStringLiteral("Sample rate");
    case RowKind::bitDepth:
        return QStringLiteral("Bit depth");
    case RowKind::originalFile:
        return QStringLiteral("Original file");
    }
    return {};
}

QString originalFileNote(bool deleteOriginal)
{
    // The shortcut's text comes from FixedKeys, so the note names the same key that is defined
    // there.
    if (deleteOriginal)
        return QStringLiteral("After a successful convert the original goes to Trash. ") + FixedKeys::undo()
               + QStringLiteral(" brings it back and removes the new file.");
    // The same " (2)" the convert sheet and the converter use for a taken name.
    return QStringLiteral("The original stays. The new file goes beside it; a name that’s taken gets “ (2)”.");
}

QString deleteToggleLabel()
{
    return QStringLiteral("Delete original after a successful convert");
}

QString autoSampleRateText()
{
    return QStringLiteral("Auto");
}

// No value means no note at all, which is not the same as an empty text: SettingRow adds a label
// for whatever note it is given. `deleteOriginal` matters to the Original file row alone.
std::optional<QString> note(RowKind kind, bool deleteOriginal)
{
    switch (kind) {
    case RowKind::vbrQuality:
        return QStringLiteral("Lower is better. V0 is the highest quality.");
    case RowKind::autoSampleRate:
        return QStringLiteral("Follows the source. Above 48 kHz becomes 48 kHz; 44.1 stays 44.1 only when the source is.");
    case RowKind::originalFile:
        return originalFileNote(deleteOriginal);
    // The kinds without a note are spelled out instead of using a default, so a new kind has to be
    // considered here too.
    case RowKind::format:
    case RowKind::mp3Mode:
    case RowKind::bitrate:
    case RowKind::bitDepth:
    case RowKind::sampleRate:
        break;
    }
    return std::nullopt;
}

// Format comes first and Original file last whatever the settings. MP3 gives five rows, for
// example format, mp3Mode, bitrate, autoSampleRate, originalFile when the mode isn't VBR; the
// other formats give four. ConvertOptionsForm lays its widgets out in this same order, so a change
// of order has to be made in both places.
std::vector<Row> rows(const ConvertSettings &settings)
{
    const auto row = [&settings](RowKind kind) { return Row{kind, label(kind), note(kind, settings.deleteOriginal)}; };
    std::vector<Row> shown{row(RowKind::format)};
    if (settings.format == ConvertFormat::mp3) {
        shown.push_back(row(RowKind::mp3Mode));
        if (settings.mp3Mode == MP3Mode::vbr)
            shown.push_back(row(RowKind::vbrQuality));
        else
            shown.push_back(row(RowKind::bitrate));
        shown.push_back(row(RowKind::autoSampleRate));
    } else {
        shown.push_back(row(RowKind::bitDepth));
        shown.push_back(row(RowKind::sampleRate));
    }
    shown.push_back(row(RowKind::originalFile));
    return shown;
}

std::vector<std::pair<ConvertFormat, QString>> formatOptions()
{
    return optionsOf(ConvertFormats::allCases, ConvertFormats::label);
}

std::vector<std::pair<ConvertBitDepth, QString>> bitDepthOptions()
{
    return optionsOf(ConvertBitDepths::allCases, ConvertBitDepths::label);
}

std::vector<std::pair<ConvertSampleRate, QString>> sampleRateOptions()
{
    return optionsOf(ConvertSampleRates::allCases, ConvertSampleRates::label);
}

std::vector<std::pair<MP3Mode, QString>> mp3ModeOptions()
{
    return optionsOf(MP3Modes::allCases, MP3Modes::label);
}

std::vector<std::pair<qint64, QString>> cbrBitrateOptions()
{
    // The title is made with QString::number, which ignores the user's locale, so 320 reads "320"
    // everywhere.
    return optionsOf(ConvertSettings::cbrBitrates, [](qint64 rate) { return QString::number(rate); });
}

std::vector<std::pair<qint64, QString>> vbrQualityOptions()
{
    return optionsOf(ConvertSettings::vbrQualities, [](qint64 quality) { return QStringLiteral("V") + QString::number(quality); });
}

} // namespace moravel::ConvertOptionsRules
