// Button tables, the hover thread and the per-pass button step.
#include "buttons.h"

#include <cmath>

#include "../effects/effects.h"
#include "../gfx/cg_buffer.h"
#include "../gfx/compositor.h"
#include "../gfx/wait_icon.h"
#include "../platform/plat_clock.h"
#include "../base/alloc.h"
#include "../base/config.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/timer.h"
#include "../base/window_state.h"
#include "choice.h"
#include "jumps.h"
#include "processes.h"
#include "script_error.h"
#include "script_messages.h"
#include "script_state.h"

std::vector<ButtonRec> Buttons;
std::vector<u32> ButtonChain;
HoverInput<i32> HoverNo{-1};
std::atomic<i32> ShownHoverNo{-1};
HoverInput<u32> ButtonCount{0};
std::atomic<u32> ChainCount{0};
std::atomic<u8> CursorOnButton{0};
std::atomic<u8> ClickOnRelease{0};
ButtonSetRec CurButtonSet;
std::vector<SavedButtonSet> ButtonStack;
std::atomic<u8> ButtonDisplayActive{0};

namespace {

const CpText MsgHoverProcRange{"ボタン表示切り替え処理：メインプロセス又は存在しないプロセス番号です"};

constexpr u32 kKeyStepMs = 30;     // between two moves of a held arrow key
constexpr u32 kKeyRepeatMs = 300;  // before a held arrow key repeats, at game speed 0
// The thread keeps its 1-ms passes this long after the last motion or key,
// then waits for a change of what it reads.
constexpr u64 kQuietAfterMs = 1000;

// The hover thread's arrow-key state (that thread only).
struct KeyRepeatState {
    u32 LastMoveMs = 0;
    bool Moved = false;   // a move has been made (LastMoveMs is valid)
    bool Held = false;    // the repeat has started
    bool Waiting = false; // the first repeat delay runs
    u32 WaitStartMs = 0;
};
KeyRepeatState g_Repeat;

bool KeyHeld(u8 vk) { return KeyState[vk].load() == 1; }

bool VoiceButtonHidden(i32 b) { return b == KoeRepeatBtn.load() && KoeRepeatShown.load() == 0; }

bool InRect(const Rect& r, i32 x, i32 y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The source coordinate of a destination point: scale, offset and origin in
// floating point, truncated; false outside the i32 range.
bool MapToSource(f64 scale, i32 d, i32 destStart, i32 srcStart, i32 origin, i32& out)
{
    f64 v = scale * f64(i64(d) - destStart) + f64(srcStart) - f64(origin);
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    out = i32(std::trunc(v));
    return true;
}

// A layer button's hit: the point in the destination rectangle of the
// layer's first state with a picture, and on an opaque mask pixel when the
// picture has a mask. Under RenderLock.
bool LayerHit(u16 layer, i32 x, i32 y)
{
    if (layer >= TheCompositor.LayerCount) return false;
    const ObjLayer& l = TheCompositor.LayerArray[layer];
    const ObjHalf& h = HalfHasPicture(l.Half[0]) ? l.Half[0] : l.Half[1];
    if (!HalfHasPicture(h) || !InRect(h.DestRect, x, y)) return false;
    if (!h.Cg.Mask) return true;
    f64 dw = f64(i64(h.DestRect.right) - h.DestRect.left), dh = f64(i64(h.DestRect.bottom) - h.DestRect.top);
    f64 sw = f64(i64(h.SrcRect.right) - h.SrcRect.left), sh = f64(i64(h.SrcRect.bottom) - h.SrcRect.top);
    CgHeader head = ReadCgHeader(h.Cg);
    i32 sx, sy;
    if (!MapToSource(sw / dw, x, h.DestRect.left, h.SrcRect.left, head.OriginX, sx) ||
        !MapToSource(sh / dh, y, h.DestRect.top, h.SrcRect.top, head.OriginY, sy) || sx < 0 || sy < 0)
        return false;
    return CgGetMask(&h.Cg, u32(sx), u32(sy)) != 0;
}

// One arrow-key step along the chain from the shown button (InputLock held).
void KeyNavigate(u32 now)
{
    bool up = KeyHeld(VK_UP), down = KeyHeld(VK_DOWN);
    if (!(up || down) || CurButtonSet.SelDepth.load() != 0) return;
    if (g_Repeat.Moved && now - g_Repeat.LastMoveMs <= kKeyStepMs) return;
    u32 n = ChainCount.load();
    i32 at = ChainIndexOf(ShownHoverNo.load());
    i32 found = -1;
    // A hidden voice-repeat button is stepped over, at most once round.
    for (u32 tries = 0; tries < n; ++tries) {
        if (at < 0) at = up ? i32(n) - 1 : 0; // from outside the chain: the last or the first entry
        else if (up) at = at == 0 ? i32(n) - 1 : at - 1;
        else at = u32(at) + 1 == n ? 0 : at + 1;
        if (!VoiceButtonHidden(i32(ButtonChain[u32(at)]))) {
            found = at;
            break;
        }
    }
    g_Repeat.Moved = true;
    g_Repeat.LastMoveMs = now;
    i32 b = found < 0 ? -1 : i32(ButtonChain[u32(found)]);
    HoverNo = b >= 0 && u32(b) < Buttons.size() && Buttons[u32(b)].Kind != kButtonInactive ? b : -1;
}

// Step 4 of a pass: the first repeat of a held arrow key waits
// 300 ms x (game speed + 1) of MasterClock; later moves come every 30 ms.
// Returns false while the delay runs (the pass does nothing else then).
bool RepeatDelayOver(u32 now)
{
    bool held = KeyHeld(VK_UP) || KeyHeld(VK_DOWN);
    if (!g_Repeat.Waiting) return true;
    if (!held) {
        g_Repeat.Waiting = false;
        g_Repeat.Held = false;
        return true;
    }
    if (now - g_Repeat.WaitStartMs < kKeyRepeatMs * (GameSpeedLevel.load() + 1)) return false;
    g_Repeat.Waiting = false;
    g_Repeat.Held = true;
    return true;
}

void NoteRepeatKeys(u32 now)
{
    bool held = KeyHeld(VK_UP) || KeyHeld(VK_DOWN);
    if (!held) {
        g_Repeat.Held = false;
    } else if (!g_Repeat.Held) {
        g_Repeat.Waiting = true;
        g_Repeat.WaitStartMs = now;
    }
}

// Starts a hover or leave label of button b in its hover process.
void StartHoverLabel(ScriptContext& ctx, const ButtonRec& b, i32 seen, const char* label)
{
    if (b.HoverProc == 0 || b.HoverProc >= kProcCount) {
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgHoverProcRange);
        ScriptErrorBox(&ctx, msg);
        return;
    }
    StartSubProcess(ctx, b.HoverProc, u16(seen), label[0] ? label : nullptr);
    if (ProcRecord* rec = ctx.ProcSlots[b.HoverProc].Rec.get()) rec->ButtonValue = b.Value;
}

// The hover thread tests nothing while these hold: it waits for a screen
// effect or an interrupt call to end.
bool HoverHeld() { return ScreenEffectRunning.load() || InsCallLock.load(); }

// Nor while these hold: no button counts as hovered then.
bool HoverCleared(u32 count)
{
    return SelWaiting.load() || JumpLockDepth.load() > 0 || SysMenuOpen.load() || count == 0 ||
           (MsgWndMode.load() == 1 && MsgWndHideState.load() == 1 && GameEndCallDepth.load() == 0);
}

const ButtonRec* ButtonAt(i32 b) { return b >= 0 && u32(b) < Buttons.size() ? &Buttons[u32(b)] : nullptr; }

// A click on the hovered button, for its owner process.
bool TakeClick(ScriptContext& ctx)
{
    if (ClickSignal.load() == 0) return false;
    i32 h = HoverNo.load();
    const ButtonRec* b = ButtonAt(h);
    if (!b || b->OwnerProc != ctx.CurProc || b->ClickSeen == -1 || FrameFlag(kFrameOpen)) return false;
    if (ClickByKey.load() && (CurButtonSet.SelDepth.load() != 0 || ChainIndexOf(ShownHoverNo.load()) < 0))
        return false;
    ProcSlot& slot = ctx.ProcSlots[ctx.CurProc];
    if (!slot.Rec) return false;
    SkipKeyHeld = 0;
    SkipActive = 0;
    SkipRequest = 0;
    SkipResumeAfterSel = 0;
    ClickSignal = 0;
    ClickByMouse = 0;
    ClickByKey = 0;
    TimerStop(slot.Rec->WaitTimer);
    if (b->ClickMode == 1) {
        PushCall(slot, kCallOrdinary);
    } else {
        slot.Rec->Waiting = 0;
        TimerStop(slot.Rec->CountTimer);
        slot.Rec->CountState = 0;
    }
    if (ctx.CurProc == 0) MainProcWaiting = 0;
    JumpScriptLabel(ctx, u16(b->ClickSeen), b->ClickLabel);
    return true;
}

} // namespace

bool AllocButtons(u32 count)
{
    HoverNo = -1;
    ShownHoverNo = -1;
    ButtonCount = 0;
    ChainCount = 0;
    ButtonStack.clear();
    bool ok = AllocTable(Buttons, count) && AllocTable(ButtonChain, count);
    NoteButtonChange();
    return ok;
}

void NoteButtonChange()
{
    // Work exists while a button is hovered (its click may come) or a hover
    // change is not yet shown; an active button under no cursor has none.
    i32 h = HoverNo.load();
    ButtonDisplayActive = h != -1 || h != ShownHoverNo.load() ? 1 : 0;
    WakeHoverThread(); // the tables changed too
}

void ForceHoverTest()
{
    HoverTestPos[0] = kNoPosition;
    HoverTestPos[1] = kNoPosition;
}

void ClearButtonSet()
{
    for (ButtonRec& b : Buttons) b.Kind = kButtonInactive;
    ButtonCount = 0;
    ChainCount = 0;
    CurButtonSet.SelDepth = 0;
    ButtonStack.clear();
    NoteButtonChange();
}

void CopyButtonSet(SavedButtonSet& out)
{
    out.Head.Stopped = CurButtonSet.Stopped.load();
    out.Head.ButtonCount = ButtonCount.load();
    out.Head.ChainCount = ChainCount.load();
    out.Head.HoverNo = HoverNo.load();
    out.Head.ShownHoverNo = ShownHoverNo.load();
    out.Head.SelDepth = CurButtonSet.SelDepth.load();
    out.Buttons = Buttons;
    out.Chain = ButtonChain;
}

void TakeButtonSet(const SavedButtonSet& set)
{
    CurButtonSet.Stopped = set.Head.Stopped;
    ButtonCount = set.Head.ButtonCount;
    ChainCount = set.Head.ChainCount;
    ShownHoverNo = set.Head.ShownHoverNo;
    CurButtonSet.SelDepth = set.Head.SelDepth;
    // A set read from a file holds as many entries as the tables.
    for (size_t i = 0; i < Buttons.size() && i < set.Buttons.size(); ++i) Buttons[i] = set.Buttons[i];
    for (size_t i = 0; i < ButtonChain.size() && i < set.Chain.size(); ++i) ButtonChain[i] = set.Chain[i];
    ForceHoverTest();
    NoteButtonChange();
}

// The hover thread's last finding stays behind when the buttons are all
// released (it tests no more) or stopped (it tests nothing while they are).
bool CursorOnLiveButton()
{
    return ButtonCount.load() != 0 && CurButtonSet.Stopped.load() == 0 && CursorOnButton.load() != 0;
}

i32 ChainIndexOf(i32 button)
{
    if (button < 0) return -1;
    u32 n = ChainCount.load();
    for (u32 i = 0; i < n && i < ButtonChain.size(); ++i)
        if (ButtonChain[i] == u32(button)) return i32(i);
    return -1;
}

i32 ButtonHitTest(i32 x, i32 y)
{
    i32 found = -1, bestLayer = -1;
    bool render = false;
    for (u32 i = 0; i < Buttons.size(); ++i) {
        const ButtonRec& b = Buttons[i];
        if (b.Kind == kButtonInactive || VoiceButtonHidden(i32(i))) continue;
        if (b.Kind == kButtonRect) {
            if (!InRect(b.Area, x, y)) continue;
            found = i32(i);
            bestLayer = -1;
        } else if (b.Kind == kButtonLayer) {
            if (i32(b.Layer) <= bestLayer) continue;
            if (!render) {
                CsLockEnter(RenderLock);
                render = true;
            }
            if (!LayerHit(b.Layer, x, y)) continue;
            found = i32(i);
            bestLayer = b.Layer;
        }
    }
    if (render) CsLockLeave(RenderLock);
    return found;
}

void ResetButtonHoverState() { g_Repeat = KeyRepeatState{}; }

HoverNext ButtonHoverPass(u32 now)
{
    if (HoverHeld()) return HoverNext::Quiet;
    if (!RepeatDelayOver(now)) return HoverNext::Pass;
    u32 count = ButtonCount.load();
    if (HoverCleared(count)) {
        if (HoverNo.load() != -1) {
            HoverNo = -1;
            NoteButtonChange();
        }
        ForceHoverTest();
        return count == 0 ? HoverNext::NoButtons : HoverNext::Quiet;
    }
    if (CurButtonSet.Stopped.load()) return HoverNext::Quiet;
    bool moved;
    {
        CsHold hold(InputLock);
        // A StopButton between the test above and the lock wins.
        if (CurButtonSet.Stopped.load()) return HoverNext::Quiet;
        i32 before = HoverNo.load();
        i32 mx = MouseGamePos[0].load(), my = MouseGamePos[1].load();
        moved = mx != HoverTestPos[0].load() || my != HoverTestPos[1].load();
        if (!moved) {
            if (ChainCount.load() != 0) KeyNavigate(now);
        } else {
            HoverTestPos[0] = mx;
            HoverTestPos[1] = my;
            i32 hit = ButtonHitTest(mx, my);
            HoverNo = hit;
            CursorOnButton = hit >= 0 ? 1 : 0;
        }
        if (HoverNo.load() != before) NoteButtonChange();
        if (moved || HoverNo.load() != before) WakeScript(); // page waits read the hover
    }
    NoteRepeatKeys(now);
    return moved || KeyHeld(VK_UP) || KeyHeld(VK_DOWN) ? HoverNext::Pass : HoverNext::Quiet;
}

bool ButtonHoverTestDue()
{
    if (HoverHeld() || HoverCleared(ButtonCount.load()) || CurButtonSet.Stopped.load()) return false;
    return MouseGamePos[0].load() != HoverTestPos[0].load() || MouseGamePos[1].load() != HoverTestPos[1].load();
}

bool ButtonHoverShown() { return !ButtonHoverTestDue() && HoverNo.load() == ShownHoverNo.load(); }

void SwitchButtonDisplay(ScriptContext& ctx, u8 clickOnly)
{
    TakeClick(ctx);
    i32 h = HoverNo.load(), shown = ShownHoverNo.load();
    bool left = shown != -1 && shown == ctx.LeaveLabelRan; // its leave label has run
    if (clickOnly || (h == shown && !left) || FrameFlag(kFrameOpen)) return;
    const ButtonRec* hover = ButtonAt(h);
    if (hover && hover->HoverSeen == -1) hover = nullptr;
    const ButtonRec* leave = left ? nullptr : ButtonAt(shown);
    if (leave && leave->LeaveSeen == -1) leave = nullptr;
    // Two buttons that share a hover process: the leave label of the one
    // left runs first, and the hover label once it has ended (started
    // together, the later would replace the earlier).
    if (hover && leave && hover->HoverProc == leave->HoverProc) {
        StartHoverLabel(ctx, *leave, leave->LeaveSeen, leave->LeaveLabel);
        ctx.LeaveLabelRan = shown;
        if (leave->HoverProc < kProcCount && ctx.ProcSlots[leave->HoverProc].Rec)
            ctx.LeaveLabelProc = leave->HoverProc;
        return;
    }
    if (hover && ctx.LeaveLabelProc != 0 && ctx.LeaveLabelProc == hover->HoverProc &&
        ctx.ProcSlots[hover->HoverProc].Rec)
        return; // tried again at the next cycle
    if (hover) {
        ctx.HoverInChain = ChainIndexOf(shown) >= 0 ? 1 : 0;
        StartHoverLabel(ctx, *hover, hover->HoverSeen, hover->HoverLabel);
    }
    if (leave) StartHoverLabel(ctx, *leave, leave->LeaveSeen, leave->LeaveLabel);
    ShownHoverNo = h;
    ctx.LeaveLabelRan = -1;
    NoteButtonChange();
}

void ButtonHoverThread()
{
    ResetButtonHoverState();
    u64 seen = 0;
    u64 lastBusy = PlatRealMs();
    while (!QuitThreads.load()) {
        HoverNext next = ButtonHoverPass(TimerGetMs(MasterClock));
        u64 now = PlatRealMs();
        if (next == HoverNext::Pass) lastBusy = now;
        if (next == HoverNext::NoButtons || (next == HoverNext::Quiet && now - lastBusy >= kQuietAfterMs)) {
            // A quiet pass is made again only once something it reads has
            // changed. Wakes: every value it reads from another thread is a
            // HoverInput, whose changing stores signal HoverWake:
            // - ScreenEffectRunning: a screen transition's start and end
            //   (effect threads);
            // - InsCallLock, SelWaiting, JumpLockDepth, GameEndCallDepth,
            //   MsgWndMode: the script (commands, choices, loads, resets);
            // - SysMenuOpen: a menu opened or closed (window procedure);
            // - MsgWndHideState: the hide key (input thread), the script;
            // - ButtonCount, HoverNo, CurButtonSet.Stopped, HoverTestPos: the
            //   button commands, loads and resets (NoteButtonChange also
            //   signals for the tables), a mouse click (input thread), the
            //   voice-repeat button shown or hidden (wait icons);
            // - MouseGamePos: the cursor's game position (input thread, the
            //   window procedure at a press, the script's mouse move);
            // - an arrow key pressed: the window procedure (KeyState);
            // - QuitThreads.
            // The tables, layers, chain and voice-repeat button are read
            // only after a motion or a forced test, the arrow keys' repeat
            // and its clocks only while a key is held (1-ms passes).
            WorkerWait(HoverWake, seen, 0);
        } else {
            WorkerSleep(1);
        }
    }
    // The tables stay: the script thread may still run a button command;
    // they are freed with the engine's other tables.
}
