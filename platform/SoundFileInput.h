#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace moravel {

// One audio file read through libsndfile, for the files FFmpeg cannot open that libsndfile
// can (some Ogg Vorbis files whose setup header FFmpeg's parser refuses, FLAC depths it does
// not decode). The container is recognised by its own bytes only, never by the file's name,
// and MPEG streams are left alone: what libsndfile would only guess at is not read.
//
// Float samples per channel at the file's own rate, frame by frame from a position that
// `seek` sets. One thread at a time; nothing is thrown.
class SoundFileInput {
public:
    struct Facts {
        int sampleRate = 0;
        int channelCount = 0;
        std::int64_t frames = 0; // as the file states them
        QString codecName;       // "vorbis", "opus", "flac", "pcm_s16le" …
        QString containerName;   // "ogg", "flac", "wav", "aiff", "caf" …
        bool isLossless = false;
        int bitsPerSample = 0;   // of lossless streams; 0 for the others
    };

    // Null when libsndfile cannot read the file as audio.
    static std::unique_ptr<SoundFileInput> open(const QByteArray &path);
    ~SoundFileInput();
    SoundFileInput(const SoundFileInput &) = delete;
    SoundFileInput &operator=(const SoundFileInput &) = delete;

    const Facts &facts() const { return m_facts; }

    // Moves to `frame`; false when the file cannot be positioned there.
    bool seek(std::int64_t frame);
    // Up to `frames` frames into one pointer per channel; fewer only at the end of the
    // stream, or where it cannot be read further.
    std::int64_t read(float *const *channels, std::int64_t frames);

private:
    struct File;
    explicit SoundFileInput(std::unique_ptr<File> file);

    std::unique_ptr<File> m_file;
    Facts m_facts;
    std::vector<float> m_interleaved;
};

} // namespace moravel
