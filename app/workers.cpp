// The start of the workers and the final close that ends them.
#include "workers.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../base/config.h"
#include "../base/engine_constants.h"
#include "../base/messages.h"
#include "../base/threads.h"
#include "../effects/frame_clock.h"
#include "../gfx/paint.h"
#include "../gfx/paint_bands.h"
#include "../media/movie_wnd.h"
#include "../platform/plat_autoplay.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_msgbox.h"
#include "../platform/plat_thread.h"
#include "../platform/plat_timerqueue.h"
#include "../platform/plat_window.h"
#include "../script/buttons.h"
#include "../script/script_thread.h"
#include "input_thread.h"
#include "window_watch.h"

// Starts the workers from one table and, at the end of the run, takes them down again. A worker
// that fails to start sends WM_CLOSE. RunQuitProtocol first raises the quit flag and ends open
// message boxes, then polls ThreadCount while serving sent messages, and joins the threads after
// the movie window and the timer queue are gone.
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
    // Counting from 1 starts one thread fewer than there are bands: with PaintBands at 4 three
    // threads start, with 0 or 1 none.
    for (u32 i = 1; i < PaintBands.load(); ++i) StartWorker("PaintBandThread", PaintBandThread, true);
}

void RunQuitProtocol()
{
    SetQuitThreads();
    // A thread waiting for the player's answer in a box ends too.
    PlatEndMessageBoxes();
    AutoplayEngineEnded();
    AutoplayStop();
    // The poll limit keeps a stuck worker from holding the close for ever; the join below then
    // gets its own time bound.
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
    // _Exit skips the static destructors, which would otherwise destroy globals that a thread
    // still running may be using.
    std::_Exit(EngineExitStatus.load());
}
