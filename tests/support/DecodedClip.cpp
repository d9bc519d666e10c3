/*
 * Decodes the best video and the best audio stream of a media file in one pass over its packets.
 * Stream facts are copied first; then each packet goes to the decoder of its stream, and the
 * frames that come out are converted at once, pictures for the sink and sound for the result. A
 * null packet to each decoder at the end brings out the frames it still holds. Failures that are
 * checked become exceptions carrying FFmpeg's own text.
 */
#include "support/DecodedClip.h"

#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace support {

namespace {

// FFmpeg reports errors as negative codes. Zero and positive values pass, so a stream index or a
// sample count can be checked here as well as a plain status.
void Check(int code, const char* what) {
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

// Owns one codec context. avcodec_free_context accepts a null context, so destruction is fine when
// Open was never called or threw early.
struct TDecoder {
    AVCodecContext* Context = nullptr;
    ~TDecoder() { avcodec_free_context(&Context); }
    void Open(const AVStream* stream) {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) throw std::runtime_error("no decoder");
        Context = avcodec_alloc_context3(codec);
        Check(avcodec_parameters_to_context(Context, stream->codecpar), "parameters");
        // Must be set before avcodec_open2, which sets up the codec's threading.
        Context->thread_count = 1;
        Check(avcodec_open2(Context, codec, nullptr), "open decoder");
    }
};

}  // namespace

TDecodedClip DecodeClip(const std::string& path, const TFrameSink& sink) {
    AVFormatContext* in = nullptr;
    Check(avformat_open_input(&in, path.c_str(), nullptr, nullptr), "open");
    // Made only after the open succeeded, and declared before the decoders, so the input is closed
    // after they are freed, also when a later check throws.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closer(
        in, [](AVFormatContext* c) { avformat_close_input(&c); });
    // Reads ahead into the file to fill in stream parameters that a header may leave out; the
    // codec and frame rate fields below rely on it.
    Check(avformat_find_stream_info(in, nullptr), "stream info");
    const int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    Check(v, "no video stream");
    Check(a, "no sound stream");
    TDecoder video, audio;
    video.Open(in->streams[v]);
    audio.Open(in->streams[a]);

    TDecodedClip clip;
    clip.VideoCodec = avcodec_get_name(in->streams[v]->codecpar->codec_id);
    clip.SoundCodec = avcodec_get_name(in->streams[a]->codecpar->codec_id);
    clip.Width = in->streams[v]->codecpar->width;
    clip.Height = in->streams[v]->codecpar->height;
    clip.FpsNum = in->streams[v]->avg_frame_rate.num;
    clip.FpsDen = in->streams[v]->avg_frame_rate.den;
    clip.DurationUs = in->duration;
    clip.Rate = in->streams[a]->codecpar->sample_rate;

    // Both converters are made from the first decoded frame, whose size and format are then known.
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    std::vector<std::uint8_t> pixels;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Takes out every frame the decoder has ready, since one packet may yield none or several. The
    // loop ends when the decoder wants more input or is fully flushed. The one frame is reused, as
    // each receive releases its previous contents.
    const auto drain = [&](AVCodecContext* c) {
        while (avcodec_receive_frame(c, frame) == 0) {
            if (c == video.Context) {
                // Four bytes a pixel and no padding: a 34 × 18 frame has a stride of 136 and takes
                // 2448 bytes.
                const int stride = frame->width * 4;
                pixels.resize(static_cast<std::size_t>(stride) * frame->height);
                // Returns the same scaler while size and format stay the same, and replaces it
                // when they change. Source and target sizes are equal, so only the pixel format is
                // converted.
                scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                              static_cast<AVPixelFormat>(frame->format),
                                              frame->width, frame->height, AV_PIX_FMT_BGR0,
                                              SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                              nullptr, nullptr, nullptr);
                std::uint8_t* out[1] = {pixels.data()};
                const int outStride[1] = {stride};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, out, outStride);
                // The buffer is overwritten by the next frame, so a sink must copy what it keeps.
                // Indexes start at 0, and frames are counted even without a sink.
                if (sink) sink(clip.Frames, pixels.data(), stride);
                ++clip.Frames;
            } else {
                if (!resampler) {
                    AVChannelLayout mono;
                    av_channel_layout_default(&mono, 1);
                    // The rate is the same on both sides, so only the channels and the sample
                    // format change, and the output needs no more room than nb_samples.
                    Check(swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT,
                                              frame->sample_rate, &frame->ch_layout,
                                              static_cast<AVSampleFormat>(frame->format),
                                              frame->sample_rate, 0, nullptr),
                          "resampler");
                    Check(swr_init(resampler), "resampler");
                }
                // Grows the sound by the most the frame can give, then trims to what was written:
                // with 2048 samples held and a frame of 1024, it is resized to 3072 and cut to
                // 2048 + got.
                const std::size_t at = clip.Sound.size();
                clip.Sound.resize(at + static_cast<std::size_t>(frame->nb_samples));
                auto* out = reinterpret_cast<std::uint8_t*>(clip.Sound.data() + at);
                const int got = swr_convert(resampler, &out, frame->nb_samples,
                                            const_cast<const std::uint8_t**>(frame->extended_data),
                                            frame->nb_samples);
                Check(got, "convert");
                clip.Sound.resize(at + static_cast<std::size_t>(got));
            }
        }
    };
    while (av_read_frame(in, packet) >= 0) {
        // Packets of other streams, such as subtitles, get no decoder and are dropped.
        AVCodecContext* c = packet->stream_index == v   ? video.Context
                            : packet->stream_index == a ? audio.Context
                                                        : nullptr;
        if (c) {
            Check(avcodec_send_packet(c, packet), "decode");
            drain(c);
        }
        // Releases the packet's data, also for skipped packets, before the next read reuses it.
        av_packet_unref(packet);
    }
    // A null packet starts the flush. Decoders may hold frames back for reordering, and without
    // this the last ones would be missing from the count.
    avcodec_send_packet(video.Context, nullptr);
    drain(video.Context);
    avcodec_send_packet(audio.Context, nullptr);
    drain(audio.Context);
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(scaler);
    swr_free(&resampler);
    return clip;
}

}  // namespace support
