/*
 * Wraps a LAME encoder in a small C handle that also remembers the channel count, because mono and
 * stereo input enter LAME through different calls. Arguments are checked before LAME is reached,
 * and its output goes straight into the caller's buffer.
 */
#include "core/bridge/Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdlib>

extern "C" {

mp3enc_handle *mp3enc_new(int32_t sampleRate, int32_t channels, int32_t kbps, int32_t vbrQuality,
                          int32_t algorithmQuality)
{
    if (sampleRate < 1 || (channels != 1 && channels != 2))
        return nullptr;
    lame_t encoder = lame_init();
    if (!encoder)
        return nullptr;
    lame_set_in_samplerate(encoder, sampleRate);
    lame_set_num_channels(encoder, channels);
    lame_set_mode(encoder, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_quality(encoder, algorithmQuality < 0 ? 2 : std::min(algorithmQuality, 9));
    // The bitrate picks the mode: 192 gives constant 192 kbps and leaves vbrQuality unused, while
    // 0 or less selects VBR.
    if (kbps >= 1) {
        lame_set_VBR(encoder, vbr_off);
        lame_set_brate(encoder, kbps);
    } else {
        lame_set_VBR(encoder, vbr_mtrh);
        lame_set_VBR_q(encoder, std::clamp(vbrQuality, 0, 9));
    }
    // LAME applies the settings here, so they must all be made before this call. From here on each
    // failure has to close the encoder, which no handle owns yet.
    if (lame_init_params(encoder) < 0) {
        lame_close(encoder);
        return nullptr;
    }
    auto *handle = static_cast<mp3enc_handle *>(std::calloc(1, sizeof(mp3enc_handle)));
    if (!handle) {
        lame_close(encoder);
        return nullptr;
    }
    handle->encoder = encoder;
    handle->channels = channels;
    return handle;
}

int32_t mp3enc_encode_float(mp3enc_handle *handle, const float *samples, int32_t frames, unsigned char *output,
                            int32_t capacity)
{
    // Zero frames count as an error, not as an empty success, so callers must skip empty blocks.
    if (!handle || capacity <= 0 || !output || frames <= 0 || !samples || !handle->encoder)
        return -1;
    if (handle->channels == 1) {
        // LAME's interleaved entry point always reads two samples per frame; a mono stream is
        // one plain channel.
        return lame_encode_buffer_ieee_float(handle->encoder, samples, samples, frames, output, capacity);
    }
    return lame_encode_buffer_interleaved_ieee_float(handle->encoder, samples, frames, output, capacity);
}

int32_t mp3enc_flush(mp3enc_handle *handle, unsigned char *output, int32_t capacity)
{
    if (!handle || capacity <= 0 || !output || !handle->encoder)
        return -1;
    return lame_encode_flush(handle->encoder, output, capacity);
}

int32_t mp3enc_lametag_frame(mp3enc_handle *handle, unsigned char *output, int32_t capacity)
{
    if (!handle || capacity <= 0 || !output || !handle->encoder)
        return -1;
    // When the buffer is too small, LAME writes nothing and returns the size it needs, which is
    // then above the capacity.
    const size_t size = lame_get_lametag_frame(handle->encoder, output, size_t(capacity));
    return size > size_t(capacity) ? -1 : int32_t(size);
}

void mp3enc_free(mp3enc_handle *handle)
{
    if (!handle)
        return;
    // The encoder goes first, as the handle holds the pointer to it.
    if (handle->encoder)
        lame_close(handle->encoder);
    std::free(handle);
}

} // extern "C"
