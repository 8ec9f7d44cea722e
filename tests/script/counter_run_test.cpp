// The counters in a headless run of the engine program: a script waits
// longer than a second without reading its counter, reads it afterwards and
// stops for the player; the values save-state writes show the counters
// counted every millisecond they ran.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

// The DI values of a save-state's lines.
std::map<int, long> DiValues(const std::string& text)
{
    std::map<int, long> out;
    for (size_t at = text.find("DI["); at != std::string::npos; at = text.find("DI[", at + 1)) {
        int index = std::atoi(text.c_str() + at + 3);
        size_t eq = text.find('=', at);
        if (eq != std::string::npos) out[index] = std::atol(text.c_str() + eq + 1);
    }
    return out;
}

TEST(CounterRun, CountersCountWhileNobodyReadsThem)
{
    struct Case {
        const char* Name;
        const char* Script; // before the stop
        long Min0, Min1;    // DI[0] and DI[1] at least
    } cases[] = {
        {"a counter read after Wait 1500", "CountStart\nWait 1500\nGetCountTime DI[0]\n", 1500, 0},
        {"the shared counter read after Wait 1500", "AllCountStart\nWait 1500\nGetAllCountTime DI[0]\n", 1500, 0},
        {"a counter polled every 1.2 s", "CountStart\nWait 1200\nGetCountTime DI[1]\nWait 1200\nGetCountTime DI[0]\n",
         2400, 1200},
    };
    for (const Case& c : cases) {
        TempDir game, out;
        WriteSystemDat(game.Path, MinimalSysDatText("Count") + "DIKazu = 8\n");
        WriteScript(game.Path, std::string(".seen 0\n") + c.Script +
                                   "StopInput\n@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n");
        EngineRunOptions o;
        o.Args = {"--timeout", "30", game.Path};
        std::string state = out / "state.txt";
        o.Autoplay = "wait-input\nsave-state " + state + "\nquit\n";
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
        std::map<int, long> di = DiValues(ReadTextFile(state));
        EXPECT_GE(di[0], c.Min0) << c.Name;
        EXPECT_GE(di[1], c.Min1) << c.Name;
        if (c.Min1) {
            EXPECT_GE(di[0] - di[1], 1200) << c.Name;
        }
    }
}

} // namespace
