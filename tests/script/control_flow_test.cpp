// Blocks, jumps, calls and returns within and across scripts, run by the
// stepper; and how the engine ends when a jump or the code runs out.
#include <gtest/gtest.h>

#include <vector>

#include "script/dispatcher.h"
#include "script/processes.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "base/engine_constants.h"
#include "base/input.h"
#include "base/threads.h"
#include "base/window_state.h"
#include "tests/support/script_stepper.h"
#include "tests/support/unwritten_command.h"

namespace {

// A main script: the body, then a place to park.
std::string Main(const std::string& body) { return ".seen 0\n" + body + "\n@park:\nGOTO @park\n"; }

// Each case checks DI[1] to DI[3] against values that show which branches ran. For "continue tests
// again", DI[1] counts 1 to 5, but the step on DI[2] is passed over once DI[1] exceeds 2, so it
// runs only for 1 and 2 and DI[2] ends at 2.
TEST(ControlFlow, Blocks)
{
    struct Case {
        const char* Name;
        const char* Body;
        // Expected DI[1], DI[2] and DI[3] once the script has parked; a 0 means the branch that
        // would write the variable was skipped.
        i32 D1, D2, D3;
    } cases[] = {
        {"if true skips else", "if{ 1\n[] = [+-*/%&|^] Num DI[1], 1\n}\nelse{\n[] = [+-*/%&|^] Num DI[2], 1\n}", 1, 0, 0},
        {"if false runs else", "if{ 0\n[] = [+-*/%&|^] Num DI[1], 1\n}\nelse{\n[] = [+-*/%&|^] Num DI[2], 1\n}", 0, 1, 0},
        {"else without a false if", "else{\n[] = [+-*/%&|^] Num DI[2], 1\n}\n[] = [+-*/%&|^] Num DI[3], 1", 0, 0, 1},
        {"while counts", "while{ DI[1] < 5\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\n}", 5, 0, 0},
        {"while false on entry", "while{ DI[1] > 0\n[] = [+-*/%&|^] Num DI[2], 1\n}", 0, 0, 0},
        {"break leaves the loop",
         "while{ 1\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\nif{ DI[1] == 3\nbreak\n}\n}\n[] = [+-*/%&|^] Num DI[3], 7", 3, 0,
         7},
        {"continue tests again",
         "while{ DI[1] < 5\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\nif{ DI[1] > 2\ncontinue\n}\n"
         "[] = [+-*/%&|^] Num DI[2], DI[2] + 1\n}",
         5, 2, 0},
        {"nested blocks",
         "if{ 1\nif{ 0\n[] = [+-*/%&|^] Num DI[1], 1\n}\nelse{\n[] = [+-*/%&|^] Num DI[2], 1\n}\n}\nelse{\n"
         "[] = [+-*/%&|^] Num DI[3], 1\n}",
         0, 1, 0},
        {"GOTO skips", "GOTO @over\n[] = [+-*/%&|^] Num DI[1], 1\n@over:\n[] = [+-*/%&|^] Num DI[2], 1", 0, 1, 0},
    };
    for (const Case& c : cases) {
        // A new stepper for each case: the expected zeros hold only if values of the case before,
        // such as the 5 left by "while counts", are gone.
        ScriptStepper s;
        s.Add(Main(c.Body));
        s.Load();
        s.RunToPark();
        EXPECT_EQ(Vars.DI[1], c.D1) << c.Name;
        EXPECT_EQ(Vars.DI[2], c.D2) << c.Name;
        EXPECT_EQ(Vars.DI[3], c.D3) << c.Name;
        // A stray else is no error either: its block is skipped without a report and the engine
        // runs on.
        EXPECT_TRUE(s.TakeMessages().empty()) << c.Name;
        EXPECT_FALSE(s.Ctx->EngineEnd.load()) << c.Name;
    }
}

// Script 0 calls its own @sub twice, far-calls script 1 at its top and at a label, then jumps
// there for good. Each variable records one stretch of that path, so a wrong return place shows up
// as a wrong or missing value.
TEST(ControlFlow, CallsAndReturnsAcrossScripts)
{
    ScriptStepper s;
    s.Add(Main("Call @sub\n"
               "[] = [+-*/%&|^] Num DI[2], DI[1] + 1\n"
               "if{ 0\n}\n"
               "Call @sub\n"
               "else{\n[] = [+-*/%&|^] Num DI[3], 1\n}\n" // the caller's if/else state survives the call
               "FarCall 1\n"
               "FarCallLabel 1, \"two\"\n"
               "JumpLabel 1, \"last\"\n"
               "@sub:\n"
               "if{ 1\n}\n"
               "[] = [+-*/%&|^] Num DI[1], DI[1] + 10\n"
               "return"));
    s.Add(".seen 1\n"
          "[] = [+-*/%&|^] Num DI[4], DI[4] + 1\nreturn\n"
          "@two:\n[] = [+-*/%&|^] Num DI[5], 2\nreturn\n"
          "@last:\n[] = [+-*/%&|^] Num DI[6], 3\n@park:\nGOTO @park\n");
    s.Load();
    // The run ends at the @park of script 1: JumpLabel leaves script 0 without a return, so the
    // park that Main appended there is not reached.
    s.RunToPark(1);
    // Each call of @sub adds 10. DI[2] is 11 because it was set between the two calls, from the 10
    // of the first.
    EXPECT_EQ(Vars.DI[1], 20);
    EXPECT_EQ(Vars.DI[2], 11);
    EXPECT_EQ(Vars.DI[3], 1);
    // FarCallLabel and JumpLabel enter script 1 at their labels; had either started at the top,
    // this would be 2 or more.
    EXPECT_EQ(Vars.DI[4], 1);
    EXPECT_EQ(Vars.DI[5], 2);
    EXPECT_EQ(Vars.DI[6], 3);
    // The four calls have each returned, and the closing JumpLabel adds no entry.
    EXPECT_EQ(CallDepth(s.Ctx->ProcSlots[0]), 0u);
    EXPECT_TRUE(s.TakeMessages().empty());
}

TEST(ControlFlow, CallDepthGrowsWithCallsAndDropsWithReleaseCallStack)
{
    {
        ScriptStepper s;
        s.Add(".seen 0\n"
              "@deeper:\n"
              "[] = [+-*/%&|^] Num DI[1], DI[1] + 1\n"
              "if{ DI[1] < 50\nCall @deeper\n}\n"
              "@park:\nGOTO @park\n");
        s.Load();
        s.RunToPark();
        // DI[1] is raised before it is tested, so the values 1 to 49 each make a call and 50 falls
        // through to @park. No call returns, which leaves 49 entries.
        EXPECT_EQ(CallDepth(s.Ctx->ProcSlots[0]), 49u);
    }
    // Dropped: the call stack goes, the running record stays.
    ScriptStepper t;
    // Each label directly follows the call to it, so the script is two calls deep when it drops
    // the stack. It must still reach @park from there without a return.
    t.Add(".seen 0\nCall @a\n@a:\nCall @b\n@b:\nReleaseCallStack\n@park:\nGOTO @park\n");
    t.Load();
    t.RunToPark();
    EXPECT_EQ(CallDepth(t.Ctx->ProcSlots[0]), 0u);
    EXPECT_TRUE(t.TakeMessages().empty());
}

TEST(ControlFlow, FailuresAndTheirEnds)
{
    struct Case {
        const char* Name;
        std::string Script;
        // Null when the case must run without a report.
        const char* Message;
        // Also selects the expected exit status, and whether DI[1] must prove that the script went
        // on.
        bool Ends;
        // The far call to a missing script leaves 1: the caller is already on the stack when the
        // target turns out to be missing. The failed plain jumps leave 0.
        u32 DepthAfter;
    };
    std::vector<Case> cases = {
        {"jump to a missing script", Main("Jump 99"), "ジャンプ先テキストデータが見つかりません　『seen0099』", true, 0},
        {"jump to a missing label", Main("JumpLabel 0, \"nowhere\""),
         "ジャンプ先ラベルが見つかりません　『seen0000 \"nowhere\"』", true, 0},
        {"far call to a missing script", Main("FarCall 77"), "ジャンプ先テキストデータが見つかりません　『seen0077』", true,
         1},
        {"a label operand outside the table", Main("GOTO 3"), "ジャンプ先ラベルが見つかりません　『seen0000 \"\"』", true,
         0},
        {"a label table entry is not a label operand", Main("GOTO 0"), "ジャンプ先ラベルが見つかりません　『seen0000 \"\"』",
         true, 0},
        {"return without a caller", Main("return\n[] = [+-*/%&|^] Num DI[1], 1"), "『return』命令の帰り先が不明です", false,
         0},
        {"running past the end", ".seen 0\n[] = [+-*/%&|^] Num DI[1], 1\n",
         "テキストデータの終端をポイントしました　『seen0000』", true, 0},
        {"the end marker at the end", ".seen 0\n@park:\nend marker\n",
         "テキストデータの終端をポイントしました　『seen0000』", true, 0},
        {"a label past the end", Main(".label \"far\" 0x7FFFFFFF\nJumpLabel 0, \"far\""),
         "テキストデータの終端をポイントしました　『seen0000』", true, 0},
        {"an opcode cut by the end", ".seen 0\n@park:\n.bytes 48\n", "テキストデータの終端をポイントしました　『seen0000』",
         true, 0},
        {"an unassigned opcode is passed over", Main(".bytes 03 00\n[] = [+-*/%&|^] Num DI[1], 1"), nullptr, false, 0},
    };
    // Declared outside the if because the added case keeps a pointer into its Message, which has
    // to live until the loop is done.
    UnwrittenCommand unwritten;
    if (FindUnwrittenCommand(&unwritten))
        cases.push_back({"an unwritten command", Main(unwritten.Name), unwritten.Message.c_str(), true, 0});
    for (const Case& c : cases) {
        ScriptStepper s;
        s.Add(c.Script);
        s.Load();
        // A bounded run instead of RunToPark, since the cases that end the engine do not come to
        // rest at a park.
        s.Run(50);
        std::vector<std::string> m = s.TakeMessages();
        // The list must hold exactly this one message, so a failure reported again on a later step
        // fails the case too.
        if (c.Message) EXPECT_EQ(m, std::vector<std::string>{c.Message}) << c.Name;
        else EXPECT_TRUE(m.empty()) << c.Name;
        EXPECT_EQ(s.Ctx->EngineEnd.load() != 0, c.Ends) << c.Name;
        // The status is global and non-ending cases come after fatal ones, so each case must start
        // from kExitNormal again.
        EXPECT_EQ(EngineExitStatus.load(), c.Ends ? kExitScriptFatal : kExitNormal) << c.Name;
        EXPECT_EQ(CallDepth(s.Ctx->ProcSlots[0]), c.DepthAfter) << c.Name;
        // The cases that carry on set DI[1] after the odd command, which proves that the script
        // continued behind it.
        if (!c.Ends) {
            EXPECT_EQ(Vars.DI[1], 1) << c.Name;
        }
    }
}

TEST(ControlFlow, StartSceneMissingEndsTheEngine)
{
    ScriptStepper s;
    s.Add(Main(""));
    // Only script 0 exists, so starting at 5 fails within the load itself; no pass is run before
    // the checks.
    s.Load(5);
    EXPECT_TRUE(s.Ctx->EngineEnd.load());
    EXPECT_EQ(s.TakeMessages(), std::vector<std::string>{"ジャンプ先テキストデータが見つかりません　『seen0005』"});
    EXPECT_EQ(EngineExitStatus.load(), kExitScriptFatal);
    EXPECT_EQ(s.Main().Node, nullptr);
}

// The handler at @end can finish by returning or by dropping the call stack. Both ways must clear
// the game-end depth and mode.
TEST(ControlFlow, GameEndHandlerCallAndItsReturn)
{
    struct Case {
        const char* Name;
        const char* Handler;
    } cases[] = {
        {"return", "[] = [+-*/%&|^] Num DI[1], 1\nreturn"},
        {"dropped call stack", "[] = [+-*/%&|^] Num DI[1], 1\nReleaseCallStack\nGOTO @park"},
    };
    for (const Case& c : cases) {
        ScriptStepper s;
        // The GOTO keeps the body from falling into the handler, so only the game-end key can
        // reach @end.
        s.Add(Main(std::string("GOTO @park\n@end:\n") + c.Handler));
        s.Load();
        s.RunToPark();
        GameEndMode = 1;
        PendingKeyJump = GameEndKey;
        // One pass takes the key and pushes the call but does not finish the handler, so its entry
        // can be inspected on the stack.
        s.Pass();
        EXPECT_EQ(GameEndCallDepth, 1u) << c.Name;
        EXPECT_EQ(s.Ctx->ProcSlots[0].CallStack->Kind, kCallGameEnd) << c.Name;
        // A second close while the handler runs is dropped.
        PendingKeyJump = GameEndKey;
        s.Pass();
        EXPECT_EQ(PendingKeyJump.load(), 0) << c.Name;
        s.RunToPark();
        EXPECT_EQ(Vars.DI[1], 1) << c.Name;
        // In the second case no return is executed, so ReleaseCallStack has to reset this depth
        // and the mode itself.
        EXPECT_EQ(GameEndCallDepth, 0u) << c.Name;
        EXPECT_EQ(GameEndMode.load(), 0) << c.Name;
        EXPECT_EQ(CallDepth(s.Ctx->ProcSlots[0]), 0u) << c.Name;
        EXPECT_TRUE(s.TakeMessages().empty()) << c.Name;
    }
}

// The same key is tried as a call for a process that is not running, as a call for process 0 and
// as a jump. A jump requested through ProcJumpRequest follows.
TEST(ControlFlow, KeyCallsAndJumpsWaitForTheirProcess)
{
    ScriptStepper s;
    s.Add(Main("GOTO @park\n@key:\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\nreturn\n"
               "@jumped:\n[] = [+-*/%&|^] Num DI[2], 5\nGOTO @park"));
    s.Load();
    s.RunToPark();
    const u8 key = 'K';
    KeyRoles[key] = kRoleKeyCall;
    KeyJumpTable.Proc[key] = 3; // a process that does not run: the key stays pending
    KeyJumpTable.Seen[key] = 0;
    // The label is stored without the @ it carries in the script.
    std::snprintf(KeyJumpTable.Label[key], kNameField, "key");
    PendingKeyJump = key;
    s.Run(5);
    EXPECT_EQ(PendingKeyJump.load(), key);
    EXPECT_EQ(Vars.DI[1], 0);

    // The key is not pressed again: the one still pending is taken as soon as its process is one
    // that runs.
    KeyJumpTable.Proc[key] = 0;
    s.Pass();
    EXPECT_EQ(PendingKeyJump.load(), 0);
    EXPECT_EQ(CallDepth(s.Ctx->ProcSlots[0]), 1u);
    s.RunToPark();
    EXPECT_EQ(Vars.DI[1], 1);
    EXPECT_EQ(CallDepth(s.Ctx->ProcSlots[0]), 0u);

    // As a jump the key pushes nothing, so @jumped leaves by GOTO rather than return and the depth
    // stays 0.
    KeyRoles[key] = kRoleKeyJump;
    std::snprintf(KeyJumpTable.Label[key], kNameField, "jumped");
    PendingKeyJump = key;
    s.Pass();
    s.RunToPark();
    EXPECT_EQ(Vars.DI[2], 5);
    EXPECT_EQ(CallDepth(s.Ctx->ProcSlots[0]), 0u);

    // A requested jump: taken when its process ends a command; the skip state goes.
    SkipActive = 1;
    ProcJumpRequestRec& req = s.Ctx->ProcJumpRequest;
    // The request has the call role and names @key, so the handler runs a second time and DI[1]
    // goes from 1 to 2.
    req = ProcJumpRequestRec{1, kRoleKeyCall, 0, 0, "key"};
    s.Pass();
    EXPECT_EQ(req.Pending, 0);
    EXPECT_EQ(SkipActive.load(), 0);
    s.RunToPark();
    EXPECT_EQ(Vars.DI[1], 2);
    EXPECT_TRUE(s.TakeMessages().empty());
}

TEST(ControlFlow, ExitQuestionAnsweredNoChangesNothingElse)
{
    ScriptStepper s;
    s.Add(Main(""));
    s.Load();
    s.RunToPark();
    // A click and a held Enter are planted before the question; both must be gone afterwards, so
    // that the script does not take them as its own input.
    ClickSignal = 1;
    KeyState[VK_RETURN] = 1;
    PendingKeyJump = ExitConfirmKey;
    s.Pass(); // an unanswered question takes No
    EXPECT_EQ(s.TakeMessages(), std::vector<std::string>{"Stepper を終了しますか？"});
    EXPECT_EQ(PendingKeyJump.load(), 0);
    EXPECT_EQ(ClickSignal.load(), 0);
    EXPECT_EQ(KeyState[VK_RETURN].load(), 0);
    EXPECT_FALSE(s.Ctx->EngineEnd.load());
    // Answering No leaves the script at the place where it was parked.
    EXPECT_EQ(s.Main().Pc, s.Place(0, "park"));
}

} // namespace
