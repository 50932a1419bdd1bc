#pragma once

// Sessions with a playlist for the views around the track list.

#include "tests/session/SessionRig.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QWidget>

#include <vector>

namespace moravel::test {

// Puts the tracks into the session's playlist and rebuilds its visible list.
inline void loadPlaylist(PlayerSession &session, std::vector<Track> tracks)
{
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    session.refreshOrder();
}

// `count` tracks in one folder with tags, sizes and lengths.
inline std::vector<Track> someTracks(int count)
{
    std::vector<Track> tracks;
    for (int i = 0; i < count; ++i) {
        Track t = taggedTrack(QStringLiteral("/m/Crate/%1.mp3").arg(i, 3, 10, QChar('0')), i, QStringLiteral("Artist %1").arg(i % 7),
                              QStringLiteral("Title %1").arg(i), QStringLiteral("Album %1").arg(i % 3), 4'000'000);
        t.duration = 200;
        tracks.push_back(std::move(t));
    }
    return tracks;
}

// Counts the paint events each widget under a root gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *root)
    {
        watch(root);
    }

    void watch(QWidget *widget)
    {
        widget->installEventFilter(this);
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

    int of(const QWidget *widget) const { return counts.value(widget); }
    int total() const
    {
        int sum = 0;
        for (int n : counts)
            sum += n;
        return sum;
    }
    void reset() { counts.clear(); }

    QHash<const QObject *, int> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts[watched];
        return false;
    }
};

} // namespace moravel::test
