#pragma once

#include "core/convert/ConvertSettings.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace moravel {

// What the convert options form shows for a value of the settings, apart from its widgets:
// which rows, in which order, with which labels and notes, and the options of every picker.
namespace ConvertOptionsRules {

// The form's rows in the only order they ever appear in.
enum class RowKind {
    format,
    mp3Mode,
    vbrQuality,
    bitrate,
    // MP3 results follow the source's rate: a fixed text, no picker.
    autoSampleRate,
    bitDepth,
    sampleRate,
    originalFile,
};

struct Row {
    RowKind kind = RowKind::format;
    QString label;
    std::optional<QString> note;

    friend bool operator==(const Row &, const Row &) = default;
};

// The rows shown for `settings`, top to bottom. Hidden fields keep their values; only the rows
// change.
std::vector<Row> rows(const ConvertSettings &settings);

// The label of a row of that kind (the same whatever the value).
QString label(RowKind kind);
// The note under a row of that kind (none for most); the Original file row's follows whether
// the original goes.
std::optional<QString> note(RowKind kind, bool deleteOriginal);
// The note under the Original file row, which follows whether the original goes.
QString originalFileNote(bool deleteOriginal);
QString deleteToggleLabel();
// What the Sample rate row of an MP3 result shows instead of a picker.
QString autoSampleRateText();

// The pickers' (value, title) options, in order.
std::vector<std::pair<ConvertFormat, QString>> formatOptions();
std::vector<std::pair<ConvertBitDepth, QString>> bitDepthOptions();
std::vector<std::pair<ConvertSampleRate, QString>> sampleRateOptions();
std::vector<std::pair<MP3Mode, QString>> mp3ModeOptions();
// "320" … "128", the plain numbers.
std::vector<std::pair<qint64, QString>> cbrBitrateOptions();
// "V0" … "V6".
std::vector<std::pair<qint64, QString>> vbrQualityOptions();

} // namespace ConvertOptionsRules

} // namespace moravel
