/*
 * Feeds every field that equality compares into one seeded hash, the pitch classes one by one.
 */
#include "core/music/MusicFacts.h"

#include "core/base/Hashing.h"

namespace moravel {

size_t qHash(const MusicFacts &facts, size_t seed)
{
    Hasher h(seed);
    h.add(facts.bpm).add(facts.bpmConfidence).add(facts.key).add(facts.keyConfidence);
    for (double p : facts.pitchClasses)
        h.add(p);
    return h.result();
}

} // namespace moravel
