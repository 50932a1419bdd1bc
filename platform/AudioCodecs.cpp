/*
 * Checks a fixed table of container types against the demuxers and decoders that FFmpeg has
 * available, and returns the codes of those it can both open and decode, in table order.
 */
#include "platform/AudioCodecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <initializer_list>

namespace moravel::AudioCodecs {

namespace {
struct Container {
    std::uint32_t code;
    const char *demuxer;
    // Does not own its elements: they live only as long as the table in readableFileTypes().
    std::initializer_list<AVCodecID> decoders;
};
} // namespace

QList<std::uint32_t> readableFileTypes()
{
    const Container containers[] = {
        {fourCC("MPG3"), "mp3", {AV_CODEC_ID_MP3}},
        {fourCC("m4af"), "mov", {AV_CODEC_ID_AAC, AV_CODEC_ID_ALAC}},
        {fourCC("adts"), "aac", {AV_CODEC_ID_AAC}},
        {fourCC("WAVE"), "wav", {AV_CODEC_ID_PCM_S16LE}},
        {fourCC("AIFF"), "aiff", {AV_CODEC_ID_PCM_S16BE}},
        {fourCC("AIFC"), "aiff", {AV_CODEC_ID_PCM_S16BE}},
        {fourCC("flac"), "flac", {AV_CODEC_ID_FLAC}},
        {fourCC("caff"), "caf", {AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_ALAC}},
        {fourCC("Oggf"), "ogg", {AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS}},
    };
    QList<std::uint32_t> codes;
    for (const Container &c : containers) {
        if (!av_find_input_format(c.demuxer))
            continue;
        for (AVCodecID id : c.decoders) {
            // One decoder is enough, and the break keeps a code from being added twice: 'm4af'
            // appears once even with both AAC and ALAC present.
            if (avcodec_find_decoder(id)) {
                codes.append(c.code);
                break;
            }
        }
    }
    return codes;
}

} // namespace moravel::AudioCodecs
