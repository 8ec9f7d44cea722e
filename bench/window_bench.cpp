// The window's costs: a present of a 1280 x 720 frame through each presenter
// (the whole frame, and a 200 x 100 changed rectangle), the latency from a
// key event to the input thread's click signal, and the idle engine's
// processor use. The presenters use a real SDL window when a display can be
// opened (run under xvfb-run for one), otherwise the headless renderer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/compositor.h"
#include "gfx/present.h"
#include "platform/plat_clock.h"
#include "platform/plat_driver.h"
#include "platform/plat_file.h"
#include "platform/plat_keys.h"
#include "platform/plat_thread.h"
#include "platform/plat_window.h"
#include "base/config.h"
#include "app/display_mode.h"
#include "app/input_thread.h"
#include "base/input.h"
#include "base/settings.h"
#include "app/startup.h"
#include "base/threads.h"
#include "base/timer.h"
#include "sysdat_text.h"
#include "tests/support/run_engine.h"

extern char** environ;

namespace {

constexpr u32 kFrameW = 1280, kFrameH = 720;

const PlatVideoDriver* g_Driver = nullptr;

const PlatVideoDriver* Driver()
{
    if (g_Driver) return g_Driver;
    g_Driver = PlatSdlDriver()->Init() ? PlatSdlDriver() : PlatHeadlessDriver();
    if (g_Driver == PlatHeadlessDriver()) g_Driver->Init();
    PlatUseDriver(g_Driver);
    return g_Driver;
}

void Pump()
{
    while (PlatPeekMessage()) {
        PlatMsg m;
        if (!PlatGetMessage(&m)) break;
        PlatDispatchMessage(m);
    }
}

// The game window of start-up, fitted to the game and shown.
void OpenWindow(u8 directXMode, u32 w, u32 h)
{
    Driver();
    SysConfig = SysConfigRec{};
    std::snprintf(SysConfig.GameTitle, sizeof SysConfig.GameTitle, "Bench");
    SysConfig.GameScreenW = static_cast<u16>(w);
    SysConfig.GameScreenH = static_cast<u16>(h);
    SysConfig.FullScreenHandler.SeenNo = SysConfig.WindowModeHandler.SeenNo = -1;
    DirectXMode = directXMode;
    DisplayMode.FullScreenState = 2;
    SetUpMainWindow();
    SetFullScreenKeepSize(false);
    FitWindowToGame();
    PlatShowMainWindow(PlatShow::Show);
    SetInputDefaults();
    ResetKeyInput();
    TimerStart(MasterClock, 1);
    TimerStart(MouseSpeedTimer, kMouseSpeedWindowMs);
    StartMouseSampling();
    Pump();
}

void CloseWindow()
{
    PlatDestroyMainWindow();
    PlatResetMessageQueue();
    D3dPresenterRelease();
    TimerStop(MasterClock);
    TimerStop(MouseSpeedTimer);
}

void FillFrame(u8 seed)
{
    CgBuffer& b = *TheCompositor.BackBufferCg;
    u32 stride = CgRowBytes(CgWidth(b));
    for (u32 y = 0; y < CgHeight(b); ++y)
        for (u32 x = 0; x < CgWidth(b) * 3; ++x) b.Pixels[size_t(y) * stride + x] = static_cast<u8>(x + y + seed);
}

// state.range(0): 0 software, 1 accelerated; range(1): 1 the whole frame,
// 0 a 200 x 100 rectangle.
void BM_Present(benchmark::State& state)
{
    OpenWindow(static_cast<u8>(state.range(0)), kFrameW, kFrameH);
    FillFrame(0);
    Rect whole{0, 0, static_cast<i32>(kFrameW), static_cast<i32>(kFrameH)};
    Rect small{400, 300, 600, 400};
    Rect area = state.range(1) ? whole : small;
    PresentRequest(whole);
    PresentPendingArea();
    u8 seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillFrame(++seed);
        Pump();
        state.ResumeTiming();
        PresentRequest(area);
        PresentPendingArea();
    }
    state.SetLabel(std::string(Driver()->Name) + (state.range(0) ? " accelerated" : " software") +
                   (state.range(1) ? ", whole frame" : ", 200x100"));
    CloseWindow();
}
BENCHMARK(BM_Present)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->Unit(benchmark::kMicrosecond);

// From the key event to ClickSignal, through the window procedure and a
// waiting input thread.
void BM_KeyToClickSignal(benchmark::State& state)
{
    OpenWindow(1, 320, 240);
    // One input thread for every run; it ends with the process.
    static bool started = StartWorker("InputThread", InputThread, true);
    (void)started;
    PlatEvent down, up;
    down.Kind = PlatEventKind::KeyDown;
    up.Kind = PlatEventKind::KeyUp;
    PlatKeyFromName("Return", &down.Scancode, &down.Keycode);
    up.Scancode = down.Scancode;
    up.Keycode = down.Keycode;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        PlatInjectEvent(down);
        while (ClickSignal.load() == 0) Pump();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        PlatInjectEvent(up);
        while (KeyState[VK_RETURN].load() != 0) Pump();
        ClickSignal = 0;
        ClickByKey = 0;
        ClickKeyHeld = 0;
        // A player's next key comes soon (the thread still makes passes),
        // or after a pause that lets it wait.
        PlatSleepMs(static_cast<u32>(state.range(0)));
    }
    CloseWindow();
}
BENCHMARK(BM_KeyToClickSignal)->Arg(20)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyToClickSignal)->Arg(1100)->Iterations(10)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole program, headless, every worker running and nothing to do: the
// share of one core it takes.
void BM_IdleEngineCpu(benchmark::State& state)
{
    std::string dir = (std::filesystem::temp_directory_path() / ("vanu-idle-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir + "/runtime");
    std::vector<u8> image;
    std::string error;
    SysDatFromText("GameTitle = Idle\nGameIdText = idle\nGameScreenW = 640\nGameScreenH = 480\nButtonKazu = 4\n"
                   "KeyCode = IDLEKEY1\n",
                   image, error);
    PlatWriteFileSafe(dir + "/system.dat", image.data(), image.size());
    std::string runtime = "XDG_RUNTIME_DIR=" + dir + "/runtime", data = "XDG_DATA_HOME=" + dir;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) && std::strncmp(*e, "XDG_DATA_HOME=", 14)) env.push_back(*e);
    env.push_back(runtime);
    env.push_back(data);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string bin = VANU_BINARY, headless = "--headless", timeout = "--timeout", secs = "60";
    std::vector<char*> argv = {bin.data(), headless.data(), timeout.data(), secs.data(), dir.data(), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, VANU_BINARY, nullptr, nullptr, argv.data(), envp.data());
    PlatSleepMs(1000); // start-up done, every worker waiting
    double share = 0;
    for (auto _ : state) {
        i64 before = ProcessCpuNs(pid);
        auto start = std::chrono::steady_clock::now();
        PlatSleepMs(static_cast<u32>(state.range(0)));
        i64 after = ProcessCpuNs(pid);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = double(after - before) / 1e9 / wall * 100.0;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent_of_one_core"] = share;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_IdleEngineCpu)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
