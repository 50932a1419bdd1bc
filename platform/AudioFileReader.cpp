#include "platform/AudioFileReader.h"

#include "platform/FfmpegCommon.h"
#include "platform/FfmpegInput.h"
#include "platform/FileDescriptor.h"
#include "platform/LocalPath.h"
#include "platform/ReadAt.h"
#include "platform/SoundFileInput.h"
#include "platform/StreamFacts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace moravel {

AudioFileError::AudioFileError(Kind kind, QString path, QString detail)
    : m_kind(kind)
    , m_path(std::move(path))
    , m_detail(std::move(detail))
{
    static const char *const names[] = {"cannot open", "no audio stream", "no decoder", "read failed", "cancelled"};
    m_what = std::string(names[int(kind)]) + ": " + m_path.toStdString();
    if (!m_detail.isEmpty())
        m_what += " (" + m_detail.toStdString() + ")";
}

namespace {

// Converts `count` samples of one channel of a decoded frame, starting at `offset`, to float.
void convertChannel(const AVFrame *frame, int channel, int channels, int offset, int count, float *out)
{
    const auto format = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const uint8_t *base = planar ? frame->extended_data[channel] : frame->extended_data[0];
    const int stride = planar ? 1 : channels;
    const int first = planar ? offset : offset * channels + channel;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT: {
        const float *s = reinterpret_cast<const float *>(base) + first;
        for (int i = 0; i < count; ++i)
            out[i] = s[i * stride];
        break;
    }
    case AV_SAMPLE_FMT_DBL: {
        const double *s = reinterpret_cast<const double *>(base) + first;
        for (int i = 0; i < count; ++i)
            out[i] = float(s[i * stride]);
        break;
    }
    case AV_SAMPLE_FMT_S16: {
        const int16_t *s = reinterpret_cast<const int16_t *>(base) + first;
        for (int i = 0; i < count; ++i)
            out[i] = float(s[i * stride]) * (1.0f / 32768.0f);
        break;
    }
    case AV_SAMPLE_FMT_S32: {
        const int32_t *s = reinterpret_cast<const int32_t *>(base) + first;
        for (int i = 0; i < count; ++i)
            out[i] = float(double(s[i * stride]) * (1.0 / 2147483648.0));
        break;
    }
    case AV_SAMPLE_FMT_S64: {
        const int64_t *s = reinterpret_cast<const int64_t *>(base) + first;
        for (int i = 0; i < count; ++i)
            out[i] = float(double(s[i * stride]) * (1.0 / 9223372036854775808.0));
        break;
    }
    case AV_SAMPLE_FMT_U8: {
        const uint8_t *s = base + first;
        for (int i = 0; i < count; ++i)
            out[i] = float(int(s[i * stride]) - 128) * (1.0f / 128.0f);
        break;
    }
    default:
        std::fill(out, out + count, 0.0f);
        break;
    }
}

// Both channels of a packed stereo frame at once, which reads the samples in the order they
// lie; false for other formats.
bool convertPackedStereo(const AVFrame *frame, int offset, int count, float *left, float *right)
{
    const auto convert = [&](const auto *s, float scale) {
        s += std::ptrdiff_t(offset) * 2;
        for (int i = 0; i < count; ++i) {
            left[i] = float(s[2 * i]) * scale;
            right[i] = float(s[2 * i + 1]) * scale;
        }
    };
    switch (AVSampleFormat(frame->format)) {
    case AV_SAMPLE_FMT_S16:
        convert(reinterpret_cast<const int16_t *>(frame->extended_data[0]), 1.0f / 32768.0f);
        return true;
    case AV_SAMPLE_FMT_S32:
        convert(reinterpret_cast<const int32_t *>(frame->extended_data[0]), 1.0f / 2147483648.0f);
        return true;
    case AV_SAMPLE_FMT_FLT:
        convert(reinterpret_cast<const float *>(frame->extended_data[0]), 1.0f);
        return true;
    default:
        return false;
    }
}

// A layout that names its channels: one given only by its count gets the usual one.
AVChannelLayout namedLayout(const AVChannelLayout &layout)
{
    AVChannelLayout named{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&named, &layout) < 0)
        av_channel_layout_default(&named, layout.nb_channels);
    return named;
}

// The demuxer for what follows the leading tags, judged from the bytes there, so that the
// decoding library need not read the tags at all; null when the bytes do not tell.
const AVInputFormat *demuxerAfterTags(int fd, std::int64_t offset, const QByteArray &pathBytes)
{
    constexpr qsizetype probeBytes = 64 * 1024;
    QByteArray buffer = readBytesAt(fd, offset, probeBytes).value_or(QByteArray());
    const int size = int(buffer.size());
    buffer.append(QByteArray(AVPROBE_PADDING_SIZE, '\0'));
    AVProbeData probe{};
    probe.filename = pathBytes.constData();
    probe.buf = reinterpret_cast<unsigned char *>(buffer.data());
    probe.buf_size = size;
    int score = 0;
    const AVInputFormat *format = av_probe_input_format3(&probe, 1, &score);
    return score >= AVPROBE_SCORE_RETRY ? format : nullptr;
}

// Opus streams start with samples the decoder drops: the pre-skip of their header.
std::int64_t opusPreSkip(const AVCodecParameters *par)
{
    if (par->codec_id != AV_CODEC_ID_OPUS || !par->extradata || par->extradata_size < 12
        || std::memcmp(par->extradata, "OpusHead", 8) != 0)
        return 0;
    return std::int64_t(par->extradata[10]) | std::int64_t(par->extradata[11]) << 8;
}

static_assert(FfmpegInput::packetSearchBytes == AudioFileReader::packetSearchBytes);

// Whether the last page of an Ogg file belongs to the stream its first page starts: not so in
// a chain of streams, whose last granule counts only the last of them.
bool lastOggPageIsOfFirstStream(int fd, std::int64_t size)
{
    const std::optional<QByteArray> first = readBytesAt(fd, 0, 27);
    if (!first || first->size() < 27 || !first->startsWith("OggS") || !((*first)[5] & 2))
        return false;
    // A page is at most 27 + 255 + 255 × 255 bytes long.
    constexpr std::int64_t longestPage = 27 + 255 + 255 * 255;
    const std::int64_t from = std::max<std::int64_t>(0, size - longestPage);
    const std::optional<QByteArray> tail = readBytesAt(fd, from, qsizetype(size - from));
    if (!tail)
        return false;
    for (qsizetype at = tail->lastIndexOf("OggS"); at >= 0; at = at > 0 ? tail->lastIndexOf("OggS", at - 1) : -1) {
        if (at + 27 > tail->size() || (*tail)[at + 4] != 0)
            continue;
        return tail->mid(at + 14, 4) == first->mid(14, 4);
    }
    return false;
}

// No codec makes more frames than this of one byte, so a length that claims more is wrong.
constexpr std::int64_t mostFramesPerByte = 4096;

} // namespace

// The file's length, shared by a reader and the readers it opens: stated, counted, or found
// by reading to the end, whichever comes first; an estimate until then.
struct AudioFileReader::Measure {
    std::atomic<std::int64_t> frames{0};
    std::atomic<bool> known{false};
    std::stop_source counting;
    std::mutex lock;
    std::function<void()> report; // guarded by the lock; called once

    // Takes `length` as the file's, unless one is known already, and reports it.
    void settle(std::int64_t length)
    {
        std::lock_guard guard(lock);
        if (known.load())
            return;
        frames.store(length);
        known.store(true);
        if (report)
            std::exchange(report, nullptr)();
    }

    // Nothing is reported any more, and a count under way stops.
    void abandon()
    {
        counting.request_stop();
        std::lock_guard guard(lock);
        report = nullptr;
    }
};

struct AudioFileReader::Impl {
    QString path;
    QByteArray pathBytes;
    std::stop_token stop;
    // Leading ID3v2 tags are stepped over before the decoding library sees the file: parsing
    // thousands of tag frames costs it time that grows with their square, and the tags are
    // read elsewhere.
    std::int64_t tagBytes = 0;
    const AVInputFormat *demuxer = nullptr;

    std::shared_ptr<Measure> measure = std::make_shared<Measure>();
    bool ownsMeasure = false; // the reader `open` made, whose end ends the count

    // A file FFmpeg cannot open, read through libsndfile.
    std::unique_ptr<SoundFileInput> sound;

    std::optional<FfmpegInput> input;
    AVFormatContext *format = nullptr; // the input's container, while it is open
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVPacket *held = nullptr; // a packet read ahead, handed out next
    AVFrame *frame = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    std::int64_t startPts = 0;  // the timestamp of the first frame a full read delivers
    std::int64_t dataStart = 0; // where the demuxer stood after reading the container's header

    double sampleRate = 0;
    int channels = 0;
    AVChannelLayout layout{}; // what every decoded frame is handed out in
    FileFormat fileFormat;

    // A decoded frame in another layout, converted to `layout`.
    SwrContext *remixer = nullptr;
    AVChannelLayout remixFrom{};
    int remixFormat = -1;
    std::vector<std::vector<float>> remixed;
    bool remixing = false;

    // The decoded frame being handed out, and which file frame its next sample is.
    int frameOffset = 0;
    bool frameValid = false;
    bool frameIsSilence = false; // stands for a packet the decoder refused
    std::int64_t nextSample = 0; // the file frame that frame[frameOffset] stands for
    bool aligned = true;         // false after a seek until a decoded frame tells where it is
    bool fromStart = true;       // the position was counted from the start, not taken from a timestamp
    bool demuxerDone = false;
    bool decoderDone = false;
    std::int64_t position = 0;

    // Streams opened by `open`, lent to the next `openAnother`; this reader's own are opened
    // again should it be read.
    std::mutex lentLock;
    std::unique_ptr<Impl> lent; // guarded by lentLock
    bool streamsLent = false;   // touched only by this reader's reading thread

    ~Impl()
    {
        if (ownsMeasure)
            measure->abandon();
        close();
        swr_free(&remixer);
        av_channel_layout_uninit(&remixFrom);
        av_channel_layout_uninit(&layout);
    }

    void close()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        av_packet_free(&held);
        avcodec_free_context(&codec);
        if (input)
            input->closeContainer();
        format = nullptr;
        frameValid = false;
    }

    std::int64_t length() const { return measure->frames.load(); }

    [[noreturn]] void fail(AudioFileError::Kind kind, int code = 0)
    {
        throwIfStopped();
        throw AudioFileError(kind, path, code ? QString::fromStdString(FfmpegCommon::errorText(code)) : QString());
    }

    void throwIfStopped()
    {
        if (stop.stop_requested())
            throw AudioFileError(AudioFileError::Kind::cancelled, path);
    }

    void openFileOnce()
    {
        if (input)
            return;
        QString reason;
        input = FfmpegInput::openFile(pathBytes, stop, &reason);
        if (!input)
            throw AudioFileError(AudioFileError::Kind::cannotOpen, path, reason);
    }

    // Opens the container and the decoder, positioned at the start.
    void openStreams()
    {
        close();
        openFileOnce();
        int rc = input->openContainer(pathBytes, demuxer, tagBytes);
        if (rc < 0)
            fail(AudioFileError::Kind::cannotOpen, rc);
        format = input->format();
        dataStart = avio_tell(format->pb);
        rc = avformat_find_stream_info(format, nullptr);
        if (rc < 0)
            fail(AudioFileError::Kind::cannotOpen, rc);
        const AVCodec *decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0)
            fail(stream == AVERROR_DECODER_NOT_FOUND ? AudioFileError::Kind::noDecoder : AudioFileError::Kind::noAudioStream);
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        AVStream *st = format->streams[stream];
        timeBase = st->time_base;
        codec = avcodec_alloc_context3(decoder);
        if (!codec)
            fail(AudioFileError::Kind::noDecoder);
        rc = avcodec_parameters_to_context(codec, st->codecpar);
        if (rc < 0)
            fail(AudioFileError::Kind::noDecoder, rc);
        codec->pkt_timebase = st->time_base;
        rc = avcodec_open2(codec, decoder, nullptr);
        if (rc < 0)
            fail(AudioFileError::Kind::noDecoder, rc);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame)
            fail(AudioFileError::Kind::cannotOpen, AVERROR(ENOMEM));
        frameValid = false;
        demuxerDone = false;
        decoderDone = false;
        nextSample = 0;
        aligned = true;
        fromStart = true;
        input->restartSearch();
    }

    // Reads the next packet of the audio stream into `packet`; false at the end of the stream
    // (or of what the search for packets may read).
    bool readPacket()
    {
        if (held && held->data) {
            av_packet_move_ref(packet, held);
            return true;
        }
        const int rc = input->readPacket(packet, stream);
        // A demuxer that cannot find its next packet in what follows (ADTS frames followed by
        // junk) has come to the end of what it can read.
        if (rc == AVERROR_EOF || rc == AVERROR_INVALIDDATA)
            return false;
        if (rc < 0)
            fail(AudioFileError::Kind::readFailed, rc);
        return true;
    }

    // Whether another packet follows; it is kept for `readPacket` to hand out next.
    bool packetFollows()
    {
        if (!held)
            held = av_packet_alloc();
        if (!held)
            fail(AudioFileError::Kind::readFailed, AVERROR(ENOMEM));
        if (held->data)
            return true;
        if (!readPacket())
            return false;
        av_packet_move_ref(held, packet);
        return true;
    }

    // Decodes the next frame into `frame`. False at the end of the stream.
    bool decodeFrame()
    {
        for (;;) {
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                if (frame->nb_samples <= 0)
                    continue;
                frameIsSilence = false;
                return true;
            }
            if (rc == AVERROR_EOF) {
                decoderDone = true;
                return false;
            }
            if (rc != AVERROR(EAGAIN))
                fail(AudioFileError::Kind::readFailed, rc);
            if (demuxerDone) {
                decoderDone = true;
                return false;
            }
            if (!readPacket()) {
                demuxerDone = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            rc = avcodec_send_packet(codec, packet);
            // A damaged packet (or what lies between files joined end to end: the next
            // one's tag) is passed over, as every player does, and the frames around it
            // still play. Its time is kept as silence, so that the frames after it stay
            // where their timestamps and the packet count put them. What the decoder refuses
            // at the very end is what follows the audio (zeros padding the file): no time.
            if (rc == AVERROR_INVALIDDATA && silenceFor(packet)) {
                av_packet_unref(packet);
                if (!packetFollows()) {
                    av_frame_unref(frame);
                    demuxerDone = true;
                    avcodec_send_packet(codec, nullptr);
                    continue;
                }
                frameIsSilence = true;
                return true;
            }
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                av_packet_unref(packet);
                fail(AudioFileError::Kind::readFailed, rc);
            }
            av_packet_unref(packet);
        }
    }

    // Makes `frame` the silence that stands for a packet the decoder refused; false when the
    // packet does not say how long it is.
    bool silenceFor(const AVPacket *p)
    {
        size_t size = 0;
        if (p->duration <= 0 || av_packet_get_side_data(p, AV_PKT_DATA_SKIP_SAMPLES, &size))
            return false;
        const std::int64_t samples = av_rescale_q(p->duration, timeBase, AVRational{1, int(sampleRate)});
        if (samples <= 0 || samples > std::int64_t(sampleRate) * 10)
            return false;
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->nb_samples = int(samples);
        frame->sample_rate = int(sampleRate);
        if (av_channel_layout_copy(&frame->ch_layout, &layout) < 0 || av_frame_get_buffer(frame, 0) < 0) {
            av_frame_unref(frame);
            return false;
        }
        av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, channels, AV_SAMPLE_FMT_FLTP);
        frame->pts = p->pts;
        frame->best_effort_timestamp = p->pts;
        return true;
    }

    // Brings a frame with another channel count than the reader's into its layout, in
    // `remixed`: a single channel is copied to every channel at full level (as mono plays),
    // anything else goes through the resampling library's mixing matrix.
    void remixFrame()
    {
        remixing = frame->ch_layout.nb_channels != channels;
        if (!remixing)
            return;
        const int count = frame->nb_samples;
        remixed.resize(size_t(channels));
        for (auto &c : remixed)
            c.resize(size_t(count));
        if (frame->ch_layout.nb_channels == 1) {
            convertChannel(frame, 0, 1, 0, count, remixed[0].data());
            for (int c = 1; c < channels; ++c)
                std::copy(remixed[0].begin(), remixed[0].end(), remixed[size_t(c)].begin());
            return;
        }
        if (!remixer || remixFormat != frame->format || av_channel_layout_compare(&remixFrom, &frame->ch_layout) != 0) {
            swr_free(&remixer);
            av_channel_layout_uninit(&remixFrom);
            AVChannelLayout from = namedLayout(frame->ch_layout);
            // The rates are the same on both sides: nothing is resampled and nothing held back.
            const int rate = frame->sample_rate > 0 ? frame->sample_rate : int(sampleRate);
            if (swr_alloc_set_opts2(&remixer, &layout, AV_SAMPLE_FMT_FLTP, rate, &from, AVSampleFormat(frame->format),
                                    rate, 0, nullptr) < 0
                || swr_init(remixer) < 0) {
                av_channel_layout_uninit(&from);
                swr_free(&remixer);
                fail(AudioFileError::Kind::readFailed, AVERROR(EINVAL));
            }
            av_channel_layout_uninit(&from);
            av_channel_layout_copy(&remixFrom, &frame->ch_layout);
            remixFormat = frame->format;
        }
        std::vector<uint8_t *> out;
        for (auto &c : remixed)
            out.push_back(reinterpret_cast<uint8_t *>(c.data()));
        const int made = swr_convert(remixer, out.data(), count, const_cast<const uint8_t **>(frame->extended_data), count);
        if (made < 0)
            fail(AudioFileError::Kind::readFailed, made);
        for (auto &c : remixed)
            std::fill(c.begin() + made, c.end(), 0.0f);
    }

    std::int64_t samplesOf(std::int64_t pts) const
    {
        return av_rescale_q(pts - startPts, timeBase, AVRational{1, int(sampleRate)});
    }

    // Makes `frame` the frame that holds file frame `nextSample`, decoding as needed.
    bool ensureFrame()
    {
        while (!frameValid || frameOffset >= frame->nb_samples) {
            if (frameValid) {
                av_frame_unref(frame);
                frameValid = false;
            }
            if (decoderDone || !decodeFrame())
                return false;
            remixFrame();
            frameValid = true;
            frameOffset = 0;
            if (!aligned) {
                const std::int64_t pts = frame->best_effort_timestamp;
                if (pts == AV_NOPTS_VALUE)
                    return false;
                nextSample = samplesOf(pts);
                aligned = true;
                fromStart = false;
            }
        }
        return true;
    }

    // The stream ended at `position`, read from the start: that is its length.
    void endedAt(std::int64_t frames)
    {
        if (!measure->known.load())
            measure->settle(frames);
        else if (frames < measure->frames.load())
            measure->frames.store(frames);
    }

    // Hands out up to `frames` frames (or drops them when `channelsOut` is null). A known
    // length bounds what is handed out; an estimated one does not.
    std::int64_t deliver(float *const *channelsOut, std::int64_t frames)
    {
        if (measure->known.load())
            frames = std::min(frames, length() - position);
        if (frames <= 0)
            return 0;
        if (sound)
            return deliverSound(channelsOut, frames);
        std::int64_t done = 0;
        while (done < frames) {
            if (!ensureFrame()) {
                // The stream ended before the length it was measured at: what it holds is
                // the length.
                if (decoderDone && fromStart)
                    endedAt(position);
                break;
            }
            // Samples before the wanted position (after a seek) are dropped.
            if (nextSample < position) {
                const std::int64_t skip = std::min<std::int64_t>(position - nextSample, frame->nb_samples - frameOffset);
                frameOffset += int(skip);
                nextSample += skip;
                continue;
            }
            const int count = int(std::min<std::int64_t>(frames - done, frame->nb_samples - frameOffset));
            if (channelsOut && remixing) {
                for (int c = 0; c < channels; ++c)
                    std::copy_n(remixed[size_t(c)].data() + frameOffset, count, channelsOut[c] + done);
            } else if (channelsOut
                       && !(channels == 2
                            && convertPackedStereo(frame, frameOffset, count, channelsOut[0] + done, channelsOut[1] + done))) {
                for (int c = 0; c < channels; ++c)
                    convertChannel(frame, c, channels, frameOffset, count, channelsOut[c] + done);
            }
            frameOffset += count;
            nextSample += count;
            position += count;
            done += count;
        }
        return done;
    }

    std::int64_t deliverSound(float *const *channelsOut, std::int64_t frames)
    {
        std::vector<std::vector<float>> dropped;
        std::vector<float *> into;
        if (!channelsOut) {
            dropped.assign(size_t(channels), std::vector<float>(size_t(std::min<std::int64_t>(frames, 4096))));
            for (auto &c : dropped)
                into.push_back(c.data());
        }
        std::int64_t done = 0;
        while (done < frames) {
            throwIfStopped();
            std::int64_t got;
            if (channelsOut) {
                std::vector<float *> at;
                for (int c = 0; c < channels; ++c)
                    at.push_back(channelsOut[c] + done);
                got = sound->read(at.data(), frames - done);
            } else {
                got = sound->read(into.data(), std::min<std::int64_t>(frames - done, 4096));
            }
            position += got;
            done += got;
            if (got == 0) {
                // libsndfile lands exactly, so its end is the end wherever it was reached.
                endedAt(position);
                break;
            }
        }
        return done;
    }

    std::int64_t toSamples(std::int64_t ticks) const
    {
        return av_rescale_q(ticks, timeBase, AVRational{1, int(sampleRate)});
    }

    static std::int64_t skipAtEnd(const AVPacket *p)
    {
        size_t size = 0;
        const uint8_t *skip = av_packet_get_side_data(p, AV_PKT_DATA_SKIP_SAMPLES, &size);
        if (!skip || size < 10)
            return 0;
        std::uint32_t end = 0;
        std::memcpy(&end, skip + 4, 4);
        return end;
    }

    // The length that the file states in a form that can be checked against it; none when it
    // states none, or it does not fit. An MP4 sample table gives where the stream ends
    // (`*streamEnd`, in samples, the end trimming deducted), from which the length follows
    // once the first frame has been decoded.
    std::optional<std::int64_t> statedLength(std::optional<std::int64_t> *streamEnd)
    {
        AVStream *st = format->streams[stream];
        const AVCodecID id = st->codecpar->codec_id;
        const QByteArray container(format->iformat->name);
        const int fd = input->descriptor();
        const std::int64_t fileSize = input->size();
        if (FfmpegCommon::isPcm(id)) {
            if (format->duration_estimation_method != AVFMT_DURATION_FROM_STREAM || st->duration <= 0)
                return std::nullopt;
            // A header that promises more than the file holds belongs to a cut file.
            const int frameBytes = st->codecpar->block_align > 0
                ? st->codecpar->block_align
                : st->codecpar->ch_layout.nb_channels * av_get_bits_per_sample(id) / 8;
            std::int64_t stated = toSamples(st->duration);
            if (frameBytes > 0 && fileSize > dataStart)
                stated = std::min(stated, (fileSize - dataStart) / frameBytes);
            return stated;
        }
        if (id == AV_CODEC_ID_FLAC && container == "flac")
            return StreamFacts::flacLength(fd, tagBytes, fileSize);
        if (id == AV_CODEC_ID_MP3 && container == "mp3")
            return StreamFacts::mp3Length(fd, tagBytes, fileSize);
        if (container.contains("mp4") && streamEnd)
            *streamEnd = sampleTableEnd(fileSize);
        if (container == "ogg")
            return lastGranuleLength(st);
        return std::nullopt;
    }

    // An Ogg stream's length by the granule position of its last page, which the demuxer
    // takes for the stream's duration (less its start): only where that page belongs to the
    // stream that was opened, so not for a chain of streams, and only where the file can hold
    // it. Opus counts its pre-skip in the granule.
    std::optional<std::int64_t> lastGranuleLength(const AVStream *st)
    {
        if (format->duration_estimation_method != AVFMT_DURATION_FROM_STREAM || st->duration <= 0
            || !lastOggPageIsOfFirstStream(input->descriptor(), input->size()))
            return std::nullopt;
        const std::int64_t stated = toSamples(st->duration) - opusPreSkip(st->codecpar);
        if (stated <= 0 || stated / mostFramesPerByte > input->size())
            return std::nullopt;
        return stated;
    }

    // Where the stream of an MP4 ends by its sample table: the last sample's end less what the
    // decoder trims from it. Reads that one packet and comes back to the start. None when the
    // table does not cover the whole stream (a fragmented file) or points beyond the file.
    std::optional<std::int64_t> sampleTableEnd(std::int64_t fileSize)
    {
        AVStream *st = format->streams[stream];
        const int count = avformat_index_get_entries_count(st);
        if (count <= 0 || st->nb_frames != count)
            return std::nullopt;
        const AVIndexEntry *first = avformat_index_get_entry(st, 0);
        const AVIndexEntry *last = avformat_index_get_entry(st, count - 1);
        if (!first || !last || last->pos < 0 || last->pos + last->size > fileSize)
            return std::nullopt;
        const std::int64_t firstTimestamp = first->timestamp;
        const std::int64_t lastTimestamp = last->timestamp;
        std::optional<std::int64_t> end;
        if (av_seek_frame(format, stream, lastTimestamp, AVSEEK_FLAG_ANY) >= 0) {
            input->restartSearch();
            if (readPacket()) {
                if (packet->pts == lastTimestamp && packet->duration > 0)
                    end = toSamples(packet->pts + packet->duration) - skipAtEnd(packet);
                av_packet_unref(packet);
            }
        }
        input->restartSearch();
        if (av_seek_frame(format, stream, firstTimestamp, AVSEEK_FLAG_BACKWARD) < 0)
            openStreams();
        return end;
    }

    // The exact length by counting packets, for files that state none that can be believed.
    std::int64_t countLength()
    {
        AVStream *st = format->streams[stream];
        std::int64_t total = 0;
        std::int64_t trimmed = 0;
        // The durations the Ogg demuxer gives Vorbis packets fall short of what they decode to
        // at some page boundaries: Ogg is counted by decoding.
        bool durationsKnown = QByteArray(format->iformat->name) != "ogg";
        std::unique_ptr<AVPacket, void (*)(AVPacket *)> last(av_packet_alloc(), [](AVPacket *p) { av_packet_free(&p); });
        if (!last)
            fail(AudioFileError::Kind::readFailed, AVERROR(ENOMEM));
        for (int n = 0; durationsKnown; ++n) {
            if ((n & 255) == 0)
                throwIfStopped();
            if (!readPacket())
                break;
            if (packet->duration <= 0)
                durationsKnown = false;
            total += packet->duration;
            av_packet_unref(last.get());
            av_packet_ref(last.get(), packet);
            size_t size = 0;
            if (const uint8_t *skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size); skip && size >= 10) {
                std::uint32_t start = 0;
                std::uint32_t end = 0;
                std::memcpy(&start, skip, 4);
                std::memcpy(&end, skip + 4, 4);
                trimmed += std::int64_t(start) + std::int64_t(end);
            }
            av_packet_unref(packet);
        }
        // A last packet the decoder refuses is what follows the audio, which reading passes
        // over without time.
        if (durationsKnown && last->data && avcodec_send_packet(codec, last.get()) == AVERROR_INVALIDDATA)
            total -= last->duration;
        if (durationsKnown)
            return std::max<std::int64_t>(0, av_rescale_q(total, st->time_base, AVRational{1, int(sampleRate)}) - trimmed);

        // Some packets did not say how long they are: count by decoding.
        openStreams();
        std::int64_t frames = 0;
        for (int n = 0; decodeFrame(); ++n) {
            if ((n & 255) == 0)
                throwIfStopped();
            frames += frame->nb_samples;
            av_frame_unref(frame);
        }
        return frames;
    }

    // Decodes the first frame, takes its timestamp for the start of the file and keeps it as
    // the frame to hand out first. False when the stream holds no frame at all.
    bool decodeFirstFrame()
    {
        startPts = 0;
        position = 0;
        if (!decodeFrame())
            return false;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
            startPts = frame->best_effort_timestamp;
        remixFrame();
        frameValid = true;
        frameOffset = 0;
        nextSample = 0;
        return true;
    }

    // Whether the decoder turns the stream's packets into sound: some frame within the first
    // `packetSearchBytes` of packets decodes. A stream the decoder refuses packet by packet
    // (a depth it does not handle) plays as nothing but silence.
    bool decodesSomething()
    {
        std::int64_t tried = 0;
        while (tried < FfmpegInput::packetSearchBytes) {
            throwIfStopped();
            if (!readPacket())
                return false;
            tried += packet->size;
            int rc = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA)
                return false;
            while ((rc = avcodec_receive_frame(codec, frame)) == 0) {
                const bool sound = frame->nb_samples > 0;
                av_frame_unref(frame);
                if (sound)
                    return true;
            }
        }
        return false;
    }

    // Drops the decoded samples before `target`, decoding on as needed; false when the stream
    // ends first.
    bool decodeTo(std::int64_t target)
    {
        while (ensureFrame()) {
            const std::int64_t skip = std::min<std::int64_t>(target - nextSample, frame->nb_samples - frameOffset);
            if (skip <= 0)
                return true;
            frameOffset += int(skip);
            nextSample += skip;
        }
        return false;
    }

    void restartAtBeginning()
    {
        openStreams();
        position = 0;
    }

    void seek(std::int64_t target)
    {
        target = std::clamp<std::int64_t>(target, 0, length());
        if (target == position)
            return;
        if (sound) {
            throwIfStopped();
            // libsndfile lands on the frame in PCM and FLAC, but in Ogg (as of 1.2) it may
            // land hundreds of frames off: there the only exact way is to decode through,
            // from the start when the target lies behind.
            if (sound->facts().containerName == u"ogg") {
                if (target < position) {
                    std::unique_ptr<SoundFileInput> again = SoundFileInput::open(pathBytes);
                    if (!again)
                        fail(AudioFileError::Kind::readFailed);
                    sound = std::move(again);
                    position = 0;
                }
                deliver(nullptr, target - position);
                return;
            }
            if (!sound->seek(target))
                fail(AudioFileError::Kind::readFailed);
            position = target;
            return;
        }
        // Short steps forward decode through; there is nothing to gain from a seek.
        if (target > position && target - position < std::int64_t(sampleRate)) {
            deliver(nullptr, target - position);
            return;
        }
        // Start decoding a little before the target, so that decoders that carry state from
        // frame to frame (bit reservoir, overlapping windows) are settled when it arrives.
        const std::int64_t preroll = std::int64_t(sampleRate / 2);
        if (target <= preroll) {
            restartAtBeginning();
            deliver(nullptr, target);
            return;
        }
        const std::int64_t ts = startPts + av_rescale_q(target - preroll, AVRational{1, int(sampleRate)}, timeBase);
        const int rc = av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD);
        input->restartSearch();
        if (rc >= 0) {
            avcodec_flush_buffers(codec);
            if (held)
                av_packet_unref(held);
            av_frame_unref(frame);
            frameValid = false;
            demuxerDone = false;
            decoderDone = false;
            aligned = false;
            position = target;
            // Landing past the target (an estimating seek) is caught by the frame's own
            // timestamp, and timestamps that start again part way (a chained Ogg) by the
            // stream ending before the target; then the only exact way is from the start.
            if (ensureFrame() && nextSample <= target && decodeTo(target))
                return;
        }
        throwIfStopped();
        restartAtBeginning();
        deliver(nullptr, target);
    }

    // A reader of the same file for counting or reading beside this one, trusting what was
    // measured; nothing is opened yet.
    std::unique_ptr<Impl> sibling(std::stop_token siblingStop) const
    {
        auto impl = std::make_unique<Impl>();
        impl->path = path;
        impl->pathBytes = pathBytes;
        impl->stop = std::move(siblingStop);
        impl->tagBytes = tagBytes;
        impl->demuxer = demuxer;
        impl->measure = measure;
        impl->sampleRate = sampleRate;
        impl->channels = channels;
        av_channel_layout_copy(&impl->layout, &layout);
        impl->fileFormat = fileFormat;
        impl->startPts = startPts;
        return impl;
    }

    // The format of a file opened through libsndfile.
    void takeSound(std::unique_ptr<SoundFileInput> input)
    {
        close();
        sound = std::move(input);
        const SoundFileInput::Facts &facts = sound->facts();
        sampleRate = facts.sampleRate;
        channels = facts.channelCount;
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, channels);
        fileFormat = FileFormat{};
        fileFormat.sampleRate = facts.sampleRate;
        fileFormat.channelCount = facts.channelCount;
        fileFormat.codecName = facts.codecName;
        fileFormat.containerName = facts.containerName;
        fileFormat.isLossless = facts.isLossless;
        fileFormat.bitsPerSample = facts.isLossless ? facts.bitsPerSample : 0;
        position = 0;
    }

    // Opens the file through FFmpeg, measures what it states and decodes its first frame.
    // The length is known afterwards when the file states it; else `estimate` holds the
    // container's estimate.
    void openDecoding(std::int64_t &estimate)
    {
        openFileOnce();
        if (const std::int64_t tags = StreamFacts::leadingTagBytes(input->descriptor()); tags > 0 && tags < input->size()) {
            tagBytes = tags;
            demuxer = demuxerAfterTags(input->descriptor(), tags, pathBytes);
        }
        openStreams();

        const AVCodecParameters *par = format->streams[stream]->codecpar;
        sampleRate = codec->sample_rate;
        channels = codec->ch_layout.nb_channels;
        if (sampleRate <= 0 || channels <= 0)
            fail(AudioFileError::Kind::noAudioStream);
        av_channel_layout_uninit(&layout);
        layout = namedLayout(codec->ch_layout);

        FileFormat &ff = fileFormat;
        ff.sampleRate = par->sample_rate;
        ff.channelCount = par->ch_layout.nb_channels;
        ff.codecName = QString::fromLatin1(codec->codec->name);
        ff.containerName = QString::fromLatin1(format->iformat->name);
        const AVCodecDescriptor *descriptor = avcodec_descriptor_get(par->codec_id);
        ff.isLossless = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS);
        ff.bitsPerSample = par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample : par->bits_per_coded_sample;
        if (!ff.isLossless)
            ff.bitsPerSample = 0;
        ff.bitRate = par->bit_rate > 0 ? par->bit_rate : format->bit_rate;

        std::optional<std::int64_t> streamEnd;
        std::optional<std::int64_t> stated = statedLength(&streamEnd);
        if (!stated && !streamEnd && format->duration > 0)
            estimate = av_rescale(format->duration, std::int64_t(sampleRate), AV_TIME_BASE);
        if (!decodeFirstFrame()) {
            // A file that states it holds no frames, or PCM without a packet (a header
            // without data), is empty, not unreadable.
            if (stated == std::int64_t(0) || FfmpegCommon::isPcm(par->codec_id)) {
                measure->settle(0);
                return;
            }
            fail(AudioFileError::Kind::noAudioStream);
        }
        if (frameIsSilence) {
            // The first packet was refused: the file plays only if a later one decodes.
            auto probe = sibling(stop);
            probe->openStreams();
            if (!probe->decodesSomething())
                fail(AudioFileError::Kind::noDecoder);
        }
        if (streamEnd)
            stated = std::max<std::int64_t>(0, *streamEnd - toSamples(startPts));
        if (stated)
            measure->settle(*stated);
        estimate = std::max<std::int64_t>(estimate, frame->nb_samples);
    }
};

AudioFileReader::AudioFileReader(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

AudioFileReader::~AudioFileReader() = default;

std::unique_ptr<AudioFileReader> AudioFileReader::open(const QString &path, std::stop_token stop)
{
    return openWith(path, std::move(stop), true, nullptr);
}

std::unique_ptr<AudioFileReader> AudioFileReader::openForPlayback(const QString &path, std::stop_token stop,
                                                                   std::function<void()> lengthKnown)
{
    return openWith(path, std::move(stop), false, std::move(lengthKnown));
}

std::unique_ptr<AudioFileReader> AudioFileReader::openWith(const QString &path, std::stop_token stop, bool countNow,
                                                           std::function<void()> lengthKnown)
{
    FfmpegCommon::silenceLog();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->pathBytes = LocalPath::encode(path);
    impl->stop = std::move(stop);
    impl->ownsMeasure = true;
    impl->throwIfStopped();

    std::int64_t estimate = 0;
    try {
        impl->openDecoding(estimate);
    } catch (const AudioFileError &error) {
        if (error.kind() == AudioFileError::Kind::cancelled)
            throw;
        // What FFmpeg cannot read may still be read by libsndfile.
        std::unique_ptr<SoundFileInput> input = SoundFileInput::open(impl->pathBytes);
        if (!input)
            throw;
        impl->takeSound(std::move(input));
        impl->measure->settle(impl->sound->facts().frames);
    }

    Measure &measure = *impl->measure;
    if (!measure.known.load()) {
        measure.frames.store(estimate);
        if (countNow) {
            auto counter = impl->sibling(impl->stop);
            counter->openStreams();
            measure.settle(counter->countLength());
        } else {
            // Counted on a thread that nobody waits for: the reader's end stops it (between
            // two packets, or in its next read), and it reports only while the reader lives.
            measure.report = std::move(lengthKnown);
            auto counter = impl->sibling(measure.counting.get_token());
            std::thread([counter = std::move(counter)]() mutable {
                try {
                    counter->openStreams();
                    const std::int64_t frames = counter->countLength();
                    counter->throwIfStopped();
                    counter->measure->settle(frames);
                } catch (const AudioFileError &) {
                    // Unreadable on the way: the reading itself finds the end.
                }
                counter.reset();
            }).detach();
        }
    }
    return std::unique_ptr<AudioFileReader>(new AudioFileReader(std::move(impl)));
}

std::unique_ptr<AudioFileReader> AudioFileReader::openAnother() const
{
    {
        std::lock_guard guard(d->lentLock);
        if (d->lent)
            return std::unique_ptr<AudioFileReader>(new AudioFileReader(std::move(d->lent)));
    }
    auto impl = d->sibling(d->stop);
    if (d->sound) {
        std::unique_ptr<SoundFileInput> input = SoundFileInput::open(d->pathBytes);
        const bool same = input && input->facts().sampleRate == int(d->sampleRate) && input->facts().channelCount == d->channels;
        if (!same)
            throw AudioFileError(AudioFileError::Kind::readFailed, d->path, QStringLiteral("the file has changed"));
        impl->sound = std::move(input);
        return std::unique_ptr<AudioFileReader>(new AudioFileReader(std::move(impl)));
    }
    impl->openStreams();
    // A file replaced under the same name since `open` is not the file that was measured.
    if (impl->codec->sample_rate != int(impl->sampleRate) || impl->codec->ch_layout.nb_channels != impl->channels)
        throw AudioFileError(AudioFileError::Kind::readFailed, d->path, QStringLiteral("the file has changed"));
    return std::unique_ptr<AudioFileReader>(new AudioFileReader(std::move(impl)));
}

const QString &AudioFileReader::path() const { return d->path; }
double AudioFileReader::sampleRate() const { return d->sampleRate; }
int AudioFileReader::channelCount() const { return d->channels; }
const AudioFileReader::FileFormat &AudioFileReader::fileFormat() const { return d->fileFormat; }
std::int64_t AudioFileReader::length() const { return d->length(); }
bool AudioFileReader::isLengthKnown() const { return d->measure->known.load(); }
std::int64_t AudioFileReader::framePosition() const { return d->position; }

void AudioFileReader::lendStreamsToNextOpen()
{
    if (d->sound || !d->format || d->streamsLent)
        return;
    auto own = d->sibling(d->stop);
    // The count of a length the file does not state ends with this reader, not the lent one.
    own->ownsMeasure = std::exchange(d->ownsMeasure, false);
    own->streamsLent = true;
    own->lent = std::move(d);
    d = std::move(own);
}

void AudioFileReader::reopenLentStreams()
{
    if (!d->streamsLent)
        return;
    d->openStreams();
    d->streamsLent = false;
}

void AudioFileReader::setFramePosition(std::int64_t frame)
{
    reopenLentStreams();
    d->seek(frame);
}

std::int64_t AudioFileReader::read(float *const *channels, std::int64_t frames)
{
    if (frames <= 0)
        return 0;
    reopenLentStreams();
    return d->deliver(channels, frames);
}

std::int64_t AudioFileReader::read(std::vector<std::vector<float>> &channels, std::int64_t frames)
{
    channels.resize(size_t(d->channels));
    std::vector<float *> pointers;
    for (auto &c : channels) {
        c.resize(size_t(std::max<std::int64_t>(frames, 0)));
        pointers.push_back(c.data());
    }
    const std::int64_t n = read(pointers.data(), frames);
    for (auto &c : channels)
        c.resize(size_t(n));
    return n;
}

} // namespace moravel
