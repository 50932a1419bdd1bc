#pragma once

#include "platform/FileDescriptor.h"

#include <QString>

namespace moravel {

// One run at a time over one set of state files (settings, the saved playlist, the heard
// tracks, the caches): an exclusive lock on a file in the state folder, held for as long as
// this lives. The system lets go of it when the process ends, however it ends, so a run that
// was killed never keeps the next one out. Two runs on the same session bus never get this far
// (the second hands its files to the first); this keeps out a run without a session bus, or
// on another one (a second login on the same home folder).
class InstanceLock {
public:
    enum class State {
        held,           // this run owns the state files
        heldByAnother,  // another run owns them
        unavailable,    // no lock could be made (a read-only folder): nothing to go by
    };

    // Makes the folder when it is missing, and tries once to take the lock.
    explicit InstanceLock(const QString &folder);

    State state() const { return m_state; }

    static constexpr const char *fileName = "instance.lock";

private:
    FileDescriptor m_file;
    State m_state = State::unavailable;
};

} // namespace moravel
