// Feeds arbitrary bytes, as a file, to the readers of stated lengths (leading tags, MP3
// encoder headers, FLAC frame headers) and checks what they promise: they never fail, and a
// length they state is one the file's size can hold.
#include "fuzz/Promise.h"
#include "platform/FileDescriptor.h"
#include "platform/StreamFacts.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

using namespace moravel;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FileDescriptor fd(memfd_create("stream-facts", MFD_CLOEXEC));
    if (!fd.isOpen())
        return 0;
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd.get(), data + done, size - done);
        if (n <= 0)
            return 0;
        done += std::size_t(n);
    }
    const auto fileSize = std::int64_t(size);

    const std::int64_t tags = StreamFacts::leadingTagBytes(fd.get());
    require(tags >= 0, "tag bytes are not negative");
    const std::int64_t start = tags < fileSize ? tags : 0;

    if (const auto length = StreamFacts::mp3Length(fd.get(), start, fileSize)) {
        // The smallest Layer III frame (8 kbit/s at 8 kHz, 72 bytes) holds 576 samples.
        require(*length >= 0, "an MP3 length is not negative");
        require(*length <= fileSize * 8 + 1152, "an MP3 length fits the file");
    }
    if (const auto seconds = StreamFacts::mp3SecondsForImpossibleCount(fd.get(), start, fileSize))
        require(std::isfinite(*seconds) && *seconds <= double(fileSize) * 8 / 8000 + 1, "a duration by bitrate fits the file");
    if (const auto length = StreamFacts::flacLength(fd.get(), start, fileSize))
        require(*length > 0, "a FLAC length is positive");
    return 0;
}
