// The stepper.
#include "script_stepper.h"

#include <gtest/gtest.h>

#include "debug/watch.h"
#include "gfx/compositor.h"
#include "gfx/data_pack.h"
#include "run_engine.h"
#include "script/buttons.h"
#include "script/commands/command_table.h"
#include "script/dispatcher.h"
#include "script/save_state.h"
#include "script/scenario_loader.h"
#include "script/script_state.h"
#include "script/script_thread.h"
#include "script/trace.h"
#include "base/config.h"
#include "base/dev_settings.h"
#include "base/engine_constants.h"
#include "base/input.h"
#include "base/start_state.h"
#include "base/threads.h"
#include "base/window_state.h"
#include "sysdat_text.h"

// Runs at both ends of a stepper's life, so that flags left by one test do not steer the next.
void ResetScriptGlobals()
{
    // What the program's start-up hands the interpreter: the command table's
    // index and the debug windows' calls (once; threads of an earlier
    // stepper may still read them).
    static const bool registered = (RegisterCommandIndex(), RegisterDebugHooks(), true);
    (void)registered;
    EngineExitStatus = kExitNormal;
    ExitStage = 0;
    PendingKeyJump = 0;
    GameEndCallDepth = 0;
    GameEndMode = 0;
    JumpLockDepth = 0;
    ProcPriorityLock = 0;
    InsCallLock = 0;
    MainProcWaiting = 0;
    MainProcYieldOnce = 0;
    RunOn = 0;
    // A drawing batch left open runs its process on within a pass.
    UpdateFrameBytes(0, kFrameOpen | kFrameCommit);
    LastPassProc = 0;
    for (u32 k = 0; k < kVirtualKeyCount; ++k) {
        KeyState[k] = 0;
        KeyPushState[k] = 0;
        KeyRoles[k] = 0;
    }
    ClickSignal = 0;
    ClickKeyHeld = 0;
    KeyJumpTable = KeyJumpTableRec{};
    // Buttons as start-up makes them, with the configured table size.
    AllocButtons(SysConfig.ButtonKazu);
    CurButtonSet.Stopped = 0;
    ResetButtonHoverState();
}

ScriptStepper::ScriptStepper(const std::string& extraSysDat)
{
    ResetScriptGlobals();
    SetTraceLogHooks({ResetTrace, OpenTraceLog});
    SysDatText parsed;
    std::string error;
    std::string text = MinimalSysDatText("Stepper") +
                       "DIKazu = 16\nDGKazu = 16\nDTKazu = 16\nSIKazu = 16\nSGKazu = 16\nSTKazu = 16\n" + extraSysDat;
    EXPECT_TRUE(ParseSysDatText(text, parsed, error)) << error;
    SysConfig = parsed.Config;
    ExeFolder = Game.Path;
    SetDataGameFolder(Game.Path);
    // Googletest allows one stderr capture at a time, so two steppers cannot live at once and a
    // test must not start a capture of its own beside one.
    testing::internal::CaptureStderr();
    Capturing = true;
}

ScriptStepper::~ScriptStepper()
{
    // The scenario is released while its context still exists and the capture is still on, so what
    // the release prints is dropped with the rest.
    if (Loaded) UnloadScenario(*Ctx);
    if (Capturing) testing::internal::GetCapturedStderr();
    ResetScriptGlobals();
}

const std::map<std::string, u32>& ScriptStepper::Add(const std::string& text)
{
    ScriptAsmResult r;
    WriteScript(Game.Path, text, &r);
    // Adding the same script number again replaces its places. The returned reference stays valid
    // when other scripts are added, since map entries do not move.
    return Places[r.Seen] = r.Places;
}

void ScriptStepper::Load(u16 startSeen)
{
    // A second load starts afresh, as the engine does: the scenario loaded
    // before is released first.
    if (Loaded) UnloadScenario(*Ctx);
    StartSeenNo = startSeen;
    // The former context is destroyed here, so references taken from Ctx or Main() before a second
    // Load must not be used after it.
    Ctx = std::make_unique<ScriptContext>();
    // The constructor's reset ran before this game's configuration was put in place, so the button
    // table is made again with the size that now holds.
    AllocButtons(SysConfig.ButtonKazu);
    LoadScenario(*Ctx);
    Loaded = true;
}

// Needs a Load first: Ctx is null until then.
void ScriptStepper::Pass() { RunSchedulerPass(*Ctx); }

u32 ScriptStepper::Run(u32 maxPasses)
{
    u32 n = 0;
    // The end is tested before each pass, so a result below maxPasses means that the engine ended.
    while (n < maxPasses && !Ctx->EngineEnd) {
        Pass();
        ++n;
    }
    return n;
}

void ScriptStepper::RunToPark(u16 seen, u32 maxPasses)
{
    // The place is looked up with at(), which throws when the script was not given to Add or has
    // no "park" label.
    u32 park = Place(seen, "park");
    // A process already at the place runs no pass. Reaching the limit is not reported, so a test
    // that depends on parking has to check the position itself.
    for (u32 i = 0; i < maxPasses && !Ctx->EngineEnd && !(Main().Seen == seen && Main().Pc == park); ++i) Pass();
}

std::string ScriptStepper::VariableText() const
{
    std::string all = SaveStateText(Ctx.get());
    // The variables stand before the first "Main." entry; without one, find gives npos and the
    // whole text is returned.
    return all.substr(0, all.find("Main."));
}

std::vector<std::string> ScriptStepper::TakeMessages()
{
    std::string text = testing::internal::GetCapturedStderr();
    // Reading the text ended the capture. It starts again at once, so the next call gets only
    // newer messages and the destructor finds a capture to end.
    testing::internal::CaptureStderr();
    return MessageLines(text);
}

std::vector<u8> OperandBytes(const std::string& commandLine)
{
    ScriptAsmResult r;
    EXPECT_TRUE(AssembleScript(".seen 1\n" + commandLine + "\n", MinimalScriptKey(), r)) << r.Error;
    // The first four bytes hold the offset of the code, lowest byte first: 10 02 00 00 (hex) is
    // 0x210, and the operands then begin at 0x212, after the two-byte opcode.
    u32 codeStart = r.Bytes.size() >= 4 ? r.Bytes[0] | r.Bytes[1] << 8 | r.Bytes[2] << 16 | r.Bytes[3] << 24 : 0;
    // A failed assembly that leaves no bytes ends here too, with an empty result.
    if (codeStart + 2 > r.Bytes.size()) return {};
    return std::vector<u8>(r.Bytes.begin() + codeStart + 2, r.Bytes.end());
}
