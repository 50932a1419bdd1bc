#include "platform/AudioFileReader.h"

#include "platform/FfmpegCommon.h"
#include "platform/MediaInput.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

namespace moravel {

AudioFileError::AudioFileError(Kind kind, QString path, QString detail)
    : m_kind(kind)
    , m_path(std::move(path))
    , m_detail(std::move(detail))
{
    static const char *const names[] = {"cannot open", "no audio stream", "no decoder", "read failed"};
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

} // namespace

struct AudioFileReader::Impl {
    QString path;
    QByteArray pathBytes;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    std::int64_t startPts = 0; // the timestamp of the first frame a full read delivers

    double sampleRate = 0;
    int channels = 0;
    FileFormat fileFormat;
    std::int64_t length = 0;

    // The decoded frame being handed out, and which file frame its next sample is.
    int frameOffset = 0;
    bool frameValid = false;
    std::int64_t nextSample = 0; // the file frame that frame[frameOffset] stands for
    bool aligned = true;         // false after a seek until a decoded frame tells where it is
    bool demuxerDone = false;
    bool decoderDone = false;
    std::int64_t position = 0;

    ~Impl() { close(); }

    void close()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        MediaInput::close(&format);
        frameValid = false;
    }

    [[noreturn]] void fail(AudioFileError::Kind kind, int code = 0)
    {
        throw AudioFileError(kind, path, code ? QString::fromStdString(FfmpegCommon::errorText(code)) : QString());
    }

    // Opens the container and the decoder, positioned at the start.
    void openStreams()
    {
        close();
        int rc = MediaInput::open(&format, pathBytes, nullptr);
        if (rc < 0)
            fail(AudioFileError::Kind::cannotOpen, rc);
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
                // A damaged packet is passed over, as every player does; the frames around
                // it still play.
                if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet);
                    fail(AudioFileError::Kind::readFailed, rc);
                }
            }
            av_packet_unref(packet);
        }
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
            frameValid = true;
            frameOffset = 0;
            if (!aligned) {
                const std::int64_t pts = frame->best_effort_timestamp;
                if (pts == AV_NOPTS_VALUE)
                    return false;
                nextSample = samplesOf(pts);
                aligned = true;
            }
        }
        return true;
    }

    // Hands out up to `frames` frames (or drops them when `channelsOut` is null).
    std::int64_t deliver(float *const *channelsOut, std::int64_t frames)
    {
        std::int64_t done = 0;
        frames = std::min(frames, length - position);
        while (done < frames) {
            if (!ensureFrame())
                break;
            // Samples before the wanted position (after a seek) are dropped.
            if (nextSample < position) {
                const std::int64_t skip = std::min<std::int64_t>(position - nextSample, frame->nb_samples - frameOffset);
                frameOffset += int(skip);
                nextSample += skip;
                continue;
            }
            const int count = int(std::min<std::int64_t>(frames - done, frame->nb_samples - frameOffset));
            if (channelsOut) {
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

    // The exact length: counted from the packets unless the container states it exactly.
    std::int64_t countLength()
    {
        AVStream *st = format->streams[stream];
        const AVCodecID id = st->codecpar->codec_id;
        const bool exactHeader = format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM
            && (FfmpegCommon::isPcm(id) || id == AV_CODEC_ID_FLAC) && st->duration > 0;
        if (exactHeader)
            return av_rescale_q(st->duration, st->time_base, AVRational{1, int(sampleRate)});

        std::int64_t total = 0;
        std::int64_t trimmed = 0;
        bool durationsKnown = true;
        AVPacket *p = av_packet_alloc();
        for (;;) {
            const int rc = av_read_frame(format, p);
            if (rc < 0)
                break;
            if (p->stream_index == stream) {
                if (p->duration <= 0)
                    durationsKnown = false;
                total += p->duration;
                size_t size = 0;
                if (const uint8_t *skip = av_packet_get_side_data(p, AV_PKT_DATA_SKIP_SAMPLES, &size); skip && size >= 10) {
                    std::uint32_t start = 0;
                    std::uint32_t end = 0;
                    std::memcpy(&start, skip, 4);
                    std::memcpy(&end, skip + 4, 4);
                    trimmed += std::int64_t(start) + std::int64_t(end);
                }
            }
            av_packet_unref(p);
        }
        av_packet_free(&p);
        if (durationsKnown)
            return std::max<std::int64_t>(0, av_rescale_q(total, st->time_base, AVRational{1, int(sampleRate)}) - trimmed);

        // Some packets did not say how long they are: count by decoding.
        openStreams();
        std::int64_t frames = 0;
        while (decodeFrame()) {
            frames += frame->nb_samples;
            av_frame_unref(frame);
        }
        return frames;
    }

    // The timestamp of the first frame a full read delivers.
    void findStartPts()
    {
        startPts = 0;
        if (decodeFrame()) {
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                startPts = frame->best_effort_timestamp;
            av_frame_unref(frame);
        }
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
            // timestamp; then the only exact way is from the start.
            if (ensureFrame() && nextSample <= target)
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

std::unique_ptr<AudioFileReader> AudioFileReader::open(const QString &path)
{
    FfmpegCommon::silenceLog();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->pathBytes = QFile::encodeName(path);
    impl->openStreams();

    const AVCodecParameters *par = impl->format->streams[impl->stream]->codecpar;
    impl->sampleRate = impl->codec->sample_rate;
    impl->channels = impl->codec->ch_layout.nb_channels;
    if (impl->sampleRate <= 0 || impl->channels <= 0)
        throw AudioFileError(AudioFileError::Kind::noAudioStream, path);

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

    impl->length = impl->countLength();
    impl->openStreams();
    impl->findStartPts();
    impl->openStreams();
    return std::unique_ptr<AudioFileReader>(new AudioFileReader(std::move(impl)));
}

std::unique_ptr<AudioFileReader> AudioFileReader::openAnother() const
{
    auto impl = std::make_unique<Impl>();
    impl->path = d->path;
    impl->pathBytes = d->pathBytes;
    impl->sampleRate = d->sampleRate;
    impl->channels = d->channels;
    impl->fileFormat = d->fileFormat;
    impl->length = d->length;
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
