// The sub-process runner: while the main process sits in its modal
// question, the sub-processes run on their own thread; when the question
// returns the runner has ended before the main process's command goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/plat_clock.h"
#include "platform/plat_driver.h"
#include "platform/plat_thread.h"
#include "platform/plat_timerqueue.h"
#include "script/processes.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "base/threads.h"
#include "base/timer.h"
#include "tests/support/script_stepper.h"

namespace {

// A box that stays open until the sub-process has counted to 50 (or 5 s).
int BoxUntilCounted(const char*, const char*, PlatBoxKind, int)
{
    for (u64 end = PlatRealMs() + 5000; PlatRealMs() < end;) {
        if (ScriptStateTryEnterFor(1000)) {
            bool counted = Vars.DI[1] >= 50;
            ScriptStateLeave();
            if (counted) return IDNO;
        }
        PlatSleepMs(1);
    }
    return IDNO;
}

const PlatVideoDriver kSlowBoxDriver = {
    "slow box", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BoxUntilCounted, nullptr, nullptr,
};

TEST(SubProcRunner, SubProcessesRunWhileTheMainProcessAsks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlatUseDriver(&kSlowBoxDriver);
            TimerStart(MasterClock, 1);
            bool ok;
            {
                ScriptStepper s;
                s.Add(".seen 0\nGameEnd 1\n@park:\nGOTO @park\n");
                s.Add(".seen 1\n@loop:\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\nGOTO @loop\n");
                s.Load();
                StartSubProcess(*s.Ctx, 4, 1, nullptr);
                s.Ctx->SubProcRunnerEnabled = 1;
                ScriptStateEnter(); // as the script thread holds it
                s.Pass();
                ScriptStateLeave();
                // Counted on the runner while the question was open, once more
                // by this pass after it; the question went on as No.
                ok = Vars.DI[1] >= 50 && SubProcTurn.load() == 0 && !s.Ctx->EngineEnd.load() &&
                     s.Main().Pc == s.Place(0, "park");
            }
            TimerStop(MasterClock);
            PlatTimerQueueShutdown();
            std::vector<std::string> stuck;
            ok = ok && PlatJoinThreads(2000, &stuck);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
