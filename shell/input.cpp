// Input state and the input thread.
#include "input.h"

#include "threads.h"

// Holds the input state the threads share and the three ways of resetting it. SetInputDefaults
// sets the mouse and message window switches, ResetKeyInput restores key roles, key states and
// mouse records, and ClearKeysAndClicks drops only current presses, so key roles and a pending key
// jump survive it.
std::atomic<u8> KeyState[kVirtualKeyCount];
std::atomic<u8> KeyRoles[kVirtualKeyCount];
std::atomic<u8> KeyPushAny{0};
KeyPushCell KeyPushState[kVirtualKeyCount];
std::atomic<u8> ClickSignal{0}, ClickByMouse{0}, ClickByKey{0}, ClickKeyHeld{0};
std::atomic<u32> KeyRepeatTime{0};
std::atomic<u8> SkipKeyHeld{0}, SkipRequest{0}, SkipActive{0}, SkipResumeAfterSel{0};
std::atomic<i32> SkipStopGuard{0};
std::atomic<u8> PendingKeyJump{0};
std::atomic<u8> MsgWndHideState{0};
std::atomic<u8> MouseOn{0}, MouseCaptured{0}, SkipOff{0}, MsgWndMode{0}, MsgWndObjShown{0}, NameFrameShown{0},
    SkipReadOnly{0};
std::atomic<u32> SelLayerCount{0};
std::atomic<i32> MousePushPos[2], MouseReleasePos[2], MouseGamePos[2];
std::atomic<u8> MousePushButton{0};
std::atomic<i32> WheelCount[3];
Point MouseTrail[100];
u32 MouseTrailIndex = 0;
std::atomic<u32> InputPassCount{0};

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

void ClearKeysAndClicks(bool skipToo)
{
    for (u32 k = 1; k < kVirtualKeyCount; ++k) {
        KeyState[k] = 0;
        // Storing 0 does not lower KeyPushAny; the cell only ever raises it.
        KeyPushState[k] = 0;
    }
    ClickSignal = 0;
    ClickByMouse = 0;
    ClickByKey = 0;
    // Without skipToo a running skip goes on through the clearing.
    if (!skipToo) return;
    SkipActive = 0;
    SkipRequest = 0;
    SkipResumeAfterSel = 0;
    SkipKeyHeld = 0;
}

void ResetKeyInput()
{
    for (u32 i = 0; i < kVirtualKeyCount; ++i) {
        KeyRoles[i] = 0;
        KeyState[i] = 0;
        KeyPushState[i] = 0;
    }
    // The default roles must follow the loop above, which wipes the role of each key.
    KeyRoles[VK_LBUTTON] = kRoleClick;
    KeyRoles[VK_RETURN] = kRoleClick;
    KeyRoles[VK_CONTROL] = kRoleSkip;
    KeyRoles[VK_SPACE] = kRoleHide;
    for (int i = 0; i < 2; ++i) {
        // Position 0 is a real coordinate, so "no position" needs a value of its own; the mouse
        // trail below is filled with it too.
        MousePushPos[i] = kNoPosition;
        MouseReleasePos[i] = kNoPosition;
    }
    MousePushButton = 0;
    ClickSignal = 0;
    SkipActive = 0;
    SkipRequest = 0;
    SkipResumeAfterSel = 0;
    PendingKeyJump = 0;
    SkipStopGuard = 0;
    for (auto& w : WheelCount) w = 0;
    for (Point& p : MouseTrail) p = Point{kNoPosition, kNoPosition};
    MouseTrailIndex = 0;
}

void InputThread()
{
    WorkerIdleLoop();
}
