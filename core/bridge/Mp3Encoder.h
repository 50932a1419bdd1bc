#pragma once

// The only code that talks to LAME: plain functions over one handle per open MP3 encoder.
// The calling order is mp3enc_new, any number of mp3enc_encode_float, one mp3enc_flush,
// optionally mp3enc_lametag_frame, then mp3enc_free.
//
// The functions report, they never abort: null or -1 for a bad argument or a failed
// allocation, and LAME's own negative codes passed on unchanged.
//
// A handle is used by one thread at a time; different handles are independent.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct lame_global_struct;

typedef struct mp3enc_handle {
    struct lame_global_struct *encoder; // owned; closed by mp3enc_free
    int32_t channels;                   // 1 or 2
} mp3enc_handle;

// An encoder for `sampleRate` Hz and 1 (mono) or 2 (joint stereo) channels: constant bitrate
// at `kbps` when that is 1 or more, else LAME's default VBR mode at `vbrQuality` (clamped to
// 0–9). `algorithmQuality` below 0 means 2, above 9 means 9. Every other setting stays at
// LAME's default. Null for a rate below 1, another channel count, or settings LAME refuses.
mp3enc_handle *mp3enc_new(int32_t sampleRate, int32_t channels, int32_t kbps, int32_t vbrQuality,
                          int32_t algorithmQuality);

// Encodes `frames` interleaved frames (frames × channels floats, full scale ±1.0) into
// `output`. The number of bytes written (0 while the encoder still gathers input), -1 for a
// bad argument, or LAME's negative code (-1 also means the buffer is too small).
int32_t mp3enc_encode_float(mp3enc_handle *handle, const float *samples, int32_t frames, unsigned char *output,
                            int32_t capacity);

// The last bytes of the stream; -1 for a bad argument, or LAME's negative code. Needs at
// least 7200 bytes of room.
int32_t mp3enc_flush(mp3enc_handle *handle, unsigned char *output, int32_t capacity);

// After the flush: the finished information frame (the "Xing"/"Info" frame with the length,
// the seek table and the encoder delay) that replaces the placeholder frame LAME put at the
// very start of the stream, so that players know the exact duration. Its size in bytes, 0
// when LAME wrote no such frame, or -1 for a bad argument or a buffer too small for it.
int32_t mp3enc_lametag_frame(mp3enc_handle *handle, unsigned char *output, int32_t capacity);

// Closes the encoder and frees the handle; nothing for null.
void mp3enc_free(mp3enc_handle *handle);

#ifdef __cplusplus
}
#endif
