// The worker contract and the quit protocol.
#include "threads.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "../effects/frame_clock.h"
#include "../gfx/paint.h"
#include "../gfx/paint_bands.h"
#include "../platform/plat_autoplay.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_msgbox.h"
#include "../platform/plat_thread.h"
#include "../platform/plat_timerqueue.h"
#include "../platform/plat_window.h"
#include "../script/buttons.h"
#include "../script/script_thread.h"
#include "config.h"
#include "engine_constants.h"
#include "../media/movie_wnd.h"
#include "input.h"
#include "messages.h"
#include "../app/window.h"
#include "../app/window_watch.h"

std::atomic<u8> QuitThreads{0};
std::atomic<u32> ThreadCount{0};
std::atomic<u8> ExitStage{0};
std::atomic<u8> AppAlive{1};
std::atomic<int> EngineExitStatus{kExitNormal};
WorkerEvent& ScriptWake = *new WorkerEvent;

namespace {

std::mutex g_QuitLock;
std::condition_variable g_QuitCv;

// Every event a worker waits on, so that QuitThreads wakes them all.
std::mutex g_EventsLock;
std::vector<WorkerEvent*> g_Events;

} // namespace

bool StartWorker(const char* name, void (*body)(), bool counted)
{
    return PlatStartThread(name, body, counted ? &ThreadCount : nullptr);
}

void WorkerSleep(u32 ms)
{
    std::unique_lock<std::mutex> lock(g_QuitLock);
    g_QuitCv.wait_for(lock, std::chrono::milliseconds(ms), [] { return QuitThreads.load() != 0; });
}

void WorkerSignal(WorkerEvent& event)
{
    {
        std::lock_guard<std::mutex> lock(event.Lock);
        ++event.Generation;
    }
    event.Cv.notify_all();
}

u64 WorkerGeneration(WorkerEvent& event)
{
    std::lock_guard<std::mutex> lock(event.Lock);
    return event.Generation;
}

void WakeScript() { WorkerSignal(ScriptWake); }

namespace {

void RegisterEvent(WorkerEvent& event)
{
    std::lock_guard<std::mutex> lock(g_EventsLock);
    bool known = false;
    for (WorkerEvent* e : g_Events) known = known || e == &event;
    if (!known) g_Events.push_back(&event);
}

} // namespace

bool WorkerAwait(WorkerEvent& event, bool (*done)(), u32 boundMs)
{
    RegisterEvent(event);
    std::unique_lock<std::mutex> lock(event.Lock);
    if (boundMs == 0) {
        event.Cv.wait(lock, done);
        return true;
    }
    return event.Cv.wait_for(lock, std::chrono::milliseconds(boundMs), done);
}

void WorkerWait(WorkerEvent& event, u64& seen, u32 timeoutMs)
{
    RegisterEvent(event);
    std::unique_lock<std::mutex> lock(event.Lock);
    auto ready = [&] { return event.Generation != seen || QuitThreads.load() != 0; };
    if (timeoutMs) event.Cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    else event.Cv.wait(lock, ready);
    seen = event.Generation;
}

void WorkerIdleLoop()
{
    std::unique_lock<std::mutex> lock(g_QuitLock);
    g_QuitCv.wait(lock, [] { return QuitThreads.load() != 0; });
}

void SetQuitThreads()
{
    {
        std::lock_guard<std::mutex> lock(g_QuitLock);
        QuitThreads = 1;
    }
    g_QuitCv.notify_all();
    std::lock_guard<std::mutex> lock(g_EventsLock);
    for (WorkerEvent* e : g_Events) {
        // Taking the event's lock orders the store above before its waiter's test.
        std::lock_guard<std::mutex> l(e->Lock);
        e->Cv.notify_all();
    }
}

void RunQuitProtocol()
{
    SetQuitThreads();
    AutoplayEngineEnded();
    AutoplayStop();
    for (u32 polls = 0; ThreadCount.load() > 0 && polls < kQuitPollLimit;) {
        PlatServeSentMessages();
        PlatSleepMs(1);
        if (++polls == kQuitTitlePoll) PlatSetMainWindowTitle(MsgShutdownWaitTitle.Cp());
    }
    MovieWndFree();
    PlatTimerQueueShutdown();
    std::vector<std::string> stuck;
    if (PlatJoinThreads(kQuitJoinBoundMs, &stuck, PlatServeSentMessages)) return;
    std::string names;
    for (const std::string& n : stuck) names += (names.empty() ? "" : ", ") + n;
    std::fprintf(stderr, "vanu: threads still running at shut-down: %s\n", names.c_str());
    std::fflush(stderr);
    std::_Exit(EngineExitStatus.load());
}

void StartWorkerThreads()
{
    struct Worker {
        const char* Name;
        void (*Body)();
        bool Counted;
    };
    static const Worker kWorkers[] = {
        {"WindowWatchThread", WindowWatchThread, true}, {"PaintThread", PaintThread, true},
        {"InputThread", InputThread, true},             {"ButtonHoverThread", ButtonHoverThread, true},
        {"FrameClockThread", FrameClockThread, false},  {"MenuBarHoverThread", MenuBarHoverThread, true},
        {"ScriptThread", ScriptThread, true},
    };
    for (const Worker& w : kWorkers) {
        if (StartWorker(w.Name, w.Body, w.Counted)) continue;
        AppAlive = 0;
        PlatMessageBox(LangText(MsgLaunchFailedJa, MsgLaunchFailedEn), SysConfig.GameTitle, PlatBoxKind::Ok, IDOK);
        PlatSendMessage(WM_CLOSE, 0, 0);
    }
    // The paint pass's band pool; without it the pass draws every band itself.
    PaintBandsSetup();
    for (u32 i = 1; i < PaintBands.load(); ++i) StartWorker("PaintBandThread", PaintBandThread, true);
}
