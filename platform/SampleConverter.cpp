/*
 * Feeds planar float samples to one libswresample context and gathers the interleaved result in a
 * single buffer that convert and flush share. Both go through Impl::run, which asks for an upper
 * bound on the output, makes room after the frames already produced and converts into that place.
 * The count each run returns moves the offset for the next one, so several resampler calls end up
 * as one continuous block. A new convert or flush writes from the front of the buffer again.
 */
#include "platform/SampleConverter.h"

#include "platform/FfmpegCommon.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <climits>
#include <vector>

namespace moravel {

namespace {

std::string errorText(const char *what, int code)
{
    return std::string(what) + ": " + FfmpegCommon::errorText(code);
}

// Bounds one call to the resampler, whose counts are plain ints.
constexpr std::int64_t maxFramesPerCall = 1 << 20;

} // namespace

struct SampleConverter::Impl {
    SwrContext *swr = nullptr;
    int inputChannels = 0;
    int outputRate = 0;
    int outputChannels = 0;
    std::vector<float> output;

    ~Impl() { swr_free(&swr); }

    // Makes room for `frames` more frames after the first `used` ones.
    float *room(std::int64_t used, std::int64_t frames)
    {
        // With 1000 frames already made, room for 512 more and 2 channels, this needs 3024 floats
        // and the returned pointer lies 2000 floats in. The buffer never shrinks; growing it can
        // move it, which leaves earlier pointers into it stale.
        const size_t needed = size_t(used + frames) * size_t(outputChannels);
        if (output.size() < needed)
            output.resize(needed);
        return output.data() + size_t(used) * size_t(outputChannels);
    }

    // One resampler call; null input drains what it holds back.
    std::int64_t run(std::int64_t used, const float *const *channels, int inputChannels, int frames)
    {
        // An upper bound that counts frames held back from earlier input too; the true number is
        // what swr_convert returns.
        const int capacity = swr_get_out_samples(swr, frames);
        if (capacity < 0)
            throw SampleConverterError(errorText("cannot size the output", capacity));
        uint8_t *out = reinterpret_cast<uint8_t *>(room(used, capacity));
        std::vector<const uint8_t *> in;
        if (channels) {
            in.resize(size_t(inputChannels));
            for (int c = 0; c < inputChannels; ++c)
                in[size_t(c)] = reinterpret_cast<const uint8_t *>(channels[c]);
        }
        const int made = swr_convert(swr, &out, capacity, channels ? in.data() : nullptr, channels ? frames : 0);
        if (made < 0)
            throw SampleConverterError(errorText("cannot convert samples", made));
        return made;
    }
};

SampleConverter::SampleConverter(int inputRate, int inputChannels, int outputRate, int outputChannels)
    : d(std::make_unique<Impl>())
{
    if (inputRate < 1 || outputRate < 1 || inputChannels < 1 || outputChannels < 1)
        throw SampleConverterError("no such rate or channel count");
    d->outputRate = outputRate;
    d->outputChannels = outputChannels;
    d->inputChannels = inputChannels;
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    av_channel_layout_default(&inLayout, inputChannels);
    av_channel_layout_default(&outLayout, outputChannels);
    int rc = swr_alloc_set_opts2(&d->swr, &outLayout, AV_SAMPLE_FMT_FLT, outputRate, &inLayout, AV_SAMPLE_FMT_FLTP,
                                 inputRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc >= 0)
        rc = swr_init(d->swr);
    // Throwing here leaks nothing: d is already built, so its destructor runs and frees the
    // context.
    if (rc < 0)
        throw SampleConverterError(errorText("cannot make a sample converter", rc));
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
SampleConverter::~SampleConverter() = default;

int SampleConverter::outputRate() const { return d->outputRate; }
int SampleConverter::outputChannels() const { return d->outputChannels; }

SampleConverter::Block SampleConverter::convert(const float *const *channels, std::int64_t frames)
{
    std::int64_t made = 0;
    std::vector<const float *> piece(size_t(d->inputChannels));
    for (std::int64_t done = 0; done < frames;) {
        // For 2,500,000 frames the pieces are 1,048,576, 1,048,576 and 402,848.
        const int count = int(std::min(frames - done, maxFramesPerCall));
        for (int c = 0; c < d->inputChannels; ++c)
            piece[size_t(c)] = channels[c] + done;
        made += d->run(made, piece.data(), d->inputChannels, count);
        done += count;
    }
    // The pointer is taken after the last run, since growing the buffer may have moved it.
    return {d->output.data(), made};
}

SampleConverter::Block SampleConverter::flush()
{
    std::int64_t made = 0;
    for (;;) {
        // One call need not drain everything, so this repeats until a call yields no frames.
        const std::int64_t more = d->run(made, nullptr, d->inputChannels, 0);
        if (more == 0)
            break;
        made += more;
    }
    return {d->output.data(), made};
}

} // namespace moravel
