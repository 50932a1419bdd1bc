#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace moravel {

// A sample converter could not be made or failed on its input.
class SampleConverterError : public std::exception {
public:
    explicit SampleConverterError(std::string what) : m_what(std::move(what)) {}
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// Turns 32-bit float samples, one buffer per channel, into interleaved 32-bit float samples at
// another rate and channel count (through libswresample). More channels are mixed down by the
// usual rule for their standard layout; the same count passes each channel through as it is.
//
// A resampler holds back a few frames of every block; `flush` hands them out at the end of the
// input, so that the output is as long as the input says. One converter belongs to one thread
// at a time.
class SampleConverter {
public:
    // Interleaved output: `frames` × the output channel count floats. Valid until the next call.
    struct Block {
        const float *samples = nullptr;
        std::int64_t frames = 0;
    };

    // Throws SampleConverterError when the rates or channel counts cannot be converted.
    SampleConverter(int inputRate, int inputChannels, int outputRate, int outputChannels);
    ~SampleConverter();
    SampleConverter(const SampleConverter &) = delete;
    SampleConverter &operator=(const SampleConverter &) = delete;

    int outputRate() const;
    int outputChannels() const;

    // Converts `frames` frames (one pointer per input channel) and gives what is ready.
    // Throws SampleConverterError.
    Block convert(const float *const *channels, std::int64_t frames);
    // The frames still held back, once the input has ended. Throws SampleConverterError.
    Block flush();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace moravel
