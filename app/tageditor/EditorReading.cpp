/*
 * Reads a list of files into one EditorReading and holds a single buffer for each distinct cover.
 * readTags passes the covers through PictureStore::intern, merges the tags of the files it could
 * read into a sheet and finally lets keepOnly drop covers that no file read uses. The comparison
 * functions build on sameBytes, which is quick for interned covers because equal ones share a
 * buffer.
 */
#include "app/tageditor/EditorReading.h"

#include <QSet>

#include <cstring>

namespace moravel {

PictureStore::Key PictureStore::keyOf(const QByteArray &bytes)
{
    return {bytes.size(), qHashBits(bytes.constData(), size_t(bytes.size()), 0x6d6f7261)};
}

QByteArray PictureStore::intern(const QByteArray &bytes)
{
    // Different pictures can share a size and hash, so a key leads to a list and the bytes decide.
    std::vector<QByteArray> &same = m_pictures[keyOf(bytes)];
    for (const QByteArray &held : same)
        if (sameBytes(held, bytes))
            return held;
    same.push_back(bytes);
    return bytes;
}

void PictureStore::keepOnly(const QHash<QUrl, EditableTags> &tags)
{
    // Goes by buffer address, not by bytes: the covers in `tags` must be the buffers intern
    // returned, or their pictures are dropped.
    QSet<const char *> used;
    for (const EditableTags &t : tags)
        if (t.artwork)
            used.insert(t.artwork->constData());
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        std::erase_if(*it, [&](const QByteArray &held) { return !used.contains(held.constData()); });
        it = it->empty() ? m_pictures.erase(it) : std::next(it);
    }
}

int PictureStore::count() const
{
    int n = 0;
    for (const auto &same : m_pictures)
        n += int(same.size());
    return n;
}

qint64 PictureStore::bytes() const
{
    qint64 n = 0;
    for (const auto &same : m_pictures)
        for (const QByteArray &held : same)
            n += held.size();
    return n;
}

bool sameBytes(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b)
{
    // No picture and an empty picture are different.
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->size() != b->size())
        return false;
    return a->constData() == b->constData() || std::memcmp(a->constData(), b->constData(), size_t(a->size())) == 0;
}

bool sameTags(const EditableTags &a, const EditableTags &b)
{
    return a.values == b.values && sameBytes(a.artwork, b.artwork);
}

bool sameTags(const QHash<QUrl, EditableTags> &a, const QHash<QUrl, EditableTags> &b)
{
    if (a.size() != b.size())
        return false;
    // With equal sizes and unique keys, finding each entry of `a` in `b` is enough; no pass over
    // `b` is needed.
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend() || !sameTags(*it, *other))
            return false;
    }
    return true;
}

bool sameSheet(const TagSheet &a, const TagSheet &b)
{
    return a.values == b.values && a.artwork.isMixed == b.artwork.isMixed && sameBytes(a.artwork.image, b.artwork.image);
}

EditorReading readTags(const std::vector<QUrl> &urls, const TagFileReader &reader, PictureStore pictures,
                    std::stop_token stop)
{
    EditorReading reading;
    reading.urls = urls;
    reading.originals.reserve(qsizetype(urls.size()));
    std::vector<EditableTags> readable;
    readable.reserve(urls.size());
    for (const QUrl &url : urls) {
        // Checked between files only, so a file already being read is finished first.
        if (stop.stop_requested())
            break;
        try {
            EditableTags tags = reader(url);
            // Interned before the tags are copied, so that `readable` and `originals` share one
            // buffer.
            if (tags.artwork)
                tags.artwork = pictures.intern(*tags.artwork);
            // A file listed twice is read twice but merged once, as it is one file.
            if (!reading.originals.contains(url))
                readable.push_back(tags);
            reading.originals.insert(url, std::move(tags));
        } catch (...) {
            reading.unreadable.push_back(url);
        }
    }
    reading.sheet = TagSheet(readable);
    pictures.keepOnly(reading.originals);
    reading.pictures = std::move(pictures);
    return reading;
}

} // namespace moravel
