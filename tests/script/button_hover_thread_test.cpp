// The hover pass on a thread of its own while the script defines, chains,
// pushes, pops and releases buttons and their hover labels run: the tables
// are shared only under InputLock (ThreadSanitizer checks the rest).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/plat_clock.h"
#include "script/buttons.h"
#include "script/variables.h"
#include "base/input.h"
#include "base/timer.h"
#include "tests/support/script_stepper.h"

namespace {

const char* const kChurn = ".seen 0\n"
                           "@loop:\n"
                           "SetButtonRect 1, 3, 0, 0, 10, 10, 0, 0, \"clicked\", 0, \"hover\", 0, \"leave\", 1\n"
                           "SetButtonRect 2, 4, 10, 0, 20, 10, 1, 0, \"called\", 0, \"hover\", 0, \"leave\", 2\n"
                           "SetButtonChain 1, 2\n"
                           "SelectButton 2\n"
                           "ButtonPush\n"
                           "SetButtonRect 3, 3, 0, 0, 20, 10, 0, -1, \"\", 0, \"hover\", -1, \"\", 3\n"
                           "ButtonPop\n"
                           "ReleaseButton 1\n"
                           "ReleaseButtonNoReset 2\n"
                           "[] = [+-*/%&|^] Num DI[1], DI[1] + 1\n"
                           "GOTO @loop\n"
                           "@clicked:\nGOTO @loop\n"
                           "@called:\nreturn\n"
                           "@hover:\n[] = [+-*/%&|^] Num DI[2], DI[2] + 1\nReleaseProc\n"
                           "@leave:\n[] = [+-*/%&|^] Num DI[3], DI[3] + 1\nReleaseProc\n";

TEST(ButtonHoverThread, PassesRunBesideTheButtonCommands)
{
    ScriptStepper s("ButtonKazu = 8\n");
    s.Add(kChurn);
    s.Load();
    std::atomic<bool> stop{false};
    std::thread hover([&] {
        u32 n = 0;
        while (!stop.load()) {
            // The cursor crosses both buttons; Down is held now and then.
            MouseGamePos[0] = i32(n % 25);
            MouseGamePos[1] = 5;
            KeyState[40] = (n / 50) % 2 ? 1 : 0;
            ButtonHoverPass(TimerGetMs(MasterClock) + n);
            ++n;
            PlatSleepMs(0);
        }
    });
    for (u32 i = 0; i < 3000 && Vars.DI[1] < 300; ++i) {
        if (i % 7 == 0) ClickSignal = 1;
        s.Pass();
    }
    stop = true;
    hover.join();
    KeyState[40] = 0;
    EXPECT_GE(Vars.DI[1], 1);
    EXPECT_TRUE(s.TakeMessages().empty());
    EXPECT_LE(ButtonCount.load(), 8u);
}

} // namespace
