#pragma once

#include "core/convert/ConvertSettings.h"
#include "core/files/FileAction.h"
#include "core/files/FileActions.h"
#include "platform/AudioFileReader.h"

#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace moravel {

// What one conversion did, with what its undo needs.
struct ConvertResult {
    QUrl source;                        // the file that was converted
    QUrl output;                        // the new file under its final name
    std::optional<QUrl> trashedOriginal; // where the source lies in the Trash, when it went there
    bool deletesOriginal = false;        // the source went away with this conversion

    // A result with a Trash location always says that the original went away.
    ConvertResult(QUrl source, QUrl output, std::optional<QUrl> trashedOriginal, bool deletesOriginal);

    FileAction fileAction() const;

    friend bool operator==(const ConvertResult &, const ConvertResult &) = default;
};

// A conversion failed. `url` is always the source's, never a temporary or final file's.
class ConvertError : public std::exception {
public:
    enum class Kind {
        unreadable,   // the source is missing, cannot be opened, or a read failed
        notWritten,   // the new file could not be made, converted into or written
        verifyFailed, // the new file could not be read back, or its duration is not the source's
        cancelled,    // the conversion was cancelled; carries no URL
    };

    static ConvertError unreadable(QUrl url) { return {Kind::unreadable, std::move(url)}; }
    static ConvertError notWritten(QUrl url) { return {Kind::notWritten, std::move(url)}; }
    static ConvertError verifyFailed(QUrl url) { return {Kind::verifyFailed, std::move(url)}; }
    static ConvertError cancelled() { return {Kind::cancelled, {}}; }

    Kind kind() const noexcept { return m_kind; }
    const QUrl &url() const noexcept { return m_url; }
    const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const ConvertError &a, const ConvertError &b)
    {
        return a.m_kind == b.m_kind && a.m_url == b.m_url;
    }

private:
    ConvertError(Kind kind, QUrl url);

    Kind m_kind;
    QUrl m_url;
    std::string m_what;
};

// Converting one audio file into AIFF, WAV, FLAC (through the platform's audio-file writer) or
// MP3 (through the encoder bridge). The new file is written beside the source as an unnamed
// file where the file system has them, else under a hidden temporary name
// (".moravel-convert-<UUID>.<ext>", which no folder scan lists); it is checked by its duration,
// given the source's tags and front cover, and then takes a free name beside the source; when
// the settings say so, the original goes to the Trash last. A conversion that fails or is
// cancelled leaves the folder as it was; one killed half-way leaves nothing, or, without
// unnamed files, only the hidden file, which the next start or the next write into that folder
// removes (Leftovers).
//
// Everything here blocks on decoding, encoding and file input and output: run it off the main
// thread. Conversions share nothing but the file system, so several may run at once.
namespace TrackConverter {

// The fraction done, 0 to 1, called on the converting thread: it rises, stays at most 0.99
// while the conversion runs, and ends with exactly one 1.0 once everything is done.
using Progress = std::function<void(double fraction)>;

// Converts `source` as `settings` say, beside it. `fileActions` is used only to send the
// original to the Trash. Cancellation is noticed at the start, before each chunk and once
// after writing; from the move to the final name on, a conversion runs to its end.
// Throws ConvertError (`cancelled` when the token was stopped); SystemError when the new file
// cannot be moved to its final name; the error of FileActions::trash when the original cannot
// go to the Trash, after the new file was removed again so that nothing has changed.
ConvertResult convert(const QUrl &source, const ConvertSettings &settings, const FileActions &fileActions,
                      const Progress &progress = {}, std::stop_token cancellation = {});

// Copies every tag field the source has and its front cover into the target, clearing
// nothing there; writes nothing when the source has neither. Throws what TagFile::read and
// TagFile::write throw.
void copyTags(const QUrl &source, const QUrl &target);

// Whether a file's audio is lossless: by its extension (flac, aiff, aif, wav, caf, alac),
// else by its codec.
bool isLossless(const QUrl &url, const AudioFileReader::FileFormat &format);

// What the audio-file writer is asked to write.
struct WriterSettings {
    enum class FormatID { none, linearPCM, flac };

    FormatID formatID = FormatID::none; // none: nothing for the writer (MP3 goes through the encoder)
    double sampleRate = 0;
    int channels = 0;
    int bitDepth = 0; // 16 or 24
    // Linear PCM only: AIFF is big-endian, WAV little-endian, both signed integer, interleaved.
    std::optional<bool> isBigEndian;
    std::optional<bool> isFloat;
    std::optional<bool> isNonInterleaved;

    friend bool operator==(const WriterSettings &, const WriterSettings &) = default;
};

// The writer's settings for an AIFF, WAV or FLAC result; a depth of 24 or more is written as
// 24, anything less as 16. Empty for MP3.
WriterSettings outputSettings(ConvertFormat format, int channels, int bitDepth, double sampleRate);

// The two writers: each writes the new file at `temporary` and checks its duration. On
// failure they throw ConvertError and may leave a partial temporary file for the caller to
// remove.
void writePCM(const QUrl &source, const QString &temporary, const ConvertSettings &settings, const Progress &progress,
              std::stop_token cancellation = {});
void encodeMP3(const QUrl &source, const QString &temporary, const ConvertSettings &settings,
               const Progress &progress, std::stop_token cancellation = {});

} // namespace TrackConverter
} // namespace moravel
