#pragma once

#include "core/base/Clock.h"
#include "core/base/ReadPool.h"
#include "core/tracks/TrackTags.h"

#include <QUrl>

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

class QObject;

namespace moravel {

// One file's tags as read, for the playlist track with that URL.
struct TagReading {
    QUrl url;
    TrackTags tags;

    friend bool operator==(const TagReading &, const TagReading &) = default;
};

// Reads the tags of a list of files on workers and hands the readings back in batches on the
// context's thread, so that the list changes a few times a second rather than once per file.
//
// At most `readsInFlight` reads run at a time, started in list order, each read starting the
// next as it ends; readings come back in the order they finish. A reading finished asks the
// context to look, unless it was asked already; each look closes the batch of every reading
// finished so far when more than `batchSeconds` have passed since the previous close, however
// many readings it holds: the merges are paced by time, so that a fast reader on a big folder
// does not keep the main thread merging (there is no timer: a partial batch waits for the next
// reading or for the end of the list). Once the stop token is stopped, the next look ends the
// load: the batch it would have closed is dropped and no further read starts.
namespace TagLoading {

constexpr int readsInFlight = 8;
constexpr double batchSeconds = 0.25;

struct Work {
    // Reads one file; runs on a worker. Never fails.
    std::function<TrackTags(const QUrl &)> read;
    // Starts a read off the context's thread; the read hands its reading to the context
    // through its job, so that nothing is handed to a context that has gone, and nothing
    // waits for a read to end. Called from the context's thread and from the reads (each
    // starts the next as it ends).
    std::function<void(ReadPool::Work)> run;
    // The batch clock.
    Clock &clock;
    // Readings are handled on its thread, and only while it exists.
    QObject *context;
    // Runs on the context's thread once every reading of the list has been applied; never for
    // a load that was stopped.
    std::function<void()> ended = {};
};

// Returns at once; an empty list reads nothing and applies nothing.
void start(std::vector<QUrl> urls, Work work, std::function<void(std::vector<TagReading>)> apply,
           std::stop_token stop);
// The same for a list shared with others (a new playlist's URLs), read where it is.
void start(std::shared_ptr<const std::vector<QUrl>> urls, Work work,
           std::function<void(std::vector<TagReading>)> apply, std::stop_token stop);

} // namespace TagLoading

} // namespace moravel
