// Program effect commands: a layer (or a run of layers led by the lowest)
// is put under a transition the script drives itself. The script sets the
// mask, the mask position and the alpha, starts timed mask moves and alpha
// fades, and paces itself on the layer's own clock until it ends the
// effect. While one is on, saving and loading, key jumps and (for the main
// process) the release of skip are held back, and it counts as a running
// effect of the process that switched it on.
//
// The holds belong to the layer that carries the effect (ProgEFOwner): a
// second ON on it raises nothing again, and OFF, or a return to the title,
// gives them back to the process that took them, whichever process ends it.
#include "../../effects/effects.h"
#include "../../effects/prog_effect.h"
#include "../../gfx/compositor.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../../base/timer.h"
#include "../dispatcher.h"
#include "../frame_commit.h"
#include "../idle_wait.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../script_state.h"
#include "../script_thread.h"
#include "commands.h"

namespace {

constexpr u16 kNoMask = 0xFFFF;

// Per process, where the reminder of a waiting ProgEFCount or ProgEFWait was
// shown (opcode offset + 1): the reruns of the same wait do not show it
// again, which would put up a box every turn.
u32 RemindedAt[kProcessCount] = {};

void Report(ScriptContext& ctx, const CpText& format, int value)
{
    char msg[kMessageBufSize];
    FormatMessage(msg, format, value);
    ScriptErrorBox(&ctx, msg);
}

void Remind(ScriptContext& ctx, const char* command)
{
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgProgEFNeedsDisp, command);
    ScriptErrorBox(&ctx, msg);
}

// The leader of the group holding `layer`: down while the layer is joined to
// the one below. Under RenderLock.
u16 Leader(u16 layer)
{
    while (layer > 0 && LayerAt(layer).Joined) --layer;
    return layer;
}

// A layer on screen takes the effect's alpha with the next frame, as one
// that comes on screen under it does: the paint pass blends it in from the
// screen beneath. So does every layer joined to the leader, which the
// leader's alpha carries. Under RenderLock.
void BlendFromBeneath(ObjLayer& l)
{
    if (l.Shown) l.ShownBefore = 0;
    l.Dirty = 1;
}

// Steps 2 and 3 of ProgEFON for one layer. Under RenderLock.
void SwitchOn(ObjLayer& l, u16 proc)
{
    l.EFMode = kEfRuleHeld;
    l.EFAlpha = 0;
    l.EFMskNo = kNoMask;
    l.EFMskX = l.EFMskY = 0;
    l.EFMskParm = 0;
    // A mask move or fade of an earlier effect on the layer ends unwritten:
    // its count is dropped here.
    l.ProgEFAlphaGen = u8(l.ProgEFAlphaGen + 1);
    l.ProgEFMskGen = u8(l.ProgEFMskGen + 1);
    l.ProgEFCount = 0;
    BlendFromBeneath(l);
    l.TimerReset = 1;
    if (!TimerRunning(l.LayerTimer)) TimerStart(l.LayerTimer, 1);
    if (l.ProgEFOwner != kNoProgEFOwner) return;
    l.ProgEFOwner = static_cast<i16>(proc);
    ++l.EFCount;
    SaveLockDepth.fetch_add(1);
    JumpLockDepth.fetch_add(1);
    if (proc == 0) SkipReleaseLockDepth.fetch_add(1);
    EffectCount[proc].fetch_add(1);
}

// The holds of the layer's effect given back to its owner. Under RenderLock.
void GiveBackHolds(ObjLayer& l)
{
    if (l.ProgEFOwner == kNoProgEFOwner) return;
    u16 owner = static_cast<u16>(l.ProgEFOwner);
    l.ProgEFOwner = kNoProgEFOwner;
    if (l.EFCount > 0) --l.EFCount;
    LowerDepth(SaveLockDepth);
    LowerDepth(JumpLockDepth);
    if (owner == 0) LowerDepth(SkipReleaseLockDepth);
    if (LowerDepth(EffectCount[owner]) == 0) EffectStopFlags[owner] = 0;
}

void ShowPlain(ObjLayer& l)
{
    l.EFMode = kEfNone;
    l.EFAlpha = 255;
    l.Dirty = 1;
}

// One layer's effect ended: its clock stopped, its mask move and fade ended
// unwritten, drawn plain, its holds given back. Under RenderLock.
void EndEffect(ObjLayer& l)
{
    TimerStop(l.LayerTimer);
    l.ProgEFAlphaGen = u8(l.ProgEFAlphaGen + 1);
    l.ProgEFMskGen = u8(l.ProgEFMskGen + 1);
    ShowPlain(l);
    GiveBackHolds(l);
}

// ProgEFOFF up to its frame request: the layer's group dissolved and its
// effect ended. Named by any member, the group's effect ends all the same:
// it is the leader that carries the effect, its fades and its holds.
// Under RenderLock.
void SwitchOff(u16 layer)
{
    u16 lead = Leader(layer);
    EndEffect(LayerAt(layer));
    if (lead != layer) EndEffect(LayerAt(lead));
    for (u32 i = u32(lead) + 1; i < TheCompositor.LayerCount && LayerAt(u16(i)).Joined; ++i) {
        ObjLayer& m = LayerAt(u16(i));
        m.Joined = 0;
        ShowPlain(m);
    }
}

// The frame of a change: painted at once, or, before the first commit
// after ON, joined to the open batch that the next Disp commits. Returns
// whether the frame was committed. Under RenderLock.
bool RequestChangeFrame(const ObjLayer& leader)
{
    ExpirePaintClock();
    bool commit = leader.TimerReset == 0;
    UpdateFrameBytes(kFrameOpen | (commit ? kFrameCommit : 0), commit ? 0 : kFrameCommit);
    return commit;
}

// The leader of a checked layer, under a program effect; false (reported)
// when it is not under one.
bool LeaderOn(ScriptContext& ctx, u16 layer, u16* leader, const char* reminder)
{
    bool on, remind;
    {
        CsHold render(RenderLock);
        *leader = Leader(layer);
        const ObjLayer& l = LayerAt(*leader);
        on = l.EFMode == kEfRuleHeld;
        remind = reminder && l.TimerReset;
    }
    if (remind) Remind(ctx, reminder);
    if (!on) Report(ctx, MsgProgEFNotOn, *leader);
    return on;
}

// The reminder of a wait, once per wait.
const char* WaitReminder(const ScriptContext& ctx)
{
    return RemindedAt[ctx.CurProc] == ctx.Cmd.OpcodePc + 1 ? nullptr : "ProgEFCount";
}

void WaitOn(ScriptContext& ctx)
{
    RemindedAt[ctx.CurProc] = ctx.Cmd.OpcodePc + 1;
    CmdWaitAgain(ctx);
}

void WaitDone(ScriptContext& ctx)
{
    RemindedAt[ctx.CurProc] = 0;
    if (ctx.CurProc == 0) MainProcWaiting = 0;
}

bool SkipShortcut(const ScriptContext& ctx) { return SkipActive.load() != 0 && ctx.CurProc == 0; }

enum class Setting : u8 { MaskPos, Alpha };

void DirectSetting(ScriptContext& ctx, Setting what)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    i32 a = ReadArgInt(ctx);
    i32 b = what == Setting::MaskPos ? ReadArgInt(ctx) : 0;
    u16 lead;
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer) || !LeaderOn(ctx, layer, &lead, nullptr)) return;
    bool committed;
    {
        CsHold render(RenderLock);
        ObjLayer& l = LayerAt(lead);
        if (what == Setting::MaskPos) {
            l.ProgEFMskGen = u8(l.ProgEFMskGen + 1);
            l.EFMskX = a;
            l.EFMskY = b;
        } else {
            l.ProgEFAlphaGen = u8(l.ProgEFAlphaGen + 1);
            l.EFAlpha = static_cast<u8>(a);
        }
        l.Dirty = 1;
        committed = RequestChangeFrame(l);
    }
    if (committed) WaitFrameCommit();
}

void TimedChange(ScriptContext& ctx, ProgTweenKind kind)
{
    bool move = kind == ProgTweenKind::MskMove;
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u32 time = static_cast<u32>(ReadArgInt(ctx));
    Point to;
    u8 alpha = 0, motion = 0;
    if (move) {
        to.x = ReadArgInt(ctx);
        to.y = ReadArgInt(ctx);
        motion = static_cast<u8>(ReadArgInt(ctx));
    } else {
        alpha = static_cast<u8>(ReadArgInt(ctx));
    }
    u16 lead;
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    if (!LeaderOn(ctx, layer, &lead, move ? "ProgEFSetMskMove" : "ProgEFSetAlphaFade")) return;
    if (SkipShortcut(ctx)) {
        {
            CsHold render(RenderLock);
            ObjLayer& l = LayerAt(lead);
            if (move) {
                l.ProgEFMskGen = u8(l.ProgEFMskGen + 1);
                l.EFMskX = to.x;
                l.EFMskY = to.y;
            } else {
                l.ProgEFAlphaGen = u8(l.ProgEFAlphaGen + 1);
                l.EFAlpha = alpha;
            }
            l.Dirty = 1;
            ExpirePaintClock();
            UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
        }
        WaitFrameCommit();
        return;
    }
    CsHold render(RenderLock);
    EffectParamsRec& p = EffectParams;
    if (move) {
        p.MskTo = to;
        p.Motion = motion;
    } else {
        p.FadeAlpha = alpha;
    }
    p.Time = time;
    p.Proc = ctx.CurProc;
    // The start time goes to the machine itself: the gated effects' common
    // start time stays theirs.
    StartProgEffectTween(kind, lead, EffectClockMs());
}

// The frame of a switch on: painted at once unless a drawing batch is open,
// which then shows it with its commit. Under RenderLock; returns whether
// the frame was asked for.
bool RequestSwitchFrame(const ObjLayer& l)
{
    if (!l.Shown || (FrameFlag(kFrameOpen) && !FrameFlag(kFrameCommit))) return false;
    ExpirePaintClock();
    UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
    return true;
}

} // namespace

void CmdProgEFON(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    bool frame;
    {
        CsHold render(RenderLock);
        SwitchOn(LayerAt(layer), ctx.CurProc);
        frame = RequestSwitchFrame(LayerAt(layer));
    }
    if (frame) WaitFrameCommit();
}

void CmdProgEFGroupON(ScriptContext& ctx)
{
    u16 a = LayerOperand(ReadArgInt(ctx));
    u16 b = LayerOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, a) || !CheckLayer(ctx, b)) return;
    bool frame;
    {
        CsHold render(RenderLock);
        u16 lo = a < b ? a : b, hi = a < b ? b : a;
        LayerAt(lo).Joined = 0;
        for (u32 i = u32(lo) + 1; i <= hi; ++i) {
            LayerAt(u16(i)).Joined = 1;
            BlendFromBeneath(LayerAt(u16(i)));
        }
        SwitchOn(LayerAt(lo), ctx.CurProc);
        frame = RequestSwitchFrame(LayerAt(lo));
    }
    if (frame) WaitFrameCommit();
}

void CmdProgEFOFF(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    {
        CsHold render(RenderLock);
        SwitchOff(layer);
        ExpirePaintClock();
        UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
    }
    WaitFrameCommit();
}

void CmdProgEFSetMsk(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    i32 mask = ReadArgInt(ctx);
    u32 parm = static_cast<u32>(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    if (mask >= 0 && u32(mask) >= TheCompositor.MskCount) {
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgMaskSlotRange, "ProgEFSetMsk", static_cast<int>(mask));
        ScriptErrorBox(&ctx, msg);
        return;
    }
    u16 lead;
    if (!LeaderOn(ctx, layer, &lead, nullptr)) return;
    bool committed;
    {
        CsHold render(RenderLock);
        ObjLayer& l = LayerAt(lead);
        // Negative numbers mean no mask: -1 is the no-mask slot, any other
        // keeps its low 16 bits, which no slot has either.
        l.EFMskNo = mask == -1 ? kNoMask : static_cast<u16>(mask);
        l.EFMskParm = parm;
        l.Dirty = 1;
        committed = RequestChangeFrame(l);
    }
    if (committed) WaitFrameCommit();
}

void CmdProgEFSetMskPos(ScriptContext& ctx) { DirectSetting(ctx, Setting::MaskPos); }
void CmdProgEFSetAlpha(ScriptContext& ctx) { DirectSetting(ctx, Setting::Alpha); }
void CmdProgEFSetMskMove(ScriptContext& ctx) { TimedChange(ctx, ProgTweenKind::MskMove); }
void CmdProgEFSetAlphaFade(ScriptContext& ctx) { TimedChange(ctx, ProgTweenKind::AlphaFade); }

void CmdProgEFCount(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u32 ms = static_cast<u32>(ReadArgInt(ctx));
    u16 lead;
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer) || !LeaderOn(ctx, layer, &lead, WaitReminder(ctx))) return;
    bool main = ctx.CurProc == 0;
    bool skip = SkipActive.load() != 0;
    bool counting;
    u32 counted;
    {
        CsHold render(RenderLock);
        Timer& clock = LayerAt(lead).LayerTimer;
        counted = TimerGetMs(clock);
        counting = TimerRunning(clock) && counted < ms;
        if (main && skip) TimerSetMs(clock, ms);
    }
    if (counting && main && !skip) {
        WaitOn(ctx);
        // Wakes: the layer's clock reaching ms (its ms run at the game
        // speed); skip (input thread); a switch, a layer copy or a commit
        // that stops, moves or resets the clock runs in a script pass.
        IdleUntilWokenOr(ms - counted);
        return;
    }
    WaitDone(ctx);
}

void CmdProgEFWait(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u16 lead;
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer) || !LeaderOn(ctx, layer, &lead, WaitReminder(ctx))) return;
    u32 running;
    {
        CsHold render(RenderLock);
        running = LayerAt(lead).ProgEFCount;
    }
    if (running > 0) {
        // The fades and mask moves write nothing while the batch is open.
        CommitOwnBatch(ctx);
        WaitOn(ctx);
        // Wakes: a mask move's or fade's end (its thread); a switch or a
        // layer copy that drops the count runs in a script pass.
        IdleUntilWoken();
        return;
    }
    WaitDone(ctx);
}

void EndAllProgramEffects()
{
    for (u32 i = 0; i < TheCompositor.LayerCount; ++i)
        if (LayerAt(u16(i)).ProgEFOwner != kNoProgEFOwner || LayerAt(u16(i)).EFMode == kEfRuleHeld) SwitchOff(u16(i));
}
