#pragma once
// What the readers built on FFmpeg share. For platform sources only: it brings in FFmpeg's
// headers.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace moravel::FfmpegCommon {

// Plain linear PCM: the audio codecs before the first ADPCM one.
inline bool isPcm(AVCodecID id)
{
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// The program keeps no log; the decoder's own complaints about damaged input would only
// clutter the terminal. Done once per process, whoever asks first.
inline void silenceLog()
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
}

} // namespace moravel::FfmpegCommon
