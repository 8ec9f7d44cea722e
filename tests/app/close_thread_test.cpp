// The two-step close and start-up's worker failure, run in-process. Each case
// ends the engine's threads, so it runs in a child process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/plat_autoplay.h"
#include "platform/plat_driver.h"
#include "platform/plat_thread.h"
#include "platform/plat_window.h"
#include "script/script_thread.h"
#include "base/config.h"
#include "base/input.h"
#include "app/startup.h"
#include "base/threads.h"
#include "app/window.h"
#include "tests/support/test_game.h"

namespace {

// Drives the real window procedure and start-up code in child processes and reports through their
// exit status. The close cases set the shared state, start one idle worker and send WM_CLOSE, then
// look at the window, the threads and the pending key. The start-up case makes one worker fail to
// start and runs WinMain to its end.
void IdleWorker() { WorkerIdleLoop(); }

} // namespace

TEST(TwoStepClose, FirstRequestAsksTheScriptSecondCloses)
{
    // The threadsafe style runs the test program afresh for the child instead of going on from a
    // bare fork, which suits code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* Name;
        u8 GameEndAsk;
        u8 DispWait;
        // ExitStage before the close: at 0 the first request only asks, while 1 and 3 close at
        // once.
        u8 Stage;
        u8 PendingAfterFirst; // PendingKeyJump after the first close
        bool ClosesAtFirst;
    } cases[] = {
        {"ask first", 1, 0, 0, ExitConfirmKey, false},
        {"handler call", 0, 0, 0, GameEndKey, false},
        {"handler call even during DispWait", 0, 1, 0, GameEndKey, false},
        {"ask even during DispWait", 1, 1, 0, ExitConfirmKey, false},
        {"script ended the engine", 1, 0, 1, 0, true},
        {"forced exit", 1, 0, 3, 0, true},
    };
    for (const Case& c : cases) {
        // The globals set in here belong to the child, so no case sees the state of the one
        // before.
        EXPECT_EXIT(
            {
                SysConfig.GameEndHandler.GameEndAsk = c.GameEndAsk;
                DispWaitActive = c.DispWait;
                ExitStage = c.Stage;
                PlatCreateMainWindow("game", 0, 0, 0, 64, 48, MainWndProc);
                bool ok = StartWorker("Worker", IdleWorker, true);
                PlatSendMessage(WM_CLOSE, 0, 0);
                if (c.ClosesAtFirst) {
                    // No running threads may be left once WM_CLOSE returns, so the close has to
                    // wait for the worker.
                    ok = ok && QuitThreads.load() && !PlatMainWindowExists() && PlatRunningThreads() == 0;
                    // Status 1 means the immediate close failed, status 2 below the two-step one.
                    _exit(ok ? 0 : 1);
                }
                ok = ok && PendingKeyJump.load() == c.PendingAfterFirst && PlatMainWindowExists() &&
                     PlatMainWindowVisible() && !QuitThreads.load() && GameEndMode.load() == 1;
                PlatSendMessage(WM_CLOSE, 0, 0);
                bool pending = c.PendingAfterFirst != 0;
                // With the request still pending the second close ends the
                // engine; a dropped request leaves the window up.
                ok = ok && QuitThreads.load() == pending && PlatMainWindowExists() == !pending;
                _exit(ok ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "")
            << c.Name;
    }
}

TEST(StartUp, AWorkerThatCannotStartEndsTheEngine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both must hold: the child exits with 0, and its standard error contains the start failure
    // message.
    EXPECT_EXIT(
        {
            TempDir dir;
            WriteSystemDat(dir.Path, MinimalSysDatText("FailGame"));
            setenv("XDG_RUNTIME_DIR", dir.Path.c_str(), 1);
            setenv("XDG_DATA_HOME", dir.Path.c_str(), 1);
            PlatUseDriver(PlatHeadlessDriver());
            PlatHeadlessDriver()->Init();
            PlatFailThreadStart("InputThread");
            EngineArgs args;
            args.GameFolder = dir.Path;
            args.TimeoutS = 20;
            int code = WinMain(args);
            std::vector<std::string> stuck;
            bool joined = PlatJoinThreads(2000, &stuck);
            _exit(code == 0 && joined && QuitThreads.load() && ThreadCount.load() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "message: プログラムの起動に失敗しました");
}
