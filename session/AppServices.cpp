#include "session/AppServices.h"

namespace moravel {

AppServices::AppServices()
    : defaults(UserDefaults::standardFilePath())
    , clock(Clock::steady())
{
}

} // namespace moravel
