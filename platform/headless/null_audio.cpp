// The null audio device: pulls the mixer's output as fast as the platform
// clock runs (an injected clock in tests), and drops it; while no player
// plays it rests without waking.
#include <atomic>
#include <vector>

#include "../plat_clock.h"
#include "../plat_driver.h"
#include "../plat_thread.h"

namespace {

constexpr u32 kPullFrames = 512;
constexpr u32 kPollMs = 10; // a device takes 10-20 ms of sound at a time

std::atomic<bool> g_Stop{false};
std::atomic<bool> g_Running{false};

void NullDeviceThread(PlatAudioPull pull)
{
    std::vector<f32> buf(size_t(kPullFrames) * 2);
    u64 startMs = PlatClockMs();
    u64 pulled = 0;
    while (!g_Stop.load()) {
        u64 due = (PlatClockMs() - startMs) * kAudioRate / 1000;
        while (pulled < due && !g_Stop.load()) {
            u32 n = due - pulled < kPullFrames ? u32(due - pulled) : kPullFrames;
            pull(buf.data(), n);
            pulled += n;
        }
        if (PlatAudioPlaying()) {
            PlatSleepMs(kPollMs);
            continue;
        }
        // Nothing plays: the device rests until a play, and the time it
        // rested passes as silence.
        PlatAudioAwaitPlay(g_Stop);
        u64 now = (PlatClockMs() - startMs) * kAudioRate / 1000;
        if (now > pulled) {
            PlatAudioSilencePassed(now - pulled);
            pulled = now;
        }
    }
    g_Running.store(false);
}

} // namespace

bool PlatNullAudioOpen(PlatAudioPull pull)
{
    if (g_Running.load()) return true;
    g_Stop.store(false);
    g_Running.store(true);
    if (!PlatStartThread("NullAudio", [pull] { NullDeviceThread(pull); })) {
        g_Running.store(false);
        return false;
    }
    return true;
}

void PlatNullAudioClose()
{
    g_Stop.store(true);
    PlatAudioWakeDevice();
    while (g_Running.load()) PlatSleepMs(1);
}
