// The movie player: the decode thread owns the video decoder and shows each
// frame when the movie's clock reaches its timestamp. The clock is the sound
// track's play position in the mixer while it plays, and the platform clock
// without sound (or after the sound ended, going on from where it stopped).
// A frame whose successor is already due is dropped unconverted.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

extern "C" {
#include <libswscale/swscale.h>
}

#include "../plat_audio.h"
#include "../plat_clock.h"
#include "../plat_movie.h"
#include "../plat_thread.h"
#include "movie_codec.h"

namespace {

constexpr f64 kDefaultFrameMs = 1000.0 / 30;
constexpr u32 kMaxWaitMs = 5; // the thread looks at its stop flag this often while it waits

struct Movie {
    MovieStream Video; // empty for a file of sound alone
    bool HasVideo = false;
    SwsContext* Sws = nullptr;
    Rect Place;
    PlatAudioPlayer* Sound = nullptr;
    // The clock when the sound is not playing.
    u64 StartMs = 0;
    f64 SoundEndMs = -1;  // the sound clock when it stopped playing (-1: still playing)
    u64 SoundEndAt = 0;   // the platform clock then
    u64 Serial = 0;
    std::atomic<bool> Stop{false};
    std::atomic<bool> Ended{false};
    std::atomic<bool> Running{false};
    std::atomic<u32> Shown{0}, Dropped{0};
    std::mutex WaitLock;
    std::condition_variable WaitCv;
    ~Movie() { sws_freeContext(Sws); }
};

std::mutex g_Lock; // open and close
std::unique_ptr<Movie> g_Movie;
PlatMovieStats g_LastStats;
std::atomic<void (*)()> g_EndSignal{nullptr};

// Milliseconds of the movie so far.
f64 ClockMs(Movie& m)
{
    u64 now = PlatClockMs();
    if (!m.Sound) return f64(now - m.StartMs);
    if (m.SoundEndMs < 0) {
        f64 at = f64(PlatAudioFramesPlayed(m.Sound)) * 1000.0 / kAudioRate;
        if (PlatAudioIsPlaying(m.Sound)) return at;
        m.SoundEndMs = at;
        m.SoundEndAt = now;
    }
    return m.SoundEndMs + f64(now - m.SoundEndAt);
}

f64 FrameMs(const Movie& m, const AVFrame* f)
{
    AVStream* s = m.Video.Stream();
    i64 pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = f->pts;
    if (pts == AV_NOPTS_VALUE) return -1;
    i64 start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    return f64(av_rescale_q(pts - start, s->time_base, AVRational{1, 1000}));
}

f64 FrameDurationMs(const Movie& m, const AVFrame* f)
{
    AVStream* s = m.Video.Stream();
    if (f->pkt_duration > 0) return f64(av_rescale_q(f->pkt_duration, s->time_base, AVRational{1, 1000}));
    if (s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0) return 1000.0 / av_q2d(s->avg_frame_rate);
    return kDefaultFrameMs;
}

// Converts the decoder's frame and puts it on show.
bool Show(Movie& m)
{
    const AVFrame* f = m.Video.Frame;
    if (f->width <= 0 || f->height <= 0) return false;
    m.Sws = sws_getCachedContext(m.Sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                 AV_PIX_FMT_BGR24, SWS_BILINEAR | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!m.Sws) return false;
    auto out = std::make_shared<PlatMovieFrame>();
    out->Width = u32(f->width);
    out->Height = u32(f->height);
    out->Bgr.resize(size_t(out->Width) * 3 * out->Height);
    u8* dst[1] = {out->Bgr.data()};
    int dstStride[1] = {int(out->Width * 3)};
    sws_scale(m.Sws, f->data, f->linesize, 0, f->height, dst, dstStride);
    out->Serial = ++m.Serial;
    Rect place = m.Place;
    if (RectIsEmpty(place)) place = Rect{0, 0, f->width, f->height};
    PlatMovieShow(std::move(out), place);
    m.Shown.fetch_add(1);
    return true;
}

// Waits up to ms of the movie's clock, or until asked to stop.
void Wait(Movie& m, f64 ms)
{
    u32 w = u32(std::clamp(ms, 1.0, f64(kMaxWaitMs)));
    std::unique_lock<std::mutex> lock(m.WaitLock);
    m.WaitCv.wait_for(lock, std::chrono::milliseconds(w), [&] { return m.Stop.load(); });
}

void DecodeThread(Movie& m)
{
    // The open decoded and showed the first frame.
    f64 endMs = 0; // the last frame's end
    if (m.HasVideo) endMs = std::max(FrameMs(m, m.Video.Frame), 0.0) + FrameDurationMs(m, m.Video.Frame);
    while (m.HasVideo && !m.Stop.load() && m.Video.Next()) {
        f64 at = FrameMs(m, m.Video.Frame), dur = FrameDurationMs(m, m.Video.Frame);
        if (at < 0) at = endMs;
        endMs = std::max(endMs, at + dur);
        f64 now = 0;
        while (!m.Stop.load() && (now = ClockMs(m)) < at) Wait(m, at - now);
        if (m.Stop.load()) break;
        // Late (also after a wait the clock jumped past): the next is due.
        if (now >= at + dur) {
            m.Dropped.fetch_add(1);
            continue;
        }
        Show(m);
    }
    // The last frame stays until its time has passed and the sound ended.
    while (!m.Stop.load()) {
        bool soundOn = m.Sound && PlatAudioIsPlaying(m.Sound);
        f64 now = ClockMs(m);
        if (!soundOn && now >= endMs) break;
        Wait(m, soundOn ? kMaxWaitMs : endMs - now);
    }
    m.Ended.store(true);
    if (void (*signal)() = g_EndSignal.load()) signal();
    // The closer frees the movie once it sees the thread done: nothing of it
    // is touched after the lock is let go.
    std::lock_guard<std::mutex> lock(m.WaitLock);
    m.Running.store(false);
    m.WaitCv.notify_all();
}

void CloseLocked()
{
    std::unique_ptr<Movie> m = std::move(g_Movie);
    if (!m) return;
    {
        std::unique_lock<std::mutex> lock(m->WaitLock);
        m->Stop.store(true);
        m->WaitCv.notify_all();
        m->WaitCv.wait(lock, [&] { return !m->Running.load(); });
    }
    g_LastStats = PlatMovieStats{m->Shown.load(), m->Dropped.load()};
    if (m->Sound) {
        PlatAudioStop(m->Sound);
        PlatAudioRelease(m->Sound);
    }
    PlatMovieShow(nullptr, Rect{});
}

} // namespace

bool PlatMovieOpen(const std::string& path, Rect gamePlace, f32 gain)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    CloseLocked();
    auto m = std::make_unique<Movie>();
    m->Place = gamePlace;
    m->HasVideo = m->Video.Open(path, AVMEDIA_TYPE_VIDEO) && m->Video.Next();
    // Without a device nothing would move the sound's clock: such a movie
    // plays silent on the platform clock.
    if (PlatAudioStarted()) m->Sound = PlatAudioCreateFromDecoder(OpenMovieSound(path));
    if (!m->HasVideo && !m->Sound) return false;
    if (m->HasVideo && !Show(*m)) {
        if (m->Sound) PlatAudioRelease(m->Sound);
        return false;
    }
    if (m->Sound) {
        PlatAudioSetGain(m->Sound, gain);
        PlatAudioPlay(m->Sound, 0);
    }
    m->StartMs = PlatClockMs();
    m->Running.store(true);
    Movie* raw = m.get();
    if (!PlatStartThread("MovieDecode", [raw] { DecodeThread(*raw); })) {
        m->Running.store(false);
        m->Ended.store(true);
    }
    g_Movie = std::move(m);
    return true;
}

void PlatMovieClose()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    CloseLocked();
}

i32 PlatMovieMode()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Movie && !g_Movie->Ended.load() ? kMovieModePlaying : kMovieModeStopped;
}

void PlatMovieSetGain(f32 gain)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (g_Movie && g_Movie->Sound) PlatAudioSetGain(g_Movie->Sound, gain);
}

void PlatMovieSetEndSignal(void (*signal)()) { g_EndSignal.store(signal); }

PlatMovieStats PlatMovieCurrentStats()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (!g_Movie) return g_LastStats;
    return PlatMovieStats{g_Movie->Shown.load(), g_Movie->Dropped.load()};
}
