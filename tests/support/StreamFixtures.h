#pragma once

#include <QByteArray>

#include <cstdint>

// Audio streams built or reshaped byte by byte, for what no encoder at hand writes.
namespace moravel::test {

// An Ogg Vorbis file whose setup header carries `extra` bytes of 0xFF after its framing bit.
// libvorbis stops reading the header at the framing bit, as the format has it; FFmpeg's parser
// looks for the framing bit from the end of the packet and refuses the header. Empty when
// `ogg` is not an Ogg Vorbis file whose setup header ends its page.
QByteArray withPaddedVorbisSetup(const QByteArray &ogg, int extra);

// A FLAC stream of `frames` stereo frames at 44.1 kHz of `bitsPerSample` bits (8 to 32), in
// verbatim subframes of 4096 frames: a sweep left, another right. Its stream header states
// `statedFrames` frames (the true count when negative).
QByteArray verbatimFlac(int bitsPerSample, std::int64_t frames, std::int64_t statedFrames = -1);

} // namespace moravel::test
