#pragma once

namespace moravel {

// Where the system's now-playing information goes (MPRIS on this desktop). The sink is made
// for one session and reads what it shows from it; the session tells it when the loaded
// track, the play state or the artwork was assigned.
class NowPlayingSink {
public:
    virtual ~NowPlayingSink() = default;

    // Shows the session's loaded track, its time and play state, or nothing when none is loaded.
    virtual void update() = 0;
};

} // namespace moravel
