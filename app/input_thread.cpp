// The input thread: each pass turns the recorded key and button states into
// signals by each key's role, samples the cursor into game coordinates and
// measures its speed.
//
// A pass runs every millisecond while something can change from one pass to
// the next without new input (a key or button held or released and not yet
// acted on, SkipStopGuard counting down, a held click key's state settling,
// cursor motion inside the current speed window, a capture being released)
// and for a second after that. Otherwise the thread waits for InputEvent, at
// the latest until the speed window ends; the passes it did not make are
// added to the speed count and to the cursor trail when it wakes, so every
// timed behaviour stays as if a pass had run each millisecond.
#include "input_thread.h"

#include <cstdlib>

#include "../base/input.h"
#include "../base/locks.h"
#include "../base/timer.h"
#include "../effects/effects.h"
#include "../gfx/compositor.h"
#include "../gfx/msgwnd_layers.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_window.h"
#include "../script/buttons.h"
#include "../script/script_thread.h"
#include "display_mode.h"
#include "window.h"

namespace {

constexpr u8 kFirstKeyboardKey = 8; // 1 to 7 are mouse buttons and reserved codes

// Owned by the input thread (tests drive InputPass from one thread).
u8 g_Acted[kVirtualKeyCount];
bool g_PrevCtrlAlt = false;
bool g_HaveCursor = false;
Point g_LastCursor; // screen pixels
Point g_LastClient;
i64 g_SpeedSumX = 0, g_SpeedSumY = 0;
u32 g_SpeedSamples = 0;
u64 g_SpeedWindowStartMs = 0;
u64 g_LastPassMs = 0;
bool g_Waited = false;

bool IsMouseButton(u32 k) { return k == VK_LBUTTON || k == VK_RBUTTON || k == VK_MBUTTON; }

void ToggleMsgWnd()
{
    ClearSkipKeys();
    u8 next = MsgWndHideState.load() == 1 ? 2 : (MsgWndMode.load() == 0 ? 2 : 1);
    MsgWndHideState = next;
    MsgWndToggleLayers(next);
}

void SignalClick(u32 k)
{
    ClickSignal = 1;
    if (IsMouseButton(k)) {
        ClickByMouse = 1;
        HoverTestPos[0] = HoverTestPos[1] = kNoPosition;
    } else {
        ClickByKey = 1;
    }
}

void KeyJump(u32 k, u8 from)
{
    PendingKeyJump = static_cast<u8>(k);
    AdvanceState(KeyState[k], from, 0);
    KeyPushState[k] = 0;
    g_Acted[k] = 1;
    ClickSignal = 0;
    ClickByMouse = 0;
    ClickByKey = 0;
}

bool CanToggle() { return MsgWndHideState.load() != 0 && !FrameFlag(kFrameOpen); }

void KeyDown(u32 k, u8 role, u32 now, bool* clickKeyHeld)
{
    if (role == kRoleClick && k >= kFirstKeyboardKey) *clickKeyHeld = true;
    AdvanceState(KeyPushState[k], 0, 1);
    if (role == kRoleSkip && SkipOff.load() == 0 && SkipKeyHeld.load() == 0 && !g_Acted[k]) {
        g_Acted[k] = 1;
        SkipKeyHeld = 1;
        SetSkipRequest(1);
    }
    if (ClickOnRelease.load()) return;
    if (g_Acted[k]) return;
    if (role == kRoleClick) {
        KeyRepeatTime = ClickKeyHeld.load() != 0 ? 0 : now + kKeyRepeatDelayMs * (GameSpeedLevel.load() + 1);
        g_Acted[k] = 1;
        SignalClick(k);
    } else if (role == kRoleHide && CanToggle()) {
        g_Acted[k] = 1;
        ToggleMsgWnd();
    } else if (role == kRoleKeyCall || role == kRoleKeyJump) {
        KeyJump(k, 1);
    }
}

void KeyReleased(u32 k, u8 role)
{
    bool onRelease = ClickOnRelease.load() != 0;
    if (role == kRoleClick && onRelease) SignalClick(k);
    if (role == kRoleSkip) ClearSkipKeys();
    if (onRelease && role == kRoleHide && CanToggle()) ToggleMsgWnd();
    if (onRelease && (role == kRoleKeyCall || role == kRoleKeyJump)) KeyJump(k, 2);
    AdvanceState(KeyState[k], 2, 0);
}

// The key pass, under InputLock. Returns whether every key is up.
bool KeyPass()
{
    u32 now = TimerGetMs(MasterClock);
    bool repeatDue = now >= KeyRepeatTime.load();
    bool noHover = ChainCount.load() == 0 || HoverNo.load() == -1;
    bool noChoice = SelLayerCount.load() == 0;
    bool hidden = MsgWndMode.load() == 1 && MsgWndHideState.load() == 1;
    bool othersIgnored = hidden && GameEndCallDepth.load() == 0;
    bool clickKeyHeld = false, allUp = true;
    for (u32 k = 1; k < kVirtualKeyCount; ++k) {
        // While the window is hidden the right button brings it back.
        u8 role = (k == VK_RBUTTON && hidden) ? kRoleHide : KeyRoles[k].load();
        u8 s = KeyState[k].load();
        // A key the engine cleared while it is held keeps its acted-on
        // flag: its autorepeat makes it down again without acting anew.
        if (s == 0) continue;
        allUp = false;
        // A press no pass has seen is a new press, though the key acted
        // before (released and pressed again between two passes).
        bool unseen = KeyPressUnseen[k].exchange(0) != 0;
        if (unseen) g_Acted[k] = 0;
        if (k >= kFirstKeyboardKey && role == kRoleClick && repeatDue && noHover && noChoice) g_Acted[k] = 0;
        if (othersIgnored && role != kRoleHide) {
            if (s == 2 && AdvanceState(KeyState[k], 2, 0)) g_Acted[k] = 0;
            continue;
        }
        // Released before any pass saw it down: a press first, then the
        // release.
        if (s == 1 || unseen) KeyDown(k, role, now, &clickKeyHeld);
        if (s == 2) {
            KeyReleased(k, role);
            g_Acted[k] = 0;
        }
    }
    if (clickKeyHeld) ClickKeyHeld = 1;
    else AdvanceState(ClickKeyHeld, 1, 2);
    if (RunOn.load() == 0 && (SkipReleaseLockDepth.load() == 0 || SkipRequest.load() != 0)) {
        u8 was = SkipActive.exchange(SkipRequest.load());
        if (!was && SkipActive.load()) RaiseInstantFinish();
    }
    return allUp;
}

// Held back by a whole-screen effect or an interrupt call: a held click key
// loses its press and its pending click.
bool HeldBackPass()
{
    if (KeyRepeatTime.load() != 0) {
        CsHold hold(InputLock);
        for (u32 k = 1; k < kVirtualKeyCount; ++k) {
            g_Acted[k] = 1;
            KeyState[k] = 0;
            KeyPushState[k] = 0;
        }
        ClickSignal = 0;
        ClickByMouse = 0;
        ClickByKey = 0;
    }
    for (u32 k = 1; k < kVirtualKeyCount; ++k)
        if (KeyState[k].load() != 0) return false;
    return true;
}

void PushTrail(Point g)
{
    u32 i = MouseTrailIndex.load() % kMouseTrailLength;
    MouseTrail[i][0] = g.x;
    MouseTrail[i][1] = g.y;
    MouseTrailIndex = (i + 1) % kMouseTrailLength;
}

// The passes an idle wait skipped: samples without motion, trail points at
// the unchanged position.
void CatchUp(u64 now)
{
    if (!g_Waited) return;
    g_Waited = false;
    if (now <= g_LastPassMs + 1) return;
    u64 skipped = now - g_LastPassMs - 1;
    g_SpeedSamples += static_cast<u32>(skipped);
    if (!g_HaveCursor) return;
    Point g = ClientToGame(g_LastClient);
    for (u64 i = 0; i < skipped && i < kMouseTrailLength; ++i) PushTrail(g);
}

// Cursor sampling and publishing; returns whether nothing is left to do
// before the next motion.
bool CursorPass(u64 now)
{
    // The buttons' states are read before the pointer: a press that comes
    // with a move into the game area after the pointer was read (a tap, or
    // a move and a press inside one pass) is not cleared as a press outside.
    u8 buttonsBefore[3] = {KeyState[VK_LBUTTON].load(), KeyState[VK_RBUTTON].load(), KeyState[VK_MBUTTON].load()};
    Point client = PlatCursorPos();
    Point origin = PlatClientOrigin();
    Point screen{client.x + origin.x, client.y + origin.y};
    if (g_HaveCursor) {
        g_SpeedSumX += std::abs(screen.x - g_LastCursor.x);
        g_SpeedSumY += std::abs(screen.y - g_LastCursor.y);
    }
    g_HaveCursor = true;
    g_LastCursor = screen;
    g_LastClient = client;
    ++g_SpeedSamples;
    if (TimerGetMs(MouseSpeedTimer) != 0) {
        TimerReset(MouseSpeedTimer);
        MouseSpeed[0] = static_cast<i32>(g_SpeedSumX / g_SpeedSamples);
        MouseSpeed[1] = static_cast<i32>(g_SpeedSumY / g_SpeedSamples);
        g_SpeedSumX = g_SpeedSumY = 0;
        g_SpeedSamples = 0;
        g_SpeedWindowStartMs = now;
    }
    Point g = ClientToGame(client);
    PushTrail(g);

    bool inside = g.x >= 0 && g.x <= static_cast<i32>(DisplayMode.GameW) && g.y >= 0 &&
                  g.y <= static_cast<i32>(DisplayMode.GameH);
    bool shown = false;
    bool release = false;
    if (!WindowActive.load()) {
    } else if (MouseCaptured.load()) {
        shown = true;
    } else if (MouseOn.load()) {
        shown = inside;
        if (!inside) {
            const u32 buttons[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
            // A press no key pass has seen yet (it came after this pass's
            // key pass, or while the key pass was held back) stays for the
            // next key pass: it acts as a press there, then counts as up.
            for (int i = 0; i < 3; ++i)
                if (KeyPressUnseen[buttons[i]].load() == 0)
                    KeyState[buttons[i]].compare_exchange_strong(buttonsBefore[i], 0);
            release = MouseCaptureCount.load() != 0;
        }
    } else {
        release = !inside && MouseCaptureCount.load() != 0;
    }
    MouseGamePos[0] = shown ? g.x : g.x + kNoPosition;
    MouseGamePos[1] = shown ? g.y : g.y + kNoPosition;
    if (release) PlatSendMessage(WM_COMMAND, kReqReleaseCapture, 0);
    return g_SpeedSumX == 0 && g_SpeedSumY == 0 && MouseSpeed[0].load() == 0 && MouseSpeed[1].load() == 0 && !release;
}

// Milliseconds until the speed window ends, within the idle bound.
u32 IdleWaitMs(u64 now)
{
    u64 window = kMouseSpeedWindowMs / (GameSpeedLevel.load() + 1);
    u64 due = g_SpeedWindowStartMs + window;
    u64 wait = due > now ? due - now : 1;
    if (wait > kInputIdleBoundMs) wait = kInputIdleBoundMs;
    return static_cast<u32>(wait);
}

} // namespace

void ResetKeyInput()
{
    for (u32 i = 0; i < kVirtualKeyCount; ++i) {
        KeyState[i] = 0;
        KeyPushState[i] = 0;
        g_Acted[i] = 0;
    }
    SetStartKeyRoles();
    for (int i = 0; i < 2; ++i) {
        MousePushPos[i] = kNoPosition;
        MouseReleasePos[i] = kNoPosition;
        WheelPos[i] = 0;
    }
    MousePushButton = 0;
    ClickSignal = 0;
    SkipActive = 0;
    SetSkipRequest(0);
    SkipResumeAfterSel = 0;
    PendingKeyJump = 0;
    SkipStopGuard = 0;
    WheelCount = 0;
}

bool InputPass()
{
    u64 now = PlatClockMs();
    CatchUp(now);
    g_LastPassMs = now;

    // Ctrl and Alt struck together count as released (AltGr).
    bool ctrlAlt = PlatCtrlHeld() && PlatAltHeld();
    if (ctrlAlt && !g_PrevCtrlAlt) {
        AdvanceState(KeyState[VK_CONTROL], 1, 2);
        AdvanceState(KeyState[VK_MENU], 1, 2);
    }
    g_PrevCtrlAlt = ctrlAlt;

    bool keysUp;
    if (ScreenEffectRunning.load() || InsCallLock.load()) {
        keysUp = HeldBackPass();
    } else {
        CsHold hold(InputLock);
        keysUp = KeyPass();
    }
    bool cursorIdle = CursorPass(now);

    i32 guard = SkipStopGuard.load();
    while (guard > 0 && !SkipStopGuard.compare_exchange_weak(guard, guard - 1)) {
    }
    return keysUp && cursorIdle && SkipStopGuard.load() == 0 && ClickKeyHeld.load() != 1;
}

void StartMouseSampling()
{
    Point client = PlatCursorPos();
    Point origin = PlatClientOrigin();
    g_LastClient = client;
    g_LastCursor = Point{client.x + origin.x, client.y + origin.y};
    g_HaveCursor = true;
    g_SpeedSumX = g_SpeedSumY = 0;
    g_SpeedSamples = 0;
    g_SpeedWindowStartMs = PlatClockMs();
    for (u32 i = 0; i < kMouseTrailLength; ++i) MouseTrail[i][0] = MouseTrail[i][1] = kNoPosition;
    MouseTrailIndex = 0;
}

namespace {

// What the input pass writes that a waiting command may read: the script
// thread is woken when it has changed since the previous pass.
u64 InputSignature()
{
    u64 h = 1469598103934665603ull;
    auto mix = [&h](u64 v) { h = (h ^ v) * 1099511628211ull; };
    for (u32 k = 0; k < kVirtualKeyCount; ++k) mix(u64(KeyState[k].load()) << 8 | KeyPushState[k].load());
    mix(u64(ClickSignal.load()) | u64(ClickByMouse.load()) << 8 | u64(ClickByKey.load()) << 16 |
        u64(ClickKeyHeld.load()) << 24 | u64(PendingKeyJump.load()) << 32 | u64(MsgWndHideState.load()) << 40);
    mix(u64(SkipKeyHeld.load()) | u64(SkipRequest.load()) << 8 | u64(SkipActive.load()) << 16 |
        u64(SkipResumeAfterSel.load()) << 24 | u64(u32(SkipStopGuard.load())) << 32);
    for (int i = 0; i < 2; ++i) {
        mix(u32(MouseGamePos[i].load()));
        mix(u32(MousePushPos[i].load()));
        mix(u32(MouseReleasePos[i].load()));
        mix(u32(WheelPos[i].load()));
    }
    mix(u64(MousePushButton.load()) | u64(u32(WheelCount.load())) << 8);
    return h;
}

} // namespace

void InputThread()
{
    u64 seen = 0;
    u64 lastBusy = PlatRealMs();
    u64 lastSignature = 0;
    while (!QuitThreads.load()) {
        bool idle = InputPass();
        ++InputPassCount;
        // Clicks, key edges, role signals and key jumps are written in the
        // pass: an idle script thread looks at them.
        u64 signature = InputSignature();
        if (signature != lastSignature) WakeScript();
        lastSignature = signature;
        u64 now = PlatRealMs();
        if (!idle) lastBusy = now;
        // Passes go on for a while after the last input, so that a player's
        // next key is taken within a pass as when the thread never waits.
        if (!idle || now - lastBusy < kInputLingerMs) {
            WorkerSleep(kInputPassMs);
            continue;
        }
        g_Waited = true;
        WorkerWait(InputEvent, seen, IdleWaitMs(PlatClockMs()));
    }
}
