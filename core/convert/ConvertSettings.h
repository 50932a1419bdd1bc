#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace moravel {

class UserDefaults;

// The file format a track is converted to. The raw value is also the new file's extension.
enum class ConvertFormat { aiff, wav, flac, mp3 };
// The bit depth of an AIFF, WAV or FLAC result.
enum class ConvertBitDepth { matchSource, sixteen, twentyFour };
// The sample rate of an AIFF, WAV or FLAC result.
enum class ConvertSampleRate { matchSource, rate44100, rate48000 };
// Constant or variable bitrate of an MP3 result.
enum class MP3Mode { cbr, vbr };

// Each enumeration's cases in picker order, its stored text (the case name: "flac",
// "matchSource", "rate44100", "vbr") and the label shown for it ("FLAC", "Same as source",
// "44.1 kHz", "VBR"). Reading a text takes exactly a raw value; anything else gives none.
namespace ConvertFormats {
inline constexpr std::array<ConvertFormat, 4> allCases = {ConvertFormat::aiff, ConvertFormat::wav, ConvertFormat::flac,
                                                          ConvertFormat::mp3};
QString rawValue(ConvertFormat format);
std::optional<ConvertFormat> fromRawValue(const QString &text);
QString label(ConvertFormat format);
bool isLossless(ConvertFormat format);
} // namespace ConvertFormats

namespace ConvertBitDepths {
inline constexpr std::array<ConvertBitDepth, 3> allCases = {ConvertBitDepth::matchSource, ConvertBitDepth::sixteen,
                                                            ConvertBitDepth::twentyFour};
QString rawValue(ConvertBitDepth depth);
std::optional<ConvertBitDepth> fromRawValue(const QString &text);
QString label(ConvertBitDepth depth);
} // namespace ConvertBitDepths

namespace ConvertSampleRates {
inline constexpr std::array<ConvertSampleRate, 3> allCases = {ConvertSampleRate::matchSource, ConvertSampleRate::rate44100,
                                                              ConvertSampleRate::rate48000};
QString rawValue(ConvertSampleRate rate);
std::optional<ConvertSampleRate> fromRawValue(const QString &text);
QString label(ConvertSampleRate rate);
// None for matchSource.
std::optional<double> hertz(ConvertSampleRate rate);
} // namespace ConvertSampleRates

namespace MP3Modes {
inline constexpr std::array<MP3Mode, 2> allCases = {MP3Mode::cbr, MP3Mode::vbr};
QString rawValue(MP3Mode mode);
std::optional<MP3Mode> fromRawValue(const QString &text);
QString label(MP3Mode mode);
} // namespace MP3Modes

// How tracks are converted. The fields can be set one by one as they are; `make` and
// `normalized` bring the MP3 numbers into the ranges the pickers offer.
struct ConvertSettings {
    ConvertFormat format = ConvertFormat::flac;
    ConvertBitDepth bitDepth = ConvertBitDepth::matchSource;     // AIFF, WAV and FLAC only
    ConvertSampleRate sampleRate = ConvertSampleRate::matchSource; // AIFF, WAV and FLAC only
    MP3Mode mp3Mode = MP3Mode::cbr;
    qint64 mp3CBRBitrate = 320; // kbit/s, for cbr
    qint64 mp3VBRQuality = 0;   // the encoder's scale, 0 best, for vbr
    bool deleteOriginal = false; // the original goes to the Trash after a good conversion

    // The bitrates and qualities the pickers offer, in their order.
    static constexpr std::array<qint64, 5> cbrBitrates = {320, 256, 192, 160, 128};
    static constexpr std::array<qint64, 7> vbrQualities = {0, 1, 2, 3, 4, 5, 6};

    // FLAC, depth and rate of the source, MP3 at 320 kbit/s CBR (quality 0 for VBR), original kept.
    static ConvertSettings standard() { return {}; }

    // Settings with a bitrate that is not one of cbrBitrates replaced by 320 and the quality
    // clamped to 0–6; everything else as given.
    static ConvertSettings make(ConvertFormat format, ConvertBitDepth bitDepth, ConvertSampleRate sampleRate,
                                MP3Mode mp3Mode, qint64 mp3CBRBitrate, qint64 mp3VBRQuality, bool deleteOriginal);
    ConvertSettings normalized() const;

    // What the settings make, in a few words: "FLAC", "MP3 320", "MP3 VBR 2".
    QString summary() const;

    // The source's file name with its last extension replaced by the format's: "Track 01.mp3"
    // for "Track 01.flac", "Intro.wav" for "Intro".
    QString outputName(const QUrl &source) const;

    // 16 or 24. Matching the source gives 24 only for a lossless source of known depth above 16.
    int outputBitDepth(std::optional<int> sourceBitDepth, bool sourceIsLossless) const;
    double outputSampleRate(double sourceRate) const;
    // Every MP3 result has the source's rate, but at most 48 kHz, whatever `sampleRate` says.
    static double mp3SampleRate(double sourceRate);

    // ---- stored form

    // Compact JSON with the seven keys in field order:
    // {"format":"flac","bitDepth":"matchSource",…,"deleteOriginal":false}
    QByteArray storedForm() const;
    // The settings a stored form holds, normalised as `make` does, so that a bitrate of 0 or
    // a quality of 40 written by hand never reaches the encoder. None unless the text is a JSON
    // object with all seven keys, each of its type and, for the enumerations, a raw value;
    // other keys and the key order do not matter.
    static std::optional<ConvertSettings> fromStoredForm(const QByteArray &json);

    // The last used settings under "convertSettings"; the standard when there are none or they
    // cannot be read (the stored data then stays until the next save).
    static ConvertSettings load(const UserDefaults &defaults);
    void save(UserDefaults &defaults) const;

    friend bool operator==(const ConvertSettings &, const ConvertSettings &) = default;
};

} // namespace moravel
