// Input state: the records the window procedure, the input thread and the
// script side share, and the resets and clears each of them makes. The
// input thread's passes are in app/input_thread.cpp.
#include "input.h"

std::atomic<u8> KeyState[kVirtualKeyCount];
std::atomic<u8> KeyPressUnseen[kVirtualKeyCount];
std::atomic<u8> KeyRoles[kVirtualKeyCount];
std::atomic<u8> KeyPushAny{0};
KeyPushCell KeyPushState[kVirtualKeyCount];
std::atomic<u8> ClickSignal{0}, ClickByMouse{0}, ClickByKey{0}, ClickKeyHeld{0};
std::atomic<u32> KeyRepeatTime{0};
std::atomic<u8> SkipKeyHeld{0}, SkipRequest{0}, SkipActive{0}, SkipResumeAfterSel{0};
std::atomic<i32> SkipStopGuard{0};
std::atomic<u8> PendingKeyJump{0};
HoverInput<u8> MsgWndHideState{0};
std::atomic<u8> MouseOn{0}, MouseCaptured{0}, SkipOff{0}, MsgWndObjShown{0}, NameFrameShown{0}, SkipReadOnly{0};
HoverInput<u8> MsgWndMode{0};
std::atomic<u32> SelLayerCount{0};
std::atomic<u8> InputOneLock{0};
HoverInput<i32> HoverTestPos[2];
std::atomic<i32> MousePushPos[2], MouseReleasePos[2];
HoverInput<i32> MouseGamePos[2];
std::atomic<u8> MousePushButton{0};
std::atomic<u32> ClickCount[3], ClickInterval[3];
std::atomic<i32> WheelPos[2];
std::atomic<i32> WheelCount{0};
std::atomic<i32> MouseSpeed[2];
std::atomic<i32> MouseTrail[kMouseTrailLength][2];
std::atomic<u32> MouseTrailIndex{0};
std::atomic<u32> InputPassCount{0};
WorkerEvent InputEvent;

void SetInputDefaults()
{
    MouseOn = 1;
    MouseCaptured = 0;
    SkipOff = 0;
    MsgWndMode = 1;
    MsgWndHideState = 0;
    MsgWndObjShown = 1;
    NameFrameShown = 0;
    SelLayerCount = 0;
    SkipReadOnly = 0;
}

void RecordKeyPress(u32 k)
{
    // The mark first: a pass that sees the press also sees it new.
    KeyPressUnseen[k] = 1;
    KeyState[k] = 1;
}

bool RecordKeyRepeat(u32 k) { return AdvanceState(KeyState[k], 0, 1); }

void ClearKeysAndClicks(bool skipToo)
{
    for (u32 k = 1; k < kVirtualKeyCount; ++k) {
        KeyState[k] = 0;
        KeyPushState[k] = 0;
    }
    ClearClicks(skipToo);
}

void ClearKeysAndMouseButton()
{
    for (u32 k = 0; k < kVirtualKeyCount; ++k) {
        KeyState[k] = 0;
        KeyPushState[k] = 0;
    }
    MousePushButton = 0;
}

void ClearClicks(bool skipToo)
{
    ClickSignal = 0;
    ClickByMouse = 0;
    ClickByKey = 0;
    if (!skipToo) return;
    SkipActive = 0;
    SetSkipRequest(0);
    SkipResumeAfterSel = 0;
    SkipKeyHeld = 0;
}

void DropPendingKeyCall()
{
    u8 key = PendingKeyJump.load();
    // A request written since the key was read stays pending.
    if (key < kVirtualKeyCount) PendingKeyJump.compare_exchange_strong(key, 0);
}

void SetStartKeyRoles()
{
    for (u32 i = 0; i < kVirtualKeyCount; ++i) KeyRoles[i] = 0;
    KeyRoles[VK_LBUTTON] = kRoleClick;
    KeyRoles[VK_RETURN] = kRoleClick;
    KeyRoles[VK_CONTROL] = kRoleSkip;
    KeyRoles[VK_SPACE] = kRoleHide;
}

void ClearSkipKeys()
{
    SkipKeyHeld = 0;
    SetSkipRequest(0);
    SkipResumeAfterSel = 0;
}

void StopSkipGuarded()
{
    if (SkipActive.load()) {
        SkipStopGuard = kSkipStopGuardPasses;
        WakeInputThread();
    }
    SkipKeyHeld = 0;
    SetSkipRequest(0);
    SkipActive = 0;
    SkipResumeAfterSel = 0;
}

void SetSkipRequest(u8 value)
{
    if (SkipRequest.exchange(value) != value) WakeAniPlayers();
}

void WakeInputThread() { WorkerSignal(InputEvent); }

// A key press the next passes still have to walk on (pressed, or one step
// past it, or let go with its push state still up). A key held past that is
// already seen: it keeps no wait from sleeping (its repeat comes with the
// thread's next pass).
bool KeyPushUnseen()
{
    if (KeyPushAny.load() == 0) return false;
    for (u32 k = 1; k < kVirtualKeyCount; ++k) {
        u8 ps = KeyPushState[k].load();
        if (ps == 1 || ps == 2 || (ps != 0 && KeyState[k].load() == 0)) return true;
    }
    return false;
}

