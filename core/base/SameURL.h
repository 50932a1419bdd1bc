#pragma once

#include <QUrl>

namespace moravel {

// URL equality that answers at once for copies of one URL, as the playlist, the track list and
// the cover loads hold them: QUrl's own comparison looks at every part. data_ptr() is QUrl's
// public handle on its shared data; reading it changes nothing.
inline bool sameURL(const QUrl &a, const QUrl &b)
{
    return const_cast<QUrl &>(a).data_ptr() == const_cast<QUrl &>(b).data_ptr() || a == b;
}

} // namespace moravel
