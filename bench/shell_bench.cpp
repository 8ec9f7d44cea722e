// The engine as a process: its idle cost and its start-up time, headless.
#include <benchmark/benchmark.h>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

// Runs the game for 10 s of wall time and reports its process CPU time as
// a percentage of one core; script: the main script's text ("" for none:
// the engine reports the missing scenario and waits).
void MeasureWaitingEngine(benchmark::State& state, const std::string& title, const std::string& script)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText(title));
    if (!script.empty()) WriteScript(game.Path, script);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        EngineRunOptions o;
        o.Args = {game.Path};
        o.Autoplay = "wait 10000\nquit\nquit\n";
        EngineRun r = RunEngine(o);
        cpu = r.CpuSeconds;
        wall = r.WallSeconds;
        if (!script.empty() && !MessageLines(r.Stderr).empty()) state.SkipWithError(r.Stderr.c_str());
    }
    state.counters["cpu_percent_of_one_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
}

// All workers running, the game waiting.
void BM_IdleEngine(benchmark::State& state) { MeasureWaitingEngine(state, "Idle Bench", ""); }
BENCHMARK(BM_IdleEngine)->Iterations(1)->Unit(benchmark::kSecond);

// The main process waits for a click on StopInput with auto mode on (a
// delay of 60 s, so it never clicks).
void BM_WaitingForInputWithAutoMode(benchmark::State& state)
{
    MeasureWaitingEngine(state, "Wait Bench",
                         ".seen 0\nSetDisplay 0\nStartAutoMode 60000, 0\n@wait:\nStopInput\nGOTO @wait\n"
                         "@end:\nGameEnd 0\nGOTO @end\n");
}
BENCHMARK(BM_WaitingForInputWithAutoMode)->Iterations(1)->Unit(benchmark::kSecond);

// From the program's start until its window exists, its workers run and two
// closes have ended it again.
void BM_StartToReadyAndClose(benchmark::State& state)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Start Bench"));
    for (auto _ : state) {
        EngineRunOptions o;
        o.Args = {game.Path};
        o.Autoplay = "quit\nquit\n";
        EngineRun r = RunEngine(o);
        state.SetIterationTime(r.WallSeconds);
    }
}
BENCHMARK(BM_StartToReadyAndClose)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
