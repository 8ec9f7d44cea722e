// What a waiting game costs: process CPU over 10 s of a scene that waits for
// the player, headless, as a share of one core, with idle passes and with
// the millisecond pacing switched back (--poll-pacing) in the same run; the
// time from a click to the end of the wait it ends, and to the next page's
// first glyph on screen. Each window begins once the scene has settled
// (AwaitSettled).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>
#include <filesystem>
#include <sstream>
#include <thread>
#include <signal.h>
#include <unistd.h>

#include "platform/audio/audio_decode.h"
#include "platform/plat_audio.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWindowS = 10;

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

// The scene has settled once the process's processor time over a 500 ms
// window stays within 1 ms and a fifth of the window before it, three
// windows running: the page's own work (loading, typing, fades, the input
// thread's quick passes after the click) is over and what is left is its
// steady cost, whatever the pacing. Waits at most 20 s; false when the
// scene never settled.
bool AwaitSettled(pid_t pid)
{
    constexpr auto kStep = std::chrono::milliseconds(500);
    constexpr int kSteadyWindows = 3;
    constexpr int kMaxWindows = 40;
    long long last = ProcessCpuNs(pid), lastWindow = -1;
    int steady = 0;
    for (int i = 0; i < kMaxWindows; ++i) {
        std::this_thread::sleep_for(kStep);
        long long now = ProcessCpuNs(pid);
        long long window = now - last;
        last = now;
        bool same = lastWindow >= 0 && std::llabs(window - lastWindow) <= 1000000 + lastWindow / 5;
        steady = same ? steady + 1 : 0;
        if (steady >= kSteadyWindows) return true;
        lastWindow = window;
    }
    return false;
}

struct SceneCpu {
    double Percent = 0;
    bool Settled = false;
};

// Starts the game, waits until the autoplay lines in reach have brought it
// to its scene (they end with a save-state of "ready.txt") and the scene has
// settled, and measures the next 10 s.
SceneCpu SceneCpuPercent(const std::string& gameFolder, const std::string& reach, bool pollPacing)
{
    TempDir work;
    EngineRunOptions o;
    if (pollPacing) o.Args.push_back("--poll-pacing");
    o.Args.push_back(gameFolder);
    o.WorkDir = work.Path;
    o.Autoplay = reach + "save-state ready.txt\nwait " + std::to_string(kWindowS * 1000 + 30000) + "\nquit\nquit\n";
    o.KillAfterS = 150;
    EngineProcess p = StartEngine(o);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(work / "ready.txt") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SceneCpu r;
    r.Settled = AwaitSettled(p.Pid);
    double before = ProcessCpuSeconds(p.Pid);
    std::this_thread::sleep_for(std::chrono::seconds(kWindowS));
    double after = ProcessCpuSeconds(p.Pid);
    // The autoplay's wait covers the longest settle; the run is not needed
    // past the window.
    kill(p.Pid, SIGKILL);
    FinishEngine(p);
    r.Percent = 100.0 * (after - before) / kWindowS;
    return r;
}

void Report(benchmark::State& state, const std::string& game, const std::string& reach)
{
    SceneCpu idle, polled;
    for (auto _ : state) {
        idle = SceneCpuPercent(game, reach, false);
        polled = SceneCpuPercent(game, reach, true);
    }
    state.counters["cpu_percent_idle_passes"] = idle.Percent;
    state.counters["cpu_percent_ms_pacing"] = polled.Percent;
    // 1 when both runs settled before their window began.
    state.counters["settled"] = idle.Settled && polled.Settled ? 1 : 0;
}

struct ScriptGame {
    TempDir Game;
    ScriptGame(const std::string& sysdat, const std::string& script)
    {
        WriteSystemDat(Game.Path, sysdat);
        WriteScript(Game.Path, script);
    }
};

// Runs the game to its end with the autoplay lines, its files in work.
void RunPaced(const ScriptGame& g, const std::string& autoplay, bool pollPacing, const TempDir& work)
{
    EngineRunOptions o;
    if (pollPacing) o.Args.push_back("--poll-pacing");
    o.Args.push_back(g.Game.Path);
    o.WorkDir = work.Path;
    o.Autoplay = autoplay;
    RunEngine(o);
}

// The demo's autoplay lines to its first page (the opening movie skipped
// with a click, as a player does) and to its choice (four pages later).
const std::string kDemoFirstPage = "wait-input\nclick\nwait-input\n";
std::string DemoChoiceReach()
{
    std::string reach = kDemoFirstPage;
    for (int page = 0; page < 4; ++page) reach += "click\nwait-input\n";
    return reach;
}

// A copy of the demo whose two pieces of music are sounds without frames:
// what its pages cost without the music. (A channel at volume 0 would still
// be decoded and mixed.)
struct SilentDemo {
    TempDir Game;
    SilentDemo()
    {
        fs::copy(VANU_DEMO_GAME_DIR, Game.Path, fs::copy_options::recursive);
        std::vector<u8> empty;
        BuildWav16({}, 2, kAudioRate, empty);
        for (const char* music : {"bgm/title.ogg", "bgm/park.ogg"}) WriteBytesFile(Game / music, empty);
    }
};

// The demo on its first page, waiting for a click.
void BM_IdleDemoFirstPage(benchmark::State& state) { Report(state, VANU_DEMO_GAME_DIR, kDemoFirstPage); }
BENCHMARK(BM_IdleDemoFirstPage)->Iterations(1)->Unit(benchmark::kSecond);

// The same page with the music silent.
void BM_IdleDemoFirstPageNoMusic(benchmark::State& state)
{
    SilentDemo demo;
    Report(state, demo.Game.Path, kDemoFirstPage);
}
BENCHMARK(BM_IdleDemoFirstPageNoMusic)->Iterations(1)->Unit(benchmark::kSecond);

// The demo at its choice (SEL waits, the pointer away from the rows).
void BM_IdleDemoChoice(benchmark::State& state) { Report(state, VANU_DEMO_GAME_DIR, DemoChoiceReach()); }
BENCHMARK(BM_IdleDemoChoice)->Iterations(1)->Unit(benchmark::kSecond);

// The same choice with the music silent.
void BM_IdleDemoChoiceNoMusic(benchmark::State& state)
{
    SilentDemo demo;
    Report(state, demo.Game.Path, DemoChoiceReach());
}
BENCHMARK(BM_IdleDemoChoiceNoMusic)->Iterations(1)->Unit(benchmark::kSecond);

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

// From a click to the end of the StopInput it ends, the median of 50: the
// script keeps the shared counter at each wait's end, the runner's state
// file holds it 100 ms before each click.
double ClickToWaitEndMedianMs(const std::string& sysdat, bool pollPacing)
{
    constexpr int kClicks = 50;
    std::string script = ".seen 0\nSetDisplay 0\nAllCountStart\n";
    std::string autoplay;
    for (int i = 0; i < kClicks; ++i) {
        script += "StopInput\nGetAllCountTime DI[" + std::to_string(i) + "]\n";
        autoplay += "wait-input\nsave-state r" + std::to_string(i) + ".txt\nwait 100\nclick\n";
    }
    script += "@done:\nStopInput\nGOTO @done\n@end:\nGameEnd 0\nGOTO @end\n";
    ScriptGame g(sysdat, script);
    TempDir work;
    RunPaced(g, autoplay + "wait-input\nsave-state s.txt\nquit\nquit\n", pollPacing, work);
    std::map<std::string, std::string> ends = StateLines(ReadTextFile(work / "s.txt"));
    std::vector<double> ms;
    for (int i = 0; i < kClicks; ++i) {
        std::string n = std::to_string(i);
        double before = std::atof(StateLines(ReadTextFile(work / ("r" + n + ".txt")))["AllCountTime"].c_str());
        ms.push_back(std::atof(ends["DI[" + n + "]"].c_str()) - before - 100);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void BM_ClickToWaitEnd(benchmark::State& state)
{
    std::string sysdat = MinimalSysDatText("Click Trip") + "DIKazu = 64\n";
    double idle = 0, polled = 0;
    for (auto _ : state) {
        idle = ClickToWaitEndMedianMs(sysdat, false);
        polled = ClickToWaitEndMedianMs(sysdat, true);
    }
    state.counters["median_ms_idle_passes"] = idle;
    state.counters["median_ms_ms_pacing"] = polled;
}
BENCHMARK(BM_ClickToWaitEnd)->Iterations(1)->Unit(benchmark::kSecond);

// From a click at a page's end to the first glyph of the next page on
// screen (its frame taken by the paint), the median of 50: the runner's
// state before each click holds the platform clock 100 ms before it, and
// the state at the next page's wait holds when that page's first glyph was
// shown.
double ClickToFirstGlyphMedianMs(bool pollPacing)
{
    constexpr int kClicks = 50;
    std::string script = ".seen 0\nMsgWndShow 2\nDisp\nSetTextSpeed 20\n";
    std::string autoplay;
    for (int i = 0; i <= kClicks; ++i) {
        script += "MSGWNDTEXT " + std::to_string(i + 1) + ", \"abc\"\nR\n";
        autoplay += "wait-input\nsave-state r" + std::to_string(i) + ".txt\n";
        if (i < kClicks) autoplay += "wait 100\nclick\n";
    }
    script += "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n";
    ScriptGame g("GameTitle = Glyph Trip\n" + WindowGameLines(), script);
    TempDir work;
    RunPaced(g, autoplay + "quit\nquit\n", pollPacing, work);
    std::vector<double> ms;
    for (int i = 0; i < kClicks; ++i) {
        auto before = StateLines(ReadTextFile(work / ("r" + std::to_string(i) + ".txt")));
        auto after = StateLines(ReadTextFile(work / ("r" + std::to_string(i + 1) + ".txt")));
        if (before["ClockMs"].empty() || after["FirstGlyphClockMs"].empty()) continue;
        ms.push_back(std::atof(after["FirstGlyphClockMs"].c_str()) - std::atof(before["ClockMs"].c_str()) - 100);
    }
    if (ms.empty()) return -1;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void BM_ClickToFirstGlyph(benchmark::State& state)
{
    double idle = 0, polled = 0;
    for (auto _ : state) {
        idle = ClickToFirstGlyphMedianMs(false);
        polled = ClickToFirstGlyphMedianMs(true);
    }
    state.counters["median_ms_idle_passes"] = idle;
    state.counters["median_ms_ms_pacing"] = polled;
}
BENCHMARK(BM_ClickToFirstGlyph)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
