#include "core/tags/TagFile.h"

#include "core/base/FileName.h"
#include "core/tags/TagField.h"
#include "core/tags/TrackRating.h"
#include "core/tracks/Track.h"
#include "platform/AudioFileReader.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/Leftovers.h"
#include "platform/LocalPath.h"
#include "platform/SystemError.h"


#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moravel {

TagFileError::TagFileError(Kind kind, QUrl url) : m_kind(kind), m_url(std::move(url))
{
    m_what = std::string(kind == Kind::unreadable ? "unreadable: " : "not saved: ") + m_url.toString().toStdString();
}

namespace TagFile {

namespace {

struct HandleCloser {
    void operator()(tagb_handle *handle) const { tagb_close(handle); }
};
using Handle = std::unique_ptr<tagb_handle, HandleCloser>;

struct BridgeFree {
    void operator()(void *pointer) const { tagb_free(pointer); }
};

// A text the bridge handed back, copied and released.
std::optional<QString> taken(char *text)
{
    if (!text)
        return std::nullopt;
    std::unique_ptr<char, BridgeFree> owned(text);
    return QString::fromUtf8(owned.get());
}

QByteArray bridgePath(const QUrl &url)
{
    return LocalPath::encode(url.toLocalFile());
}

Handle open(const QUrl &url)
{
    if (!url.isLocalFile())
        return nullptr;
    return Handle(tagb_open(bridgePath(url).constData()));
}

// A handle that only reads: tag text too long to be read is never read.
Handle openReading(const QUrl &url)
{
    if (!url.isLocalFile())
        return nullptr;
    return Handle(tagb_open_reading(bridgePath(url).constData()));
}

bool isPng(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArray::fromHex("89504E47"));
}

// The file's length in sample frames; none when it cannot be read as audio.
std::optional<std::int64_t> frameLength(const QString &path)
{
    try {
        return AudioFileReader::open(path)->length();
    } catch (const AudioFileError &) {
        return std::nullopt;
    }
}

QString fromLocal(const char *path)
{
    return LocalPath::decode(path);
}

// Flushes the copy to the disk and gives it the original's owner (where the process may) and
// permissions. Returns 0 or an errno.
int settle(const QByteArray &path, const struct stat &original)
{
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen())
        return errno;
    const int fd = file.get();
    if (::fsync(fd) != 0)
        return errno;
    if (::fchown(fd, original.st_uid, original.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), original.st_gid);
    // After the owner: changing it can clear the set-id bits.
    return ::fchmod(fd, original.st_mode & 07777) != 0 ? errno : 0;
}

void syncFolder(const QByteArray &folder)
{
    const FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen())
        (void)::fsync(fd.get());
}

} // namespace

namespace {

// The stars of the popularimeter frames, else of the MP4 item "rate", else of the property
// "RATING" (`property`: its text, read by the caller).
std::optional<int> ratingOf(tagb_handle *handle, const std::function<std::optional<QString>()> &property)
{
    if (tagb_supports_id3v2(handle)) {
        if (const auto listing = taken(tagb_list_popm(handle)))
            if (const auto stars = TrackRating::fromPopmList(*listing))
                return stars;
    }
    if (tagb_is_mp4(handle)) {
        if (const auto item = taken(tagb_get_mp4_item(handle, TrackRating::mp4Item.data())))
            if (const auto stars = TrackRating::fromText(*item))
                return stars;
    }
    if (const auto text = property())
        return TrackRating::fromText(text->section(u';', 0, 0));
    return std::nullopt;
}

} // namespace

EditableTags readFrom(tagb_handle *handle, bool withArtwork)
{
    // Every field's property, the rating's among them, in one reading of the tags.
    constexpr size_t count = TagFields::allCases.size();
    static const std::array<QByteArray, count> keys = [] {
        std::array<QByteArray, count> made;
        for (size_t i = 0; i < count; ++i)
            made[i] = TagFields::propertyKey(TagFields::allCases[i]).toUtf8();
        return made;
    }();
    std::array<const char *, count> keyTexts{};
    for (size_t i = 0; i < count; ++i)
        keyTexts[i] = keys[i].constData();
    std::array<char *, count> values{};
    tagb_get_properties(handle, keyTexts.data(), count, values.data());
    std::array<std::optional<QString>, count> texts;
    for (size_t i = 0; i < count; ++i)
        texts[i] = taken(values[i]);

    EditableTags tags;
    for (size_t i = 0; i < count; ++i) {
        const TagField field = TagFields::allCases[i];
        if (field == TagField::rating) {
            if (const auto stars = ratingOf(handle, [&] { return texts[i]; }))
                tags.values[field] = QString::number(*stars);
            continue;
        }
        if (!texts[i])
            continue;
        const QString trimmed = texts[i]->trimmed();
        if (!trimmed.isEmpty())
            tags.values[field] = trimmed;
    }
    if (withArtwork)
        tags.artwork = readArtwork(handle);
    return tags;
}

EditableTags read(const QUrl &url, bool withArtwork)
{
    const Handle handle = openReading(url);
    if (!handle)
        throw TagFileError::unreadable(url);
    return readFrom(handle.get(), withArtwork);
}

std::optional<int> readRating(tagb_handle *handle)
{
    return ratingOf(handle, [handle] { return taken(tagb_get_property(handle, "RATING")); });
}

std::optional<QByteArray> readArtwork(tagb_handle *handle)
{
    unsigned char *data = nullptr;
    uint64_t size = 0;
    if (!tagb_read_front_cover(handle, &data, &size))
        return std::nullopt;
    std::unique_ptr<unsigned char, BridgeFree> owned(data);
    if (size > uint64_t(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(owned.get()), qsizetype(size));
}

std::optional<int> rating(const QUrl &url)
{
    const Handle handle = openReading(url);
    if (!handle)
        return std::nullopt;
    return readRating(handle.get());
}

std::optional<QByteArray> artwork(const QUrl &url)
{
    const Handle handle = openReading(url);
    if (!handle)
        return std::nullopt;
    return readArtwork(handle.get());
}

namespace {

// Stages the changes in an open handle; `url` names the file in errors.
void stage(const TagChanges &changes, tagb_handle *h, const QUrl &url)
{
    for (const auto &[field, text] : changes.fields) {
        if (field == TagField::rating)
            continue;
        tagb_set_property(h, TagFields::propertyKey(field).toUtf8().constData(), text.trimmed().toUtf8().constData());
    }

    if (const auto found = changes.fields.find(TagField::rating); found != changes.fields.end()) {
        const int stars = TrackRating::starCount(found->second);
        const std::optional<QString> percent = TrackRating::percentText(stars);
        if (tagb_supports_id3v2(h)) {
            tagb_set_popm(h, TrackRating::popmOwner.data(), TrackRating::popmValue(stars));
        } else if (tagb_is_mp4(h)) {
            tagb_set_mp4_item(h, TrackRating::mp4Item.data(), percent ? percent->toUtf8().constData() : nullptr);
        } else {
            tagb_set_property(h, "RATING", percent ? percent->toUtf8().constData() : nullptr);
        }
    }

    if (changes.artwork) {
        const QByteArray &image = changes.artwork->image;
        // An empty image would be written as an empty picture: it means no cover.
        if (changes.artwork->isReplace() && !image.isEmpty() && image.size() <= qsizetype(UINT32_MAX)) {
            tagb_set_front_cover(h, reinterpret_cast<const unsigned char *>(image.constData()), uint32_t(image.size()),
                                 isPng(image) ? "image/png" : "image/jpeg");
        } else if (changes.artwork->isReplace() && !image.isEmpty()) {
            throw TagFileError::notSaved(url);
        } else {
            tagb_set_front_cover(h, nullptr, 0, nullptr);
        }
    }
}

// A handle on a copy being written: `path` may be an unnamed file's /proc/self/fd/N, whose
// type `typeName`'s extension tells.
Handle openCopy(const QByteArray &path, const QByteArray &typeName)
{
    return Handle(tagb_open_as(path.constData(), typeName.constData()));
}

} // namespace

void apply(const TagChanges &changes, const QUrl &url)
{
    const Handle handle = open(url);
    if (!handle)
        throw TagFileError::unreadable(url);
    stage(changes, handle.get(), url);
    if (!tagb_save(handle.get()))
        throw TagFileError::notSaved(url);
}

bool holdsChanges(const TagChanges &changes, const EditableTags &before, const EditableTags &after)
{
    for (TagField field : TagFields::allCases) {
        const auto changed = changes.fields.find(field);
        if (changed == changes.fields.end()) {
            if (after.value(field) != before.value(field))
                return false;
        } else if (field == TagField::rating) {
            // Stars taken away may leave another program's rating to read; stars given must
            // read back as given.
            const int stars = TrackRating::starCount(changed->second);
            if (stars >= 1 && after.value(field) != QString::number(std::min(stars, 5)))
                return false;
        } else if (after.value(field).has_value() != !changed->second.trimmed().isEmpty()) {
            return false;
        }
    }
    if (!changes.artwork)
        return after.artwork == before.artwork;
    if (changes.artwork->isReplace() && !changes.artwork->image.isEmpty())
        return after.artwork == changes.artwork->image;
    return !after.artwork.has_value();
}

namespace {

// The copy a safe write works on: unnamed where the file system has unnamed files, so that a
// killed write leaves nothing behind; else under its hidden temporary name.
struct Copy {
    FileDescriptor unnamed;
    QByteArray named;

    bool isUnnamed() const { return unnamed.isOpen(); }
    // Where the tag library and the audio reader open it.
    QByteArray workPath() const { return isUnnamed() ? "/proc/self/fd/" + QByteArray::number(unnamed.get()) : named; }
};

// Makes the copy of `target` in `folder`. Returns 0 or an errno; `copy.named` is set once a
// named file was made (and must be removed after a failure).
int makeCopy(const QByteArray &target, const QByteArray &folder, const QByteArray &temporary, Copy &copy)
{
    const FileDescriptor in(::open(target.constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in.isOpen() || ::fstat(in.get(), &st) != 0)
        return errno;
    FileDescriptor out;
    // The copy is opened again through /proc by the tag library: without /proc, it is named.
    if (FileSystem::unnamedTemporaryFilesAllowed() && ::access("/proc/self/fd", X_OK) == 0) {
        out.reset(::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!out.isOpen() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
    const bool unnamed = out.isOpen();
    if (!unnamed) {
        Leftovers::noteFolder(LocalPath::decode(folder));
        out.reset(::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!out.isOpen())
            return errno;
        copy.named = temporary;
    }
    try {
        FileSystem::copyContents(in.get(), out.get(), target, temporary, st.st_size);
    } catch (const SystemError &error) {
        return error.code();
    }
    if (unnamed)
        copy.unnamed = std::move(out);
    else if (out.close() != 0)
        return errno;
    return 0;
}

// Writes the changes into the copy and checks that it now reads as the changes ask: the
// fields and cover it had, changed as asked. Throws TagFileError with `url`.
void applyChecked(const TagChanges &changes, const QByteArray &workPath, const QByteArray &typeName, const QUrl &url)
{
    EditableTags before;
    {
        const Handle handle = openCopy(workPath, typeName);
        if (!handle)
            throw TagFileError::unreadable(url);
        before = readFrom(handle.get(), true);
        stage(changes, handle.get(), url);
        if (!tagb_save(handle.get()))
            throw TagFileError::notSaved(url);
    }
    const Handle written = openCopy(workPath, typeName);
    if (!written || !holdsChanges(changes, before, readFrom(written.get(), true)))
        throw TagFileError::notSaved(url);
}

} // namespace

void applyToUnfinished(const TagChanges &changes, const QString &path, const QString &typeName, const QUrl &url)
{
    applyChecked(changes, LocalPath::encode(path), LocalPath::encode(typeName), url);
}

void write(const TagChanges &changes, const QUrl &url)
{
    if (changes.isEmpty())
        return;
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    struct stat original {};
    if (path.isEmpty() || ::stat(LocalPath::encode(path).constData(), &original) != 0 || !S_ISREG(original.st_mode))
        throw TagFileError::unreadable(url);

    // A link is written through: the file it points to changes, the link stays.
    std::unique_ptr<char, BridgeFree> real(::realpath(LocalPath::encode(path).constData(), nullptr));
    if (!real)
        throw SystemError(errno, path);
    const QByteArray target = real.get();
    const QString targetPath = fromLocal(target.constData());
    // Replacing the file needs only the folder's permission; a file that is not writable is
    // meant to stay as it is.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        throw SystemError(errno, path);

    // The copy lies beside the file: on the same volume, so that it can replace the file in
    // one rename, and hidden. What a killed write left there goes first.
    const QString folder = FileName::parentPath(targetPath);
    FileSystem::removeStaleTemporariesOnce(folder);
    const QString temporaryPath = folder + u'/' + FileSystem::temporaryName({}, FileName::extension(path));
    const QByteArray temporary = LocalPath::encode(temporaryPath);
    const QUrl targetUrl = QUrl::fromLocalFile(targetPath);

    Copy copy;
    if (const int error = makeCopy(target, LocalPath::encode(folder), temporary, copy)) {
        if (!copy.named.isEmpty())
            discardTemporary(temporaryPath, folder, targetUrl);
        throw SystemError(error, path);
    }

    try {
        const QByteArray work = copy.workPath();
        applyChecked(changes, work, temporary, url);
        if (const auto before = frameLength(targetPath)) {
            const auto after = frameLength(fromLocal(work.constData()));
            if (!after || *after != *before)
                throw TagFileError::notSaved(url);
        }
        if (settle(work, original) != 0)
            throw TagFileError::notSaved(url);
        // An unnamed copy takes the hidden name only now, for the one rename that puts it in
        // the file's place; the folder is written down first, so that a kill between the two
        // leaves nothing the next start does not look for.
        if (copy.isUnnamed()) {
            Leftovers::noteFolder(folder);
            if (::linkat(AT_FDCWD, work.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) != 0)
                throw SystemError(errno, path);
        }
        if (::rename(temporary.constData(), target.constData()) != 0)
            throw SystemError(errno, path);
    } catch (...) {
        discardTemporary(temporaryPath, folder, targetUrl);
        throw;
    }
    syncFolder(LocalPath::encode(folder));
    discardTemporary(temporaryPath, folder, targetUrl);
}

void discardTemporary(const QString &temporaryPath, const QString &folder, const QUrl &target)
{
    (void)::unlink(LocalPath::encode(temporaryPath).constData());
    const QString targetFolder = FileName::parentPath(target.toLocalFile());
    // Only ever an emptied folder of our own: never anything else that may lie there.
    if (FileName::standardizedPath(folder) != FileName::standardizedPath(targetFolder))
        (void)::rmdir(LocalPath::encode(folder).constData());
}

} // namespace TagFile
} // namespace moravel
