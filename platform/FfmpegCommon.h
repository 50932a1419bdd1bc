#pragma once
// What the platform pieces built on FFmpeg share. For platform sources only: it brings in FFmpeg's
// headers.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <string>

namespace moravel::FfmpegCommon {

// Plain linear PCM: the audio codecs before the first ADPCM one.
inline bool isPcm(AVCodecID id)
{
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// FFmpeg's own words for an error code.
inline std::string errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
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
