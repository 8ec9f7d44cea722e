// Sound in a whole headless run, on the null device: the level curve in the
// captured samples, AudioWaitInput as a wait for the player, and a play
// refused in the engine's words.
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/plat_file.h"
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

} // namespace
