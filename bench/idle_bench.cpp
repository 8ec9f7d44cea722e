// What a waiting game costs: process CPU over 10 s of a scene that waits for
// the player, headless, as a share of one core, with idle passes and with
// the millisecond pacing switched back (--poll-pacing) in the same run; and
// the time from a click to the end of the wait it ends.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWindowS = 10;

// The files of /proc have no size: read to the end.
std::string ReadProcFile(const std::string& path)
{
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(fd);
    return text;
}

// User and system time of the process so far, in seconds.
double ProcessCpuSeconds(pid_t pid)
{
    std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) stime = std::stoull(f);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Starts the game, waits until the autoplay lines in reach have brought it
// to its scene (they end with a save-state of "ready.txt"), and measures the
// next 10 s.
double SceneCpuPercent(const std::string& gameFolder, const std::string& reach, bool pollPacing)
{
    TempDir work;
    EngineRunOptions o;
    if (pollPacing) o.Args.push_back("--poll-pacing");
    o.Args.push_back(gameFolder);
    o.WorkDir = work.Path;
    o.Autoplay = reach + "save-state ready.txt\nwait " + std::to_string(kWindowS * 1000 + 2000) + "\nquit\nquit\n";
    o.KillAfterS = 120;
    EngineProcess p = StartEngine(o);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(work / "ready.txt") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The scene settles (typing, fades) before the window begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double before = ProcessCpuSeconds(p.Pid);
    std::this_thread::sleep_for(std::chrono::seconds(kWindowS));
    double after = ProcessCpuSeconds(p.Pid);
    FinishEngine(p);
    return 100.0 * (after - before) / kWindowS;
}

void Report(benchmark::State& state, const std::string& game, const std::string& reach)
{
    double idle = 0, polled = 0;
    for (auto _ : state) {
        idle = SceneCpuPercent(game, reach, false);
        polled = SceneCpuPercent(game, reach, true);
    }
    state.counters["cpu_percent_idle_passes"] = idle;
    state.counters["cpu_percent_ms_pacing"] = polled;
}

struct ScriptGame {
    TempDir Game;
    ScriptGame(const std::string& sysdat, const std::string& script)
    {
        WriteSystemDat(Game.Path, sysdat);
        WriteScript(Game.Path, script);
    }
};

// The demo on its first page, waiting for a click.
void BM_IdleDemoFirstPage(benchmark::State& state) { Report(state, VANU_DEMO_GAME_DIR, "wait-input\n"); }
BENCHMARK(BM_IdleDemoFirstPage)->Iterations(1)->Unit(benchmark::kSecond);

// The demo at its choice (SEL waits, the pointer away from the rows).
void BM_IdleDemoChoice(benchmark::State& state)
{
    Report(state, VANU_DEMO_GAME_DIR,
           "wait-input\nclick\nwait-input\nclick\nwait-input\nclick\nwait-input\nclick\nwait-input\n");
}
BENCHMARK(BM_IdleDemoChoice)->Iterations(1)->Unit(benchmark::kSecond);

// StopInput with a sub-process in Wait 60000.
void BM_IdleStopInputWithSubProcess(benchmark::State& state)
{
    ScriptGame g(MinimalSysDatText("Idle Sub"), ".seen 0\nSetDisplay 0\nSubProcLabel 1, 0, \"sub\"\n"
                                                "@wait:\nStopInput\nGOTO @wait\n"
                                                "@sub:\nWait 60000\nGOTO @sub\n");
    Report(state, g.Game.Path, "wait-input\n");
}
BENCHMARK(BM_IdleStopInputWithSubProcess)->Iterations(1)->Unit(benchmark::kSecond);

// A button menu (a rectangle button, the main process in Loop) with the
// pointer resting on the button.
void BM_IdleButtonMenu(benchmark::State& state)
{
    ScriptGame g(MinimalSysDatText("Idle Menu"),
                 ".seen 0\nSetDisplay 0\n"
                 "SetButtonRect 1, 11, 0, 16, 16, 24, 0, 0, \"chosen\", 0, \"hover\", 0, \"leave\", 1\n"
                 "@menu:\nLoop\n"
                 "@chosen:\nGameEnd 0\nGOTO @chosen\n"
                 "@hover:\nReleaseProc\n@leave:\nReleaseProc\n");
    Report(state, g.Game.Path, "wait 1000\nmove 8 20\nwait 300\n");
}
BENCHMARK(BM_IdleButtonMenu)->Iterations(1)->Unit(benchmark::kSecond);

// From a click to the wait it ends, over 50 clicks on StopInput: the mean
// of the whole click-and-wait round trip as the autoplay runner plays it.
double ClickRoundTripMs(const std::string& game, bool pollPacing)
{
    constexpr int kClicks = 50;
    std::string autoplay = "wait-input\n";
    for (int i = 0; i < kClicks; ++i) autoplay += "click\nwait-input\n";
    EngineRunOptions o;
    if (pollPacing) o.Args.push_back("--poll-pacing");
    o.Args.push_back(game);
    o.Autoplay = autoplay + "quit\nquit\n";
    auto start = std::chrono::steady_clock::now();
    EngineRun r = RunEngine(o);
    (void)r;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kClicks;
}

void BM_ClickToNextWait(benchmark::State& state)
{
    ScriptGame g(MinimalSysDatText("Click Trip"),
                 ".seen 0\nSetDisplay 0\n@wait:\nStopInput\nGOTO @wait\n@end:\nGameEnd 0\nGOTO @end\n");
    double idle = 0, polled = 0;
    for (auto _ : state) {
        idle = ClickRoundTripMs(g.Game.Path, false);
        polled = ClickRoundTripMs(g.Game.Path, true);
    }
    state.counters["ms_per_click_idle_passes"] = idle;
    state.counters["ms_per_click_ms_pacing"] = polled;
}
BENCHMARK(BM_ClickToNextWait)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
