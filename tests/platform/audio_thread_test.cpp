// The mixer on the null device, in real time: a sound lasts its length
// times its plays, plays at the level curve's gain, is silent until played,
// and ends; what the device was given is captured.
#include <cmath>
#include <gtest/gtest.h>

#include "platform/audio/audio_decode.h"
#include "platform/plat_audio.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "tone_tools.h"

namespace {

constexpr u64 kBoundMs = 10000;
// Only threads that never end meet this: a loaded machine may leave an
// ending thread unscheduled for seconds.
constexpr u32 kJoinBoundMs = 60000;

struct Mixer {
    Mixer()
    {
        PlatAudioEnableCapture();
        EXPECT_TRUE(PlatAudioInit());
        std::vector<i16> drop;
        PlatAudioTakeCapture(drop);
    }
    ~Mixer()
    {
        PlatAudioShutdown();
        // The decoding thread and the null device have ended; joined here.
        std::vector<std::string> stuck;
        EXPECT_TRUE(PlatJoinThreads(kJoinBoundMs, &stuck)) << testing::PrintToString(stuck);
    }
};

PlatAudioPlayer* Tone(f32 seconds, u32 rate, bool ogg)
{
    ToneSpec t;
    t.Seconds = seconds;
    t.Rate = rate;
    t.Frequency = 441;
    t.Amplitude = 0.5f;
    std::vector<u8> bytes;
    EXPECT_TRUE(BuildTone(t, ogg, bytes));
    return PlatAudioCreateFromMemory(bytes.data(), bytes.size());
}

bool AwaitEnd(PlatAudioPlayer* p)
{
    u64 end = PlatRealMs() + kBoundMs;
    while (PlatAudioIsPlaying(p) && PlatRealMs() < end) PlatSleepMs(2);
    return !PlatAudioIsPlaying(p);
}

// The frames from the first to the last one that sounds, and the peak.
void Measure(const std::vector<i16>& s, size_t& span, i32& peak)
{
    size_t first = 0, last = 0;
    bool any = false;
    peak = 0;
    for (size_t f = 0; 2 * f + 1 < s.size(); ++f) {
        i32 v = std::abs(i32(s[2 * f]));
        if (v > 20) {
            if (!any) first = f;
            any = true;
            last = f;
        }
        peak = std::max(peak, v);
    }
    span = any ? last - first + 1 : 0;
}

TEST(AudioMixerThread, LengthRepeatsAndLevelInTheCapture)
{
    Mixer m;
    struct Case {
        const char* Name;
        u32 Rate;
        bool Ogg;
        u32 Repeat;
        f32 Level;
        f64 PeakTolerance; // Vorbis overshoots a little
    } cases[] = {
        {"wav once at 100", 44100, false, 0, 100, 0.02},
        {"wav twice at 80", 44100, false, 1, 80, 0.02},
        {"resampled wav at 60", 22050, false, 0, 60, 0.02},
        {"ogg three times at 100", 44100, true, 2, 100, 0.08},
    };
    for (const Case& c : cases) {
        PlatAudioPlayer* p = Tone(0.2f, c.Rate, c.Ogg);
        ASSERT_TRUE(p) << c.Name;
        PlatAudioSetVolume(p, c.Level);
        PlatSleepMs(30);
        std::vector<i16> s;
        PlatAudioTakeCapture(s);
        size_t loud;
        i32 peak;
        Measure(s, loud, peak);
        EXPECT_EQ(loud, 0u) << c.Name << ": silent until played";
        PlatAudioPlay(p, c.Repeat);
        ASSERT_TRUE(AwaitEnd(p)) << c.Name;
        PlatSleepMs(20);
        PlatAudioTakeCapture(s);
        Measure(s, loud, peak);
        f64 want = 0.2 * kAudioRate * (c.Repeat + 1);
        EXPECT_NEAR(f64(loud), want, want * 0.02) << c.Name;
        f64 gain = std::pow(10.0, -0.5 * (100 - c.Level) / 20);
        EXPECT_NEAR(peak, 0.5 * gain * 32767, 0.5 * gain * 32767 * c.PeakTolerance) << c.Name;
        PlatAudioRelease(p);
    }
}

TEST(AudioMixerThread, StopEndsAndEndlessKeepsPlaying)
{
    Mixer m;
    PlatAudioPlayer* p = Tone(0.05f, 44100, false);
    ASSERT_TRUE(p);
    PlatAudioSetVolume(p, 100);
    PlatAudioPlay(p, kAudioRepeatEndless);
    PlatSleepMs(200); // four lengths
    EXPECT_TRUE(PlatAudioIsPlaying(p));
    PlatAudioStop(p);
    EXPECT_FALSE(PlatAudioIsPlaying(p));
    PlatAudioRelease(p);
    // Many players made and released while the device runs.
    for (int i = 0; i < 50; ++i) {
        PlatAudioPlayer* q = Tone(0.01f, 44100, false);
        ASSERT_TRUE(q);
        PlatAudioPlay(q, 0);
        PlatAudioRelease(q);
    }
}

} // namespace
