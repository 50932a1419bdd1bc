#pragma once

#include <cstdint>
#include <optional>

namespace moravel {

class FileBlocks;

// What an audio file's own bytes tell, read directly beside the decoding library: where its
// leading ID3v2 tags end, and the exact length that its MP3 encoder header or its FLAC frames
// state. A stated length is believed only where it fits the file, and it is the number of
// frames that decoding the file delivers (the decoder's trimming of encoder delay and padding
// included), so a reader can take it instead of counting packets.
//
// Pure reads of an open file descriptor (positioned reads; the file position is left alone).
// Nothing is thrown: what cannot be read or does not fit is none.
namespace StreamFacts {

// Bytes taken by the ID3v2 tags at the start of the file, however many there are; 0 when
// there are none.
std::int64_t leadingTagBytes(int fd);
// The same through the blocks kept of the file.
std::int64_t leadingTagBytes(const FileBlocks &file);

// The frames that decoding the MP3 stream from `start` delivers, as its Xing, Info or VBRI
// header states them; none when it states no frame and byte count, or when they do not fit
// the file: the stated bytes must end where the file (less a trailing tag) ends, or where
// zeros begin that pad the file, and the stated frames must be as many as those bytes can
// hold.
std::optional<std::int64_t> mp3Length(int fd, std::int64_t start, std::int64_t fileSize);

// For an MP3 stream from `start` whose encoder header counts more frames than the file's
// size can hold: the seconds its bytes last at the bitrate of its first audio frame. None
// when its header has no such count.
std::optional<double> mp3SecondsForImpossibleCount(int fd, std::int64_t start, std::int64_t fileSize);

// The frames that decoding the FLAC stream from `start` delivers: from the first frame's
// first sample to the end of the last frame, as their frame headers state it (the total in
// the stream header may be wrong or missing). None when the last frame does not end exactly
// where the file (less a trailing ID3v1 tag) ends, or a frame header cannot be read.
std::optional<std::int64_t> flacLength(int fd, std::int64_t start, std::int64_t fileSize);

} // namespace StreamFacts
} // namespace moravel
