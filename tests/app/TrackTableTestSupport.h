#pragma once
// What the track list tests share: measurement with exact widths, tracks made in a line, and a
// visible list held by the test that a TrackTableValue can point into.
#include "app/tracklist/ListFonts.h"
#include "app/tracklist/TrackTableValue.h"
#include "core/tracks/AlbumGrouping.h"
#include "core/tracks/Track.h"

#include <QString>
#include <QUrl>

#include <vector>

namespace moravel::test {

// Every character is half the font size wide, lines are the size plus 4 high: widths are
// known exactly.
class FixedMetrics final : public TextMetrics {
public:
    double width(QStringView text, const ListFont &font) const override { return double(text.size()) * font.size / 2; }
    double lineHeight(const ListFont &font) const override { return font.size + 4; }
};

inline QUrl trackUrl(const QString &name)
{
    return QUrl::fromLocalFile(QStringLiteral("/music/") + name);
}

inline Track track(const QString &name, int folderIndex = 0)
{
    Track t(trackUrl(name), folderIndex);
    t.tagsLoaded = true;
    return t;
}

// A playlist with a visible order and album groups, kept alive for the value that points into
// them and for the table that reads the playlist until its next pass.
struct VisibleList {
    std::vector<Track> playlist;
    TrackIndices order;
    std::vector<AlbumGrouping::Group> groups;

    // n tracks "t0.mp3" … in folder order, all visible, not grouped.
    static VisibleList of(int n)
    {
        VisibleList list;
        for (int i = 0; i < n; ++i)
            list.playlist.push_back(track(QStringLiteral("t%1.mp3").arg(i), i));
        list.order = allTrackIndices(size_t(n));
        return list;
    }

    // Groups of the given sizes over the whole order, in turn.
    void groupBy(const std::vector<size_t> &sizes)
    {
        groups.clear();
        size_t first = 0;
        int n = 0;
        for (const size_t count : sizes) {
            AlbumGrouping::Group g;
            g.id = QStringLiteral("album%1").arg(n);
            g.title = QStringLiteral("Album %1").arg(n++);
            g.first = first;
            g.count = count;
            groups.push_back(g);
            first += count;
        }
    }

    TrackTableValue value() const
    {
        TrackTableValue v;
        v.playlist = &playlist;
        v.order = order;
        v.groups = groups;
        return v;
    }

    // The same, saying that no track changed since the value before, as the binding says
    // between changes of the tracks.
    TrackTableValue unchangedValue() const
    {
        TrackTableValue v = value();
        v.changedPositions = std::span<const TrackIndex>();
        return v;
    }

    const QUrl &url(size_t row) const { return playlist[order[row]].url; }
};

} // namespace moravel::test
