// System commands in headless runs: the exit question of GameEnd (Yes ends
// the run with status 0, No lets the script go on), and SystemReset back to
// the title ending what the scene left open.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/plat_image.h"
#include "platform/plat_movie.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

TEST(SystemRun, GameEndAsksAndEndsOnYes)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Ends"));
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\n"
                           "GameEnd 1\n"
                           "GameEnd 1\n"
                           "@park:\nGOTO @park\n"
                           "@end:\nGameEnd 0\nGOTO @end\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    o.Autoplay = "answer no\nanswer yes\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(MessageLines(r.Stderr), (std::vector<std::string>{"Ends を終了しますか？", "Ends を終了しますか？"}))
        << r.Stderr;
}

// A scene leaves something open and waits for the player; the reset then
// returns to a green title picture that assigns its menu key (M) again and
// takes keys, writes DI[0], saves and waits once more. The title shows
// alone, nothing of the scene is heard, the save is allowed, and nothing the
// player gave the scene reaches the title.
TEST(SystemRun, AResetBackToTheTitleEndsWhatTheSceneLeftOpen)
{
    struct Case {
        const char* Name;
        std::string Scene;  // before the scene's wait
        std::string During; // autoplay lines while the scene waits
        std::string After;  // autoplay lines while the title waits
    } cases[] = {
        {"a movie half a second into its four", "PlayVideo \"tone.avi\"\n", "wait 500\n", ""},
        {"a text-input box on SI[0]", "SetTextBox 0, 0, 0, 64, 16, 9, 0, SI[0]\n", "type abc\n", "type lost\n"},
        {"the font list on SI[1]", "SetStr SI[1], \"x\"\nSetFontBox 0, 0, 64, 16, 9, 0, SI[1]\n", "", ""},
        {"the menu key pressed while key calls were held", "InsKeySelect 0\n", "key M\nwait 300\n", ""},
    };
    for (const Case& c : cases) {
        TempDir game, work;
        WriteSystemDat(game.Path, MinimalSysDatText("Resets") +
                                      "ObjKazu = 4\nVideoFolder = mov\nDIKazu = 4\nSIKazu = 4\nTextBoxKazu = 2\n"
                                      "SoundChannelKazu = 2\n");
        std::vector<u8> title;
        BuildCg00(MakeImage(64, 48, [](u32, u32) { return 0x00FF00u; }), nullptr, 0, 0, title);
        WriteBytesFile(game / "title.cg", title);
        PlatMovieSpec m;
        m.Width = 32;
        m.Height = 24;
        m.Fps = 10;
        m.Seconds = 4;
        m.Colours = {0xFF0000};
        m.ToneHz = 440;
        std::filesystem::create_directories(game / "mov");
        ASSERT_TRUE(PlatWriteTestMovie(game / "mov/tone.avi", m));
        WriteScript(game.Path, ".seen 0\nSetDisplay 0\nDisp\n"
                               "SetKeyInputCallLabel 77, 0, \"menu\"\n" +
                                   c.Scene +
                                   "StopInput\n"
                                   "SystemReset\n"
                                   "LoadOBJ 1, \"title.cg\"\nShowOBJ 1, 1\nDisp\n"
                                   "SetKeyInputCallLabel 77, 0, \"menu\"\nInsKeySelect 1\n"
                                   "[] = Num DI[0], 1\n"
                                   "Call @save\n"
                                   "StopInput\n"
                                   "@park:\nGOTO @park\n"
                                   "@end:\nGameEnd 0\nGOTO @end\n"
                                   "@menu:\n[] = Num DI[1], 1\nreturn\n"
                                   "@save:\nLocalSaveCreate 16, 12\nLocalSave \"slot.sav\"\nreturn\n");
        EngineRunOptions o;
        o.Args = {"--timeout", "30", game.Path};
        o.WorkDir = work.Path;
        o.Autoplay = "wait-input\n" + c.During + "click 10 40\nwait-input\nsound-capture reset.wav\n" + c.After +
                     "wait 400\nsound-capture title.wav\nshot shot.png\nsave-state state.txt\nquit\n";
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
        EXPECT_EQ(MessageLines(r.Stderr), std::vector<std::string>{}) << c.Name << ": the save is allowed";
        std::map<std::string, std::string> state = StateLines(ReadTextFile(work / "state.txt"));
        EXPECT_EQ(state["DI[0]"], "1") << c.Name << ": the title runs";
        EXPECT_EQ(state.count("DI[1]"), 0u) << c.Name << ": no menu called";
        EXPECT_EQ(state.count("SI[0]"), 0u) << c.Name << ": nothing typed reaches the title";
        EXPECT_EQ(state.count("SI[1]"), 0u) << c.Name;
        EXPECT_EQ(CapturePeak(work / "title.wav"), 0) << c.Name << ": nothing of the scene is heard";
        std::string bytes = ReadTextFile(work / "shot.png");
        PlatImage img;
        ASSERT_TRUE(PlatDecodeImage(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), img)) << c.Name;
        u32 wrong = 0;
        for (u32 y = 0; y < img.Height; ++y)
            for (u32 x = 0; x < img.Width; ++x) {
                const u8* p = &img.Bgr[size_t(y) * img.Stride + size_t(x) * 3];
                wrong += p[0] > 16 || p[1] < 239 || p[2] > 16;
            }
        EXPECT_EQ(wrong, 0u) << c.Name << ": the title alone in green";
    }
}

} // namespace
