// A stream of a movie file through FFmpeg, and the sound track as a decoder
// of the mixer.
#include "movie_codec.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#include <vector>

#include "../plat_audio.h"

// Pulls one chosen stream of a media file through FFmpeg, and turns a sound stream into float
// stereo at the mixer's rate. Open must succeed before Next or Rewind, which work on the contexts
// it sets up. Next moves packets from the demuxer to the decoder until a frame comes out, and its
// two end flags keep the finished input apart from the finished decoder. The sound decoder sits on
// top: Read empties Pending, and Refill fills it again from Next through the resampler. A rewind
// has to reset both layers.
MovieStream::~MovieStream()
{
    av_frame_free(&Frame);
    av_packet_free(&Packet);
    avcodec_free_context(&Codec);
    if (Format) avformat_close_input(&Format);
}

bool MovieStream::Open(const std::string& path, AVMediaType type)
{
    if (avformat_open_input(&Format, path.c_str(), nullptr, nullptr) < 0) {
        Format = nullptr;
        return false;
    }
    if (avformat_find_stream_info(Format, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    Index = av_find_best_stream(Format, type, -1, -1, &codec, 0);
    if (Index < 0 || !codec) return false;
    // The demuxer may then skip the other streams' packets; Next still checks the index of what it
    // gets.
    for (unsigned i = 0; i < Format->nb_streams; ++i)
        if (int(i) != Index) Format->streams[i]->discard = AVDISCARD_ALL;
    Codec = avcodec_alloc_context3(codec);
    if (!Codec || avcodec_parameters_to_context(Codec, Stream()->codecpar) < 0) return false;
    Codec->pkt_timebase = Stream()->time_base;
    // The same pixels on every machine, whatever its vector units.
    Codec->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(Codec, codec, nullptr) < 0) return false;
    Packet = av_packet_alloc();
    Frame = av_frame_alloc();
    return Packet && Frame;
}

bool MovieStream::Next()
{
    while (!Ended) {
        // Asked before a new packet is read, since one packet can give several frames or none.
        int r = avcodec_receive_frame(Codec, Frame);
        if (r == 0) return true;
        if (r == AVERROR_EOF || (r != AVERROR(EAGAIN))) {
            Ended = true;
            break;
        }
        if (InputEnded) {
            Ended = true; // drained and nothing more came
            break;
        }
        r = av_read_frame(Format, Packet);
        // A read error counts as the end of the input too. The null packet starts the drain, so
        // frames the decoder held back still come out.
        if (r < 0) {
            InputEnded = true;
            avcodec_send_packet(Codec, nullptr);
            continue;
        }
        if (Packet->stream_index == Index) avcodec_send_packet(Codec, Packet);
        av_packet_unref(Packet);
    }
    return false;
}

bool MovieStream::Rewind()
{
    // If the seek in the stream fails, the whole file is tried, taking any position it can reach
    // around 0.
    if (av_seek_frame(Format, Index, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(Format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    // A drained decoder takes no more packets until it is flushed.
    avcodec_flush_buffers(Codec);
    InputEnded = Ended = false;
    return true;
}

namespace {

struct MovieSound : AudioDecoder {
    MovieStream S;
    SwrContext* Swr = nullptr;
    std::vector<f32> Pending; // converted frames not yet read
    size_t PendingAt = 0;     // in frames
    bool Flushed = false;

    ~MovieSound() override { swr_free(&Swr); }

    bool MakeResampler()
    {
        // Starting from a fresh context drops samples the old one still held, which would
        // otherwise sound after a rewind.
        swr_free(&Swr);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&Swr, &stereo, AV_SAMPLE_FMT_FLT, int(kAudioRate), &S.Codec->ch_layout,
                                S.Codec->sample_fmt, S.Codec->sample_rate, 0, nullptr) < 0)
            return false;
        return swr_init(Swr) >= 0;
    }

    // Converts the next decoded frame (or, at the end, what the resampler
    // still holds); false when nothing more comes.
    bool Refill()
    {
        Pending.clear();
        PendingAt = 0;
        const u8** in = nullptr;
        int inSamples = 0;
        if (S.Next()) {
            in = const_cast<const u8**>(S.Frame->extended_data);
            inSamples = S.Frame->nb_samples;
        } else if (Flushed) {
            return false;
        } else {
            // One pass with null input and no samples empties the resampler's delay; the next call
            // ends.
            Flushed = true;
        }
        // An upper bound, so Pending is cut to the real count below: room for 1024 frames is 2048
        // floats, and 1000 converted leave 2000.
        int room = swr_get_out_samples(Swr, inSamples);
        if (room <= 0) return inSamples > 0;
        Pending.resize(size_t(room) * 2);
        u8* out = reinterpret_cast<u8*>(Pending.data());
        int n = swr_convert(Swr, &out, room, in, inSamples);
        Pending.resize(n > 0 ? size_t(n) * 2 : 0);
        // True with Pending empty means the resampler took the input but gave nothing yet, and
        // Read asks again.
        return n > 0 || inSamples > 0;
    }

    size_t Read(f32* out, size_t frames) override
    {
        size_t done = 0;
        while (done < frames) {
            // With 2000 floats pending and PendingAt at 400, 600 frames are left.
            size_t have = Pending.size() / 2 - PendingAt;
            if (have == 0) {
                if (!Refill()) break;
                continue;
            }
            size_t n = have < frames - done ? have : frames - done;
            std::copy(Pending.begin() + std::ptrdiff_t(PendingAt * 2), Pending.begin() + std::ptrdiff_t((PendingAt + n) * 2),
                      out + done * 2);
            PendingAt += n;
            done += n;
        }
        return done;
    }

    bool Rewind() override
    {
        Pending.clear();
        PendingAt = 0;
        Flushed = false;
        return S.Rewind() && MakeResampler();
    }
};

} // namespace

std::unique_ptr<AudioDecoder> OpenMovieSound(const std::string& path)
{
    auto d = std::make_unique<MovieSound>();
    if (!d->S.Open(path, AVMEDIA_TYPE_AUDIO) || !d->MakeResampler()) return nullptr;
    d->Rate = kAudioRate;
    return d;
}
