#pragma once
// The reference decoder of the benchmarks: libavformat and libavcodec in a plain loop, in the
// same process, every frame converted to planar float as the program's reader hands it out.
// For the benchmark programs that link FFmpeg themselves.
#include <QFile>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <vector>

namespace moravel::Bench {

// Decodes the whole file, handing each frame's planar float samples to `use(planes, frames)`;
// returns the frames decoded, -1 when the file cannot be opened.
template<typename Use>
std::int64_t decodeWithLibav(const QString &path, Use &&use)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(format, nullptr);
    const AVCodec *decoder = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0) {
        avformat_close_input(&format);
        return -1;
    }
    AVCodecContext *codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    codec->pkt_timebase = format->streams[stream]->time_base;
    avcodec_open2(codec, decoder, nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    SwrContext *swr = nullptr;
    std::vector<std::vector<float>> planes;
    std::vector<const float *> pointers;
    std::int64_t frames = 0;
    const auto take = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            if (!swr) {
                swr_alloc_set_opts2(&swr, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
                swr_init(swr);
                planes.assign(size_t(frame->ch_layout.nb_channels), {});
            }
            std::vector<uint8_t *> out;
            pointers.clear();
            for (auto &p : planes) {
                p.resize(size_t(frame->nb_samples));
                out.push_back(reinterpret_cast<uint8_t *>(p.data()));
                pointers.push_back(p.data());
            }
            const int n = swr_convert(swr, out.data(), frame->nb_samples, const_cast<const uint8_t **>(frame->extended_data),
                                      frame->nb_samples);
            if (n > 0) {
                use(pointers.data(), n);
                frames += n;
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
            take();
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    take();
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

inline std::int64_t decodeWithLibav(const QString &path)
{
    return decodeWithLibav(path, [](const float *const *, int) {});
}

} // namespace moravel::Bench
