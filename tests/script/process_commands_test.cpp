// Process commands run by scripts: sub-process starts that replace a running
// slot, releases of the executing and of another process, the refusals,
// locks that wait for the commit and stop the target's clocks, the
// scheduler's priority hold, requested calls and jumps, and the
// interrupt-call lock.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

#include "gfx/compositor.h"
#include "script/dispatcher.h"
#include "script/processes.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "base/input.h"
#include "base/timer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/script_stepper.h"

namespace {

// Script 1 counts in DI[1] for ever; script 2 counts a call in DI[3] and
// returns; script 3 counts in DI[2] for ever.
void AddHelpers(ScriptStepper& s)
{
    // The number after .seen names the script, not the order of Add: the tests add the main script
    // last and still address it as script 0.
    s.Add(".seen 1\n@loop:\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\nGOTO @loop\n");
    // A call of script 2 from its start comes back to its target, while an entry at @jumped never
    // returns: it counts once in DI[4] and stays, so the process's script and call depth can still
    // be read afterwards.
    s.Add(".seen 2\n[] = [+-*/%&|^] Num DI[3], DI[3] + 1\nreturn\n"
          "@jumped:\n[] = [+-*/%&|^] Num DI[4], DI[4] + 1\n@stay:\nGOTO @stay\n");
    s.Add(".seen 3\n@loop:\n[] = [+-*/%&|^] Num DI[2], DI[2] + 1\nGOTO @loop\n");
}

// DI[9] becomes 1 only once the main process has got through the whole body, so a command that
// stops it for good leaves DI[9] at 0.
std::string Main(const std::string& body) { return ".seen 0\n" + body + "[] = Num DI[9], 1\n@park:\nGOTO @park\n"; }

TEST(ProcessCommands, RefusalsReportAndGoOn)
{
    struct Case {
        const char* Lines;
        const char* Message; // null: none
        u16 Count;           // SubProcCount after
    };
    // Numbers outside the slots, on both sides, and the main process's own 0 are tried. In the
    // case that starts process 4 first, the refused release must leave it running, hence a count
    // of 1.
    const Case cases[] = {
        {"SubProc 0, 1\n", "メインプロセス又は存在しないプロセス番号ですサブプロセス作成に失敗しました", 0},
        {"SubProcLabel 256, 1, \"loop\"\n", "メインプロセス又は存在しないプロセス番号ですサブプロセス作成に失敗しました", 0},
        {"SubProc -1, 1\n", "メインプロセス又は存在しないプロセス番号ですサブプロセス作成に失敗しました", 0},
        {"ReleaseProc\n", "メインプロセスです解放することは出来ません", 0},
        {"ReleaseProcToNo 0\n", "メインプロセス又は存在しないプロセス番号です解放することは出来ません", 0},
        {"SubProc 4, 1\nReleaseProcToNo 300\n", "メインプロセス又は存在しないプロセス番号です解放することは出来ません", 1},
        {"ReleaseProcToNo 7\n", nullptr, 0}, // a slot without a record
        {"LockProc 0, 1\n", "LockProc(0)：対象に自分のプロセスを指定しました", 0},
        {"LockProc 300, 1\nLockProc -1, 0\n", nullptr, 0},
        {"InProcCall 9, 2\nInProcCall 300, 2\nInProcJumpLabel -1, 2, \"jumped\"\nSetKeyInputJump@0A78 12, 2\n",
         nullptr, 0},
    };
    for (const Case& c : cases) {
        ScriptStepper s;
        AddHelpers(s);
        s.Add(Main(c.Lines));
        s.Load();
        s.RunToPark();
        std::vector<std::string> want;
        if (c.Message) want.push_back(c.Message);
        // The whole list is compared, so a null Message demands silence and a message reported
        // twice fails too.
        EXPECT_EQ(s.TakeMessages(), want) << c.Lines;
        EXPECT_EQ(Vars.DI[9], 1) << c.Lines;
        EXPECT_EQ(s.Ctx->SubProcCount, c.Count) << c.Lines;
        EXPECT_EQ(s.Ctx->ProcSlots[0].LockedBy, -1) << c.Lines;
        // A request to a slot with no process must not stay pending, or the next request of any
        // process would wait behind it.
        EXPECT_EQ(s.Ctx->ProcJumpRequest.Pending, 0) << c.Lines;
    }
}

TEST(ProcessCommands, StartReplacesARunningSlot)
{
    ScriptStepper s;
    AddHelpers(s);
    // Script 4 loops inside a call, so slot 5 owns a call stack at the moment it is replaced.
    s.Add(".seen 4\nCall @inner\n@inner:\n[] = [+-*/%&|^] Num DI[5], DI[5] + 1\nGOTO @inner\n");
    // The two assignments to DI[6] only pass time, so that process 5 is in @inner before the
    // second SubProc takes its slot.
    s.Add(Main("SubProc 5, 4\n[] = Num DI[6], 0\n[] = Num DI[6], 0\nSubProc 5, 3\n"));
    s.Load();
    s.RunToPark();
    ProcSlot& slot = s.Ctx->ProcSlots[5];
    ASSERT_TRUE(slot.Rec);
    EXPECT_EQ(slot.Rec->Seen, 3);
    // The replaced script's call stack must go with it; script 3 would otherwise start one call
    // deep.
    EXPECT_EQ(slot.CallStack, nullptr);
    EXPECT_GT(Vars.DI[5], 0);
    // Replacing is one end and one start: the count stays at 1 and does not rise to 2.
    EXPECT_EQ(s.Ctx->SubProcCount, 1u);
    i32 before = Vars.DI[2];
    s.Run(3);
    EXPECT_GT(Vars.DI[2], before);
}

// A sub-process that ends or restarts itself, or is ended by another:
// the command's own record outlives it (ASan sees any use after free).
TEST(ProcessCommands, ReleasesOfTheExecutingProcess)
{
    struct Case {
        const char* Sub;
        bool Alive;
    };
    // Alive tells whether slot 6 holds a record at the end. A process that starts a script in its
    // own slot counts as alive, though the script that gave the command is gone.
    const Case cases[] = {
        {"ReleaseProc\n", false},
        {"ReleaseProcToNo 6\n", false},
        {"SubProc 6, 3\n", true},
        {"SubProcLabel 6, 1, \"loop\"\n", true},
        {"ReleaseProcToNo 7\n", true}, // another one
    };
    for (const Case& c : cases) {
        ScriptStepper s;
        AddHelpers(s);
        s.Add(std::string(".seen 5\n[] = Num DI[7], 1\n") + c.Sub + "@stay:\nGOTO @stay\n");
        // Process 7 starts first so that the last case has another process to release.
        s.Add(Main("SubProc 7, 1\nSubProc 6, 5\n"));
        s.Load();
        s.Run(20);
        EXPECT_TRUE(s.TakeMessages().empty()) << c.Sub;
        EXPECT_EQ(Vars.DI[7], 1) << c.Sub;
        EXPECT_EQ(bool(s.Ctx->ProcSlots[6].Rec), c.Alive) << c.Sub;
        // The expected count follows the slots: 0 + 1 = 1 when process 6 ends itself, 1 + 1 = 2
        // when it restarts itself, 1 + 0 = 1 when it releases process 7.
        u16 count = u16((c.Alive ? 1 : 0) + (s.Ctx->ProcSlots[7].Rec ? 1 : 0));
        EXPECT_EQ(s.Ctx->SubProcCount, count) << c.Sub;
    }
}

TEST(ProcessCommands, LockWaitsForTheCommitThenStopsTheTarget)
{
    FakeClock clock;
    ScriptStepper s;
    AddHelpers(s);
    s.Add(Main("SubProc 5, 1\n@lock:\nLockProc 5, 1\n@locked:\nGOTO @locked\n@unlock:\nLockProc 5, 0\n"));
    s.Load();
    // A committed frame the paint pass has not taken yet.
    UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
    s.Run(5);
    // A waiting LockProc keeps the main process at its own address and is tried again from there,
    // so the Pc still stands at @lock.
    ASSERT_EQ(s.Main().Pc, s.Place(0, "lock"));
    ProcRecord& target = *s.Ctx->ProcSlots[5].Rec;
    // Both clocks of the target are started by hand, as script 1 uses neither; the lock has to
    // stop each of them.
    target.CountState = 1;
    TimerStartF(target.CountTimer);
    target.Waiting = 1;
    TimerStart(target.WaitTimer, 1);
    s.Run(5);
    EXPECT_EQ(s.Main().Pc, s.Place(0, "lock"));
    EXPECT_EQ(s.Ctx->ProcSlots[5].LockedBy, -1);
    // With the frame's two flags cleared nothing holds the lock back, and LockedBy takes the
    // locker's number, 0 for the main process.
    UpdateFrameBytes(0, kFrameOpen | kFrameCommit);
    s.Run(2);
    EXPECT_EQ(s.Ctx->ProcSlots[5].LockedBy, 0);
    i32 counted = Vars.DI[1];
    f64 countAt = TimerGetValue(target.CountTimer);
    u32 waitAt = TimerGetMs(target.WaitTimer);
    // Time passes while the target is locked: neither its clocks nor its count in DI[1] may move.
    clock.AdvanceMs(50);
    s.Run(10);
    EXPECT_EQ(Vars.DI[1], counted);
    EXPECT_EQ(TimerGetValue(target.CountTimer), countAt);
    EXPECT_EQ(TimerGetMs(target.WaitTimer), waitAt);
    // The main process loops at @locked and cannot reach @unlock by itself, so a jump request,
    // filled in by hand, sends it there.
    s.Ctx->ProcJumpRequest = ProcJumpRequestRec{1, kRoleKeyJump, 0, 0, "unlock"};
    s.RunToPark();
    EXPECT_EQ(s.Ctx->ProcSlots[5].LockedBy, -1);
    clock.AdvanceMs(50);
    EXPECT_GT(TimerGetValue(target.CountTimer), countAt);
    EXPECT_GT(TimerGetMs(target.WaitTimer), waitAt);
    s.Run(3);
    EXPECT_GT(Vars.DI[1], counted);
    // A lock of an empty slot is kept for the process started there.
    s.Ctx->ProcSlots[9].LockedBy = 0;
    StartSubProcess(*s.Ctx, 9, 3, nullptr);
    s.Run(3);
    // Script 3 would count in DI[2] at its first turn; 0 shows that the new process took over the
    // slot's lock.
    EXPECT_EQ(Vars.DI[2], 0);
    EXPECT_TRUE(s.TakeMessages().empty());
}

TEST(ProcessCommands, PriorityHoldsTheSchedulerOnOneProcess)
{
    for (const char* pair : {"ProcPriorityON|ProcPriorityOFF", "MacroPriority_Set|MacroPriority"}) {
        // Each pair is split at the bar: the name that raises the priority stands before it, the
        // one that gives it back after it.
        std::string on(pair, std::strchr(pair, '|')), off(std::strchr(pair, '|') + 1);
        ScriptStepper s;
        AddHelpers(s);
        // The leading OFF has no ON before it and must not cancel the ON that follows. DI[5] and
        // DI[6] sample the sub-process's counter at both ends of the hold, with two idle
        // assignments between them.
        s.Add(Main("SubProc 5, 1\n" + off + "\n" + on +
                   "\n"
                   "[] = [+-*/%&|^] Num DI[5], DI[1]\n[] = Num DI[8], 0\n[] = Num DI[8], 0\n"
                   "[] = [+-*/%&|^] Num DI[6], DI[1]\n" +
                   off + "\n[] = [+-*/%&|^] Num DI[7], DI[1]\n"));
        s.Load();
        s.RunToPark();
        EXPECT_EQ(Vars.DI[6], Vars.DI[5]) << pair; // the sub-process did not run meanwhile
        // One more count after the OFF: the sub-process got its turn again before the main process
        // read DI[1] into DI[7].
        EXPECT_EQ(Vars.DI[7], Vars.DI[6] + 1) << pair;
        EXPECT_EQ(ProcPriorityLock.load(), 0u) << pair; // the first OFF at 0 stayed 0
    }
}

TEST(ProcessCommands, RequestsWaitForTheEarlierOne)
{
    struct Case {
        const char* Name;
        const char* Lines;
        i32 Calls, Jumps;
        u16 Seen;  // where process 5 ends
        u32 Depth; // its call depth
    };
    // A call by label ends in script 2 at depth 1, because @jumped never returns; the jump to the
    // same label leaves depth 0. Two plain calls both return, so process 5 is back in script 1 at
    // depth 0.
    const Case cases[] = {
        {"two calls", "InProcCall 5, 2\n@second:\nInProcCall 5, 2\n", 2, 0, 1, 0},
        {"call by label", "InProcCallLabel 5, 2, \"jumped\"\n", 0, 1, 2, 1},
        {"jump by label", "InProcJumpLabel 5, 2, \"jumped\"\n", 0, 1, 2, 0},
        {"jumps to the start", "SetKeyInputJump@0A78 5, 3\n@second:\nSetKeyInputJump@0A78 5, 3\n", 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        ScriptStepper s;
        AddHelpers(s);
        s.Add(Main(std::string("SubProc 5, 1\n[] = Num DI[8], 0\n") + c.Lines));
        s.Load();
        s.RunToPark();
        // The main process can park as soon as its last request is placed; these extra turns let
        // process 5 take it and run it.
        s.Run(10);
        EXPECT_EQ(Vars.DI[3], c.Calls) << c.Name;
        EXPECT_EQ(Vars.DI[4], c.Jumps) << c.Name;
        EXPECT_EQ(Vars.DI[9], 1) << c.Name;
        EXPECT_EQ(s.Ctx->ProcJumpRequest.Pending, 0) << c.Name;
        EXPECT_EQ(s.Ctx->ProcSlots[5].Rec->Seen, c.Seen) << c.Name;
        EXPECT_EQ(CallDepth(s.Ctx->ProcSlots[5]), c.Depth) << c.Name;
        EXPECT_TRUE(s.TakeMessages().empty()) << c.Name;
    }
    // The second waits while the first is pending (the target locked).
    ScriptStepper s;
    AddHelpers(s);
    // The locked target cannot take the first call, so the request stays pending and the main
    // process stops at @second.
    s.Add(Main("SubProc 5, 1\nLockProc 5, 1\nInProcCall 5, 2\n@second:\nInProcCall 5, 2\n"));
    s.Load();
    s.Run(20);
    EXPECT_EQ(s.Main().Pc, s.Place(0, "second"));
    EXPECT_EQ(s.Ctx->ProcJumpRequest.Pending, 1);
    EXPECT_EQ(Vars.DI[3], 0);
    // The first returns into its target, which counts on.
    s.Ctx->ProcSlots[5].LockedBy = -1;
    // The lock was lifted from outside because the main process, held at @second, could run no
    // LockProc. Now the first call is taken, the second is placed, and the main process parks.
    s.RunToPark();
    s.Run(10);
    EXPECT_EQ(Vars.DI[3], 2);
    EXPECT_EQ(s.Ctx->ProcSlots[5].Rec->Seen, 1);
    EXPECT_EQ(s.Ctx->ProcSlots[5].CallStack, nullptr);
}

TEST(ProcessCommands, ARequestToAProcessThatGoesIsDropped)
{
    ScriptStepper s;
    AddHelpers(s);
    // Process 6 is locked so that its call is still pending when it is released. If the request
    // outlived it, the call to process 5 would wait for ever and DI[9] stay 0.
    s.Add(Main("SubProc 5, 1\nSubProc 6, 3\nLockProc 6, 1\nInProcCall 6, 2\nReleaseProcToNo 6\nInProcCall 5, 2\n"));
    s.Load();
    s.RunToPark();
    s.Run(5);
    EXPECT_EQ(Vars.DI[9], 1);
    // Only the call to process 5 ran; the dropped one must not land in another process.
    EXPECT_EQ(Vars.DI[3], 1);
    EXPECT_EQ(s.Ctx->ProcJumpRequest.Pending, 0);
}

TEST(ProcessCommands, LoadInsCallLockHoldsKeyCallsUntilLoadToReturn)
{
    ScriptStepper s;
    s.Add(".seen 0\nCall @held\n[] = Num DI[9], 1\n@park:\nGOTO @park\n"
          "@held:\nLoadInsCallLock\n@hold:\nwhile{ DI[8] == 0\n}\nLoadToReturn\n"
          "@key:\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\nreturn\n");
    s.Load();
    s.Run(5);
    ASSERT_EQ(InsCallLock.load(), 1);
    const u8 key = 'K';
    // A key call to @key in script 0 is set up and made pending by hand, as if the key had been
    // pressed.
    KeyRoles[key] = kRoleKeyCall;
    KeyJumpTable.Proc[key] = 0;
    std::snprintf(KeyJumpTable.Label[key], kNameField, "key");
    PendingKeyJump = key;
    s.Run(10);
    EXPECT_EQ(Vars.DI[1], 0);
    // The lock delays the key and does not discard it: it is still pending and runs later.
    EXPECT_EQ(PendingKeyJump.load(), key);
    // This ends the loop at @hold; LoadToReturn then lifts the lock and goes back behind the Call,
    // where DI[9] is set.
    Vars.DI[8] = 1;
    s.RunToPark();
    s.Run(5);
    EXPECT_EQ(InsCallLock.load(), 0);
    // The delayed key call ran exactly once.
    EXPECT_EQ(Vars.DI[1], 1);
    EXPECT_EQ(Vars.DI[9], 1);
}


// However a sub-process ends, the main process it locked runs again and the
// scheduler's priority it raised is given back.
TEST(ProcessCommands, EveryEndOfASubProcessGivesBackItsLockAndPriority)
{
    struct Case {
        const char* Name;
        std::string Main;   // the main process's start, before it parks
        std::string Holder; // script 4, run as process 5
    } cases[] = {
        {"a lock, then ReleaseProc", "SubProc 5, 4\n", "LockProc 0, 1\nReleaseProc\n"},
        {"the priority, then ReleaseProc", "SubProc 5, 4\n", "ProcPriorityON\nReleaseProc\n"},
        {"both, then started again in its own slot", "SubProc 5, 4\n", "LockProc 0, 1\nProcPriorityON\nSubProc 5, 1\n"},
        {"a lock, then ReleaseProcToNo from another process", "SubProc 6, 5\nSubProc 5, 4\n",
         "LockProc 0, 1\n@stay:\nGOTO @stay\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptStepper s;
        AddHelpers(s);
        s.Add(".seen 4\n" + c.Holder);
        // The two assignments give process 5 time to take its lock before process 6 releases it.
        // Only the last case starts this script.
        s.Add(".seen 5\n[] = Num DI[0], 0\n[] = Num DI[0], 0\nReleaseProcToNo 5\n@stay:\nGOTO @stay\n");
        s.Add(Main(c.Main));
        s.Load();
        s.RunToPark(0, 200);
        // A lock left behind by process 5 would keep the main process from ever reaching this
        // assignment.
        EXPECT_EQ(Vars.DI[9], 1) << "the main process did not run again";
        EXPECT_EQ(ProcPriorityLock.load(), 0u);
        EXPECT_EQ(s.Ctx->ProcSlots[0].LockedBy, -1);
        EXPECT_TRUE(s.TakeMessages().empty());
    }
}

} // namespace
