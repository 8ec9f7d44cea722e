// Saves across runs of the engine program: the first run keeps a global
// variable in the global data file and takes a local save inside a call;
// the second reads the global file, loads the slot and goes on in the
// restored caller, its picture on screen. A playlist saved on an entry's
// last frame goes on with the next entry after the load.
#include <gtest/gtest.h>

#include "platform/plat_file.h"
#include "platform/plat_image.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

const char* const kScript = ".seen 0\n"
                            "SetDisplay 0\n"
                            "GlobalLoad \"global.dat\", DI[9]\n"
                            "SaveFileChk \"slot.sav\", DI[8]\n"
                            "if{ DI[8] == 1\n"
                            "GOTO @second\n"
                            "}\n"
                            "[] = Num DG[1], 41\n"
                            "[] = Num DI[0], 7\n"
                            "SetStr SI[0], \"before\"\n"
                            "LoadOBJ 1, \"red.cg\"\n"
                            "ShowOBJ 1, 1\n"
                            "Disp\n"
                            "GlobalSave \"global.dat\"\n"
                            "Call @save\n"
                            "[] = Num DI[3], 5\n"
                            "GOTO @done\n"
                            "@save:\n"
                            "LocalSaveCreate 16, 12\n"
                            "LocalSave \"slot.sav\"\n"
                            "return\n"
                            "@second:\n"
                            "[] = Num DI[0], 99\n"
                            "ReleaseOBJ 1\n"
                            "Disp\n"
                            "Call @load\n"
                            "GOTO @done\n"
                            "@load:\n"
                            "LocalLoad \"slot.sav\"\n"
                            "Disp\n"
                            "LoadToReturn\n"
                            "@done:\n"
                            "GameEnd 1\n"
                            "@park:\nGOTO @park\n"
                            "@end:\nGameEnd 0\nGOTO @end\n";

struct RunResult {
    EngineRun Run;
    std::string State;
    u32 Pixel = 0; // (3, 3) of the screen, 0x00RRGGBB
};

RunResult RunGame(const std::string& game)
{
    TempDir out;
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game};
    o.Autoplay = "wait-input\nwait 0\nsave-state " + (out / "state.txt") + "\nshot " + (out / "shot.png") + "\nquit\n";
    RunResult r;
    r.Run = RunEngine(o);
    r.State = ReadTextFile(out / "state.txt");
    r.State.erase(r.State.find("Main."));
    std::vector<u8> bytes;
    PlatImage shot;
    if (PlatReadFile(out / "shot.png", bytes) && PlatDecodeImage(bytes.data(), bytes.size(), shot)) {
        const u8* p = shot.Bgr.data() + size_t(shot.Height - 1 - 3) * shot.Stride + 3 * 3;
        r.Pixel = u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
    }
    return r;
}

TEST(SaveRun, AGameGoesOnInTheNextRunFromItsSave)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Saves") + "ObjKazu = 8\nDIKazu = 16\nDGKazu = 4\nSIKazu = 4\n");
    std::vector<u8> red;
    BuildCg00(MakeImage(16, 8, [](u32, u32) { return 0xFF0000u; }), nullptr, 0, 0, red);
    WriteBytesFile(game / "red.cg", red);
    WriteScript(game.Path, kScript);

    RunResult first = RunGame(game.Path);
    EXPECT_EQ(first.Run.Status, 0) << first.Run.Stderr;
    EXPECT_EQ(MessageLines(first.Run.Stderr), std::vector<std::string>{"Saves を終了しますか？"});
    EXPECT_EQ(first.State, "DI[0]=7\nDI[3]=5\nDG[1]=41\nSI[0]=\"before\"\n") << first.Run.Stderr;
    EXPECT_EQ(first.Pixel, 0xFF0000u);
    ASSERT_TRUE(PlatFileExists(game / "slot.sav"));

    RunResult second = RunGame(game.Path);
    EXPECT_EQ(second.Run.Status, 0) << second.Run.Stderr;
    // Only the exit question at the end: every save command succeeded.
    EXPECT_EQ(MessageLines(second.Run.Stderr), std::vector<std::string>{"Saves を終了しますか？"});
    // DG comes from the global file (a local save holds none), the rest
    // from the slot.
    EXPECT_EQ(second.State, "DI[0]=7\nDI[3]=5\nDG[1]=41\nSI[0]=\"before\"\n") << second.Run.Stderr;
    EXPECT_EQ(second.Pixel, 0xFF0000u);
}

// A playlist of two entries, A (red 200 ms, blue 5000 ms) and B (yellow
// 200 ms, cyan 5000 ms), once each in order 0, saved while an entry's long
// last frame shows and loaded at once: a little later the next entry's
// long last frame shows (the entry saved on would show its own again).
// Seconds of slack on a loaded machine, which can only make a step late.
TEST(SaveRun, APlaylistSavedOnAnEntrysLastFrameGoesOnWithTheNextAfterALoad)
{
    struct Case {
        const char* Name;
        u32 SaveAtMs; // after the play's start
        u32 Shown;    // 1.2 s after the load
    } cases[] = {
        {"saved on A's last frame: B comes", 1200, 0x00FFFF},
        {"saved on B's last frame: A comes", 6400, 0x0000FF},
    };
    for (const Case& c : cases) {
        TempDir game, out;
        WriteSystemDat(game.Path, MinimalSysDatText("Lists") + "ObjKazu = 4\nDIKazu = 4\nDGKazu = 4\n");
        auto anim = [&](const char* name, u32 first, u32 last) {
            std::vector<AnimFrameIn> frames(2);
            BuildCg00(MakeImage(64, 48, [first](u32, u32) { return first; }), nullptr, 0, 0, frames[0].Picture);
            BuildCg00(MakeImage(64, 48, [last](u32, u32) { return last; }), nullptr, 0, 0, frames[1].Picture);
            frames[0].Delay = 200;
            frames[1].Delay = 5000;
            std::vector<u8> file;
            BuildAnim(frames, 0, file);
            WriteBytesFile(game / name, file);
        };
        anim("a.anm", 0xFF0000, 0x0000FF);
        anim("b.anm", 0xFFFF00, 0x00FFFF);
        // The load returns into the caller of the save; DG[0], which no
        // local save holds, tells it the load is done.
        WriteScript(game.Path, ".seen 0\nSetDisplay 0\n"
                               "AniMoveListPlay 1, 2, 0, 1, \"a.anm\", 1, \"b.anm\"\n"
                               "ShowOBJ 1, 1\nDisp\n"
                               "StopInput\n"
                               "Call @save\n"
                               "if{ DG[0] == 1\nGOTO @loaded\n}\n"
                               "[] = Num DG[0], 1\n"
                               "Call @load\n"
                               "@loaded:\nStopInput\n"
                               "@park:\nGOTO @park\n"
                               "@save:\nLocalSaveCreate 16, 12\nLocalSave \"slot.sav\"\nreturn\n"
                               "@load:\nLocalLoad \"slot.sav\"\nDisp\nLoadToReturn\n"
                               "@end:\nGameEnd 0\nGOTO @end\n");
        EngineRunOptions o;
        o.Args = {"--timeout", "30", game.Path};
        o.Autoplay = "wait-input\nwait " + std::to_string(c.SaveAtMs) + "\nclick\nwait-input\nwait 1200\nshot " +
                     (out / "shot.png") + "\nquit\n";
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
        EXPECT_EQ(MessageLines(r.Stderr), std::vector<std::string>{}) << c.Name;
        std::vector<u8> bytes;
        PlatImage shot;
        ASSERT_TRUE(PlatReadFile(out / "shot.png", bytes) && PlatDecodeImage(bytes.data(), bytes.size(), shot)) << c.Name;
        const u8* p = shot.Bgr.data() + size_t(shot.Height - 1 - 10) * shot.Stride + 10 * 3;
        EXPECT_EQ(u32(p[2]) << 16 | u32(p[1]) << 8 | p[0], c.Shown) << c.Name;
    }
}

} // namespace
