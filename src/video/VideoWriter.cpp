/*
 * Encodes BGR0 pictures and mono float samples into a WebM, MP4 or Matroska file through FFmpeg.
 * The constructor opens both encoders, then a hidden temporary file beside the target, and writes
 * the header. Frame converts a picture to the encoder's pixel layout and encodes it at once, while
 * Sound collects samples until they fill an encoder frame; both end in Send and Drain, which hand
 * the packets to the muxer. Finish has to come last: it empties the encoders, writes the trailer
 * and renames the file to its final name. A writer destroyed before that deletes the temporary
 * file.
 */
#include "video/VideoWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace video {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast matters: std::tolower is undefined for a negative char, which bytes above 127 are
    // where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg reports failure as a negative code; zero and positive results, such as a count of
// converted samples, pass.
void Check(int code, const std::string& what) {
    if (code < 0) throw EVideoError(what + ": " + AvError(code));
}

// What a format needs from FFmpeg. Encoders are looked up by name, so one that the FFmpeg library
// was built without makes the constructor throw.
struct TFormatInfo {
    const char* Muxer;
    const char* VideoCodec;
    AVPixelFormat Pixels;
    const char* SoundCodec;
};

TFormatInfo Info(TFormat format) {
    switch (format) {
        case TFormat::WebM: return {"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, "libopus"};
        case TFormat::Mp4: return {"mp4", "libx264", AV_PIX_FMT_YUV420P, "aac"};
        case TFormat::Matroska: return {"matroska", "ffv1", AV_PIX_FMT_BGR0, "pcm_f32le"};
    }
    return {};
}

// The encoders' own options: fast enough to write a clip in a fraction of its length on a
// small machine, at a quality where the game's flat colours and sharp edges stay clean.
void SetVideoOptions(TFormat format, AVCodecContext* c) {
    switch (format) {
        case TFormat::WebM:
            av_opt_set(c->priv_data, "deadline", "realtime", 0);
            av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
            av_opt_set_int(c->priv_data, "crf", 24, 0);
            av_opt_set_int(c->priv_data, "row-mt", 1, 0);
            // With the rate at 0, libvpx aims at the constant quality given by crf; otherwise the
            // rate would act as a ceiling on it.
            c->bit_rate = 0;
            break;
        case TFormat::Mp4:
            av_opt_set(c->priv_data, "preset", "veryfast", 0);
            av_opt_set(c->priv_data, "crf", "17", 0);
            break;
        case TFormat::Matroska: av_opt_set_int(c->priv_data, "context", 1, 0); break;
    }
}

}  // namespace

// The writer's FFmpeg objects, freed with it. Outside the unnamed namespace: the writer's state
// holds them.
struct TCodecDeleter {
    // The parameter is the deleter's own copy of the pointer, so it is that copy which FFmpeg's
    // free function sets to null.
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TFrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct TPacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using TCodecPtr = std::unique_ptr<AVCodecContext, TCodecDeleter>;
using TFramePtr = std::unique_ptr<AVFrame, TFrameDeleter>;
using TPacketPtr = std::unique_ptr<AVPacket, TPacketDeleter>;

namespace {

TFramePtr NewFrame() {
    TFramePtr frame(av_frame_alloc());
    if (!frame) throw EVideoError("out of memory");
    return frame;
}

}  // namespace

// The case of the extension does not matter: "a.WEBM" is WebM. A name that is only ".mp4" has no
// extension for std::filesystem and gives nullopt.
std::optional<TFormat> FormatOf(std::string_view path) {
    const std::string extension = Lower(std::filesystem::path(path).extension().string());
    if (extension == ".webm") return TFormat::WebM;
    if (extension == ".mp4") return TFormat::Mp4;
    if (extension == ".mkv") return TFormat::Matroska;
    return std::nullopt;
}

std::string FormatHelp() {
    return "  .webm  VP9 video and Opus sound\n"
           "  .mp4   H.264 video and AAC sound\n"
           "  .mkv   FFV1 video and 32-bit float sound: lossless, and large\n";
}

// Everything that must be released lives here, not in locals of the constructor. The state is
// complete before the constructor's body runs, so a throw halfway through still frees what was
// made and removes the temporary file.
struct TVideoWriter::TState {
    TVideoSettings Settings;
    std::string Path;
    std::string TempPath;
    bool TempMade = false;
    AVFormatContext* Out = nullptr;
    TCodecPtr Video;
    TCodecPtr Audio;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    SwsContext* Scaler = nullptr;
    // For frames of another size.
    SwsContext* Resizer = nullptr;
    SwrContext* Resampler = nullptr;
    TFramePtr Picture;
    // One packet serves both encoders: av_interleaved_write_frame takes over its contents and
    // leaves it blank for the next receive.
    TPacketPtr Packet;
    // The encoded frame's size: the given one, made even where colour is stored at half
    // resolution, with the last row or column repeated into it.
    int CodedWidth = 0;
    int CodedHeight = 0;
    std::vector<std::uint8_t> Padded;
    std::vector<std::uint8_t> Black;
    // Mono samples not encoded yet; between calls of Sound fewer than one encoder frame remain.
    std::vector<float> Pending;
    // The number of pictures encoded, and so the timestamp of the next one in units of 1/Fps
    // seconds.
    std::int64_t Frames = 0;
    // The same for sound, counted in samples of 1/Rate seconds.
    std::int64_t SoundFrames = 0;
    bool Finished = false;

    // The output is closed before its context is freed, since the context holds the only pointer
    // to it. The temporary file goes unless Finish got as far as the rename.
    ~TState() {
        sws_freeContext(Scaler);
        sws_freeContext(Resizer);
        swr_free(&Resampler);
        if (Out) {
            if (Out->pb) avio_closep(&Out->pb);
            avformat_free_context(Out);
        }
        if (TempMade && !Finished) std::remove(TempPath.c_str());
    }

    void Drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int got = avcodec_receive_packet(codec, Packet.get());
            // Neither is a failure: EAGAIN means that the encoder wants more input first, EOF that
            // it has given its last packet after a null frame.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            Check(got, "cannot encode");
            // The encoder counts in its own units, but the muxer may have chosen others when the
            // header was written. With 1/50 s in the encoder and 1/1000 s in the stream, timestamp
            // 3 becomes 60.
            av_packet_rescale_ts(Packet.get(), codec->time_base, stream->time_base);
            Packet->stream_index = stream->index;
            Check(av_interleaved_write_frame(Out, Packet.get()), "cannot write " + Path);
        }
    }

    // A null frame tells the encoder that no more input follows, and Drain then fetches what it
    // held back. Draining after each send keeps the encoder ready to accept the next frame.
    void Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        Check(avcodec_send_frame(codec, frame), "cannot encode");
        Drain(codec, stream);
    }

    // Encodes the first `count` pending samples, so at least that many must be there. The
    // resampler changes only the sample format; the rate is the same on both sides, so `count`
    // samples go in and come out.
    void SendSound(std::size_t count) {
        TFramePtr frame = NewFrame();
        frame->format = Audio->sample_fmt;
        frame->nb_samples = static_cast<int>(count);
        Check(av_channel_layout_copy(&frame->ch_layout, &Audio->ch_layout), "sound layout");
        frame->sample_rate = Audio->sample_rate;
        Check(av_frame_get_buffer(frame.get(), 0), "out of memory");
        const auto* in = reinterpret_cast<const std::uint8_t*>(Pending.data());
        const int converted =
            swr_convert(Resampler, frame->data, frame->nb_samples, &in, static_cast<int>(count));
        Check(converted, "cannot convert the sound");
        frame->pts = SoundFrames;
        SoundFrames += static_cast<std::int64_t>(count);
        Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(count));
        Send(Audio.get(), AudioStream, frame.get());
    }

    // Whole encoder frames of what is pending; with `all`, the rest too.
    void FlushSound(bool all) {
        // Encoders such as PCM accept any length and report a frame size of 0; they get blocks of
        // 1024. With 2500 samples pending, two blocks go out and 452 samples wait.
        const auto size =
            static_cast<std::size_t>(Audio->frame_size > 0 ? Audio->frame_size : 1024);
        while (Pending.size() >= size) SendSound(size);
        // A short frame is accepted only as the last one, so this is for Finish alone.
        if (all && !Pending.empty()) SendSound(Pending.size());
    }
};

// The file is made only after the encoders, the scaler and the resampler are ready, so settings
// they refuse leave nothing on disk.
TVideoWriter::TVideoWriter(const std::string& path, const TVideoSettings& settings)
    : S_(std::make_unique<TState>()) {
    TState& s = *S_;
    s.Settings = settings;
    s.Path = path;
    if (settings.Width < 1 || settings.Height < 1) throw EVideoError("the frame is empty");
    if (settings.Fps < 1 || settings.Rate < 1) throw EVideoError("no frames or no sound");
    const TFormatInfo info = Info(settings.Format);
    // This level applies to FFmpeg in the whole process, not to this writer alone.
    av_log_set_level(AV_LOG_ERROR);

    const bool halfColour = info.Pixels == AV_PIX_FMT_YUV420P;
    // Rounds up to an even size: 5 becomes 6, and 6 stays 6.
    s.CodedWidth = halfColour ? (settings.Width + 1) / 2 * 2 : settings.Width;
    s.CodedHeight = halfColour ? (settings.Height + 1) / 2 * 2 : settings.Height;

    // The muxer is named outright because the temporary file's name does not end in the format's
    // extension.
    Check(avformat_alloc_output_context2(&s.Out, nullptr, info.Muxer, nullptr),
          "no muxer for " + std::string(info.Muxer));

    const AVCodec* videoCodec = avcodec_find_encoder_by_name(info.VideoCodec);
    const AVCodec* soundCodec = avcodec_find_encoder_by_name(info.SoundCodec);
    if (!videoCodec) throw EVideoError(std::string("no encoder ") + info.VideoCodec);
    if (!soundCodec) throw EVideoError(std::string("no encoder ") + info.SoundCodec);

    s.Video.reset(avcodec_alloc_context3(videoCodec));
    s.Audio.reset(avcodec_alloc_context3(soundCodec));
    s.Packet.reset(av_packet_alloc());
    if (!s.Video || !s.Audio || !s.Packet) throw EVideoError("out of memory");

    AVCodecContext* v = s.Video.get();
    v->width = s.CodedWidth;
    v->height = s.CodedHeight;
    v->time_base = AVRational{1, settings.Fps};
    v->framerate = AVRational{settings.Fps, 1};
    v->pix_fmt = info.Pixels;
    // A key frame comes at least every two seconds, which bounds how far a player must decode when
    // seeking.
    v->gop_size = settings.Fps * 2;
    v->thread_count = settings.Threads;
    if (halfColour) {
        // swscale converts to BT.601 colours in limited range by default; these tags tell players
        // to convert back the same way.
        v->colorspace = AVCOL_SPC_BT470BG;
        v->color_range = AVCOL_RANGE_MPEG;
    }
    // Such containers keep the codec's headers once, in the file's own header. The flag has to be
    // set before the encoder is opened.
    if (s.Out->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    SetVideoOptions(settings.Format, v);
    Check(avcodec_open2(v, videoCodec, nullptr), std::string("cannot open ") + info.VideoCodec);

    AVCodecContext* a = s.Audio.get();
    a->sample_rate = settings.Rate;
    av_channel_layout_default(&a->ch_layout, 1);
    a->sample_fmt = soundCodec->sample_fmts ? soundCodec->sample_fmts[0] : AV_SAMPLE_FMT_FLT;
    // Prefers a float format, interleaved or planar, over the encoder's first one, as the samples
    // arrive as floats. A list of S16 and FLT gives FLT.
    for (const AVSampleFormat* f = soundCodec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_FLTP) a->sample_fmt = *f;
    a->time_base = AVRational{1, settings.Rate};
    a->bit_rate = settings.Format == TFormat::Matroska ? 0 : 128000;
    if (s.Out->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(a, soundCodec, nullptr), std::string("cannot open ") + info.SoundCodec);

    s.VideoStream = avformat_new_stream(s.Out, nullptr);
    s.AudioStream = avformat_new_stream(s.Out, nullptr);
    if (!s.VideoStream || !s.AudioStream) throw EVideoError("out of memory");
    // Copied only now, because opening an encoder fills in its headers and frame size.
    Check(avcodec_parameters_from_context(s.VideoStream->codecpar, v), "video parameters");
    Check(avcodec_parameters_from_context(s.AudioStream->codecpar, a), "sound parameters");
    s.VideoStream->time_base = v->time_base;
    s.VideoStream->avg_frame_rate = v->framerate;
    s.AudioStream->time_base = a->time_base;

    // Source and target have the same size, so this context only converts the pixel format.
    s.Scaler = sws_getContext(s.CodedWidth, s.CodedHeight, AV_PIX_FMT_BGR0, s.CodedWidth,
                              s.CodedHeight, info.Pixels, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.Scaler) throw EVideoError("cannot convert the pixels");
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    Check(swr_alloc_set_opts2(&s.Resampler, &a->ch_layout, a->sample_fmt, a->sample_rate, &mono,
                              AV_SAMPLE_FMT_FLT, settings.Rate, 0, nullptr),
          "cannot convert the sound");
    Check(swr_init(s.Resampler), "cannot convert the sound");

    s.Picture = NewFrame();
    s.Picture->format = info.Pixels;
    s.Picture->width = s.CodedWidth;
    s.Picture->height = s.CodedHeight;
    Check(av_frame_get_buffer(s.Picture.get(), 0), "out of memory");

    // The temporary file beside the final one, so that the rename stays on one file system.
    const std::filesystem::path target(path);
    std::string name = target.filename().string();
    name.insert(0, 1, '.');
    // mkstemp replaces the six X in place with a unique ending; "clip.mp4" becomes ".clip.mp4."
    // and six characters.
    name.append(".XXXXXX");
    std::string pattern = (target.parent_path() / name).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        const int code = errno;
        throw EVideoError("cannot write " + path + ": " + std::strerror(code));
    }
    // mkstemp makes the file for its owner alone; the clip gets what a new file gets.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // file gets mode 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    s.TempPath = pattern;
    s.TempMade = true;
    // The muxer opens the file again by its name to move the index to the front.
    s.Out->url = av_strdup(s.TempPath.c_str());
    if (!s.Out->url) throw EVideoError("out of memory");
    Check(avio_open(&s.Out->pb, s.TempPath.c_str(), AVIO_FLAG_WRITE), "cannot write " + path);
    AVDictionary* options = nullptr;
    // A clip for the web starts playing before it is all loaded.
    if (settings.Format == TFormat::Mp4) av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(s.Out, &options);
    // Freed before the check, which may throw.
    av_dict_free(&options);
    Check(header, "cannot write " + path);
}

TVideoWriter::~TVideoWriter() = default;

// Each call adds exactly one picture of 1/Fps seconds, whatever its size, so the video keeps its
// pace. `pixels` holds four bytes per pixel, with `stride` bytes from one row to the next.
void TVideoWriter::Frame(const std::uint8_t* pixels, std::ptrdiff_t stride, int width, int height) {
    TState& s = *S_;
    // The encoder may still hold a reference to the last picture's buffer; in that case the
    // picture gets a new one instead of overwriting it.
    Check(av_frame_make_writable(s.Picture.get()), "out of memory");
    // An empty picture becomes a black one, and `pixels` is not read.
    if (width < 1 || height < 1) {
        s.Black.assign(static_cast<std::size_t>(s.CodedWidth) * 4 * s.CodedHeight, 0);
        const std::uint8_t* black = s.Black.data();
        const int row[1] = {s.CodedWidth * 4};
        sws_scale(s.Scaler, &black, row, 0, s.CodedHeight, s.Picture->data, s.Picture->linesize);
        s.Picture->pts = s.Frames++;
        s.Send(s.Video.get(), s.VideoStream, s.Picture.get());
        return;
    }
    const int strides[1] = {static_cast<int>(stride)};
    if (width != s.Settings.Width || height != s.Settings.Height) {
        // The context is reused while the size stays the same and replaced when it changes. It
        // scales straight to the coded size, so these frames need no padding.
        s.Resizer = sws_getCachedContext(s.Resizer, width, height, AV_PIX_FMT_BGR0, s.CodedWidth,
                                         s.CodedHeight, s.Video->pix_fmt, SWS_BICUBIC, nullptr,
                                         nullptr, nullptr);
        if (!s.Resizer) throw EVideoError("cannot scale the frame");
        sws_scale(s.Resizer, &pixels, strides, 0, height, s.Picture->data, s.Picture->linesize);
        s.Picture->pts = s.Frames++;
        s.Send(s.Video.get(), s.VideoStream, s.Picture.get());
        return;
    }
    if (s.CodedWidth != width || s.CodedHeight != height) {
        const std::size_t row = static_cast<std::size_t>(s.CodedWidth) * 4;
        s.Padded.resize(row * static_cast<std::size_t>(s.CodedHeight));
        for (int y = 0; y < s.CodedHeight; ++y) {
            // A 5 x 3 picture is coded as 6 x 4: row 3 repeats row 2, and in each row pixel 5
            // repeats pixel 4. One pixel is enough, since rounding adds at most one column.
            const std::uint8_t* from = pixels + std::min(y, height - 1) * stride;
            std::uint8_t* to = s.Padded.data() + static_cast<std::size_t>(y) * row;
            std::memcpy(to, from, static_cast<std::size_t>(width) * 4);
            if (s.CodedWidth > width) std::memcpy(to + width * 4, to + (width - 1) * 4, 4);
        }
        pixels = s.Padded.data();
        stride = static_cast<std::ptrdiff_t>(row);
    }
    const int padded[1] = {static_cast<int>(stride)};
    sws_scale(s.Scaler, &pixels, padded, 0, s.CodedHeight, s.Picture->data, s.Picture->linesize);
    s.Picture->pts = s.Frames++;
    s.Send(s.Video.get(), s.VideoStream, s.Picture.get());
}

void TVideoWriter::Sound(std::span<const float> samples) {
    TState& s = *S_;
    s.Pending.insert(s.Pending.end(), samples.begin(), samples.end());
    s.FlushSound(false);
}

// The rest of the sound goes first, as an encoder takes no frames after the null one. The trailer
// follows the last packets of both streams, and closing reports a failed final write before the
// rename can replace an earlier clip. If a step throws, Finished stays false and the destructor
// deletes the temporary file.
void TVideoWriter::Finish() {
    TState& s = *S_;
    s.FlushSound(true);
    s.Send(s.Video.get(), s.VideoStream, nullptr);
    s.Send(s.Audio.get(), s.AudioStream, nullptr);
    Check(av_write_trailer(s.Out), "cannot write " + s.Path);
    Check(avio_closep(&s.Out->pb), "cannot write " + s.Path);
    std::error_code ec;
    std::filesystem::rename(s.TempPath, s.Path, ec);
    if (ec) throw EVideoError("cannot write " + s.Path + ": " + ec.message());
    s.Finished = true;
}

std::int64_t TVideoWriter::Frames() const { return S_->Frames; }
const TVideoSettings& TVideoWriter::Settings() const { return S_->Settings; }
const std::string& TVideoWriter::TempPath() const { return S_->TempPath; }

}  // namespace video
