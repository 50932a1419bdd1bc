#pragma once

#include "core/tags/EditableTags.h"
#include "core/tags/TagSheet.h"

#include <QByteArray>
#include <QHash>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace moravel {

// The distinct pictures the tag editor holds, each once, found by a digest of their bytes
// (the size and a 64-bit hash, confirmed byte for byte). Two thousand files of one album
// share one cover buffer instead of holding two thousand copies of it. Any thread, one at a
// time; the buffers it hands out are Qt's shared bytes, safe to pass between threads.
class PictureStore {
public:
    // The store's own copy of these bytes: the one it holds already when it has the same
    // bytes, else `bytes` itself, kept from now on.
    QByteArray intern(const QByteArray &bytes);
    // Keeps only the pictures some of `tags` use.
    void keepOnly(const QHash<QUrl, EditableTags> &tags);

    int count() const;
    // The bytes of every picture held, each counted once.
    qint64 bytes() const;

private:
    struct Key {
        qsizetype size = 0;
        size_t hash = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return ::qHash(key.size, seed) ^ key.hash; }
    static Key keyOf(const QByteArray &bytes);

    QHash<Key, std::vector<QByteArray>> m_pictures;
};

// Whether two byte arrays hold the same bytes, at once when they share one buffer.
bool sameBytes(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b);
// Tag equality that compares covers through `sameBytes`.
bool sameTags(const EditableTags &a, const EditableTags &b);
bool sameTags(const QHash<QUrl, EditableTags> &a, const QHash<QUrl, EditableTags> &b);
bool sameSheet(const TagSheet &a, const TagSheet &b);

// What one load of the tag editor read: for each file in the order given, its tags or none,
// merged into the sheet of the readable ones, every cover interned in `pictures`.
struct EditorReading {
    std::vector<QUrl> urls;
    QHash<QUrl, EditableTags> originals;
    std::vector<QUrl> unreadable;
    TagSheet sheet;
    PictureStore pictures;
};

// Reads one file's editable tags with its front cover; throws when the file cannot be read.
using TagFileReader = std::function<EditableTags(const QUrl &)>;

// Reads the files one after another in list order and merges them (blocking; off the main
// thread). A file whose reading throws is unreadable. `pictures` starts from the store of the
// load before, so that a cover read again is the very buffer the editor holds already. A stop
// ends the reading early with what it has; the caller drops such a reading.
EditorReading readTags(const std::vector<QUrl> &urls, const TagFileReader &reader, PictureStore pictures,
                    std::stop_token stop = {});

} // namespace moravel
