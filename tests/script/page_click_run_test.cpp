// A click that completes a typed page in a headless run of the engine
// program: the moves the main process runs meanwhile end at their targets,
// so the reads after the page's R find them there and no effect running.
// Three pages, each with three moves of their own; a move that missed the
// fast text would run for a quarter of an hour and hold the run.
#include <gtest/gtest.h>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

struct Move {
    u32 Layer;
    i32 X, Y;
};

// Page p: three moves, the page typed at 2 s a character, R, the reads
// into DI[p * 7] (IsEffect) and DI[p * 7 + 1 ...] (x, y of each layer).
std::string PageScript(int p, const Move (&moves)[3])
{
    std::string s = "StopInput\n";
    for (const Move& m : moves)
        s += "EFSObjPosDest " + std::to_string(m.Layer) + ", 1000000, " + std::to_string(m.X) + ", " +
             std::to_string(m.Y) + ", 0\n";
    s += "Disp\nMSGWNDTEXT " + std::to_string(p + 1) + ", \"ゆっくり読むページです。\"\nR\n";
    s += "IsEffect DI[" + std::to_string(p * 7) + "]\n";
    for (int i = 0; i < 3; ++i)
        s += "GetObjPos " + std::to_string(moves[i].Layer) + ", DI[" + std::to_string(p * 7 + 1 + 2 * i) + "], DI[" +
             std::to_string(p * 7 + 2 + 2 * i) + "]\n";
    return s;
}

} // namespace

TEST(PageClickRun, AClickThatCompletesAPageEndsTheMainProcessMoves)
{
    const Move pages[3][3] = {
        {{30, 40, 10}, {31, 80, 20}, {32, 120, 30}},
        {{30, 7, 70}, {31, 150, 5}, {32, 60, 90}},
        {{30, 200, 100}, {31, 3, 3}, {32, 100, 44}},
    };
    TempDir game, work;
    std::vector<u8> file;
    BuildCg00(MakeImage(16, 8, [](u32, u32) { return 0xFF0000u; }), nullptr, 0, 0, file);
    WriteBytesFile(game / "red.cg", file);
    WriteSystemDat(game.Path, "GameTitle = Pages\nDIKazu = 32\n" + WindowGameLines());
    std::string script = ".seen 0\nMsgWndShow 2\nSetTextSpeed 2000\n";
    for (u32 layer : {30u, 31u, 32u})
        script += "LoadOBJ " + std::to_string(layer) + ", \"red.cg\"\nShowOBJ " + std::to_string(layer) + ", 1\n";
    script += "Disp\n";
    for (int p = 0; p < 3; ++p) script += PageScript(p, pages[p]);
    script += "StopInput\n@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n";
    WriteScript(game.Path, script);
    // Per page: the StopInput clicked, the page clicked a second into its
    // typing (its first characters of twelve), then R clicked once it waits
    // with no effect running.
    std::string autoplay;
    for (int p = 0; p < 3; ++p) autoplay += "wait-input\nclick\nwait 1000\nclick\nwait-input\nclick\n";
    autoplay += "wait-input\nsave-state state.txt\nquit\n";
    EngineRunOptions o;
    o.Args = {"--timeout", "120", game.Path};
    o.Autoplay = autoplay;
    o.WorkDir = work.Path;
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    std::map<std::string, std::string> state = StateLines(ReadTextFile(work / "state.txt"));
    for (int p = 0; p < 3; ++p) {
        std::string effects = "DI[" + std::to_string(p * 7) + "]";
        EXPECT_EQ(state.count(effects), 0u) << "page " << p << ": IsEffect " << state[effects];
        for (int i = 0; i < 3; ++i) {
            std::string x = "DI[" + std::to_string(p * 7 + 1 + 2 * i) + "]";
            std::string y = "DI[" + std::to_string(p * 7 + 2 + 2 * i) + "]";
            EXPECT_EQ(state[x], std::to_string(pages[p][i].X)) << "page " << p << ", move " << i << ": x";
            EXPECT_EQ(state[y], std::to_string(pages[p][i].Y)) << "page " << p << ", move " << i << ": y";
        }
    }
}
