#include "core/convert/TrackConverter.h"

#include "core/base/FileName.h"
#include "core/bridge/Mp3Encoder.h"
#include "core/tags/TagFile.h"
#include "core/tracks/Track.h"
#include "platform/AudioFileWriter.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/Leftovers.h"
#include "platform/LocalPath.h"
#include "platform/SampleConverter.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace moravel {

ConvertResult::ConvertResult(QUrl source, QUrl output, std::optional<QUrl> trashedOriginal, bool deletesOriginal)
    : source(std::move(source))
    , output(std::move(output))
    , trashedOriginal(std::move(trashedOriginal))
    , deletesOriginal(deletesOriginal || this->trashedOriginal.has_value())
{
}

FileAction ConvertResult::fileAction() const
{
    return FileAction::converted(source, output, trashedOriginal, deletesOriginal);
}

ConvertError::ConvertError(Kind kind, QUrl url)
    : m_kind(kind)
    , m_url(std::move(url))
{
    static const char *const names[] = {"unreadable", "not written", "verify failed", "cancelled"};
    m_what = std::string("conversion ") + names[int(kind)];
    if (!m_url.isEmpty())
        m_what += ": " + m_url.toLocalFile().toStdString();
}

namespace TrackConverter {

namespace {

// Chunk sizes, in source frames.
constexpr std::int64_t pcmChunkFrames = 64000;
constexpr std::int64_t mp3ChunkFrames = 16384;
// One buffer for all encoded bytes of a run. LAME needs at most 1.25 × frames + 7200 bytes
// per call, so every call is given at most this many frames.
constexpr int32_t encodedBufferSize = 49152;
constexpr std::int64_t maxFramesPerEncode = 16384;
// The temporary file is ".moravel-convert-", a fresh UUID and the format's extension: hidden,
// so that a folder scan never lists it as a track, also when a killed run left it behind.
const QString temporaryKind = QStringLiteral("convert");
// Two conversions racing for one free name: the later one takes the next.
constexpr int nameAttempts = 100;

struct Tolerance {
    double seconds;
    double fraction;
};
constexpr Tolerance pcmTolerance{0.05, 0.001};
constexpr Tolerance mp3Tolerance{0.1, 0.002};

void removeQuietly(const QString &path)
{
    ::unlink(LocalPath::encode(path).constData());
}

void throwIfCancelled(const std::stop_token &cancellation)
{
    if (cancellation.stop_requested())
        throw ConvertError::cancelled();
}

// The source opened for reading, with the facts both writers need.
struct Source {
    std::unique_ptr<AudioFileReader> reader;
    double rate = 0;           // of the stored data, else of the decoded samples
    std::int64_t length = 0;   // frames
    double processingRate = 0; // of the decoded samples
    int channels = 0;          // of the decoded samples

    static Source open(const QUrl &url)
    {
        Source source;
        try {
            source.reader = AudioFileReader::open(url.toLocalFile());
        } catch (const AudioFileError &) {
            throw ConvertError::unreadable(url);
        }
        const AudioFileReader::FileFormat &format = source.reader->fileFormat();
        source.processingRate = source.reader->sampleRate();
        source.rate = format.sampleRate > 0 ? format.sampleRate : source.processingRate;
        source.length = source.reader->length();
        source.channels = source.reader->channelCount();
        return source;
    }
};

// Reads the source to its end in chunks, hands each to `consume`, and reports progress after
// it when `consume` says the chunk produced output. What was read is the source's length from
// then on: where a damaged file ends sooner than measured, the frames it held are the truth
// that the result is checked against.
template<typename Consume>
void readChunks(const QUrl &url, Source &source, std::int64_t chunkFrames, const Progress &progress,
                const std::stop_token &cancellation, Consume &&consume)
{
    std::vector<std::vector<float>> buffers(size_t(source.channels), std::vector<float>(size_t(chunkFrames)));
    std::vector<float *> channels;
    for (auto &buffer : buffers)
        channels.push_back(buffer.data());
    std::int64_t done = 0;
    for (;;) {
        throwIfCancelled(cancellation);
        std::int64_t got = 0;
        try {
            got = source.reader->read(channels.data(), chunkFrames);
        } catch (const AudioFileError &) {
            throw ConvertError::unreadable(url);
        }
        if (got <= 0)
            break;
        const bool produced = consume(static_cast<const float *const *>(channels.data()), got);
        done += got;
        if (produced && progress)
            progress(std::min(0.99, double(done) / double(std::max<std::int64_t>(1, source.length))));
    }
    source.length = done;
}

// The duration test of both writers.
void check(const QUrl &url, const QString &written, const Source &source, double fallbackRate, Tolerance tolerance)
{
    std::unique_ptr<AudioFileReader> output;
    try {
        output = AudioFileReader::open(written);
    } catch (const AudioFileError &) {
        throw ConvertError::verifyFailed(url);
    }
    const double outputRate = output->fileFormat().sampleRate > 0 ? output->fileFormat().sampleRate : fallbackRate;
    const double sourceDuration = double(source.length) / std::max(1.0, source.rate);
    const double outputDuration = outputRate <= 1 ? double(output->length()) : double(output->length()) / outputRate;
    const bool passes = sourceDuration > 0
        && std::abs(sourceDuration - outputDuration) <= tolerance.seconds + tolerance.fraction * sourceDuration;
    if (!passes)
        throw ConvertError::verifyFailed(url);
}

// Made exclusively, so that nothing that is already there is ever written over.
int createExclusively(const QString &path)
{
    int fd;
    do
        fd = ::open(LocalPath::encode(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all of `data`: at `offset` when one is given (the file position stays), else at the
// file position.
bool writeAll(int fd, const unsigned char *data, size_t size, std::optional<off_t> offset = std::nullopt)
{
    while (size > 0) {
        const ssize_t n = offset ? ::pwrite(fd, data, size, *offset) : ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
        if (offset)
            *offset += n;
    }
    return true;
}

AudioFileWriter::Format writerFormat(const WriterSettings &settings)
{
    AudioFileWriter::Format format;
    if (settings.formatID == WriterSettings::FormatID::flac)
        format.container = AudioFileWriter::Container::flac;
    else if (settings.isBigEndian.value_or(false))
        format.container = AudioFileWriter::Container::aiff;
    format.sampleRate = int(std::lround(settings.sampleRate));
    format.channels = settings.channels;
    format.bitDepth = settings.bitDepth;
    return format;
}

} // namespace

bool isLossless(const QUrl &url, const AudioFileReader::FileFormat &format)
{
    static const QStringList losslessExtensions = {"flac", "aiff", "aif", "wav", "caf", "alac"};
    if (losslessExtensions.contains(FileName::extension(url.toLocalFile()).toLower()))
        return true;
    return format.isLossless;
}

WriterSettings outputSettings(ConvertFormat format, int channels, int bitDepth, double sampleRate)
{
    const int depth = bitDepth >= 24 ? 24 : 16;
    switch (format) {
    case ConvertFormat::aiff:
        return {WriterSettings::FormatID::linearPCM, sampleRate, channels, depth, true, false, false};
    case ConvertFormat::wav:
        return {WriterSettings::FormatID::linearPCM, sampleRate, channels, depth, false, false, false};
    case ConvertFormat::flac:
        return {WriterSettings::FormatID::flac, sampleRate, channels, depth, std::nullopt, std::nullopt, std::nullopt};
    case ConvertFormat::mp3:
        break;
    }
    return {};
}

namespace {

// The writers proper: they write into the open file `fd`, which readers open again at
// `written` for the check.
void writePCMInto(const QUrl &source, int fd, const QString &written, const ConvertSettings &settings,
                  const Progress &progress, const std::stop_token &cancellation)
{
    Source input = Source::open(source);
    const AudioFileReader::FileFormat &format = input.reader->fileFormat();
    const std::optional<int> sourceDepth = format.bitsPerSample >= 1 ? std::optional<int>(format.bitsPerSample) : std::nullopt;
    const int depth = settings.outputBitDepth(sourceDepth, isLossless(source, format));
    const double rate = settings.outputSampleRate(input.rate);
    const int channels = std::max(1, input.channels);
    const WriterSettings writer = outputSettings(settings.format, channels, depth, rate);

    // Every failure from here to the end of writing that is not already a ConvertError means
    // the new file could not be written.
    try {
        // Samples beyond full scale (a float source, or a resampled peak) are clipped by the
        // writer rather than wrapped round to the opposite sign.
        const AudioFileWriter::Format format = writerFormat(writer);
        AudioFileWriter sound(fd, format);

        std::unique_ptr<SampleConverter> converter;
        try {
            converter = std::make_unique<SampleConverter>(int(std::lround(input.processingRate)), input.channels,
                                                          format.sampleRate, channels);
        } catch (const SampleConverterError &) {
            throw ConvertError::notWritten(source);
        }
        const auto write = [&](SampleConverter::Block block) { sound.write(block.samples, block.frames); };
        readChunks(source, input, pcmChunkFrames, progress, cancellation,
                   [&](const float *const *samples, std::int64_t frames) {
                       write(converter->convert(samples, frames));
                       return true;
                   });
        write(converter->flush());
        sound.finish();
    } catch (const ConvertError &) {
        throw;
    } catch (const std::exception &) {
        throw ConvertError::notWritten(source);
    }
    check(source, written, input, rate, pcmTolerance);
}

void encodeMP3Into(const QUrl &source, int fd, const QString &written, const ConvertSettings &settings,
                   const Progress &progress, const std::stop_token &cancellation)
{
    Source input = Source::open(source);
    const double rate = ConvertSettings::mp3SampleRate(input.rate);
    const int channels = input.channels < 2 ? 1 : 2;
    const bool cbr = settings.mp3Mode == MP3Mode::cbr;
    // Out-of-range numbers (set field by field) are brought into range, never handed on: a
    // bitrate of 0 would silently switch the encoder to VBR.
    const ConvertSettings chosen = settings.normalized();

    std::unique_ptr<mp3enc_handle, void (*)(mp3enc_handle *)> encoder(
        mp3enc_new(int32_t(rate), channels, cbr ? int32_t(chosen.mp3CBRBitrate) : 0,
                   cbr ? 0 : int32_t(chosen.mp3VBRQuality), 2),
        mp3enc_free);
    if (!encoder)
        throw ConvertError::notWritten(source);
    std::unique_ptr<SampleConverter> converter;
    try {
        converter = std::make_unique<SampleConverter>(int(std::lround(input.processingRate)), input.channels,
                                                      int32_t(rate), channels);
    } catch (const SampleConverterError &) {
        throw ConvertError::notWritten(source);
    }
    std::vector<unsigned char> encoded(size_t(encodedBufferSize), 0);
    const auto append = [&](int32_t bytes) {
        if (bytes < 0)
            throw ConvertError::notWritten(source);
        if (bytes > 0 && !writeAll(fd, encoded.data(), size_t(std::min(bytes, encodedBufferSize))))
            throw ConvertError::notWritten(source);
    };
    const auto encode = [&](SampleConverter::Block block) {
        for (std::int64_t done = 0; done < block.frames;) {
            const std::int64_t frames = std::min(block.frames - done, maxFramesPerEncode);
            append(mp3enc_encode_float(encoder.get(), block.samples + done * channels, int32_t(frames), encoded.data(),
                                       encodedBufferSize));
            done += frames;
        }
    };
    try {
        readChunks(source, input, mp3ChunkFrames, progress, cancellation,
                   [&](const float *const *samples, std::int64_t frames) {
                       const SampleConverter::Block block = converter->convert(samples, frames);
                       encode(block);
                       return block.frames > 0;
                   });
        encode(converter->flush());
    } catch (const SampleConverterError &) {
        throw ConvertError::notWritten(source);
    }
    append(mp3enc_flush(encoder.get(), encoded.data(), encodedBufferSize));
    // LAME began the stream with a placeholder frame; the finished one tells players the
    // exact length and the encoder's delay and padding.
    const int32_t tag = mp3enc_lametag_frame(encoder.get(), encoded.data(), encodedBufferSize);
    if (tag < 0 || (tag > 0 && !writeAll(fd, encoded.data(), size_t(tag), 0)))
        throw ConvertError::notWritten(source);
    ::fsync(fd);
    encoder.reset();
    check(source, written, input, rate, mp3Tolerance);
}

// The new file while it is made: unnamed where the file system has unnamed files (and /proc,
// through which the readers open it again), so that a killed conversion leaves nothing behind;
// elsewhere under a hidden temporary name beside the source, written down for the next start.
class Output {
public:
    // Throws ConvertError::notWritten with `source` when no file can be made.
    Output(const QString &folder, const QString &extension, const QUrl &source)
    {
        if (FileSystem::unnamedTemporaryFilesAllowed() && ::access("/proc/self/fd", X_OK) == 0) {
            m_file.reset(::open(LocalPath::encode(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
            if (m_file.isOpen())
                return;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                throw ConvertError::notWritten(source);
        }
        Leftovers::noteFolder(folder);
        m_named = FileName::childPath(folder, FileSystem::temporaryName(temporaryKind, extension));
        m_file.reset(createExclusively(m_named));
        if (!m_file.isOpen())
            throw ConvertError::notWritten(source);
    }
    ~Output() { discard(); }
    Output(Output &&other) noexcept : m_file(std::move(other.m_file)), m_named(std::exchange(other.m_named, {})) {}
    Output &operator=(Output &&other) noexcept
    {
        discard();
        m_file = std::move(other.m_file);
        m_named = std::exchange(other.m_named, {});
        return *this;
    }

    bool isUnnamed() const { return m_named.isEmpty(); }
    int fd() const { return m_file.get(); }
    // Where readers open it.
    QString path() const { return isUnnamed() ? QStringLiteral("/proc/self/fd/%1").arg(m_file.get()) : m_named; }

    // Gives it the final name, never replacing anything there (SystemError EEXIST).
    void placeAt(const QString &final)
    {
        if (isUnnamed()) {
            if (::linkat(AT_FDCWD, LocalPath::encode(path()).constData(), AT_FDCWD, LocalPath::encode(final).constData(),
                         AT_SYMLINK_FOLLOW)
                != 0)
                throw SystemError(errno, final);
        } else {
            FileSystem::moveItem(m_named, final);
            m_named.clear();
        }
        m_file.reset();
    }

    // Takes it away: an unnamed file goes with its descriptor.
    void discard()
    {
        m_file.reset();
        if (!m_named.isEmpty())
            removeQuietly(std::exchange(m_named, {}));
    }

private:
    FileDescriptor m_file;
    QString m_named;
};

// The source's tags and front cover, as changes that write them into another file.
TagChanges tagsOf(const QUrl &source)
{
    const EditableTags tags = TagFile::read(source, true);
    TagChanges changes;
    for (TagField field : TagFields::allCases)
        if (const std::optional<QString> value = tags.value(field))
            changes.fields[field] = *value;
    if (tags.artwork)
        changes.artwork = ArtworkChange::replace(*tags.artwork);
    return changes;
}

// The source's tags and front cover, written into the new file. An unnamed one gets them in a
// copy of its own that takes its place only once it reads back as asked and keeps its length,
// as a safe write would; a named one through TagFile::write. Nothing written when the source
// has neither; throws what reading and writing throw, the new file then as it was.
void copyTagsInto(const QUrl &source, Output &output, const QString &folder, const QString &extension)
{
    const TagChanges changes = tagsOf(source);
    if (changes.isEmpty())
        return;
    if (!output.isUnnamed()) {
        TagFile::write(changes, QUrl::fromLocalFile(output.path()));
        return;
    }
    Output tagged(folder, extension, source);
    if (!tagged.isUnnamed())
        return;
    struct stat st {};
    if (::fstat(output.fd(), &st) != 0 || ::lseek(output.fd(), 0, SEEK_SET) != 0)
        return;
    FileSystem::copyContents(output.fd(), tagged.fd(), LocalPath::encode(output.path()), LocalPath::encode(tagged.path()),
                             st.st_size);
    TagFile::applyToUnfinished(changes, tagged.path(), QStringLiteral("new.") + extension, source);
    if (AudioFileReader::open(tagged.path())->length() != AudioFileReader::open(output.path())->length())
        return;
    output = std::move(tagged);
}

} // namespace

void writePCM(const QUrl &source, const QString &temporary, const ConvertSettings &settings, const Progress &progress,
              std::stop_token cancellation)
{
    FileDescriptor file(createExclusively(temporary));
    if (!file.isOpen())
        throw ConvertError::notWritten(source);
    writePCMInto(source, file.get(), temporary, settings, progress, cancellation);
}

void encodeMP3(const QUrl &source, const QString &temporary, const ConvertSettings &settings,
               const Progress &progress, std::stop_token cancellation)
{
    FileDescriptor file(createExclusively(temporary));
    if (!file.isOpen())
        throw ConvertError::notWritten(source);
    encodeMP3Into(source, file.get(), temporary, settings, progress, cancellation);
}

void copyTags(const QUrl &source, const QUrl &target)
{
    const TagChanges changes = tagsOf(source);
    if (!changes.isEmpty())
        TagFile::write(changes, target);
}

ConvertResult convert(const QUrl &source, const ConvertSettings &settings, const FileActions &fileActions,
                      const Progress &progress, std::stop_token cancellation)
{
    throwIfCancelled(cancellation);
    const QString sourcePath = source.toLocalFile();
    if (!source.isLocalFile() || !FileSystem::exists(sourcePath))
        throw ConvertError::unreadable(source);
    const QString folder = FileName::parentPath(sourcePath);
    FileSystem::removeStaleTemporariesOnce(folder);
    const QString extension = ConvertFormats::rawValue(settings.format);
    Output made(folder, extension, source);
    if (settings.format == ConvertFormat::mp3)
        encodeMP3Into(source, made.fd(), made.path(), settings, progress, cancellation);
    else
        writePCMInto(source, made.fd(), made.path(), settings, progress, cancellation);
    throwIfCancelled(cancellation);

    try {
        copyTagsInto(source, made, folder, extension);
    } catch (const std::exception &) {
        // The audio is what was asked for; missing tags do not undo it.
    }

    const QString name = settings.outputName(source);
    QUrl output;
    for (int attempt = 1;; ++attempt) {
        output = FileActions::uniqueURL(QUrl::fromLocalFile(folder), name);
        try {
            made.placeAt(output.toLocalFile());
            break;
        } catch (const SystemError &error) {
            if (error.code() == EEXIST && attempt < nameAttempts)
                continue;
            throw;
        }
    }

    std::optional<QUrl> trashedOriginal;
    if (settings.deleteOriginal) {
        try {
            const FileAction trashed = fileActions.trash(source);
            if (const auto *t = trashed.as<FileAction::Trashed>())
                trashedOriginal = t->trashed;
        } catch (...) {
            // A failure means nothing changed: the new file goes again and the original stays.
            removeQuietly(output.toLocalFile());
            throw;
        }
    }

    if (progress)
        progress(1.0);
    return ConvertResult(source, output, trashedOriginal, settings.deleteOriginal);
}

} // namespace TrackConverter
} // namespace moravel
