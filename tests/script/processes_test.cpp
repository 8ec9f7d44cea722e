// Processes: sub-process starts and releases, locked and idle records, the
// scheduler's passes, and the dispatcher's per-pass input step.
#include <gtest/gtest.h>

#include "script/dispatcher.h"
#include "script/processes.h"
#include "script/variables.h"
#include "base/input.h"
#include "tests/support/fake_clock.h"
#include "tests/support/script_stepper.h"

namespace {

const char* const kCounter = ".seen 1\n@loop:\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\nGOTO @loop\n";

TEST(Processes, RestartedManyTimesCountsOnce)
{
    ScriptStepper s;
    s.Add(".seen 0\n@park:\nGOTO @park\n");
    s.Add(kCounter);
    s.Load();
    for (int i = 0; i < 1000; ++i) StartSubProcess(*s.Ctx, 3, 1, nullptr);
    EXPECT_EQ(s.Ctx->SubProcCount, 1u);
    s.Run(10);
    EXPECT_EQ(Vars.DI[1], 5); // one command a pass, two a round
    StartSubProcess(*s.Ctx, 3, 1, "loop");
    EXPECT_EQ(s.Ctx->ProcSlots[3].Rec->Pc, s.Place(1, "loop"));
    ReleaseProcess(*s.Ctx, 3);
    ReleaseProcess(*s.Ctx, 3);
    ReleaseProcess(*s.Ctx, 9);
    EXPECT_EQ(s.Ctx->SubProcCount, 0u);
    EXPECT_EQ(s.Ctx->ProcSlots[3].Rec, nullptr);
    EXPECT_TRUE(s.TakeMessages().empty());
}

TEST(Processes, AFailedStartStaysIdleUntilStartedAgain)
{
    ScriptStepper s;
    s.Add(".seen 0\n@park:\nGOTO @park\n");
    s.Add(kCounter);
    s.Load();
    StartSubProcess(*s.Ctx, 7, 42, nullptr);
    StartSubProcess(*s.Ctx, 8, 1, "missing");
    EXPECT_EQ(s.TakeMessages(), (std::vector<std::string>{"ジャンプ先テキストデータが見つかりません　『seen0042』",
                                                          "ジャンプ先ラベルが見つかりません　『seen0001 \"missing\"』"}));
    EXPECT_EQ(s.Ctx->SubProcCount, 2u);
    s.Run(20);
    // The engine goes on; the idle records run no command.
    EXPECT_FALSE(s.Ctx->EngineEnd.load());
    EXPECT_EQ(s.Ctx->ProcSlots[7].Rec->Node, nullptr);
    EXPECT_EQ(s.Ctx->ProcSlots[7].Rec->Pc, 0u);
    EXPECT_TRUE(s.TakeMessages().empty());
    StartSubProcess(*s.Ctx, 7, 1, nullptr);
    s.Run(3);
    EXPECT_EQ(Vars.DI[1], 2);
    EXPECT_EQ(s.Ctx->SubProcCount, 2u);
}

TEST(Processes, LockedProcessesRunNoCommand)
{
    ScriptStepper s;
    s.Add(".seen 0\n@loop:\n[] = [+-*/%&|^] Num DI[2], DI[2] + 1\nGOTO @loop\n");
    s.Add(kCounter);
    s.Load();
    StartSubProcess(*s.Ctx, 5, 1, nullptr);
    s.Ctx->ProcSlots[5].LockedBy = 0;
    s.Ctx->ProcSlots[0].LockedBy = 5;
    s.Run(6);
    EXPECT_EQ(Vars.DI[1], 0);
    EXPECT_EQ(Vars.DI[2], 0);
    s.Ctx->ProcSlots[5].LockedBy = -1;
    s.Ctx->ProcSlots[0].LockedBy = -1;
    s.Run(2);
    EXPECT_EQ(Vars.DI[1], 1);
    EXPECT_EQ(Vars.DI[2], 1);
}

TEST(Processes, InputStepAdvancesClicksAndKeysOncePerPass)
{
    FakeClock clock;
    ScriptStepper s;
    s.Add(".seen 0\n@park:\nGOTO @park\n");
    s.Add(kCounter);
    s.Load();
    StartSubProcess(*s.Ctx, 2, 1, nullptr); // two calls a pass: only the first is a new pass
    ClickSignal = 1;
    ClickByMouse = 1;
    s.Pass();
    EXPECT_EQ(ClickSignal.load(), 2); // visible to every command of the pass
    s.Pass();
    EXPECT_EQ(ClickSignal.load(), 0);
    EXPECT_EQ(ClickByMouse.load(), 0);

    const u8 k = 'A';
    KeyState[k] = 1;
    KeyPushState[k] = 1; // as the input thread stores a press
    s.Pass();
    EXPECT_EQ(KeyPushState[k].load(), 2);
    s.Pass();
    EXPECT_EQ(KeyPushState[k].load(), 3);
    clock.AdvanceMs(300);
    s.Pass();
    EXPECT_EQ(KeyPushState[k].load(), 3);
    clock.AdvanceMs(1);
    s.Pass();
    EXPECT_EQ(KeyPushState[k].load(), 4);
    KeyState[k] = 0;
    s.Pass();
    EXPECT_EQ(KeyPushState[k].load(), 0);
    // Held back while interrupt calls are locked.
    KeyState[k] = 1;
    KeyPushState[k] = 1;
    InsCallLock = 1;
    s.Pass();
    EXPECT_EQ(KeyPushState[k].load(), 1);
    InsCallLock = 0;
    s.Pass();
    EXPECT_EQ(KeyPushState[k].load(), 2);
}

} // namespace
