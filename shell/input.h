// Input state: the window procedure records raw key and button states, the
// input thread turns them into script-level signals, the script side consumes
// them between commands. Arrays are indexed by virtual key (1, 2 and 4 are
// the left, right and middle mouse buttons).
#pragma once
#include <atomic>

#include "../platform/plat_keys.h"
#include "../platform/plat_types.h"

// Pseudo keys the window puts into PendingKeyJump.
constexpr u8 GameEndKey = 0xFF;
constexpr u8 ExitConfirmKey = 0xFE;
constexpr u8 WindowModeKey = 0xFD;
constexpr u8 FullScreenKey = 0xFC;

constexpr u8 kRoleClick = 1, kRoleSkip = 2, kRoleHide = 3, kRoleKeyCall = 10, kRoleKeyJump = 11;
constexpr i32 kNoPosition = 32767;

// Raised by every store of a non-zero push state, so that the dispatcher's
// per-pass key pass can be passed over while every push state is 0.
extern std::atomic<u8> KeyPushAny;

// A key's push state: 0 up, 1 pressed (input thread), then 2, 3 and 4
// (repeat) as the script's passes go by.
struct KeyPushCell {
    std::atomic<u8> V{0};
    u8 load() const { return V.load(); }
    void store(u8 v)
    {
        V.store(v);
        if (v) KeyPushAny.store(1);
    }
    operator u8() const { return V.load(); }
    KeyPushCell& operator=(u8 v)
    {
        store(v);
        return *this;
    }
};

extern std::atomic<u8> KeyState[kVirtualKeyCount];  // UI: 1 down, 2 released; input thread: 2 -> 0
extern std::atomic<u8> KeyRoles[kVirtualKeyCount];  // under InputLock
extern KeyPushCell KeyPushState[kVirtualKeyCount];  // input thread 0 -> 1; script 1 -> 2 -> 3 -> 4
extern std::atomic<u8> ClickSignal, ClickByMouse, ClickByKey, ClickKeyHeld;
extern std::atomic<u32> KeyRepeatTime;
extern std::atomic<u8> SkipKeyHeld, SkipRequest, SkipActive, SkipResumeAfterSel;
extern std::atomic<i32> SkipStopGuard;
extern std::atomic<u8> PendingKeyJump; // UI, watcher and input thread write; the script takes it
extern std::atomic<u8> MsgWndHideState; // 0 not used yet, 1 hidden, 2 shown
extern std::atomic<u8> MouseOn, MouseCaptured, SkipOff, MsgWndMode, MsgWndObjShown, NameFrameShown, SkipReadOnly;
extern std::atomic<u32> SelLayerCount;
extern std::atomic<i32> MousePushPos[2], MouseReleasePos[2], MouseGamePos[2];
extern std::atomic<u8> MousePushButton;
extern std::atomic<i32> WheelCount[3];
extern Point MouseTrail[100];
extern u32 MouseTrailIndex;

// Passes the input thread has made (the autoplay runner holds a press for two).
extern std::atomic<u32> InputPassCount;

// Clears what the player pressed: KeyState and KeyPushState of keys 1..145
// and the click signals; with skipToo the skip state as well.
void ClearKeysAndClicks(bool skipToo);

// The defaults WinMain gives the input state before any worker starts.
void SetInputDefaults();
void ResetKeyInput();

void InputThread();
