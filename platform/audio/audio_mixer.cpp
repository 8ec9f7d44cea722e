// The mixer of the player layer: the players, the decoding thread that keeps
// each player's ring of 44.1 kHz stereo frames filled, the device pull that
// mixes the rings, and the capture of what the device was given.
//
// The device callback takes no lock: it finds the players through an array
// of atomic pointers, reads each ring up to the decoder's published write
// position, and counts its passes. A released player leaves the array first
// and is freed by the decoding thread once every callback that may have seen
// it has ended.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <vector>

#include "../plat_audio.h"
#include "../plat_clock.h"
#include "../plat_driver.h"
#include "../plat_thread.h"
#include "audio_decode.h"

namespace {

constexpr u32 kMaxPlayers = 256;
constexpr u32 kRingFrames = 32768;   // about 740 ms ahead
// The decoding thread fills a playing ring once the device has read this
// much room out of it, so that it wakes a few times a second, not at every
// chunk; the ring still holds over 370 ms then. A new player is filled this
// far ahead by its maker, the rest by the decoding thread.
constexpr u32 kRefillFrames = kRingFrames / 2;
constexpr u32 kDecodeChunk = 1024;
constexpr u32 kRampFrames = kAudioRate / 200; // 5 ms
constexpr u32 kDecodeWaitMs = 2;
constexpr u32 kCaptureSeconds = 60;
constexpr f32 kDbPerLevel = -0.5f;

enum : u8 { kSilent, kPlaying, kEnded };

} // namespace

struct PlatAudioPlayer {
    std::unique_ptr<AudioDecoder> Dec;
    std::vector<f32> Ring = std::vector<f32>(size_t(kRingFrames) * 2);
    std::atomic<u64> WritePos{0}, ReadPos{0};
    std::atomic<u8> State{kSilent};
    std::atomic<bool> DecodeDone{false};
    std::atomic<bool> PlayCalled{false};
    std::atomic<bool> Counted{false}; // in g_Playing
    std::atomic<u32> Repeat{0};
    std::atomic<f32> TargetGain{0};
    // The callback's own.
    f32 Gain = 0, RampTarget = 0, RampStep = 0;
    u32 RampLeft = 0;
    bool Begun = false;
    // The decoding thread's own.
    bool RepeatsTaken = false;
    u32 RepeatsLeft = 0;
    bool SourceEnded = false;
    u64 SinceRewind = 0;  // frames made since the last rewind
    std::vector<f32> Src; // source frames not yet resampled
    size_t SrcFrames = 0;
    f64 SrcPos = 0;       // in Src, fractional
    u32 Slot = 0;
    u64 FreeAfter = 0;    // callbacks started when it left the array
};

namespace {

std::atomic<PlatAudioPlayer*> g_Slots[kMaxPlayers];
std::atomic<u64> g_CallbacksStarted{0}, g_CallbacksEnded{0};

std::mutex g_Lock; // the player lists; never taken by the callback
std::vector<PlatAudioPlayer*> g_Live;
std::vector<PlatAudioPlayer*> g_Released;
bool g_Started = false;
bool g_DecoderStop = false;
std::atomic<bool> g_DecoderRunning{false};
std::atomic<bool> g_NullDevice{false};

// The decoding thread waits here until its next fill is due, and without a
// bound while no ring is to be filled; the null device waits here while no
// player plays. A writer that gives either work (a play, a stop asked, a
// player let go while a pull ran) changes its state first and then notifies
// under g_IdleLock, so that a waiter, which tests its predicate under that
// lock, cannot miss it.
std::mutex g_IdleLock;
std::condition_variable g_IdleCv;
std::atomic<bool> g_DecoderStopAsked{false};
std::atomic<u64> g_Plays{0};        // PlatAudioPlay calls
std::atomic<u32> g_ReleasedLeft{0}; // players let go, not freed yet

void WakeIdle()
{
    std::lock_guard<std::mutex> hold(g_IdleLock);
    g_IdleCv.notify_all();
}

// The players that play, counted as they start and as they end (a stop, the
// pull reading a finished ring, a release), so that no thread but the pull
// reads the player array: a player let go is freed once the pulls that may
// see it have ended.
std::atomic<i32> g_Playing{0};

bool AnyPlaying() { return g_Playing.load() > 0; }

void Uncount(PlatAudioPlayer& p)
{
    if (p.Counted.exchange(false)) g_Playing.fetch_sub(1);
}

std::atomic<void (*)()> g_EndSignal{nullptr};

// The player's end: it no longer plays, and the one who watches for ends
// hears of it.
void MarkEnded(PlatAudioPlayer& p)
{
    p.State.store(kEnded);
    Uncount(p);
    if (void (*signal)() = g_EndSignal.load()) signal();
}

// The capture ring (test and autoplay tooling only). The device pull and the
// taker share it under g_CaptureLock: a taker descheduled in the middle of
// its copy on a loaded machine let the pull come round and overwrite frames
// it was reading.
std::atomic<bool> g_CaptureOn{false};
std::mutex g_CaptureLock;
std::vector<i16> g_Capture;
u64 g_CaptureWrite = 0;
u64 g_CaptureRead = 0;

// Linear resampling of the source to the mixer's rate; fewer frames than
// asked when the source ended.
size_t Resample(PlatAudioPlayer& p, f32* out, size_t frames)
{
    u32 rate = p.Dec->Rate;
    if (rate == kAudioRate) {
        size_t n = p.Dec->Read(out, frames);
        if (n < frames) p.SourceEnded = true;
        return n;
    }
    f64 step = f64(rate) / kAudioRate;
    size_t done = 0;
    while (done < frames) {
        size_t i = size_t(p.SrcPos);
        if (i + 1 >= p.SrcFrames) {
            // Keep the last frame for the interpolation, read more after it.
            size_t keep = p.SrcFrames > i ? p.SrcFrames - i : 0;
            if (keep) std::memmove(p.Src.data(), p.Src.data() + 2 * i, keep * 2 * sizeof(f32));
            p.SrcPos -= f64(i);
            p.SrcFrames = keep;
            p.Src.resize(size_t(kDecodeChunk + 1) * 2);
            size_t n = p.SourceEnded ? 0 : p.Dec->Read(p.Src.data() + 2 * keep, kDecodeChunk);
            if (n == 0) {
                p.SourceEnded = true;
                if (keep == 0) break;
                // The last frame plays once more, alone.
                out[2 * done] = p.Src[0];
                out[2 * done + 1] = p.Src[1];
                ++done;
                p.SrcFrames = 0;
                p.SrcPos = 0;
                break;
            }
            p.SrcFrames = keep + n;
            continue;
        }
        f32 frac = f32(p.SrcPos - f64(i));
        const f32* a = &p.Src[2 * i];
        out[2 * done] = a[0] + (a[2] - a[0]) * frac;
        out[2 * done + 1] = a[1] + (a[3] - a[1]) * frac;
        ++done;
        p.SrcPos += step;
    }
    return done;
}

// Fills the ring until it holds about `ahead` frames not read yet. g_Lock
// held.
void Fill(PlatAudioPlayer& p, u32 ahead = kRingFrames)
{
    if (p.State.load() == kEnded || p.DecodeDone.load()) return;
    f32 chunk[kDecodeChunk * 2];
    for (;;) {
        u64 w = p.WritePos.load(std::memory_order_relaxed);
        u64 held = w - p.ReadPos.load();
        if (held >= ahead) return;
        u64 room = ahead - held;
        if (room < kDecodeChunk) return;
        size_t n = Resample(p, chunk, kDecodeChunk);
        for (size_t f = 0; f < n; ++f) {
            size_t at = size_t((w + f) % kRingFrames) * 2;
            p.Ring[at] = chunk[2 * f];
            p.Ring[at + 1] = chunk[2 * f + 1];
        }
        p.WritePos.store(w + n);
        p.SinceRewind += n;
        if (n == kDecodeChunk) continue;
        // The source ended: it plays again while repeats are left; before
        // the play the repeat count is not known yet.
        if (!p.PlayCalled.load()) return;
        if (!p.RepeatsTaken) {
            p.RepeatsLeft = p.Repeat.load();
            p.RepeatsTaken = true;
        }
        // A source with no frames at all ends even when endless.
        if (p.RepeatsLeft == 0 || p.SinceRewind == 0 || !p.Dec->Rewind()) {
            p.DecodeDone.store(true);
            return;
        }
        if (p.RepeatsLeft != kAudioRepeatEndless) --p.RepeatsLeft;
        p.SourceEnded = false;
        p.SinceRewind = 0;
    }
}

void FreeLetGo()
{
    u64 ended = g_CallbacksEnded.load();
    for (size_t i = 0; i < g_Released.size();) {
        if (ended >= g_Released[i]->FreeAfter) {
            delete g_Released[i];
            g_Released[i] = g_Released.back();
            g_Released.pop_back();
        } else {
            ++i;
        }
    }
    g_ReleasedLeft.store(u32(g_Released.size()));
}

// The ms until the decoding thread has work again, 0 when only a play can
// give it some: a player let go is freed once the pull that may still read
// it has ended; a playing ring is filled once the device has read room for
// kRefillFrames out of it. g_Lock held.
u32 NextFillMs()
{
    if (!g_Released.empty()) return kDecodeWaitMs;
    u64 frames = ~u64(0);
    for (PlatAudioPlayer* p : g_Live) {
        if (p->State.load() != kPlaying || p->DecodeDone.load()) continue;
        u64 room = kRingFrames - (p->WritePos.load() - p->ReadPos.load());
        frames = std::min<u64>(frames, room >= kRefillFrames ? 0 : kRefillFrames - room);
    }
    if (frames == ~u64(0)) return 0;
    return std::max<u32>(kDecodeWaitMs, u32(frames * 1000 / kAudioRate));
}

void DecoderThread()
{
    std::unique_lock<std::mutex> lock(g_Lock);
    while (!g_DecoderStop) {
        u64 plays = g_Plays.load();
        for (PlatAudioPlayer* p : g_Live) Fill(*p);
        FreeLetGo();
        u32 ms = NextFillMs();
        lock.unlock();
        {
            std::unique_lock<std::mutex> idle(g_IdleLock);
            auto woken = [plays] {
                return g_DecoderStopAsked.load() || g_Plays.load() != plays || g_ReleasedLeft.load() != 0;
            };
            if (ms) g_IdleCv.wait_for(idle, std::chrono::milliseconds(ms), [plays] {
                return g_DecoderStopAsked.load() || g_Plays.load() != plays;
            });
            else g_IdleCv.wait(idle, woken);
        }
        lock.lock();
    }
    lock.unlock();
    g_DecoderRunning.store(false);
}

void Pull(f32* out, u32 frames)
{
    g_CallbacksStarted.fetch_add(1);
    std::memset(out, 0, size_t(frames) * 2 * sizeof(f32));
    for (auto& slot : g_Slots) {
        PlatAudioPlayer* p = slot.load();
        if (!p || p->State.load() != kPlaying) continue;
        bool done = p->DecodeDone.load();
        u64 r = p->ReadPos.load(std::memory_order_relaxed);
        u64 avail = p->WritePos.load() - r;
        u32 n = avail < frames ? u32(avail) : frames;
        f32 target = p->TargetGain.load();
        if (!p->Begun) {
            p->Begun = true;
            p->Gain = p->RampTarget = target;
        }
        if (target != p->RampTarget) {
            p->RampTarget = target;
            p->RampStep = (target - p->Gain) / kRampFrames;
            p->RampLeft = kRampFrames;
        }
        for (u32 f = 0; f < n; ++f) {
            if (p->RampLeft && --p->RampLeft == 0) p->Gain = p->RampTarget;
            else if (p->RampLeft) p->Gain += p->RampStep;
            size_t at = size_t((r + f) % kRingFrames) * 2;
            out[2 * f] += p->Ring[at] * p->Gain;
            out[2 * f + 1] += p->Ring[at + 1] * p->Gain;
        }
        p->ReadPos.store(r + n);
        if (done && r + n == p->WritePos.load()) MarkEnded(*p);
    }
    for (u32 i = 0; i < frames * 2; ++i) out[i] = out[i] > 1.0f ? 1.0f : out[i] < -1.0f ? -1.0f : out[i];
    if (g_CaptureOn.load()) {
        std::lock_guard<std::mutex> hold(g_CaptureLock);
        u64 w = g_CaptureWrite;
        u64 cap = g_Capture.size() / 2;
        for (u32 f = 0; f < frames; ++f) {
            size_t at = size_t((w + f) % cap) * 2;
            g_Capture[at] = i16(std::lround(out[2 * f] * 32767.0f));
            g_Capture[at + 1] = i16(std::lround(out[2 * f + 1] * 32767.0f));
        }
        g_CaptureWrite = w + frames;
    }
    g_CallbacksEnded.fetch_add(1);
}

bool OpenDevice()
{
    const PlatVideoDriver* d = PlatCurrentDriver();
    g_NullDevice = !d || !d->AudioOpen;
    return g_NullDevice ? PlatNullAudioOpen(Pull) : d->AudioOpen(Pull);
}

void CloseDevice()
{
    const PlatVideoDriver* d = PlatCurrentDriver();
    if (g_NullDevice || !d || !d->AudioClose) PlatNullAudioClose();
    else d->AudioClose();
}

PlatAudioPlayer* Adopt(std::unique_ptr<AudioBytes> bytes) { return PlatAudioCreateFromDecoder(OpenAudioDecoder(std::move(bytes))); }

} // namespace

PlatAudioPlayer* PlatAudioCreateFromDecoder(std::unique_ptr<AudioDecoder> dec)
{
    if (!dec) return nullptr;
    auto p = std::make_unique<PlatAudioPlayer>();
    p->Dec = std::move(dec);
    std::lock_guard<std::mutex> lock(g_Lock);
    for (u32 i = 0; i < kMaxPlayers; ++i) {
        if (g_Slots[i].load()) continue;
        p->Slot = i;
        Fill(*p, kRefillFrames);
        g_Live.push_back(p.get());
        g_Slots[i].store(p.get());
        return p.release();
    }
    return nullptr;
}

f32 PlatAudioLevelGain(f32 level)
{
    if (!(level > 0.0f)) return 0.0f;
    if (level > 100.0f) level = 100.0f;
    return std::pow(10.0f, kDbPerLevel * (100.0f - level) / 20.0f);
}

bool PlatAudioInit(bool nullOnFail)
{
    std::unique_lock<std::mutex> lock(g_Lock);
    if (g_Started) return true;
    lock.unlock();
    bool opened = OpenDevice();
    if (!opened && nullOnFail && !g_NullDevice) {
        g_NullDevice = true;
        opened = PlatNullAudioOpen(Pull);
    }
    if (!opened) return false;
    lock.lock();
    g_DecoderStop = false;
    g_DecoderStopAsked.store(false);
    g_DecoderRunning.store(true);
    lock.unlock();
    if (!PlatStartThread("AudioDecoder", DecoderThread)) {
        g_DecoderRunning.store(false);
        CloseDevice();
        return false;
    }
    lock.lock();
    g_Started = true;
    return true;
}

void PlatAudioShutdown()
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (!g_Started) return;
        g_Started = false;
        g_DecoderStop = true;
        g_DecoderStopAsked.store(true);
    }
    WakeIdle();
    CloseDevice();
    while (g_DecoderRunning.load()) PlatSleepMs(1);
    std::lock_guard<std::mutex> lock(g_Lock);
    for (auto& slot : g_Slots) slot.store(nullptr);
    for (PlatAudioPlayer* p : g_Live) delete p;
    for (PlatAudioPlayer* p : g_Released) delete p;
    g_Live.clear();
    g_Released.clear();
    g_ReleasedLeft.store(0);
    g_Playing.store(0);
}

bool PlatAudioStarted()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Started;
}

PlatAudioPlayer* PlatAudioCreate(const std::string& path, u32 offset, u32 size)
{
    auto bytes = std::make_unique<AudioBytes>();
    if (!OpenAudioBytes(path, offset, size, *bytes)) return nullptr;
    return Adopt(std::move(bytes));
}

PlatAudioPlayer* PlatAudioCreateFromMemory(const u8* data, size_t size)
{
    auto bytes = std::make_unique<AudioBytes>();
    bytes->InMemory = true;
    bytes->Mem.assign(data, data + size);
    bytes->Size = size;
    return Adopt(std::move(bytes));
}

void PlatAudioPlay(PlatAudioPlayer* p, u32 repeat)
{
    if (!p) return;
    p->Repeat.store(repeat);
    p->PlayCalled.store(true);
    u8 silent = kSilent;
    if (p->State.compare_exchange_strong(silent, kPlaying)) {
        p->Counted.store(true);
        g_Playing.fetch_add(1);
    }
    g_Plays.fetch_add(1);
    WakeIdle();
}

void PlatAudioStop(PlatAudioPlayer* p)
{
    if (!p) return;
    MarkEnded(*p);
}

void PlatAudioSetEndSignal(void (*signal)()) { g_EndSignal.store(signal); }

void PlatAudioSetVolume(PlatAudioPlayer* p, f32 level)
{
    if (p) p->TargetGain.store(PlatAudioLevelGain(level));
}

bool PlatAudioIsPlaying(PlatAudioPlayer* p) { return p && p->State.load() != kEnded; }

void PlatAudioSetGain(PlatAudioPlayer* p, f32 gain)
{
    if (p) p->TargetGain.store(gain < 0.0f ? 0.0f : gain > 1.0f ? 1.0f : gain);
}

u64 PlatAudioFramesPlayed(PlatAudioPlayer* p) { return p ? p->ReadPos.load() : 0; }

void PlatAudioRelease(PlatAudioPlayer* p)
{
    if (!p) return;
    Uncount(*p);
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Slots[p->Slot].store(nullptr);
    p->FreeAfter = g_CallbacksStarted.load();
    for (size_t i = 0; i < g_Live.size(); ++i)
        if (g_Live[i] == p) {
            g_Live[i] = g_Live.back();
            g_Live.pop_back();
            break;
        }
    g_Released.push_back(p);
    FreeLetGo();
    if (!g_Released.empty()) WakeIdle();
}

bool PlatAudioPlaying() { return AnyPlaying(); }

void PlatAudioAwaitPlay(const std::atomic<bool>& stop)
{
    std::unique_lock<std::mutex> idle(g_IdleLock);
    g_IdleCv.wait(idle, [&stop] { return stop.load() || AnyPlaying(); });
}

void PlatAudioWakeDevice() { WakeIdle(); }

void PlatAudioSilencePassed(u64 frames)
{
    if (!g_CaptureOn.load() || frames == 0) return;
    std::lock_guard<std::mutex> hold(g_CaptureLock);
    u64 cap = g_Capture.size() / 2;
    u64 w = g_CaptureWrite;
    if (frames >= cap) {
        std::fill(g_Capture.begin(), g_Capture.end(), i16(0));
    } else {
        for (u64 f = 0; f < frames; ++f) {
            size_t at = size_t((w + f) % cap) * 2;
            g_Capture[at] = g_Capture[at + 1] = 0;
        }
    }
    g_CaptureWrite = w + frames;
}

void PlatAudioDeviceLost()
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (!g_Started || g_NullDevice) return;
    }
    CloseDevice();
    g_NullDevice = true;
    PlatNullAudioOpen(Pull);
}

void PlatAudioEnableCapture()
{
    if (g_CaptureOn.load()) return;
    {
        std::lock_guard<std::mutex> hold(g_CaptureLock);
        g_Capture.assign(size_t(kCaptureSeconds) * kAudioRate * 2, 0);
        g_CaptureWrite = 0;
        g_CaptureRead = 0;
    }
    g_CaptureOn.store(true);
}

void PlatAudioTakeCapture(std::vector<i16>& out)
{
    out.clear();
    if (!g_CaptureOn.load()) return;
    std::lock_guard<std::mutex> hold(g_CaptureLock);
    u64 w = g_CaptureWrite;
    u64 cap = g_Capture.size() / 2;
    // A backlog longer than the ring keeps its newest part.
    u64 r = w - g_CaptureRead > cap ? w - cap : g_CaptureRead;
    out.reserve(size_t(w - r) * 2);
    for (u64 f = r; f < w;) {
        size_t at = size_t(f % cap);
        u64 run = std::min<u64>(w - f, cap - at);
        out.insert(out.end(), g_Capture.begin() + ptrdiff_t(at * 2), g_Capture.begin() + ptrdiff_t((at + run) * 2));
        f += run;
    }
    g_CaptureRead = w;
}

bool PlatAudioWriteCapture(const std::string& path)
{
    if (!g_CaptureOn.load()) return false;
    std::vector<i16> samples;
    PlatAudioTakeCapture(samples);
    std::vector<u8> wav;
    BuildWav16(samples, 2, kAudioRate, wav);
    return PlatWriteFileSafe(path, wav.data(), wav.size(), false);
}

void PlatAudioMixNow(f32* out, u32 frames)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        for (PlatAudioPlayer* p : g_Live) Fill(*p);
    }
    Pull(out, frames);
}
