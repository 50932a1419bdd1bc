#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace moravel {

// What the user is told, once, when one of the program's own files was there but could not be
// read, so that the program went on without what it held. The file is never lost: it is kept
// under the name given (a "<name>.unreadable" beside it). Shown as warning toasts.
namespace DamagedFiles {

enum class Kind { settings, savedPlaylist, folderAccess, heardTracks };

struct Notice {
    QString title;
    std::optional<QString> detail;

    friend bool operator==(const Notice &, const Notice &) = default;
};

// `keptAs`: the name the old file is kept under; empty when the store keeps nothing.
Notice keptAside(Kind kind, const QString &keptAs);
// The heard-tracks store could not be opened at all (nor made afresh): marks of this run are
// not kept.
Notice heardTracksNotOpened();

} // namespace DamagedFiles

class ToastCenter;

// The notices of damaged files found while the session starts, before the window is there to
// show them: kept until `tell`, then each shown once as a warning toast; one noted after that
// is shown at once. Shared by the parts that open the program's own files.
//
// Main thread only.
class DamageNotices {
public:
    explicit DamageNotices(ToastCenter &toasts) : m_toasts(toasts) {}
    DamageNotices(const DamageNotices &) = delete;
    DamageNotices &operator=(const DamageNotices &) = delete;

    void note(const DamagedFiles::Notice &notice);
    // Once the window has appeared.
    void tell();

private:
    ToastCenter &m_toasts;
    std::vector<DamagedFiles::Notice> m_waiting;
    bool m_tells = false;
};

} // namespace moravel
