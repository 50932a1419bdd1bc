// Feeds arbitrary text to the key and BPM hint finders and checks what they promise: tempos
// in range, keys that the key parser takes, and sources recorded with every value.
#include "core/music/CamelotKey.h"
#include "core/tags/MusicHints.h"
#include "fuzz/Promise.h"

#include <cstddef>
#include <cstdint>

using namespace moravel;
using fuzz::require;

namespace {

void checkBPM(const std::optional<double> &bpm)
{
    require(!bpm || (*bpm >= 40 && *bpm <= 250), "a tempo lies between 40 and 250");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const auto comment = MusicHints::scanComment(text);
    checkBPM(comment.bpm);
    require(!comment.key || CamelotKey::parse(*comment.key), "a comment key parses");

    const auto name = MusicHints::scanName(text);
    checkBPM(name.bpm);
    require(!name.key || CamelotKey::parseCamelot(*name.key), "a name key is in Camelot notation");

    // Lines as separate comments, the first as title, the last as file name.
    const QStringList lines = text.split(u'\n');
    TrackTags tags;
    MusicHints::fill(tags, std::vector<QString>(lines.begin(), lines.end()), lines.front(), lines.back());
    checkBPM(tags.bpm);
    require(tags.key.has_value() == tags.keySource.has_value(), "a key comes with its source");
    require(tags.bpm.has_value() == tags.bpmSource.has_value(), "a tempo comes with its source");
    require(tags.keySource != MusicInfoSource::tag && tags.bpmSource != MusicInfoSource::tag,
            "nothing is credited to tags that were empty");
    return 0;
}
