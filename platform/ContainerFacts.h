#pragma once

#include "platform/AssetMetadata.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace TagLib {
class File;
} // namespace TagLib

namespace moravel {

// The stream facts of an audio file exactly as FFmpeg's demuxer states them when it opens the
// file (duration, rate, codec, bit depth, the stream's bytes and data rate), worked out from
// the container's own headers and the tag parse instead of opening FFmpeg, which costs
// several times as much.
//
// Only files of plain, well-formed shape are answered: an MP3 with an encoder header that
// fits the file, FLAC with a sample count, PCM in WAV and AIFF, AAC-LC and ALAC in MP4, and
// Vorbis in Ogg. Everything else (and anything that is not quite what the demuxer takes for
// granted) is none, and the caller asks FFmpeg.
//
// Positioned reads of an open descriptor; nothing is thrown.
namespace ContainerFacts {

// `tagFile` gives TagLib's parse of the same file (made only when asked for: an Ogg's last page
// is found through it), or null.
std::optional<AssetMetadata::Facts> read(int fd, std::int64_t fileSize, const std::function<TagLib::File *()> &tagFile);

} // namespace ContainerFacts
} // namespace moravel
