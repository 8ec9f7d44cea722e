// Test tooling: movies of solid-colour frames with a sine tone, written with
// FFmpeg's own encoders (MPEG-4 video, 16-bit PCM sound, AVI container).
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include "../plat_audio.h"
#include "../plat_movie.h"
#include "movie_codec.h"

namespace {

// Writes a short test film whose solid colour changes once a second, with a sine tone beside it
// when one is asked for. PlatWriteTestMovie opens the encoders and their streams, writes the
// header, then makes pictures and sound blocks in time order and passes them to Encode, which
// writes out the packets. At the end both encoders are drained before the trailer is written.
// Writer owns the contexts throughout, so an early return releases them.
constexpr int kToneRate = 44100;
constexpr int kToneSamplesPerFrame = 1024;
constexpr f64 kToneAmplitude = 0.3;

struct Writer {
    AVFormatContext* Out = nullptr;
    AVCodecContext* Video = nullptr;
    AVCodecContext* Sound = nullptr;
    AVStream* VideoStream = nullptr;
    AVStream* SoundStream = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    bool Opened = false;
    ~Writer()
    {
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        avcodec_free_context(&Video);
        avcodec_free_context(&Sound);
        if (Out) {
            // Only a file that avio_open opened is closed, and before the context that points to
            // it is freed.
            if (Opened) avio_closep(&Out->pb);
            avformat_free_context(Out);
        }
    }
};

// Sends a frame (null: the end) and writes every packet that comes out.
bool Encode(Writer& w, AVCodecContext* c, AVStream* s, const AVFrame* f)
{
    if (avcodec_send_frame(c, f) < 0) return false;
    for (;;) {
        int r = avcodec_receive_packet(c, w.Packet);
        // EAGAIN means the encoder wants another frame, EOF that the drain is complete; both are
        // success.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // Writing the header may change a stream's time base, so the packet's times are converted:
        // 3 in units of 1/25 becomes 6 in units of 1/50.
        av_packet_rescale_ts(w.Packet, c->time_base, s->time_base);
        w.Packet->stream_index = s->index;
        if (av_interleaved_write_frame(w.Out, w.Packet) < 0) return false;
    }
}

AVCodecContext* OpenEncoder(AVCodecID id, const std::function<void(AVCodecContext*)>& setup, AVFormatContext* out)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    // The settings and the header flag must be in place before the encoder is opened, which reads
    // them.
    setup(c);
    if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Freeing also nulls c, so a failed open returns null.
    if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
    return c;
}

void FillColour(AVFrame* f, u32 rgb)
{
    f64 r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // BT.601 limited range, as the decoder turns it back.
    u8 y = u8(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
    // The weights cancel for greys, leaving both chroma values at 128. Pure red, 0xFF0000, gives y
    // 82, cb 90 and cr 240.
    u8 cb = u8(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
    u8 cr = u8(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
    for (int row = 0; row < f->height; ++row) std::fill_n(f->data[0] + row * f->linesize[0], f->width, y);
    // Chroma has half the size each way, rounded up: a picture 5 wide has 3 chroma samples in a
    // row.
    for (int row = 0; row < (f->height + 1) / 2; ++row) {
        std::fill_n(f->data[1] + row * f->linesize[1], (f->width + 1) / 2, cb);
        std::fill_n(f->data[2] + row * f->linesize[2], (f->width + 1) / 2, cr);
    }
}

} // namespace

bool PlatWriteTestMovie(const std::string& path, const PlatMovieSpec& movie)
{
    // Fps is a divisor and the colour count a modulus further down, so neither may be zero.
    if (!movie.Width || !movie.Height || !movie.Fps || movie.Colours.empty()) return false;
    Writer w;
    if (avformat_alloc_output_context2(&w.Out, nullptr, "avi", path.c_str()) < 0 || !w.Out) return false;
    int fps = int(movie.Fps);
    w.Video = OpenEncoder(
        AV_CODEC_ID_MPEG4,
        [&](AVCodecContext* c) {
            c->width = int(movie.Width);
            c->height = int(movie.Height);
            // One tick is one frame, so a frame's timestamp is simply its number.
            c->time_base = AVRational{1, fps};
            c->framerate = AVRational{fps, 1};
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            c->gop_size = fps;
            c->bit_rate = 400000;
        },
        w.Out);
    if (!w.Video) return false;
    w.VideoStream = avformat_new_stream(w.Out, nullptr);
    if (!w.VideoStream || avcodec_parameters_from_context(w.VideoStream->codecpar, w.Video) < 0) return false;
    w.VideoStream->time_base = w.Video->time_base;
    if (movie.ToneHz > 0) {
        w.Sound = OpenEncoder(
            AV_CODEC_ID_PCM_S16LE,
            [](AVCodecContext* c) {
                c->sample_fmt = AV_SAMPLE_FMT_S16;
                c->sample_rate = kToneRate;
                c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
                c->time_base = AVRational{1, kToneRate};
            },
            w.Out);
        if (!w.Sound) return false;
        w.SoundStream = avformat_new_stream(w.Out, nullptr);
        if (!w.SoundStream || avcodec_parameters_from_context(w.SoundStream->codecpar, w.Sound) < 0) return false;
        w.SoundStream->time_base = w.Sound->time_base;
    }
    if (avio_open(&w.Out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    w.Opened = true;
    if (avformat_write_header(w.Out, nullptr) < 0) return false;
    w.Frame = av_frame_alloc();
    w.Packet = av_packet_alloc();
    if (!w.Frame || !w.Packet) return false;

    i64 frames = i64(std::lround(movie.Seconds * fps));
    i64 samples = i64(std::lround(movie.Seconds * kToneRate));
    i64 videoAt = 0, soundAt = 0;
    AVFrame* v = av_frame_alloc();
    AVFrame* a = av_frame_alloc();
    bool ok = v && a;
    if (ok) {
        v->format = AV_PIX_FMT_YUV420P;
        v->width = int(movie.Width);
        v->height = int(movie.Height);
        ok = av_frame_get_buffer(v, 0) >= 0;
    }
    // Interleaved in time: the earlier of the two streams goes next.
    while (ok && (videoAt < frames || (w.Sound && soundAt < samples))) {
        // Compares videoAt / fps with soundAt / kToneRate by cross-multiplying, which avoids
        // rounding. At 25 fps, frame 1 stands at 44100: one sound block reaches 25600 and two
        // reach 51200, so two blocks go between frames 0 and 1. A tie goes to the video, and a
        // stream that has run out leaves the turn to the other.
        bool videoNext = !w.Sound || soundAt >= samples ||
                         (videoAt < frames && videoAt * kToneRate <= soundAt * i64(fps));
        if (videoNext) {
            // The encoder may still hold the last picture's buffer; this gives v its own copy if
            // so.
            ok = av_frame_make_writable(v) >= 0;
            // At 25 fps frames 0 to 24 show the first colour; after the last colour the list
            // starts again.
            size_t second = size_t(videoAt / fps);
            FillColour(v, movie.Colours[second % movie.Colours.size()]);
            v->pts = videoAt++;
            ok = ok && Encode(w, w.Video, w.VideoStream, v);
            continue;
        }
        // Each block gets a new buffer, as the encoder may keep a reference to the one before.
        av_frame_unref(a);
        a->format = AV_SAMPLE_FMT_S16;
        a->sample_rate = kToneRate;
        a->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        // The last block takes what is left: 44100 samples make 43 full blocks and one of 68.
        a->nb_samples = int(std::min<i64>(kToneSamplesPerFrame, samples - soundAt));
        ok = av_frame_get_buffer(a, 0) >= 0;
        if (!ok) break;
        auto* s = reinterpret_cast<i16*>(a->data[0]);
        for (int i = 0; i < a->nb_samples; ++i) {
            // Time counts from the start of the movie, not of the block, so the wave runs on
            // without a click between blocks.
            f64 t = f64(soundAt + i) / kToneRate;
            // The peak is about 9830, well inside the range of i16.
            i16 x = i16(std::lround(std::sin(2 * M_PI * movie.ToneHz * t) * kToneAmplitude * 32767));
            s[2 * i] = s[2 * i + 1] = x;
        }
        a->pts = soundAt;
        soundAt += a->nb_samples;
        ok = Encode(w, w.Sound, w.SoundStream, a);
    }
    av_frame_free(&v);
    av_frame_free(&a);
    // Packets the encoders held back must reach the file before the trailer closes it.
    ok = ok && Encode(w, w.Video, w.VideoStream, nullptr);
    if (ok && w.Sound) ok = Encode(w, w.Sound, w.SoundStream, nullptr);
    return ok && av_write_trailer(w.Out) >= 0;
}
