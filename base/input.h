// Input state: the window procedure records raw key and button states, the
// input thread (app/input_thread.h) turns them into script-level signals, the
// script side consumes them between commands. Arrays are indexed by virtual
// key (1, 2 and 4 are the left, right and middle mouse buttons).
//
// The state changes that the input thread and the script side both make to
// KeyState, KeyPushState and ClickSignal are compare-and-exchange, so that a
// change the other side made in between is kept.
#pragma once
#include <atomic>

#include "../platform/plat_keys.h"
#include "../platform/plat_types.h"
#include "engine_constants.h"
#include "hover_input.h"
#include "threads.h"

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
// A press the window procedure recorded that no key pass has acted on yet:
// set with each press, before KeyState; the input thread clears it when it
// acts. A press whose release came before any pass saw it (a tap within a
// millisecond, a press and release in one batch of events) still acts as a
// press first, then as a release.
extern std::atomic<u8> KeyPressUnseen[kVirtualKeyCount];
extern std::atomic<u8> KeyRoles[kVirtualKeyCount];  // under InputLock
extern KeyPushCell KeyPushState[kVirtualKeyCount];  // input thread 0 -> 1; script 1 -> 2 -> 3 -> 4
// A key press the script's passes still have to walk on: pressed, one step
// past it, or let go with its push state still up. A key held longer is
// already seen and keeps no wait from sleeping.
bool KeyPushUnseen();
extern std::atomic<u8> ClickSignal, ClickByMouse, ClickByKey, ClickKeyHeld;
extern std::atomic<u32> KeyRepeatTime;                 // MasterClock time of a held click key's next click
extern std::atomic<u8> SkipKeyHeld, SkipRequest, SkipActive, SkipResumeAfterSel;
extern std::atomic<i32> SkipStopGuard; // script sets it (then WakeInputThread); input thread counts it down
extern std::atomic<u8> PendingKeyJump; // UI, watcher and input thread write; the script takes it
extern HoverInput<u8> MsgWndHideState; // 0 not used yet, 1 hidden, 2 shown
extern std::atomic<u8> MouseOn, MouseCaptured, SkipOff, MsgWndObjShown, NameFrameShown, SkipReadOnly;
extern HoverInput<u8> MsgWndMode;
extern std::atomic<u32> SelLayerCount;
extern std::atomic<u8> InputOneLock;   // the next release of a key or button is not reported
extern HoverInput<i32> HoverTestPos[2]; // 32767 forces the button hover thread's next hit test
// Mouse words (UI and input thread write; the script and button threads read).
extern std::atomic<i32> MousePushPos[2], MouseReleasePos[2];
extern HoverInput<i32> MouseGamePos[2];
extern std::atomic<u8> MousePushButton;
extern std::atomic<u32> ClickCount[3], ClickInterval[3]; // left, right, middle
extern std::atomic<i32> WheelPos[2];                     // client coordinates of the last wheel message
extern std::atomic<i32> WheelCount;
extern std::atomic<i32> MouseSpeed[2]; // mean pixels moved per pass over the last 500 ms
extern std::atomic<i32> MouseTrail[kMouseTrailLength][2];
extern std::atomic<u32> MouseTrailIndex;

// Passes the input thread has made (the autoplay runner holds a press for two).
extern std::atomic<u32> InputPassCount;

// Records a press of key k for the input thread (the window procedure).
void RecordKeyPress(u32 k);
// A key-down of key k's own autorepeat: a held key whose KeyState the engine
// cleared is down again, but no new press (its acted-on flag stays); true
// when KeyState changed.
bool RecordKeyRepeat(u32 k);

// Clears what the player pressed: KeyState and KeyPushState of keys 1..145
// and the click signals; with skipToo the skip state as well.
void ClearKeysAndClicks(bool skipToo);
// Before another program takes the front (the dumps, the external
// commands): KeyState and KeyPushState of keys 0..145 and MousePushButton.
void ClearKeysAndMouseButton();
// The click bytes, and with skipToo the skip bytes; the keys are left.
void ClearClicks(bool skipToo);
// A key call or key jump the player gave and the script has not taken yet
// is dropped; the window's own requests (the pseudo keys of the close and of
// the display changes) stay pending for the main process.
void DropPendingKeyCall();

// The defaults WinMain gives the input state before any worker starts.
void SetInputDefaults();
// The start roles of the keys: left button and Enter click, Ctrl skips,
// Space hides the window, every other key none. Under InputLock.
void SetStartKeyRoles();

// Writes SkipRequest; a change wakes the animation players (a layer marked
// to hold while skipping stops its animation clock on it). The script's
// own writes reach them through the wake at the end of each pass.
void SetSkipRequest(u8 value);

// Clears SkipKeyHeld, SkipRequest and SkipResumeAfterSel.
void ClearSkipKeys();

// A skip stopped by the script or a load: when one was running, key presses
// are ignored for the next kSkipStopGuardPasses input passes, so that the
// skip key's own repeat does not act at once; the skip bytes are cleared.
constexpr i32 kSkipStopGuardPasses = 30;
void StopSkipGuarded();

// A change of state from one value to another that keeps a change another
// thread made meanwhile.
inline bool AdvanceState(std::atomic<u8>& state, u8 from, u8 to) { return state.compare_exchange_strong(from, to); }
inline bool AdvanceState(KeyPushCell& state, u8 from, u8 to)
{
    if (!state.V.compare_exchange_strong(from, to)) return false;
    if (to) KeyPushAny.store(1);
    return true;
}

// The input thread makes a pass every millisecond while anything can change
// between passes, and otherwise waits for this event. Whoever records input
// (the window procedure) or writes a value the passes act on while nothing is
// held (SkipStopGuard, MouseOn, MouseCaptured, ScreenEffectRunning,
// InsCallLock) signals it.
extern WorkerEvent InputEvent;
void WakeInputThread();
