// What the analysis queue works on, and what comes back from it.
#include "session/PlayerSession.h"

namespace moravel {

// Planning comes with the analysis plans: the playing track now, the next ones ahead, the
// rest while idle. Until then the queue is given nothing and analyses nothing.
void PlayerSession::planAnalysis()
{
}

// The readers of the queue's waveform and facts streams come with the analysis intake.
void PlayerSession::startWaveformAndFactsReaders()
{
}

// The readers of the queue's ready and activity streams come with the analysis intake.
void PlayerSession::startReadyAndActivityReaders()
{
}

} // namespace moravel
