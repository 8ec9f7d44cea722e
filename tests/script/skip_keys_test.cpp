// Skip and key-input commands stepped on the test's thread: skip stopped
// under a release lock and its key guard, skip resumed after a choice, the
// roles and targets the key commands set, a key call that comes back into a
// running Wait, the key-input stack, and the key states GetKey reports.
#include <gtest/gtest.h>

#include <cstring>

#include "script/dispatcher.h"
#include "script/key_input.h"
#include "script/processes.h"
#include "script/script_thread.h"
#include "script/variables.h"
#include "base/input.h"
#include "tests/support/fake_clock.h"
#include "tests/support/script_stepper.h"

namespace {

void ClearSkip()
{
    SkipActive = 0;
    SkipRequest = 0;
    SkipKeyHeld = 0;
    SkipResumeAfterSel = 0;
    SkipOff = 0;
    SkipStopGuard = 0;
    SkipReleaseLockDepth = 0;
}

void RunUntil(ScriptStepper& s, FakeClock& clock, const std::string& place, u32 maxPasses = 500)
{
    u32 at = s.Place(0, place);
    for (u32 i = 0; i < maxPasses && s.Main().Pc != at && !s.Ctx->EngineEnd; ++i) {
        s.Pass();
        clock.AdvanceMs(10);
    }
}

TEST(SkipCommands, SetSkipOffWaitsForTheReleaseLockThenStopsAndForbidsSkip)
{
    for (bool locked : {true, false}) {
        FakeClock clock;
        ScriptStepper s;
        s.Add(".seen 0\n"
              "SetSkip 0\n"
              "%off:\n"
              "SkipStart\n"
              "CheckSkip DI[0]\n"
              "SetSkip 1\n"
              "SkipStart\n"
              "CheckSkip DI[1]\n"
              "@park:\nGOTO @park\n");
        // The sub-process holds the lock for 200 ms.
        s.Add(".seen 1\nWaitNotSkip 200\nSkipReleaseLock 0\n@idle:\nGOTO @idle\n");
        s.Load();
        ClearSkip();
        SkipActive = SkipRequest = 1;
        if (locked) {
            SkipReleaseLockDepth = 1;
            StartSubProcess(*s.Ctx, 2, 1, nullptr);
        }
        u32 passes = 0;
        u32 off = s.Place(0, "off");
        while (s.Main().Pc != off && passes < 100) {
            s.Pass();
            clock.AdvanceMs(10);
            ++passes;
            if (s.Main().Pc != off) {
                EXPECT_EQ(SkipActive.load(), 1) << "the skip runs while the lock holds";
            }
        }
        if (locked) EXPECT_GE(passes, 20u);
        else EXPECT_EQ(passes, 1u);
        EXPECT_EQ(SkipActive.load(), 0);
        EXPECT_EQ(SkipRequest.load(), 0);
        EXPECT_EQ(SkipOff.load(), 1);
        // A running skip stopped: the window ignores key presses for 30
        // input passes.
        EXPECT_EQ(SkipStopGuard.load(), kSkipStopGuardPasses);
        RunUntil(s, clock, "park");
        EXPECT_EQ(Vars.DI[0], 0) << "skip is forbidden";
        EXPECT_EQ(Vars.DI[1], 1) << "and allowed again";
        ClearSkip();
    }
}

TEST(SkipCommands, SkipStopWithoutARunningSkipSetsNoGuard)
{
    FakeClock clock;
    ScriptStepper s;
    s.Add(".seen 0\nSkipReleaseLock 1\nSkipReleaseLock 1\nSkipReleaseLock 0\nSkipReleaseLock 0\nSkipReleaseLock 0\n"
          "SkipStop\nSetSkipMode 1\nSkipStartSEL\n@park:\nGOTO @park\n");
    s.Load();
    ClearSkip();
    SkipReadOnly = 0;
    RunUntil(s, clock, "park");
    EXPECT_EQ(SkipReleaseLockDepth.load(), 0u) << "not below 0";
    EXPECT_EQ(SkipStopGuard.load(), 0);
    EXPECT_EQ(SkipReadOnly.load(), 1);
    // Started again after the next choice.
    EXPECT_EQ(SkipActive.load(), 1);
    EXPECT_EQ(SkipResumeAfterSel.load(), 1);
    ClearSkip();
    SkipReadOnly = 0;
}

struct RoleCase {
    const char* Command;
    u8 Key;
    u8 Role; // afterwards
    u16 Proc, Seen;
    const char* Label;
};

TEST(KeyCommands, RolesAndTargetsOfTheKeyCommands)
{
    const RoleCase cases[] = {
        {"SetKeyInput 65, 1", 65, kRoleClick, 9, 9, "old"},
        {"SetKeyInput 65, 0x103", 65, kRoleHide, 9, 9, "old"}, // the role's low byte
        {"SetKeyInput 65, 4", 65, 7, 9, 9, "old"},             // not a role of this command
        {"SetKeyInput 65, 10", 65, 7, 9, 9, "old"},
        {"SetKeyInput 146, 1", 145, 7, 9, 9, "old"}, // outside the table: nothing changes
        {"SetKeyInput -1, 1", 0, 7, 9, 9, "old"},
        {"SetKeyInputCallLabel 66, 3, \"menu\"", 66, kRoleKeyCall, 2, 3, "menu"},
        {"SetKeyInputCall 67, 4", 67, kRoleKeyCall, 2, 4, ""},
        {"SetKeyInputJumpLabel 68, 5, \"x\"", 68, kRoleKeyJump, 2, 5, "x"},
        {"SetKeyInputJump@0A12 69, 6", 69, kRoleKeyJump, 2, 6, ""},
        {"SetKeyInputJump@0A12 146, 6", 145, 7, 9, 9, "old"},
    };
    for (const RoleCase& c : cases) {
        FakeClock clock;
        ScriptStepper s;
        s.Add(".seen 0\n@park:\nGOTO @park\n");
        // The commands run in process 2: their targets name it.
        s.Add(std::string(".seen 1\n") + c.Command + "\n@idle:\nGOTO @idle\n");
        s.Load();
        KeyRoles[c.Key] = 7;
        KeyJumpTable.Proc[c.Key] = 9;
        KeyJumpTable.Seen[c.Key] = 9;
        std::strcpy(KeyJumpTable.Label[c.Key], "old");
        StartSubProcess(*s.Ctx, 2, 1, nullptr);
        s.Run(5);
        EXPECT_EQ(KeyRoles[c.Key].load(), c.Role) << c.Command;
        EXPECT_EQ(KeyJumpTable.Proc[c.Key], c.Proc) << c.Command;
        EXPECT_EQ(KeyJumpTable.Seen[c.Key], c.Seen) << c.Command;
        EXPECT_STREQ(KeyJumpTable.Label[c.Key], c.Label) << c.Command;
        EXPECT_TRUE(s.TakeMessages().empty()) << c.Command;
    }
}

TEST(KeyCommands, AKeyCallDuringWaitComesBackWithTheTimeAlreadyWaited)
{
    FakeClock clock;
    ScriptStepper s;
    s.Add(".seen 0\n"
          "SetKeyInputCallLabel 77, 1, \"menu\"\n"
          "%w:\n"
          "Wait 1000\n"
          "%done:\n"
          "@park:\nGOTO @park\n");
    s.Add(".seen 1\n@menu:\n[] = Num DI[1], 5\nreturn\n");
    s.Load();
    RunUntil(s, clock, "w");
    u32 ms = 0;
    for (; ms < 400; ms += 10) {
        s.Pass();
        clock.AdvanceMs(10);
    }
    // The input thread's signal for a key whose role is a key call.
    PendingKeyJump = 77;
    u32 done = s.Place(0, "done");
    for (; ms < 3000 && s.Main().Pc != done; ms += 10) {
        s.Pass();
        clock.AdvanceMs(10);
    }
    EXPECT_EQ(Vars.DI[1], 5) << "the menu ran";
    EXPECT_EQ(s.Main().Seen, 0);
    // The call and return take a few passes; the wait does not start over.
    EXPECT_GE(ms, 1000u);
    EXPECT_LE(ms, 1080u);
    EXPECT_TRUE(s.TakeMessages().empty());
}

TEST(KeyCommands, PushAndPopRestoreEveryRoleAndTarget)
{
    FakeClock clock;
    ScriptStepper s;
    s.Add(".seen 0\n"
          "SetKeyInput 32, 3\n"
          "SetKeyInputCallLabel 66, 3, \"menu\"\n"
          "KeyInputPush\n"
          "%pushed:\n"
          "SetKeyInput 66, 1\n"
          "SetKeyInputJump@0A12 70, 8\n"
          "KeyInputPush\n"
          "KeyInputPop\n"
          "KeyInputPop\n"
          "%popped:\n"
          "KeyInputPop\n"
          "ReleaseKeyInputAll\n"
          "@park:\nGOTO @park\n");
    s.Load();
    SetStartKeyRoles();
    RunUntil(s, clock, "pushed");
    ASSERT_EQ(KeyInputStack.size(), 1u);
    // After a push the keys have the released roles: Space none.
    EXPECT_EQ(KeyRoles[VK_SPACE].load(), 0);
    EXPECT_EQ(KeyRoles[VK_LBUTTON].load(), kRoleClick);
    EXPECT_EQ(KeyRoles[VK_RETURN].load(), kRoleClick);
    EXPECT_EQ(KeyRoles[VK_CONTROL].load(), kRoleSkip);
    EXPECT_EQ(KeyRoles[66].load(), 0);
    EXPECT_EQ(KeyJumpTable.Seen[66], 3) << "the targets are kept";
    RunUntil(s, clock, "popped");
    EXPECT_TRUE(KeyInputStack.empty());
    EXPECT_EQ(KeyRoles[VK_SPACE].load(), kRoleHide);
    EXPECT_EQ(KeyRoles[66].load(), kRoleKeyCall);
    EXPECT_STREQ(KeyJumpTable.Label[66], "menu");
    EXPECT_EQ(KeyRoles[70].load(), 0);
    EXPECT_EQ(KeyJumpTable.Seen[70], 0) << "a target set after the push goes with the pop";
    EXPECT_TRUE(s.TakeMessages().empty());
    RunUntil(s, clock, "park");
    EXPECT_EQ(s.TakeMessages(),
              (std::vector<std::string>{"割り込みキー設定スタックにデータが無いのに「KeyInputPop」が実行されました"}));
    EXPECT_EQ(KeyRoles[VK_SPACE].load(), 0);
    EXPECT_EQ(KeyJumpTable.Seen[66], 3);
}

TEST(KeyCommands, GetKeyByPushState)
{
    // Without InsKeyOn the per-pass key step does not run: the states stay
    // as set.
    struct Case {
        u8 State;
        i32 Key;
        i32 Value; // 99: unchanged
    } cases[] = {{0, 65, 0}, {1, 65, 1}, {2, 65, 1}, {3, 65, 2}, {4, 65, 3}, {5, 65, 99},
                 {2, 65 + 256, 1}, {2, 200, 99}, {2, 146, 99}};
    for (const Case& c : cases) {
        FakeClock clock;
        ScriptStepper s;
        s.Add(".seen 0\nGetKey DI[2], DI[0]\n@park:\nGOTO @park\n");
        s.Load();
        s.Ctx->InsKeyOn = 0;
        Vars.DI[0] = 99;
        Vars.DI[2] = c.Key;
        KeyPushState[65] = c.State;
        s.RunToPark();
        EXPECT_EQ(Vars.DI[0], c.Value) << int(c.State) << " " << c.Key;
        KeyPushState[65] = 0;
    }
}

TEST(KeyCommands, GetKeyJustPressedThenHeldThenRepeating)
{
    FakeClock clock;
    ScriptStepper s;
    s.Add(".seen 0\n%read:\nGetKey 65, DI[0]\nGetKey 65, DI[1]\nGetKey 65, DI[2]\n%wait:\nWait 400\n"
          "GetKey 65, DI[3]\nClearKeyPushDT\nGetKey 65, DI[4]\n@park:\nGOTO @park\n");
    s.Load();
    RunUntil(s, clock, "read");
    // The input thread stored the press in the middle of the pass before.
    KeyState[65] = 1;
    KeyPushState[65] = 1;
    ClickSignal = 1;
    RunUntil(s, clock, "park");
    EXPECT_EQ(Vars.DI[0], 1) << "just pressed";
    EXPECT_EQ(Vars.DI[1], 2) << "held";
    EXPECT_EQ(Vars.DI[2], 2);
    EXPECT_EQ(Vars.DI[3], 3) << "repeating";
    EXPECT_EQ(Vars.DI[4], 0);
    EXPECT_EQ(KeyState[65].load(), 0);
    EXPECT_EQ(ClickSignal.load(), 0);
}

} // namespace
