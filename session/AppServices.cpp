#include "session/AppServices.h"

#include "core/base/FileName.h"
#include "core/base/FileStore.h"
#include "platform/Leftovers.h"

#include <thread>

namespace moravel {

AppServices::AppServices()
    : defaults(UserDefaults::standardFilePath())
    , clock(Clock::steady())
{
    // What a killed run may leave in the user's folders is written down in the application
    // folder; what earlier runs left goes now, off the main thread, since their folders may lie
    // on a slow drive. Nothing waits for it: the end of the run just cuts it short.
    Leftovers::setJournal(leftoversJournal());
    std::thread([] { Leftovers::clearEarlierRuns(); }).detach();
}

QString AppServices::leftoversJournal()
{
    return FileName::childPath(FileName::pathOf(applicationSupportFolder()), QStringLiteral("leftovers.journal"));
}

} // namespace moravel
