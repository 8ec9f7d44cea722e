// Scenes of processes, drawing batches, loads and program effects that once
// froze the game: each reaches the page after it, the page turns on a
// click, the engine idles meanwhile (a key held down too), and the player's
// close ends it. A scene sets DI[7] where its own wait for the player
// begins (if it has one) and then runs into the page: DI[8] := 1, a
// StopInput, DI[9] := 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/plat_file.h"
#include "platform/plat_image.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

namespace fs = std::filesystem;

struct Scene {
    const char* Name;
    std::string Script; // up to the page
    std::string Labels; // more of the script (sub-processes, calls)
    int Reached = 8;    // the variable set when the runner first finds the main process waiting
    int Turned = 9;     // the variable set after the click (0: the scene is not turned by a click)
    std::string Held;   // a key held down while the engine is sampled
};

const std::string kShown = "LoadOBJ 1, \"green.cg\"\nShowOBJ 1, 1\n";

// A save taken from a call of the main process, and the flag a load sets
// in the global data (which a load leaves as it is).
const std::string kSaveLabel = "@save:\nLocalSaveCreate 16, 12\nLocalSave \"slot.sav\"\nreturn\n";

const Scene kScenes[] = {
    {"a sub-process ends with its drawing batch open", "SubProcLabel 1, 0, \"sub\"\nWait 500\n",
     "@sub:\n" + kShown + "ReleaseProc\n", 8, 9, ""},
    {"LockProc inside the process's own batch", kShown + "LockProc 1, 1\nDisp\n", "", 8, 9, ""},
    {"a lock outlives the sub-process that took it", "SubProcLabel 1, 0, \"sub\"\nWait 300\n",
     "@sub:\nLockProc 0, 1\nReleaseProc\n", 8, 9, ""},
    {"the priority outlives the sub-process that raised it", "SubProcLabel 1, 0, \"sub\"\nWait 300\n",
     "@sub:\nProcPriorityON\nReleaseProc\n", 8, 9, ""},
    {"LocalLoad run by a sub-process",
     "Call @save\nif{ DG[0] == 1\nGOTO @page\n}\nSubProcLabel 1, 0, \"menu\"\nWait 2000\n@stay:\nLoop\n",
     "@menu:\n[] = Num DG[0], 1\nLocalLoad \"slot.sav\"\nReleaseProc\n" + kSaveLabel, 8, 9, ""},
    {"PAUSE after LocalLoad and LoadToReturn without a Disp",
     "Call @save\nif{ DG[0] == 1\n[] = Num DI[7], 1\nPAUSE\nGOTO @page\n}\nCall @load\n@stay:\nLoop\n",
     "@load:\n[] = Num DG[0], 1\nLocalLoad \"slot.sav\"\nLoadToReturn\n" + kSaveLabel, 7, 8, ""},
    {"a program fade before the first Disp",
     kShown + "ProgEFON 1\nProgEFSetAlpha 1, 64\nProgEFSetAlphaFade 1, 600, 192\nProgEFWait 1\n", "", 8, 9, ""},
    {"an extended choice in SelectSelWnd's batch, a key held",
     "[] = Num DI[7], 1\nSelectSelWnd 0\nSelEXSet 0, \"Menu X\", \"Menu Y\"\nSelEXLoop DI[2]\n", "", 7, 0,
     "Left Shift"},
    {"an extended choice in SelectSelWnd's batch, the skip key held",
     "[] = Num DI[7], 1\nSelectSelWnd 0\nSelEXSet 0, \"Menu X\", \"Menu Y\"\nSelEXLoop DI[2]\n", "", 7, 0,
     "Left Ctrl"},
};

std::vector<u8> GreenPicture()
{
    std::vector<u8> file;
    BuildCg00(MakeImage(64, 48, [](u32, u32) { return 0x00FF00u; }), nullptr, 0, 0, file);
    return file;
}

// Well under a tenth of a core while the scene waits; a scene that runs
// its wait again without a pause takes a whole one. Under a sanitizer the
// engine's own threads cost more: a spin still shows far above the wider
// bound.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr double kCoreShareMax = 0.3;
#else
constexpr double kCoreShareMax = 0.1;
#endif

struct SceneRun {
    EngineRun Run;
    std::map<std::string, std::string> Waiting, AfterClick;
    double CoreShare = -1;
};

SceneRun RunScene(const Scene& s)
{
    TempDir game, work, data;
    WriteSystemDat(game.Path, "GameTitle = Scenes\nDIKazu = 10\nDGKazu = 4\nSIKazu = 4\nGameEndAsk = 1\n" +
                                  WindowGameLines() +
                                  "SelWndTable[0].TextW = 100\nSelWndTable[0].TextH = 20\n"
                                  "SelWndTable[0].RowBoxW = 40\nSelWndTable[0].RowBoxH = 24\n"
                                  "SelWndTable[0].RowLayerW = 200\nSelWndTable[0].AnchorX = 160\n"
                                  "SelWndTable[0].AnchorY = 80\n");
    WriteBytesFile(game / "green.cg", GreenPicture());
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\n" + s.Script +
                               "@page:\n[] = Num DI[8], 1\nStopInput\n[] = Num DI[9], 1\n@park:\nLoop\n"
                               "@end:\nGameEnd 0\nGOTO @end\n" +
                               s.Labels);
    // A message box (a script's reminder) is answered by the runner's next
    // line: a few wait-input lines pass those on the way to the page.
    std::string reach = "wait-input\nwait-input\nwait-input\nwait 200\nwait-input\n";
    std::string hold = s.Held.empty() ? "" : "keydown " + s.Held + "\n";
    std::string release = s.Held.empty() ? "" : "keyup " + s.Held + "\n";
    std::string turn = s.Turned ? "click\n" + reach : "";
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    o.WorkDir = work.Path;
    o.DataHome = data.Path;
    o.Autoplay = reach + hold + "wait 300\nsave-state waiting.txt\nwait 1500\n" + release + turn +
                 "save-state turned.txt\nquit\n";
    EngineProcess p = StartEngine(o);
    SceneRun r;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(work / "waiting.txt") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (fs::exists(work / "waiting.txt")) r.CoreShare = ProcessCoreShare(p.Pid, 1000);
    r.Run = FinishEngine(p);
    r.Waiting = StateLines(ReadTextFile(work / "waiting.txt"));
    r.AfterClick = StateLines(ReadTextFile(work / "turned.txt"));
    return r;
}

TEST(ProcessScenesRun, EachSceneReachesItsPageTurnsOnAClickAndClosesIdle)
{
    for (const Scene& s : kScenes) {
        SCOPED_TRACE(s.Name);
        SceneRun r = RunScene(s);
        std::string reached = "DI[" + std::to_string(s.Reached) + "]";
        EXPECT_EQ(r.Waiting[reached], "1") << "the scene did not reach its wait for the player\n" << r.Run.Stderr;
        if (s.Turned) {
            std::string turned = "DI[" + std::to_string(s.Turned) + "]";
            EXPECT_EQ(r.AfterClick[turned], "1") << "the click did not turn the page\n" << r.Run.Stderr;
        }
        EXPECT_GE(r.CoreShare, 0.0);
        EXPECT_LE(r.CoreShare, kCoreShareMax) << "the engine kept running while it waited";
        EXPECT_FALSE(r.Run.TimedOut);
        EXPECT_EQ(r.Run.Status, 0) << "the close did not end the engine\n" << r.Run.Stderr;
        std::vector<std::string> m = MessageLines(r.Run.Stderr);
        EXPECT_NE(std::find(m.begin(), m.end(), "Scenes を終了しますか？"), m.end()) << r.Run.Stderr;
    }
}


// A program effect switched on for a layer on screen shows it at the
// effect's alpha (0 at first) with the next frame, as it shows one that
// comes on screen later; the screen's middle pixel tells which.
TEST(ProcessScenesRun, AProgramEffectOnAShownLayerShowsItsAlpha)
{
    struct Case {
        const char* Name;
        std::string Script;
        u32 Pixel; // 0x00RRGGBB
    } cases[] = {
        {"switched on", "ProgEFON 0\n", 0x000000},
        {"switched on, then committed", "ProgEFON 0\nDisp\n", 0x000000},
        {"switched on, then its alpha set whole", "ProgEFON 0\nDisp\nProgEFSetAlpha 0, 255\n", 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir game, work;
        WriteSystemDat(game.Path, MinimalSysDatText("Scenes") + "ObjKazu = 4\n");
        WriteBytesFile(game / "green.cg", GreenPicture());
        WriteScript(game.Path, ".seen 0\nSetDisplay 0\nLoadOBJ 0, \"green.cg\"\nShowOBJ 0, 1\nDisp\nWait 300\n" + c.Script +
                                   "StopInput\n@park:\nLoop\n@end:\nGameEnd 0\nGOTO @end\n");
        EngineRunOptions o;
        o.Args = {"--timeout", "30", game.Path};
        o.WorkDir = work.Path;
        o.Autoplay = "wait-input\nwait 300\nshot s.png\nquit\n";
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << r.Stderr;
        std::vector<u8> bytes;
        PlatImage shot;
        ASSERT_TRUE(PlatReadFile(work / "s.png", bytes) && PlatDecodeImage(bytes.data(), bytes.size(), shot));
        const u8* px = shot.Bgr.data() + size_t(shot.Height / 2) * shot.Stride + 3 * size_t(shot.Width / 2);
        EXPECT_EQ(u32(px[2]) << 16 | u32(px[1]) << 8 | px[0], c.Pixel);
    }
}

} // namespace
