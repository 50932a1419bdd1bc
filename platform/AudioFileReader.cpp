#include "platform/AudioFileReader.h"

#include "platform/FfmpegCommon.h"
#include "platform/FileDescriptor.h"
#include "platform/LocalPath.h"
#include "platform/ReadAt.h"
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
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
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

} // namespace

struct AudioFileReader::Impl {
    QString path;
    QByteArray pathBytes;
    std::stop_token stop;
    // Leading ID3v2 tags are stepped over before the decoding library sees the file: parsing
    // thousands of tag frames costs it time that grows with their square, and the tags are
    // read elsewhere.
    std::int64_t tagBytes = 0;
    const AVInputFormat *demuxer = nullptr;

    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    std::int64_t startPts = 0;  // the timestamp of the first frame a full read delivers
    std::int64_t dataStart = 0; // where the demuxer stood after reading the container's header

    double sampleRate = 0;
    int channels = 0;
    AVChannelLayout layout{}; // what every decoded frame is handed out in
    FileFormat fileFormat;
    std::atomic<std::int64_t> length = 0;

    // A decoded frame in another layout, converted to `layout`.
    SwrContext *remixer = nullptr;
    AVChannelLayout remixFrom{};
    int remixFormat = -1;
    std::vector<std::vector<float>> remixed;
    bool remixing = false;

    // The decoded frame being handed out, and which file frame its next sample is.
    int frameOffset = 0;
    bool frameValid = false;
    std::int64_t nextSample = 0; // the file frame that frame[frameOffset] stands for
    bool aligned = true;         // false after a seek until a decoded frame tells where it is
    bool fromStart = true;       // the position was counted from the start, not taken from a timestamp
    bool demuxerDone = false;
    bool decoderDone = false;
    std::int64_t position = 0;

    ~Impl()
    {
        close();
        swr_free(&remixer);
        av_channel_layout_uninit(&remixFrom);
        av_channel_layout_uninit(&layout);
    }

    void close()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        frameValid = false;
    }

    [[noreturn]] void fail(AudioFileError::Kind kind, int code = 0)
    {
        throw AudioFileError(kind, path, code ? QString::fromStdString(FfmpegCommon::errorText(code)) : QString());
    }

    void throwIfStopped()
    {
        if (stop.stop_requested())
            fail(AudioFileError::Kind::cancelled);
    }

    // Opens the container and the decoder, positioned at the start.
    void openStreams()
    {
        close();
        AVDictionary *options = nullptr;
        if (tagBytes > 0)
            av_dict_set_int(&options, "skip_initial_bytes", tagBytes, 0);
        int rc = avformat_open_input(&format, pathBytes.constData(), demuxer, &options);
        av_dict_free(&options);
        if (rc < 0)
            fail(AudioFileError::Kind::cannotOpen, rc);
        dataStart = format->pb ? avio_tell(format->pb) : 0;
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
    }

    // Decodes the next frame into `frame`. False at the end of the stream.
    bool decodeFrame()
    {
        for (;;) {
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                if (frame->nb_samples <= 0)
                    continue;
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
            rc = av_read_frame(format, packet);
            if (rc == AVERROR_EOF) {
                demuxerDone = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (rc < 0)
                fail(AudioFileError::Kind::readFailed, rc);
            if (packet->stream_index == stream) {
                rc = avcodec_send_packet(codec, packet);
                // A damaged packet (or what lies between files joined end to end: the next
                // one's tag) is passed over, as every player does, and the frames around it
                // still play. Its time is kept as silence, so that the frames after it stay
                // where their timestamps and the packet count put them.
                if (rc == AVERROR_INVALIDDATA && silenceFor(packet)) {
                    av_packet_unref(packet);
                    return true;
                }
                if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet);
                    fail(AudioFileError::Kind::readFailed, rc);
                }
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

    // Hands out up to `frames` frames (or drops them when `channelsOut` is null).
    std::int64_t deliver(float *const *channelsOut, std::int64_t frames)
    {
        std::int64_t done = 0;
        frames = std::min(frames, length.load() - position);
        while (done < frames) {
            if (!ensureFrame()) {
                // The stream ended before the length it was measured at: what it holds is
                // the length.
                if (decoderDone && fromStart)
                    length = position;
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
    std::optional<std::int64_t> statedLength(int fd, std::int64_t fileSize, std::optional<std::int64_t> *streamEnd)
    {
        AVStream *st = format->streams[stream];
        const AVCodecID id = st->codecpar->codec_id;
        const QByteArray container(format->iformat->name);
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
        return std::nullopt;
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
            while (av_read_frame(format, packet) >= 0) {
                const bool ours = packet->stream_index == stream;
                if (ours && packet->pts == lastTimestamp && packet->duration > 0)
                    end = toSamples(packet->pts + packet->duration) - skipAtEnd(packet);
                av_packet_unref(packet);
                if (ours)
                    break;
            }
        }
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
        bool durationsKnown = true;
        for (int n = 0;; ++n) {
            if ((n & 255) == 0)
                throwIfStopped();
            const int rc = av_read_frame(format, packet);
            if (rc < 0)
                break;
            if (packet->stream_index == stream) {
                if (packet->duration <= 0)
                    durationsKnown = false;
                total += packet->duration;
                size_t size = 0;
                if (const uint8_t *skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size); skip && size >= 10) {
                    std::uint32_t start = 0;
                    std::uint32_t end = 0;
                    std::memcpy(&start, skip, 4);
                    std::memcpy(&end, skip + 4, 4);
                    trimmed += std::int64_t(start) + std::int64_t(end);
                }
            }
            av_packet_unref(packet);
        }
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
    // the frame to hand out first.
    void decodeFirstFrame()
    {
        startPts = 0;
        position = 0;
        if (decodeFrame()) {
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                startPts = frame->best_effort_timestamp;
            remixFrame();
            frameValid = true;
            frameOffset = 0;
            nextSample = 0;
        }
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
        target = std::clamp<std::int64_t>(target, 0, length);
        if (target == position)
            return;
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
        if (rc >= 0) {
            avcodec_flush_buffers(codec);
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
        restartAtBeginning();
        deliver(nullptr, target);
    }
};

AudioFileReader::AudioFileReader(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

AudioFileReader::~AudioFileReader() = default;

std::unique_ptr<AudioFileReader> AudioFileReader::open(const QString &path, std::stop_token stop)
{
    FfmpegCommon::silenceLog();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->pathBytes = LocalPath::encode(path);
    impl->stop = std::move(stop);
    impl->throwIfStopped();

    // The file's own bytes are read beside the decoding library: its leading tags and the
    // lengths its headers state.
    int opened;
    do
        opened = ::open(impl->pathBytes.constData(), O_RDONLY | O_CLOEXEC);
    while (opened < 0 && errno == EINTR);
    FileDescriptor fd(opened);
    struct stat st {};
    if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0)
        throw AudioFileError(AudioFileError::Kind::cannotOpen, path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        throw AudioFileError(AudioFileError::Kind::cannotOpen, path, QStringLiteral("not a file"));
    const std::int64_t fileSize = st.st_size;
    if (const std::int64_t tags = StreamFacts::leadingTagBytes(fd.get()); tags > 0 && tags < fileSize) {
        impl->tagBytes = tags;
        impl->demuxer = demuxerAfterTags(fd.get(), tags, impl->pathBytes);
    }
    impl->openStreams();

    const AVCodecParameters *par = impl->format->streams[impl->stream]->codecpar;
    impl->sampleRate = impl->codec->sample_rate;
    impl->channels = impl->codec->ch_layout.nb_channels;
    if (impl->sampleRate <= 0 || impl->channels <= 0)
        throw AudioFileError(AudioFileError::Kind::noAudioStream, path);
    impl->layout = namedLayout(impl->codec->ch_layout);

    FileFormat &ff = impl->fileFormat;
    ff.sampleRate = par->sample_rate;
    ff.channelCount = par->ch_layout.nb_channels;
    ff.codecName = QString::fromLatin1(impl->codec->codec->name);
    ff.containerName = QString::fromLatin1(impl->format->iformat->name);
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(par->codec_id);
    ff.isLossless = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS);
    ff.bitsPerSample = par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample : par->bits_per_coded_sample;
    if (!ff.isLossless)
        ff.bitsPerSample = 0;
    ff.bitRate = par->bit_rate > 0 ? par->bit_rate : impl->format->bit_rate;

    std::optional<std::int64_t> streamEnd;
    std::optional<std::int64_t> stated = impl->statedLength(fd.get(), fileSize, &streamEnd);
    fd.reset();
    if (!stated && !streamEnd) {
        impl->length = impl->countLength();
        impl->openStreams();
    }
    impl->decodeFirstFrame();
    if (streamEnd)
        stated = std::max<std::int64_t>(0, *streamEnd - impl->toSamples(impl->startPts));
    if (stated)
        impl->length = *stated;
    return std::unique_ptr<AudioFileReader>(new AudioFileReader(std::move(impl)));
}

std::unique_ptr<AudioFileReader> AudioFileReader::openAnother() const
{
    auto impl = std::make_unique<Impl>();
    impl->path = d->path;
    impl->pathBytes = d->pathBytes;
    impl->tagBytes = d->tagBytes;
    impl->demuxer = d->demuxer;
    impl->sampleRate = d->sampleRate;
    impl->channels = d->channels;
    av_channel_layout_copy(&impl->layout, &d->layout);
    impl->fileFormat = d->fileFormat;
    impl->length = d->length.load();
    impl->startPts = d->startPts;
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
std::int64_t AudioFileReader::length() const { return d->length; }
std::int64_t AudioFileReader::framePosition() const { return d->position; }

void AudioFileReader::setFramePosition(std::int64_t frame)
{
    d->seek(frame);
}

std::int64_t AudioFileReader::read(float *const *channels, std::int64_t frames)
{
    if (frames <= 0)
        return 0;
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
