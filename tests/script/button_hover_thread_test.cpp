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
#include "script/script_context.h"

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

// A StopButton that runs while a hover pass waits for InputLock, after the
// pass found the buttons running: the pass must not hover the button the
// cursor stands on, nor may the script run its hover label.
TEST(ButtonHoverThread, AStopButtonWhileThePassWaitsForTheLockWins)
{
    struct Case {
        const char* Stop;
    };
    const Case cases[] = {{"StopButton 1"}, {"StopButtonNoReset 1"}};
    for (const Case& c : cases) {
        ScriptStepper s("ButtonKazu = 8\n");
        s.Add(std::string(".seen 0\n"
                          "SetButtonRect 2, 3, 0, 0, 10, 10, 0, -1, \"\", 0, \"hover\", 0, \"leave\", 22\n"
                          "@park:\nGOTO @park\n"
                          "@hover:\n[] = Num DI[1], 1\nReleaseProc\n"
                          "@leave:\n[] = Num DI[2], 1\nReleaseProc\n"
                          "@stop:\n") +
              c.Stop + "\n@park2:\nGOTO @park2\n");
        s.Load();
        s.RunToPark();
        KeyState[38] = KeyState[40] = 0;
        MouseGamePos[0] = 200;
        MouseGamePos[1] = 200;
        ButtonHoverPass(TimerGetMs(MasterClock));
        ASSERT_EQ(HoverNo.load(), -1) << c.Stop;
        MouseGamePos[0] = 5;
        MouseGamePos[1] = 5;
        std::thread hover;
        {
            // The pass finds the buttons running and waits at the lock the
            // stop is made under.
            CsHold input(InputLock);
            hover = std::thread([] { ButtonHoverPass(TimerGetMs(MasterClock)); });
            PlatSleepMs(30);
            s.Ctx->ProcJumpRequest = ProcJumpRequestRec{1, kRoleKeyJump, 0, 0, "stop"};
            s.Run(4);
            ASSERT_EQ(CurButtonSet.Stopped.load(), 1) << c.Stop;
        }
        hover.join();
        EXPECT_EQ(HoverNo.load(), -1) << c.Stop;
        s.Run(6);
        EXPECT_EQ(Vars.DI[1], 0) << c.Stop << ": the hover label ran";
        EXPECT_EQ(ShownHoverNo.load(), -1) << c.Stop;
        CurButtonSet.Stopped = 0;
    }
}

} // namespace
