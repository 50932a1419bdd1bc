/*
 * Words the notices about unreadable files and controls when they reach the user. A notice goes
 * through one queue: `note` adds to it, and `tell` empties it into toasts. The first `tell` also
 * sets a flag that makes each later `note` drain the queue itself.
 */
#include "session/DamagedFiles.h"

#include "session/ToastCenter.h"

namespace moravel::DamagedFiles {

Notice keptAside(Kind kind, const QString &keptAs)
{
    QString title;
    switch (kind) {
    case Kind::settings:
        title = QStringLiteral("Couldn’t read your settings, so Moravel started with the defaults");
        break;
    case Kind::savedPlaylist:
        title = QStringLiteral("Couldn’t read the saved playlist");
        break;
    case Kind::folderAccess:
        title = QStringLiteral("Couldn’t read which folders Moravel may open, so it will ask again");
        break;
    case Kind::heardTracks:
        title = QStringLiteral("Couldn’t read which tracks you’ve heard, so every track counts as new");
        break;
    }
    // Without a name there is no detail, so the toast does not speak of a kept copy.
    if (keptAs.isEmpty())
        return {title, std::nullopt};
    return {title, QStringLiteral("The old file is kept as ") + keptAs};
}

Notice heardTracksNotOpened()
{
    return {QStringLiteral("Couldn’t open the list of heard tracks"),
            QStringLiteral("Tracks you hear now won’t be remembered after this run")};
}

} // namespace moravel::DamagedFiles

namespace moravel {

void DamageNotices::note(const DamagedFiles::Notice &notice)
{
    m_waiting.push_back(notice);
    if (m_tells)
        tell();
}

void DamageNotices::tell()
{
    // Set before any toast goes out, so a notice noted during the loop is shown too instead of
    // waiting.
    m_tells = true;
    std::vector<DamagedFiles::Notice> notices;
    // Emptying the member first means a second `tell` repeats nothing, and a `note` made during
    // the loop cannot disturb the vector being walked.
    notices.swap(m_waiting);
    for (const DamagedFiles::Notice &notice : notices)
        m_toasts.show(notice.title, notice.detail, std::nullopt, false, true);
}

} // namespace moravel
