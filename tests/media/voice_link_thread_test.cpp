// The voice links on the real player layer and its fade thread, over the
// null device driven by a hand-set clock: a change of the links, of their
// level or of the voice channel reaches the music while the sounds only play
// on, and the music's level in the captured samples follows it.
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "base/locks.h"
#include "media/sound_manager.h"
#include "platform/plat_audio.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_game.h"
#include "tone_tools.h"

namespace {

// Far above what a loaded machine takes to schedule a woken thread, and
// below the rest the thread takes without a wake in these tests.
constexpr u64 kAwaitBoundMs = 20000;
constexpr u32 kRestWithoutWakeMs = 600000;
// Only threads that never end meet this: a loaded machine may leave an
// ending thread unscheduled for seconds.
constexpr u32 kJoinBoundMs = 60000;
constexpr f32 kAmplitude = 0.8f;
constexpr u32 kMusic = 0, kVoice = 1, kNoVoice = 2;

// Channel 0 music at volume 80, channel 1 a silent voice that plays on,
// neither fading in; links at level 10.
struct LinkedMusic {
    LinkedMusic()
    {
        ToneSpec t;
        t.Seconds = 30;
        t.Amplitude = kAmplitude;
        EXPECT_TRUE(WriteTone(t, Folder / "music.wav"));
        t.Amplitude = 0;
        EXPECT_TRUE(WriteTone(t, Folder / "voice.wav"));
        SoundWatchBoundMs = kRestWithoutWakeMs;
        PlatAudioEnableCapture();
        EXPECT_TRUE(SoundManagerStart(3, Folder.Path));
        SetChannelRepeat(kMusic, kSoundRepeatEndless);
        SetChannelFadeInTime(kMusic, 0);
        SetChannelVolume(kMusic, 80);
        SetChannelFadeInTime(kVoice, 0);
        SetVoiceLinkVolume(10);
        EXPECT_TRUE(PlayChannelFile(kMusic, "music.wav", 0, 0));
        EXPECT_TRUE(PlayChannelFile(kVoice, "voice.wav", 0, 0));
    }
    ~LinkedMusic()
    {
        SoundManagerShutdown();
        // The fade thread, the decoding thread and the null device have
        // ended; joined here.
        std::vector<std::string> stuck;
        EXPECT_TRUE(PlatJoinThreads(kJoinBoundMs, &stuck)) << testing::PrintToString(stuck);
        SoundWatchBoundMs = kSoundWatchBoundMs;
        ClearVoiceLinks();
        SetVoiceChannel(0);
    }

    static f32 MusicLevel()
    {
        CsHold sound(SoundLock);
        return TheSoundManager.Channels[kMusic].Cur->Current;
    }
    // Waits for the fade thread to bring the music to the level and to come
    // to rest there (every sound seen playing, nothing left to move).
    static bool AwaitLevel(f32 level)
    {
        u64 end = PlatRealMs() + kAwaitBoundMs;
        while (PlatRealMs() < end) {
            if (MusicLevel() == level && SoundFadeOnlyWatches()) return true;
            PlatSleepMs(1);
        }
        return false;
    }
    // The peak of the next ms of sound the device takes, after the gain's
    // short ramp.
    i32 PeakOfNext(u32 ms)
    {
        std::vector<i16> s, more;
        PlatAudioTakeCapture(more);
        Clock.AdvanceMs(ms);
        size_t want = size_t(ms) * kAudioRate / 1000 * 2;
        u64 end = PlatRealMs() + kAwaitBoundMs;
        while (s.size() < want && PlatRealMs() < end) {
            PlatSleepMs(2);
            PlatAudioTakeCapture(more);
            s.insert(s.end(), more.begin(), more.end());
        }
        EXPECT_GE(s.size(), want);
        i32 peak = 0;
        for (size_t i = s.size() / 4; i < s.size(); ++i) peak = std::max(peak, std::abs(i32(s[i])));
        return peak;
    }

    FakeClock Clock;
    TempDir Folder;
};

// The level's peak in the capture: 0.5 dB down per level below 100.
f64 PeakOfLevel(f64 level) { return kAmplitude * 32767 * std::pow(10.0, -0.5 * (100 - level) / 20); }

TEST(VoiceLinkThread, EveryVoiceLinkChangeReachesTheRestingMusic)
{
    struct Case {
        const char* Name;
        std::function<void()> Before; // the state the fade thread rests in
        f32 RestLevel;
        std::function<void()> Change;
        f32 Level;
    } cases[] = {
        {"VoiceLinkSet ducks the music", [] { SetVoiceChannel(kVoice); }, 80, [] { AddVoiceLink(kMusic); }, 10},
        {"VoiceLinkRelease lets it rise",
         [] {
             SetVoiceChannel(kVoice);
             AddVoiceLink(kMusic);
         },
         10, [] { ClearVoiceLinks(); }, 80},
        {"VoiceLinkSetVolume moves the ducked level",
         [] {
             SetVoiceChannel(kVoice);
             AddVoiceLink(kMusic);
         },
         10, [] { SetVoiceLinkVolume(30); }, 30},
        {"a voice channel that plays ducks the music",
         [] {
             SetVoiceChannel(kNoVoice);
             AddVoiceLink(kMusic);
         },
         80, [] { SetVoiceChannel(kVoice); }, 10},
        {"a voice channel that is quiet lets it rise",
         [] {
             SetVoiceChannel(kVoice);
             AddVoiceLink(kMusic);
         },
         10, [] { SetVoiceChannel(kNoVoice); }, 80},
    };
    for (const Case& c : cases) {
        LinkedMusic m;
        c.Before();
        ASSERT_TRUE(LinkedMusic::AwaitLevel(c.RestLevel)) << c.Name << ": " << LinkedMusic::MusicLevel();
        // Let the thread finish its pass and lie down.
        PlatSleepMs(50);
        EXPECT_NEAR(m.PeakOfNext(40), PeakOfLevel(c.RestLevel), PeakOfLevel(c.RestLevel) * 0.05 + 2) << c.Name;
        c.Change();
        EXPECT_TRUE(LinkedMusic::AwaitLevel(c.Level)) << c.Name << ": " << LinkedMusic::MusicLevel();
        EXPECT_NEAR(m.PeakOfNext(40), PeakOfLevel(c.Level), PeakOfLevel(c.Level) * 0.05 + 2) << c.Name;
    }
}

} // namespace
