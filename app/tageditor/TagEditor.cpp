/*
 * Holds the tags read from a set of files apart from the user's pending edits, and runs the loads
 * and saves that bring the two together. A load is recorded in `m_loads`, read on the runner by
 * readTags and posted back to the main thread, where finishLoad applies it if it is still the
 * newest. A save hands the changes to the saver and then starts another load, so the state shown
 * comes from the files and not from what was meant to be written. Load numbers decide which result
 * counts, and `m_self` tells late callbacks whether the editor still exists.
 */
#include "app/tageditor/TagEditor.h"

#include "core/tags/TagFile.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace moravel {

namespace {

EditableTags readFile(const QUrl &url)
{
    return TagFile::read(url, true);
}

QUrl mapped(const QHash<QUrl, QUrl> &map, const QUrl &url)
{
    // A URL without an entry comes back unchanged.
    return map.value(url, url);
}

} // namespace

TagEditor::TagEditor(QObject *parent) : TagEditor(readFile, {}, parent)
{
}

TagEditor::TagEditor(TagFileReader reader, Runner runner, QObject *parent)
    : QObject(parent), m_reader(std::move(reader)), m_runner(std::move(runner)),
      m_self(std::make_shared<TagEditor *>(this))
{
    if (!m_runner) {
        // One reading at a time: a newer load waits for the one before, which it has asked
        // to stop, so that two loads never read the disk against each other.
        m_thread = std::make_unique<QThreadPool>();
        m_thread->setMaxThreadCount(1);
        // The lambda takes a plain pointer because std::function needs a copyable callable; the
        // pool stays owned by `m_thread`.
        m_runner = [pool = m_thread.get()](std::function<void()> work) { pool->start(std::move(work)); };
    }
}

TagEditor::~TagEditor()
{
    // Requested before the wait below, or the pool would first read every remaining file. Loads
    // still queued then end without reading any.
    for (PendingLoad &load : m_loads)
        load.stop.request_stop();
    // From here on, callbacks already posted to the main thread find no editor and do nothing to
    // it.
    m_self.reset();
    // The pool waits for the reading under way, which stops at the next file.
    m_thread.reset();
}

// ---- edits

void TagEditor::setEdits(std::map<TagField, QString> edits)
{
    if (edits == m_edits)
        return;
    m_edits = std::move(edits);
    emit editsChanged();
}

void TagEditor::setArtworkChange(std::optional<ArtworkChange> change)
{
    // Covers are compared through sameBytes, which settles a shared buffer without going through
    // its bytes.
    const bool same = change.has_value() == m_artworkChange.has_value() &&
                      (!change || (change->kind == m_artworkChange->kind &&
                                   sameBytes(change->image, m_artworkChange->image)));
    if (same)
        return;
    m_artworkChange = std::move(change);
    emit artworkChangeChanged();
}

void TagEditor::revert()
{
    setEdits({});
    setArtworkChange(std::nullopt);
}

TagChanges TagEditor::changes() const
{
    return m_sheet.changes(m_edits, m_artworkChange);
}

std::vector<QUrl> TagEditor::readableURLs() const
{
    // The order comes from `m_urls`, since the hash of originals has none.
    std::vector<QUrl> readable;
    readable.reserve(m_urls.size());
    for (const QUrl &url : m_urls)
        if (m_originals.contains(url))
            readable.push_back(url);
    return readable;
}

QString TagEditor::text(TagField field) const
{
    if (const auto edit = m_edits.find(field); edit != m_edits.end())
        return edit->second;
    return m_sheet.value(field).text.value_or(QString());
}

bool TagEditor::isMixed(TagField field) const
{
    // An empty text is an edit too: a mixed field that the user clears is no longer mixed.
    return !m_edits.contains(field) && m_sheet.value(field).isMixed;
}

void TagEditor::setText(TagField field, const QString &text)
{
    m_edits[field] = text;
    emit editsChanged();
}

TagEditor::ShownArtwork TagEditor::shownArtwork() const
{
    if (m_artworkChange) {
        if (m_artworkChange->isReplace())
            return {m_artworkChange->image, false};
        return {std::nullopt, false};
    }
    if (m_sheet.artwork.isMixed)
        return {std::nullopt, true};
    return {m_sheet.artwork.image, false};
}

// ---- loading

int TagEditor::load(std::vector<QUrl> urls, std::function<void()> settled)
{
    // A load asked for from outside drops the pending edits; only the reload after a partly failed
    // save keeps them.
    return startLoad(std::move(urls), std::move(settled), false);
}

int TagEditor::startLoad(std::vector<QUrl> urls, std::function<void()> settled, bool keepsPending)
{
    // Numbers only rise, so `m_lastLoad` names the newest load even after that load was cancelled.
    const int number = ++m_lastLoad;
    // The loads before this one can no longer apply; their reading need not go on.
    for (PendingLoad &older : m_loads)
        older.stop.request_stop();
    PendingLoad load;
    load.number = number;
    load.settled = std::move(settled);
    load.keepsPending = keepsPending;
    // Taken before the load is moved into the list; the token goes on sharing the stop state with
    // the source kept there.
    const std::stop_token stop = load.stop.get_token();
    m_loads.push_back(std::move(load));
    setLoading(true);

    std::weak_ptr<TagEditor *> self = m_self;
    // The work gets copies of the reader and the picture store, so the reading thread touches no
    // member of the editor, which may be destroyed meanwhile.
    m_runner([self, number, urls = std::move(urls), reader = m_reader, pictures = m_pictures, stop]() mutable {
        EditorReading reading = readTags(urls, reader, std::move(pictures), stop);
        // Posted to the application object, not the editor, because the editor may be gone by now.
        // `self` is locked only on the main thread, where the editor is also destroyed, so it
        // cannot vanish between the check and the call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, number, reading = std::move(reading)]() mutable {
                if (const auto editor = self.lock())
                    (*editor)->finishLoad(number, std::move(reading));
            },
            Qt::QueuedConnection);
    });
    return number;
}

void TagEditor::cancelLoad(int number)
{
    const auto found = std::find_if(m_loads.begin(), m_loads.end(), [&](const PendingLoad &l) { return l.number == number; });
    if (found == m_loads.end())
        return;
    // Taken out of the list before `settled` runs, as that callback may start or cancel loads and
    // so change `m_loads`.
    PendingLoad load = std::move(*found);
    m_loads.erase(found);
    load.stop.request_stop();
    // Cancelling an overtaken load leaves the flag alone, since the newest one is still running.
    // After the newest is cancelled an older one does not take its place: with loads 1 and 2 under
    // way and 2 cancelled, the result of 1 is dropped as well.
    if (number == m_lastLoad)
        setLoading(false);
    settle(load);
}

void TagEditor::finishLoad(int number, EditorReading reading)
{
    const auto found = std::find_if(m_loads.begin(), m_loads.end(), [&](const PendingLoad &l) { return l.number == number; });
    if (found == m_loads.end())
        return; // cancelled
    PendingLoad load = std::move(*found);
    m_loads.erase(found);
    // An overtaken load skips this block but is still settled below.
    if (number == m_lastLoad) {
        // Files renamed while they were read are known by their new URLs.
        if (!load.renames.empty()) {
            QHash<QUrl, QUrl> map;
            for (const auto &[from, to] : load.renames)
                map.insert(from, to);
            for (QUrl &url : reading.urls)
                url = mapped(map, url);
            for (QUrl &url : reading.unreadable)
                url = mapped(map, url);
            QHash<QUrl, EditableTags> originals;
            originals.reserve(reading.originals.size());
            for (auto it = reading.originals.cbegin(); it != reading.originals.cend(); ++it)
                originals.insert(mapped(map, it.key()), *it);
            reading.originals = std::move(originals);
        }
        // Applied before the loading flag falls, and settled last, so that listeners to
        // isLoadingChanged and the `settled` callback find the new tags in place.
        apply(std::move(reading), load.keepsPending);
        setLoading(false);
    }
    settle(load);
}

void TagEditor::apply(EditorReading reading, bool keepsPending)
{
    // What was typed meanwhile stays only when the load keeps what a failed save left, and
    // then only what still changes something in the files as they are now.
    std::map<TagField, QString> edits;
    std::optional<ArtworkChange> artwork;
    if (keepsPending) {
        // Measured against the sheet just read, not `m_sheet`, which still holds the state before
        // this load.
        const TagChanges pending = reading.sheet.changes(m_edits, m_artworkChange);
        for (const auto &[field, typed] : m_edits)
            if (pending.fields.contains(field))
                edits[field] = typed;
        // True when the files already show the wanted cover: the same picture in all of them for a
        // replacement, no picture for a removal. Mixed covers mean that at least one file still
        // lacks it.
        const bool allHoldIt = m_artworkChange && !reading.sheet.artwork.isMixed &&
                               (m_artworkChange->isReplace() ? sameBytes(reading.sheet.artwork.image, m_artworkChange->image)
                                                             : !reading.sheet.artwork.image);
        // When no file could be read, the sheet has no cover and a removal would look done; the
        // change therefore stays pending.
        if (m_artworkChange && !(allHoldIt && !reading.originals.isEmpty()))
            artwork = m_artworkChange;
    }

    m_pictures = std::move(reading.pictures);
    // The differences are taken before the members are overwritten, and the signals follow once
    // all four are set, so a slot of any of them never sees new URLs beside old tags.
    const bool urlsChange = reading.urls != m_urls;
    const bool originalsChange = !sameTags(reading.originals, m_originals);
    const bool unreadableChange = reading.unreadable != m_unreadable;
    const bool sheetChange = !sameSheet(reading.sheet, m_sheet);
    m_urls = std::move(reading.urls);
    m_originals = std::move(reading.originals);
    m_unreadable = std::move(reading.unreadable);
    m_sheet = std::move(reading.sheet);
    if (urlsChange)
        emit urlsChanged();
    if (originalsChange)
        emit originalsChanged();
    if (unreadableChange)
        emit unreadableChanged();
    if (sheetChange)
        emit sheetChanged();
    // Comes after the signals above, whose slots therefore still see the edits from before the
    // load.
    setEdits(std::move(edits));
    setArtworkChange(std::move(artwork));
}

void TagEditor::settle(PendingLoad &load)
{
    // Emptied before the call, so the callback cannot run twice for one load.
    if (load.settled)
        std::exchange(load.settled, {})();
}

void TagEditor::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void TagEditor::setSaving(bool saving)
{
    if (saving == m_isSaving)
        return;
    m_isSaving = saving;
    emit isSavingChanged();
}

// ---- saving

void TagEditor::save(const Saver &saver, std::function<void()> done)
{
    const TagChanges pending = changes();
    // `done` is called here directly, before save returns.
    if (pending.isEmpty() || m_isSaving) {
        if (done)
            done();
        return;
    }
    setSaving(true);
    // The answer may come after the editor has gone; `done` is then still called. The saver must
    // call back on the main thread, because the callback uses the editor directly.
    QPointer<TagEditor> self(this);
    saver(pending, readableURLs(), [self, done = std::move(done)](std::vector<TagFileSave> outcomes) {
        if (!self) {
            if (done)
                done();
            return;
        }
        self->setSaving(false);
        // One file written and two failed sets both flags: the files are read again and what is
        // still unsaved stays pending. All failed, or an empty list, leaves `took` false and
        // starts no load.
        bool took = false;
        bool failed = false;
        for (const TagFileSave &file : outcomes) {
            took = took || file.outcome != TagFileSave::Outcome::failed;
            failed = failed || file.outcome == TagFileSave::Outcome::failed;
        }
        if (!took) {
            // Nothing went into any file: the edits stay as they are, to be tried again.
            if (done)
                done();
            return;
        }
        // Uses `m_urls` as it is now, so renames followed during the save count, and files that
        // were unreadable get another try. `done` waits for this load, while isSaving is already
        // false.
        self->startLoad(self->m_urls, std::move(done), failed);
    });
}

// ---- covers

void TagEditor::takeArtwork(std::function<std::optional<QByteArray>()> work, std::function<void(bool)> done)
{
    std::weak_ptr<TagEditor *> self = m_self;
    // On the editor's own thread this waits its turn behind any reading under way.
    m_runner([self, work = std::move(work), done = std::move(done)]() mutable {
        std::optional<QByteArray> bytes = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, bytes = std::move(bytes), done = std::move(done)]() mutable {
                const auto editor = self.lock();
                if (editor && bytes)
                    (*editor)->setArtworkChange(ArtworkChange::replace(std::move(*bytes)));
                // Moving the picture out leaves the optional itself filled, so `bytes` still tells
                // whether there was one.
                if (done)
                    done(editor && bytes);
            },
            Qt::QueuedConnection);
    });
}

// ---- files that moved

void TagEditor::followURLs(const std::vector<std::pair<QUrl, QUrl>> &pairs)
{
    if (pairs.empty())
        return;
    QHash<QUrl, QUrl> map;
    for (const auto &[from, to] : pairs)
        map.insert(from, to);
    // Loads under way read by the old URLs; finishLoad translates their results. Recorded before
    // the early return below, because a load may concern files that are not in `m_urls` yet.
    for (PendingLoad &load : m_loads)
        load.renames.insert(load.renames.end(), pairs.begin(), pairs.end());

    bool urlsChange = false;
    std::vector<QUrl> urls = m_urls;
    for (QUrl &url : urls) {
        // Each URL is looked up once, so the pairs a to b and b to a in one call swap the two
        // files.
        const QUrl to = mapped(map, url);
        urlsChange = urlsChange || to != url;
        url = to;
    }
    if (!urlsChange)
        return;
    // Keys cannot be changed in place, so the hash is built anew. The sheet and the edits stay, as
    // a new name changes no tags.
    QHash<QUrl, EditableTags> originals;
    originals.reserve(m_originals.size());
    for (auto it = m_originals.cbegin(); it != m_originals.cend(); ++it)
        originals.insert(mapped(map, it.key()), *it);
    std::vector<QUrl> unreadable = m_unreadable;
    bool unreadableChange = false;
    for (QUrl &url : unreadable) {
        const QUrl to = mapped(map, url);
        unreadableChange = unreadableChange || to != url;
        url = to;
    }
    m_urls = std::move(urls);
    // False when the only files renamed are unreadable ones, which have no entry among the
    // originals.
    const bool originalsChange = !sameTags(originals, m_originals);
    m_originals = std::move(originals);
    m_unreadable = std::move(unreadable);
    emit urlsChanged();
    if (originalsChange)
        emit originalsChanged();
    if (unreadableChange)
        emit unreadableChanged();
}

// ---- memory

int TagEditor::heldPictureCount() const
{
    // Counted by buffer address: interned covers shared by many files count once, while a pending
    // picture in a buffer of its own counts separately even if its bytes are the same.
    QSet<const char *> held;
    for (const EditableTags &tags : m_originals)
        if (tags.artwork)
            held.insert(tags.artwork->constData());
    if (m_sheet.artwork.image)
        held.insert(m_sheet.artwork.image->constData());
    if (m_artworkChange && m_artworkChange->isReplace())
        held.insert(m_artworkChange->image.constData());
    return int(held.size());
}

qint64 TagEditor::heldPictureBytes() const
{
    // Keyed by address as in heldPictureCount, so a shared buffer adds its size once: ten files
    // sharing one 200,000-byte cover come to 200,000.
    QHash<const char *, qint64> held;
    for (const EditableTags &tags : m_originals)
        if (tags.artwork)
            held.insert(tags.artwork->constData(), tags.artwork->size());
    if (m_sheet.artwork.image)
        held.insert(m_sheet.artwork.image->constData(), m_sheet.artwork.image->size());
    if (m_artworkChange && m_artworkChange->isReplace())
        held.insert(m_artworkChange->image.constData(), m_artworkChange->image.size());
    qint64 total = 0;
    for (const qint64 size : held)
        total += size;
    return total;
}

} // namespace moravel
