// Skip and key-input commands: skip on, off and locked, the roles and
// targets of the keys, the key-input stack, and the keys' push states.
#include <cstring>

#include "../../effects/effects.h"
#include "../../platform/plat_text.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../dispatcher.h"
#include "../idle_wait.h"
#include "../key_input.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_thread.h"
#include "commands.h"

namespace {

const CpText MsgKeyInputPopEmpty("割り込みキー設定スタックにデータが無いのに「KeyInputPop」が実行されました");

// Compared as signed, so a negative key is refused before it can index the key tables.
bool KeyInRange(i32 key) { return key >= 0 && key < i32(kKeyCount); }

// Ends when SkipReleaseLock(0) has lowered the lock to 0.
bool WaitForSkipReleaseLock(ScriptContext& ctx)
{
    // False lets the caller go on at once. True means the command has been set to run again, so
    // the caller must return without doing its work.
    if (SkipReleaseLockDepth.load() == 0) return false;
    CmdWaitAgain(ctx);
    // Wakes: the lock is lowered in another process's pass.
    IdleUntilWoken();
    return true;
}

void StartSkip(bool resumeAfterSel)
{
    // While CmdSetSkip has turned skip off, a start request is dropped silently.
    if (SkipOff.load()) return;
    SkipRequest = 1;
    SkipActive = 1;
    RaiseInstantFinish();
    SkipResumeAfterSel = resumeAfterSel ? 1 : 0;
    // Forgets earlier key presses, so CmdGetKey reads 0 for each key until its state changes
    // again.
    for (u32 k = 0; k < kKeyCount; ++k) {
        KeyState[k] = 0;
        KeyPushState[k] = 0;
    }
}

void SetKeyTarget(ScriptContext& ctx, i32 key, u8 role, i32 seen, const char* label)
{
    // An unknown key is ignored without an error, and its role and target stay as they are.
    if (!KeyInRange(key)) return;
    KeyRoles[key] = role;
    // The target belongs to the process that runs the command. Seen keeps its low 16 bits, and an
    // empty label marks the variants that take none.
    KeyJumpTable.Proc[key] = ctx.CurProc;
    KeyJumpTable.Seen[key] = static_cast<u16>(seen);
    CopyCp932(KeyJumpTable.Label[key], kNameField, label, std::strlen(label));
}

void KeyTargetLabel(ScriptContext& ctx, u8 role)
{
    i32 key = ReadArgInt(ctx);
    i32 seen = ReadArgInt(ctx);
    char label[kNameField];
    ReadArgStr(ctx, label);
    if (ArgsBad(ctx)) return;
    SetKeyTarget(ctx, key, role, seen, label);
}

void KeyTarget(ScriptContext& ctx, u8 role)
{
    i32 key = ReadArgInt(ctx);
    i32 seen = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    SetKeyTarget(ctx, key, role, seen, "");
}

// Stops skip (and with turnOff keeps it off) once the skip release lock is
// down, then stays on the command until the effects skip ended have
// answered.
void StopSkipAndAwait(ScriptContext& ctx, bool turnOff)
{
    // The command is run again while it waits. This test keeps later passes from stopping skip a
    // second time.
    if (!AwaitingEffectAnswers(ctx)) {
        if (WaitForSkipReleaseLock(ctx)) return;
        // Set before skip is stopped, so StartSkip is already refused from here on.
        if (turnOff) SkipOff = 1;
        StopSkipGuarded();
    }
    if (AwaitEffectAnswers(ctx)) return;
    // Reached only when no answers are outstanding; other processes leave the main process's flag
    // alone.
    if (ctx.CurProc == 0) MainProcWaiting = 0;
}

} // namespace

void CmdSetSkip(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    if (on != 0) {
        // Only permits skip again; starting it takes a separate CmdSkipStart or CmdSkipStartSEL.
        SkipOff = 0;
        return;
    }
    StopSkipAndAwait(ctx, true);
}

void CmdSetSkipMode(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    SkipReadOnly = on != 0 ? 1 : 0;
}

void CmdSkipStart(ScriptContext&) { StartSkip(false); }
void CmdSkipStartSEL(ScriptContext&) { StartSkip(true); }

// The effects of process 0 that skip ended have answered before the script
// goes on.
void CmdSkipStop(ScriptContext& ctx)
{
    StopSkipAndAwait(ctx, false);
}

void CmdSkipReleaseLock(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    if (on != 0) {
        // The lock counts, so two calls with on need two calls with off before a waiting stop can
        // proceed.
        SkipReleaseLockDepth.fetch_add(1);
        return;
    }
    u32 depth = SkipReleaseLockDepth.load();
    // A failed exchange reloads depth, so the loop retries with the current value. Depth 2 becomes
    // 1, and 0 stays 0 instead of wrapping round to 4294967295.
    while (depth > 0 && !SkipReleaseLockDepth.compare_exchange_weak(depth, depth - 1)) {
    }
}

void CmdCheckSkip(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *var = SkipRequest.load();
}

void CmdSetKeyInput(ScriptContext& ctx)
{
    i32 key = ReadArgInt(ctx);
    i32 role = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // Only the low byte counts: 257 is tested as 1. A role above kRoleHide, or a key out of range,
    // changes nothing.
    u8 low = static_cast<u8>(role);
    if (KeyInRange(key) && low <= kRoleHide) KeyRoles[key] = low;
}

void CmdSetKeyInputCallLabel(ScriptContext& ctx) { KeyTargetLabel(ctx, kRoleKeyCall); }
void CmdSetKeyInputCall(ScriptContext& ctx) { KeyTarget(ctx, kRoleKeyCall); }
void CmdSetKeyInputJumpLabel(ScriptContext& ctx) { KeyTargetLabel(ctx, kRoleKeyJump); }
void CmdSetKeyInputJump(ScriptContext& ctx) { KeyTarget(ctx, kRoleKeyJump); }

void CmdInsKeySelect(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    ctx.InsKeyOn = on != 0 ? 1 : 0;
}

void CmdKeyInputPush(ScriptContext&)
{
    CsHold input(InputLock);
    PushKeyTable();
}

void CmdKeyInputPop(ScriptContext& ctx)
{
    // Kept outside the inner block so that InputLock is released before the error box opens.
    bool popped;
    {
        CsHold input(InputLock);
        popped = PopKeyTable();
    }
    if (!popped) ScriptErrorBox(&ctx, MsgKeyInputPopEmpty.Cp());
}

void CmdReleaseKeyInputStack(ScriptContext&)
{
    CsHold input(InputLock);
    FreeKeyInputStack();
}

void CmdReleaseKeyInputAll(ScriptContext&)
{
    CsHold input(InputLock);
    SetReleasedKeyRoles();
}

void CmdGetKey(ScriptContext& ctx)
{
    i32 key = ReadArgInt(ctx);
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    // The key is cut to a byte before the range test, so 256 is read as key 0. A key still out of
    // range leaves the variable unchanged.
    u8 k = static_cast<u8>(key);
    if (k >= kKeyCount) return;
    // States 1 and 2 both give 1, 3 gives 2 and 4 gives 3. Any other state leaves the variable as
    // it was.
    switch (KeyPushState[k].load()) {
    case 0: *var = 0; break;
    case 1:
    case 2: *var = 1; break;
    case 3: *var = 2; break;
    case 4: *var = 3; break;
    default: break;
    }
}

void CmdClearKeyPushDT(ScriptContext&)
{
    // One hold covers both steps, so code that takes InputLock cannot see the keys cleared with a
    // key jump still pending.
    CsHold input(InputLock);
    ClearKeysAndClicks(false);
    PendingKeyJump = 0;
}
