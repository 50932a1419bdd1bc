/*
 * Turns conversion choices into stored text and back, and works out from them the name, bit depth
 * and sample rate of the result. Name tables pair an enumerator with its raw value and label, and
 * the text lookups search those same tables, so one edit changes both directions. Reading checks
 * the JSON strictly and then goes through make, which corrects the MP3 numbers; save and summary
 * take the fields as they stand. When nothing usable is stored, load falls back to the standard
 * settings.
 */
#include "core/convert/ConvertSettings.h"

#include "core/base/FileName.h"
#include "core/base/JsonText.h"
#include "core/tracks/Track.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

struct Names {
    const char *rawValue;
    const char *label;
};

// Tries the cases in order and compares the whole text, case included: "flac" finds
// ConvertFormat::flac, while "FLAC", which is only its label, finds nothing. A case left out of
// the array could be written but not read back.
template<typename Enum, size_t N, typename NamesOf>
std::optional<Enum> caseNamed(const std::array<Enum, N> &cases, const QString &text, NamesOf namesOf)
{
    for (Enum value : cases)
        if (text == QLatin1String(namesOf(value).rawValue))
            return value;
    return std::nullopt;
}

// The raw value serves as both stored text and file extension, so changing one renames new files
// and makes settings saved with the old text unreadable.
Names formatNames(ConvertFormat format)
{
    switch (format) {
    case ConvertFormat::aiff:
        return {"aiff", "AIFF"};
    case ConvertFormat::wav:
        return {"wav", "WAV"};
    case ConvertFormat::flac:
        return {"flac", "FLAC"};
    case ConvertFormat::mp3:
        return {"mp3", "MP3"};
    }
    // Reached only by a value outside the enumeration, such as one made by a cast. Without a
    // default label, compilers can warn when a new case is not handled above.
    return {"", ""};
}

Names bitDepthNames(ConvertBitDepth depth)
{
    switch (depth) {
    case ConvertBitDepth::matchSource:
        return {"matchSource", "Same as source"};
    case ConvertBitDepth::sixteen:
        return {"sixteen", "16 bit"};
    case ConvertBitDepth::twentyFour:
        return {"twentyFour", "24 bit"};
    }
    return {"", ""};
}

Names sampleRateNames(ConvertSampleRate rate)
{
    switch (rate) {
    case ConvertSampleRate::matchSource:
        return {"matchSource", "Same as source"};
    case ConvertSampleRate::rate44100:
        return {"rate44100", "44.1 kHz"};
    case ConvertSampleRate::rate48000:
        return {"rate48000", "48 kHz"};
    }
    return {"", ""};
}

Names modeNames(MP3Mode mode)
{
    switch (mode) {
    case MP3Mode::cbr:
        return {"cbr", "CBR"};
    case MP3Mode::vbr:
        return {"vbr", "VBR"};
    }
    return {"", ""};
}

// Shared by load and save; under a different key, settings saved earlier would no longer be found.
const QString storedKey = QStringLiteral("convertSettings");

} // namespace

// ---- enumerations

QString ConvertFormats::rawValue(ConvertFormat format) { return QString::fromLatin1(formatNames(format).rawValue); }
std::optional<ConvertFormat> ConvertFormats::fromRawValue(const QString &text) { return caseNamed(allCases, text, formatNames); }
QString ConvertFormats::label(ConvertFormat format) { return QString::fromLatin1(formatNames(format).label); }
// Defined by exclusion, so a format added later counts as lossless unless it is named here.
bool ConvertFormats::isLossless(ConvertFormat format) { return format != ConvertFormat::mp3; }

QString ConvertBitDepths::rawValue(ConvertBitDepth depth) { return QString::fromLatin1(bitDepthNames(depth).rawValue); }
std::optional<ConvertBitDepth> ConvertBitDepths::fromRawValue(const QString &text) { return caseNamed(allCases, text, bitDepthNames); }
QString ConvertBitDepths::label(ConvertBitDepth depth) { return QString::fromLatin1(bitDepthNames(depth).label); }

QString ConvertSampleRates::rawValue(ConvertSampleRate rate) { return QString::fromLatin1(sampleRateNames(rate).rawValue); }
std::optional<ConvertSampleRate> ConvertSampleRates::fromRawValue(const QString &text) { return caseNamed(allCases, text, sampleRateNames); }
QString ConvertSampleRates::label(ConvertSampleRate rate) { return QString::fromLatin1(sampleRateNames(rate).label); }

std::optional<double> ConvertSampleRates::hertz(ConvertSampleRate rate)
{
    switch (rate) {
    case ConvertSampleRate::matchSource:
        return std::nullopt;
    case ConvertSampleRate::rate44100:
        return 44100.0;
    case ConvertSampleRate::rate48000:
        return 48000.0;
    }
    return std::nullopt;
}

QString MP3Modes::rawValue(MP3Mode mode) { return QString::fromLatin1(modeNames(mode).rawValue); }
std::optional<MP3Mode> MP3Modes::fromRawValue(const QString &text) { return caseNamed(allCases, text, modeNames); }
QString MP3Modes::label(MP3Mode mode) { return QString::fromLatin1(modeNames(mode).label); }

// ---- settings

ConvertSettings ConvertSettings::make(ConvertFormat format, ConvertBitDepth bitDepth, ConvertSampleRate sampleRate,
                                      MP3Mode mp3Mode, qint64 mp3CBRBitrate, qint64 mp3VBRQuality, bool deleteOriginal)
{
    // An exact match, not the nearest: 256 stays, while 200 becomes 320.
    const bool offered = std::find(cbrBitrates.begin(), cbrBitrates.end(), mp3CBRBitrate) != cbrBitrates.end();
    // The values fill the fields by position, so this order must follow the struct's declaration;
    // swapping the two MP3 numbers would still compile. A quality of 9 ends as 6, and -1 as 0.
    return {format,
            bitDepth,
            sampleRate,
            mp3Mode,
            offered ? mp3CBRBitrate : 320,
            std::clamp<qint64>(mp3VBRQuality, 0, 6),
            deleteOriginal};
}

ConvertSettings ConvertSettings::normalized() const
{
    return make(format, bitDepth, sampleRate, mp3Mode, mp3CBRBitrate, mp3VBRQuality, deleteOriginal);
}

QString ConvertSettings::summary() const
{
    if (format != ConvertFormat::mp3)
        return ConvertFormats::label(format);
    if (mp3Mode == MP3Mode::vbr)
        return QStringLiteral("MP3 VBR %1").arg(mp3VBRQuality);
    // The number is shown as set, without normalising: a bitrate field of 200 reads "MP3 200",
    // although make would turn it into 320.
    return QStringLiteral("MP3 %1").arg(mp3CBRBitrate);
}

QString ConvertSettings::outputName(const QUrl &source) const
{
    // This can equal the source's own name, as when "Intro.flac" is converted to FLAC;
    // TrackConverter::convert therefore passes it through FileActions::uniqueURL before placing
    // the file.
    return FileName::stem(FileName::pathOf(source)) + u'.' + ConvertFormats::rawValue(format);
}

int ConvertSettings::outputBitDepth(std::optional<int> sourceBitDepth, bool sourceIsLossless) const
{
    switch (bitDepth) {
    case ConvertBitDepth::sixteen:
        return 16;
    case ConvertBitDepth::twentyFour:
        return 24;
    case ConvertBitDepth::matchSource:
        break;
    }
    // A lossless source of 24 or 32 bits gives 24; one of 16 bits or unknown depth, or a lossy
    // one, gives 16. The optional is tested before it is read.
    return sourceIsLossless && sourceBitDepth && *sourceBitDepth > 16 ? 24 : 16;
}

double ConvertSettings::outputSampleRate(double sourceRate) const
{
    return ConvertSampleRates::hertz(sampleRate).value_or(sourceRate);
}

double ConvertSettings::mp3SampleRate(double sourceRate)
{
    // This only ever lowers the rate: 96000 becomes 48000, while 44100 stays.
    return std::min(48000.0, sourceRate);
}

// ---- stored form

QByteArray ConvertSettings::storedForm() const
{
    // Written by hand: Qt's encoder would sort the keys, and the stored text keeps field order.
    QByteArray json = "{\"format\":";
    json += JsonText::string(ConvertFormats::rawValue(format));
    json += ",\"bitDepth\":" + JsonText::string(ConvertBitDepths::rawValue(bitDepth));
    json += ",\"sampleRate\":" + JsonText::string(ConvertSampleRates::rawValue(sampleRate));
    json += ",\"mp3Mode\":" + JsonText::string(MP3Modes::rawValue(mp3Mode));
    // Numbers go out unquoted, because integerValue refuses text, and as they stand: a bitrate of
    // 200 is stored as 200 and becomes 320 on reading.
    json += ",\"mp3CBRBitrate\":" + QByteArray::number(mp3CBRBitrate);
    json += ",\"mp3VBRQuality\":" + QByteArray::number(mp3VBRQuality);
    json += ",\"deleteOriginal\":" + JsonText::boolean(deleteOriginal);
    json += '}';
    return json;
}

namespace {

template<typename Enum>
std::optional<Enum> enumValue(const QJsonObject &object, const char *key, std::optional<Enum> (*fromRawValue)(const QString &))
{
    // A missing key yields an undefined value, which fails the string test just as a wrong type
    // does.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return fromRawValue(value.toString());
}

// A whole number; 320.5, text and numbers beyond what a 64-bit integer holds are refused.
std::optional<qint64> integerValue(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The limit sits just below 2^63, about 9.22e18, so the cast below stays in range; beyond it
    // the result would be undefined. 320.0 passes, having no fraction.
    if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) >= 9.2e18)
        return std::nullopt;
    return qint64(number);
}

} // namespace

std::optional<ConvertSettings> ConvertSettings::fromStoredForm(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto format = enumValue(object, "format", ConvertFormats::fromRawValue);
    const auto bitDepth = enumValue(object, "bitDepth", ConvertBitDepths::fromRawValue);
    const auto sampleRate = enumValue(object, "sampleRate", ConvertSampleRates::fromRawValue);
    const auto mp3Mode = enumValue(object, "mp3Mode", MP3Modes::fromRawValue);
    const auto bitrate = integerValue(object, "mp3CBRBitrate");
    const auto quality = integerValue(object, "mp3VBRQuality");
    const QJsonValue deleteOriginal = object.value(QLatin1String("deleteOriginal"));
    // One bad entry rejects the whole form, so stored and default fields are never mixed. The
    // isBool test is needed because toBool would turn a missing key into false.
    if (!format || !bitDepth || !sampleRate || !mp3Mode || !bitrate || !quality || !deleteOriginal.isBool())
        return std::nullopt;
    return make(*format, *bitDepth, *sampleRate, *mp3Mode, *bitrate, *quality, deleteOriginal.toBool());
}

ConvertSettings ConvertSettings::load(const UserDefaults &defaults)
{
    const std::optional<QByteArray> data = defaults.dataValue(storedKey);
    if (!data)
        return standard();
    return fromStoredForm(*data).value_or(standard());
}

void ConvertSettings::save(UserDefaults &defaults) const
{
    defaults.setData(storedKey, storedForm());
}

} // namespace moravel
