// System commands stepped on the test's thread: the reset and its refusal
// in a sub-process, the frame period, the game-end call marks and the
// script number.
#include <gtest/gtest.h>

#include "gfx/compositor.h"
#include "script/processes.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "base/input.h"
#include "tests/support/script_stepper.h"

namespace {

TEST(SystemCommands, ResetFreesTheSubProcessesAndIsRefusedInOne)
{
    ScriptStepper s;
    s.Add(".seen 0\n"
          "[] = Num DI[2], 7\n"
          "SetStr SI[1], \"x\"\n"
          "[] = Num DG[3], 5\n"
          // The reset leaves a drawing batch open, which runs on to the end.
          "SystemReset\n"
          "GameEnd 0\n"
          "@park:\nGOTO @park\n");
    s.Add(".seen 1\nSystemReset\n@idle:\nGOTO @idle\n");
    s.Load();
    StartSubProcess(*s.Ctx, 3, 1, nullptr);
    KeyRoles[VK_SPACE] = 0;
    KeyRoles[VK_SHIFT] = 2;
    s.Ctx->MsgRestart = 0;
    s.Run();
    EXPECT_TRUE(s.Ctx->EngineEnd.load());
    EXPECT_EQ(s.TakeMessages(), (std::vector<std::string>{"システムリセットをサブプロセスから実行することはできません"}));
    EXPECT_EQ(s.Ctx->SubProcCount, 0u);
    EXPECT_EQ(s.Ctx->ProcSlots[3].Rec, nullptr);
    // The working variables are cleared; the global ones stay.
    EXPECT_EQ(s.VariableText(), "DG[3]=5\n");
    EXPECT_EQ(KeyRoles[VK_SPACE].load(), kRoleHide);
    EXPECT_EQ(KeyRoles[VK_SHIFT].load(), 0);
    EXPECT_EQ(KeyRoles[VK_LBUTTON].load(), kRoleClick);
    EXPECT_EQ(s.Ctx->MsgRestart, 1);
    EXPECT_EQ(s.Ctx->MsgPageNew, 1);
}

TEST(SystemCommands, FramePeriodAndGameEndCallMarks)
{
    ScriptStepper s;
    s.Add(".seen 4\n"
          "SetGameEndCall 0\n"
          "GetScriptNo DI[0]\n"
          "SetDispFPS DI[1]\n"
          "@park:\nGOTO @park\n");
    struct Case {
        i32 Fps;
        u32 Ms;
    } cases[] = {{30, 33}, {60, 16}, {3000, 0}, {0, 0}, {-1, 0}, {1, 1000}};
    for (const Case& c : cases) {
        s.Load(4);
        Vars.DI[1] = c.Fps;
        s.RunToPark(4);
        EXPECT_EQ(TheCompositor.DispFrameMs.load(), c.Ms) << c.Fps;
    }
    EXPECT_EQ(Vars.DI[0], 4);
    // Lowered at depth 0 it stays 0.
    EXPECT_EQ(GameEndCallDepth.load(), 0u);
    EXPECT_TRUE(s.TakeMessages().empty());
}

} // namespace
