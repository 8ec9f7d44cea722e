// Sound in a whole headless run, on the null device: the level curve in the
// captured samples, AudioWaitInput as a wait for the player, a play refused
// in the engine's words, and the sound as a player hears it around stops,
// volume changes and voice links.
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <gtest/gtest.h>

#include "platform/plat_file.h"
#include "platform/plat_types.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tone_tools.h"

namespace {

TEST(SoundRun, LevelCurveInTheCapturedSamples)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Sound") + "SoundChannelKazu = 2\nSeFolder = se\n");
    std::filesystem::create_directories(game / "se");
    ToneSpec t;
    t.Seconds = 20;
    t.Amplitude = 0.8f;
    ASSERT_TRUE(WriteTone(t, game / "se/tone.wav"));
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\n"
                           "AudioVolume 1, 80\n"
                           "AudioPlay 1, 1, 0, \"tone.wav\"\n"
                           "AudioWaitInput 1\n"
                           "AudioFadeOutTime 1, 0\n"
                           "AudioStop 1\n"
                           "AudioWaitNotSkip 1\n"
                           "AudioVolume 1, 40\n"
                           "AudioPlay 1, 1, 0, \"tone.wav\"\n"
                           "AudioWaitInput 1\n"
                           "AudioPlay 1, 1, 0, \"none.wav\"\n"
                           "@park:\nGOTO @park\n"
                           "@end:\nGameEnd 0\nGOTO @end\n");
    TempDir work;
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    o.WorkDir = work.Path;
    // The captures are taken while each sound holds its wait, after its
    // fade-in (fade-in time 0: one pass) has long passed.
    o.Autoplay = "wait-input\nwait 300\nsound-capture first.wav\nclick\n"
                 "wait-input\nwait 300\nsound-capture second.wav\nclick\nwait 300\nquit\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_EQ(MessageLines(r.Stderr), std::vector<std::string>{"AudioPlay:　ファイル「none.wav」が見つかりません"})
        << r.Stderr;
    // Level 80 plays at -10 dB, level 40 at -30 dB.
    f64 full = 0.8 * 32767;
    EXPECT_NEAR(CapturePeak(work / "first.wav"), full * std::pow(10.0, -10.0 / 20), full * 0.01);
    EXPECT_NEAR(CapturePeak(work / "second.wav"), full * std::pow(10.0, -30.0 / 20), full * 0.01);
}

// The music (channel 0: 440 Hz, or 550 Hz for the other file) and the
// voice (channel 1: 440 Hz, or silent for the voice that only ducks), both
// repeating for good, at amplitude 0.5; under them on channel 2 a silent
// sound for good, so that the device never rests and the capture holds the
// silence after a sound's end. Each case runs its lines, stands at a
// WaitInput while the autoplay waits and takes the capture, then reads the
// music's and the voice's playing flags into DI[0] and DI[1].
TEST(SoundRun, AsAPlayerHearsIt)
{
    constexpr i32 kNone = -1;
    struct Case {
        const char* Name;
        const char* Lines;
        u32 WaitMs;      // from the WaitInput to the capture
        i32 Loudest;     // the capture never louder than this level (kNone: not checked)
        i32 Tail;        // the level of its last 200 ms (0: silence)
        i32 Music, Voice; // AudioPlayChk afterwards
    } cases[] = {
        // A sound being stopped fades out to its end whatever the volumes
        // do, and the wait on its channel ends.
        {"BgmStop, then AudioVolume",
         "AudioVolume 0, 40\nBgmPlay \"music.wav\"\nWait 300\nBgmStop\nWait 100\nAudioVolume 0, 80\n"
         "AudioWaitNotSkip 0\n",
         300, 40, 0, 0, 0},
        {"BgmStop, then AudioVolumeMain",
         "AudioVolumeMain 40\nBgmPlay \"music.wav\"\nWait 300\nBgmStop\nWait 100\nAudioVolumeMain 80\n"
         "AudioWait 0\n",
         300, 40, 0, 0, 0},
        {"AudioStop, then AudioVolumeMain",
         "AudioVolumeMain 40\nAudioPlay 0, 0, 0, \"music.wav\"\nWait 300\nAudioStop 0\nWait 100\n"
         "AudioVolumeMain 80\nAudioWaitNotSkip 0\n",
         300, 40, 0, 0, 0},
        {"KoeStop, then KoeVolume",
         "KoeVolume 0, 40\nKoePlay 0, \"voice.wav\"\nWait 300\nKoeStop\nWait 100\nKoeVolume 0, 80\n"
         "AudioWaitNotSkip 1\n",
         300, 40, 0, 0, 0},
        {"KoeStop, then AudioVolumeMain",
         "AudioVolumeMain 40\nKoePlay 0, \"voice.wav\"\nWait 300\nKoeStop\nWait 100\nAudioVolumeMain 80\n"
         "AudioWaitNotSkip 1\n",
         300, 40, 0, 0, 0},
        {"KoeStopTest, then AudioVolume",
         "KoeVolume 0, 40\nKoePlayTest 0, \"voice.wav\"\nWait 300\nKoeStopTest\nWait 100\n"
         "AudioVolume 1, 80\nAudioWaitNotSkip 1\n",
         300, 40, 0, 0, 0},
        // The music a new play cross-fades out stays on its way out: only
        // the new one plays on, alone.
        {"BgmPlay of another, then AudioVolume",
         "AudioVolume 0, 40\nBgmPlay \"music.wav\"\nWait 300\nBgmPlay \"other.wav\"\nWait 100\n"
         "AudioVolume 0, 80\n",
         3000, kNone, 80, 1, 0},
        // A voice link only ever turns the music down: to the lower of its
        // own level and the link's, scaled by the master.
        {"link 50, music at channel 20",
         "VoiceLinkSet 0\nVoiceLinkSetVolume 50\nAudioVolume 0, 20\nBgmPlay \"music.wav\"\nWait 300\n"
         "KoePlay 0, \"quiet.wav\"\n",
         1000, 20, 20, 1, 1},
        {"link 50, master 20",
         "VoiceLinkSet 0\nVoiceLinkSetVolume 50\nAudioVolumeMain 20\nBgmPlay \"music.wav\"\nWait 300\n"
         "KoePlay 0, \"quiet.wav\"\n",
         1000, 20, 10, 1, 1},
        {"link 50, master 0",
         "VoiceLinkSet 0\nVoiceLinkSetVolume 50\nAudioVolumeMain 0\nBgmPlay \"music.wav\"\nWait 300\n"
         "KoePlay 0, \"quiet.wav\"\n",
         1000, 0, 0, 1, 1},
        {"link 50, music at 100",
         "VoiceLinkSet 0\nVoiceLinkSetVolume 50\nBgmPlay \"music.wav\"\nWait 300\nKoePlay 0, \"quiet.wav\"\n",
         1000, 100, 50, 1, 1},
        {"link 50, the music turned up during the voice",
         "VoiceLinkSet 0\nVoiceLinkSetVolume 50\nAudioVolume 0, 20\nBgmPlay \"music.wav\"\nWait 300\n"
         "KoePlay 0, \"quiet.wav\"\nWait 200\nAudioVolume 0, 100\n",
         1000, 50, 50, 1, 1},
        // The same music asked for after its stop plays, as another does;
        // asked for while it plays, it is left alone.
        {"the same music after its stop",
         "AudioVolume 0, 60\nBgmPlay \"music.wav\"\nWait 300\nBgmStop\nWait 100\n"
         "AudioPlay 0, 0, 1, \"music.wav\"\n",
         3000, kNone, 60, 1, 0},
        {"another music after a stop",
         "AudioVolume 0, 60\nBgmPlay \"music.wav\"\nWait 300\nBgmStop\nWait 100\n"
         "AudioPlay 0, 0, 1, \"other.wav\"\n",
         3000, kNone, 60, 1, 0},
        {"the same music while it plays",
         "AudioVolume 0, 60\nBgmPlay \"music.wav\"\nWait 300\nAudioPlay 0, 0, 1, \"music.wav\"\n", 2000, 60,
         60, 1, 0},
    };
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Sound") +
                                  "DIKazu = 2\nSoundChannelKazu = 3\nBgmChannelNo = 0\nKoeChannelNo = 1\n"
                                  "KoeVolumeKazu = 1\nBgmFolder = bgm\nSeFolder = se\nKoeFolder = koe\n");
    for (const char* folder : {"bgm", "se", "koe"}) std::filesystem::create_directories(game / folder);
    ToneSpec t;
    t.Seconds = 2;
    ASSERT_TRUE(WriteTone(t, game / "bgm/music.wav"));
    ASSERT_TRUE(WriteTone(t, game / "koe/voice.wav"));
    t.Frequency = 550;
    ASSERT_TRUE(WriteTone(t, game / "bgm/other.wav"));
    t.Amplitude = 0;
    ASSERT_TRUE(WriteTone(t, game / "koe/quiet.wav"));
    ASSERT_TRUE(WriteTone(t, game / "se/bed.wav"));
    const f64 full = ToneSpec().Amplitude * 32767;
    auto peakOf = [full](i32 level) { return level <= 0 ? 0.0 : full * std::pow(10.0, -0.5 * (100 - level) / 20); };
    // The cases run at once, each in its own engine over its own script.
    struct Run {
        TempDir Game, Work;
        EngineProcess Process;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const Case& c : cases) {
        auto run = std::make_unique<Run>();
        std::filesystem::copy(game.Path, run->Game.Path, std::filesystem::copy_options::recursive);
        WriteScript(run->Game.Path, std::string(".seen 0\nSetDisplay 0\nAudioRepeat 2, -1\n"
                                                    "AudioPlay 2, 1, 0, \"bed.wav\"\n"
                                                    "AudioFadeInTime 0, 0\nAudioRepeat 1, -1\n") +
                                        c.Lines +
                                        "WaitInput 600000\nAudioPlayChk 0, DI[0]\nAudioPlayChk 1, DI[1]\n"
                                        "WaitInput 600000\n@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n");
        EngineRunOptions o;
        o.Args = {"--timeout", "60", run->Game.Path};
        o.WorkDir = run->Work.Path;
        o.KillAfterS = 90;
        o.Autoplay = "wait-input\nwait " + std::to_string(c.WaitMs) +
                     "\nsound-capture heard.wav\nclick\nwait-input\nsave-state state.txt\nquit\n";
        run->Process = StartEngine(o);
        runs.push_back(std::move(run));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        Run& run = *runs[i];
        EngineRun r = FinishEngine(run.Process);
        EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
        EXPECT_EQ(MessageLines(r.Stderr), std::vector<std::string>{}) << c.Name;
        std::string heard = run.Work / "heard.wav";
        if (c.Loudest != kNone) {
            EXPECT_LE(CapturePeak(heard, kWholeCapture), peakOf(c.Loudest) * 1.05 + 2) << c.Name;
        }
        f64 tail = peakOf(c.Tail);
        EXPECT_NEAR(CapturePeak(heard), tail, tail * 0.05 + 2) << c.Name;
        std::map<std::string, std::string> state = StateLines(ReadTextFile(run.Work / "state.txt"));
        EXPECT_EQ(state.count("DI[0]") ? state["DI[0]"] : "0", std::to_string(c.Music)) << c.Name;
        EXPECT_EQ(state.count("DI[1]") ? state["DI[1]"] : "0", std::to_string(c.Voice)) << c.Name;
    }
}

} // namespace
