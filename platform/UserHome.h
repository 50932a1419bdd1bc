#pragma once

#include <QString>

namespace moravel {

// The current user as the system's user database knows them. $HOME can be changed by anyone
// who starts the program; the database entry is what the user really owns.
namespace UserHome {

// The home folder recorded for the current user id; when there is no entry, or it names no
// home folder, the home folder Qt reports ($HOME).
QString path();

// The login name of the current user id; $USER when the database has no entry.
QString userName();

} // namespace UserHome
} // namespace moravel
