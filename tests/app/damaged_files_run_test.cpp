// Games with damaged files, run as a player starts them: every one either
// plays on or ends with the engine's message, exit status 0, and none hangs.
#include <gtest/gtest.h>

#include "base/engine_constants.h"
#include "platform/plat_file.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

const char* const kUnreadable = "初期化ファイルの読みこみに失敗しました";

// A page of text that waits for a click, then the end of the game.
const char* const kTextScript = ".seen 0\n"
                                "MsgWndShow 2\nDisp\n"
                                "MSGWNDTEXT 1, \"ひとこと\"\nR\n"
                                "[] = Num DI[0], 1\n"
                                "@idle:\nGOTO @idle\n"
                                "@end:\nGameEnd 0\nGOTO @end\n";

struct SysDatCase {
    const char* Name;
    const char* Lines; // after the minimal configuration
    bool Plays;        // false: ends with the unreadable-file message
};

// Starts a game whose configuration has the case's lines: it either plays
// past the page's click or ends with the unreadable-file message, status 0.
EngineRun PlayDamagedSysDat(const SysDatCase& c)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Damaged") + "ObjKazu = 8\nDIKazu = 4\n" + c.Lines);
    WriteScript(game.Path, kTextScript);
    TempDir out;
    EngineRunOptions o;
    o.Args = {"--timeout", "20", game.Path};
    o.Autoplay = "wait-input\nclick 10 10\nwait 300\nsave-state " + (out / "state.txt") + "\nquit\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
    std::vector<std::string> messages;
    if (!c.Plays) messages.push_back(kUnreadable);
    EXPECT_EQ(MessageLines(r.Stderr), messages) << c.Name << "\n" << r.Stderr;
    // A game that plays went past the click.
    if (c.Plays) {
        EXPECT_EQ(ReadTextFile(out / "state.txt").rfind("DI[0]=1\n", 0), 0u) << c.Name;
    }
    return r;
}

} // namespace

TEST(DamagedFilesRun, SystemDatTableSizes)
{
    const SysDatCase cases[] = {
        {"whole", "", true},
        {"variable store too large", "DIKazu = 2147483647\n", false},
        {"string store too large", "SIKazu = 2147483647\n", false},
        {"layer table over its cap", "ObjKazu = 65535\n", false},
        {"mask table too large", "MskKazu = 2147483647\n", false},
        {"CG buffer table too large", "CgbKazu = 2147483647\n", false},
        {"text box table too large", "TextBoxKazu = 2147483647\n", true},
        {"backlog too large", "BakLogKazuMax = 2147483647\n", false},
        {"button table too large", "ButtonKazu = 2147483647\n", false},
        {"sound channels and voice volumes at their largest", "SoundChannelKazu = 65535\nKoeVolumeKazu = 65535\n", true},
        {"many buttons", "ButtonKazu = 100000\n", true},
        {"a message style of the largest height", "MsgWndTable[0].TextH = 65535\n", true},
        {"slow text", "TextSpeedInit = 255\n", true},
        {"slowest text", "TextSpeedInit = 65535\n", true},
    };
    for (const SysDatCase& c : cases) PlayDamagedSysDat(c);
}

// A game screen larger than the largest picture ends the start at once, as
// an unreadable file does: nothing is made at that size (the presenter's
// buffer of a 65535 x 65535 screen alone took 12.9 GB). A screen as wide as
// a picture may be plays.
TEST(DamagedFilesRun, SystemDatScreenSize)
{
    const SysDatCase cases[] = {
        {"both sides at their largest", "GameScreenW = 65535\nGameScreenH = 65535\n", false},
        {"just past the picture limit", "GameScreenW = 9500\nGameScreenH = 9500\n", false},
        {"a side at its largest", "GameScreenW = 65535\nGameScreenH = 48\n", true},
    };
    for (const SysDatCase& c : cases) {
        EngineRun r = PlayDamagedSysDat(c);
        // Less than one picture at the limit.
        if (!c.Plays) {
            EXPECT_LT(u64(r.PeakKb) * 1024, kMaxPictureBytes) << c.Name;
        }
    }
}

// A global data file with settings no system menu can choose (a frame
// interval and a game speed of all ones stopped every frame and clock) and
// the safe writer's leftovers of an interrupted save: the next run plays,
// and only the leftovers are gone.
TEST(DamagedFilesRun, GlobalSettingsAndLeftoversOfAnInterruptedSave)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Damaged") + "ObjKazu = 8\nDIKazu = 4\nGlobalDataName = g.dat\n");
    WriteScript(game.Path, ".seen 0\n"
                           "GlobalLoad \"g.dat\", DI[1]\n"
                           "MsgWndShow 2\nDisp\n"
                           "MSGWNDTEXT 1, \"ひとこと\"\nR\n"
                           "[] = Num DI[0], 1\n"
                           "GlobalSave \"g.dat\"\n"
                           "@idle:\nGOTO @idle\n"
                           "@end:\nGameEnd 0\nGOTO @end\n");
    auto run = [&game](const std::string& state) {
        EngineRunOptions o;
        o.Args = {"--timeout", "20", game.Path};
        o.Autoplay = "wait-input\nclick 10 10\nwait 300\nsave-state " + state + "\nquit\n";
        return RunEngine(o);
    };
    TempDir out;
    EngineRun first = run(out / "first.txt");
    ASSERT_EQ(first.Status, 0) << first.Stderr;
    std::vector<u8> global;
    ASSERT_TRUE(PlatReadFile(game / "g.dat", global));
    for (size_t i = 1; i < 5; ++i) global[i] = 0xFF;   // FrameInterval
    for (size_t i = 16; i < 20; ++i) global[i] = 0xFF; // GameSpeedLevel
    WriteBytesFile(game / "g.dat", global);
    WriteBytesFile(game / "slot.sav", {1, 2, 3});
    WriteBytesFile(game / "slot.sav.tmp~", {1, 2});
    WriteBytesFile(game / "g.dat.tmp~", {1});
    WriteBytesFile(game / "Save.$$$", {4});

    EngineRun second = run(out / "second.txt");
    EXPECT_EQ(second.Status, 0) << second.Stderr;
    EXPECT_EQ(MessageLines(second.Stderr), std::vector<std::string>{}) << second.Stderr;
    // Past the click, the global file loaded (2).
    std::string state = ReadTextFile(out / "second.txt");
    EXPECT_EQ(state.substr(0, state.find("Main.")), "DI[0]=1\nDI[1]=2\n");
    EXPECT_FALSE(PlatFileExists(game / "slot.sav.tmp~"));
    EXPECT_FALSE(PlatFileExists(game / "g.dat.tmp~"));
    EXPECT_TRUE(PlatFileExists(game / "slot.sav"));
    EXPECT_TRUE(PlatFileExists(game / "Save.$$$"));
}
