// Buttons: the button records, the button chain, the pushed button sets, the
// hover thread's hit test and key navigation, and the per-pass step that
// turns clicks and hover changes into jumps, calls and hover labels.
#pragma once
#include <atomic>
#include <vector>

#include "../platform/plat_types.h"
#include "../base/hover_input.h"
#include "../base/threads.h"
#include "local_save_image.h"

struct ScriptContext;

// One button, in the layout a local save stores it: owner process, kind (0
// inactive, 1 shaped by a layer's picture, 2 rectangle), hover process,
// layer, rectangle, click mode (0 jump, 1 call), the click, hover and leave
// targets (script -1 none, label "" the start of the script) and the value
// handed to the hover process.
using ButtonRec = ButtonRecStored;
constexpr u8 kButtonInactive = 0, kButtonLayer = 1, kButtonRect = 2;

// The current set: records, chain and hover state (InputLock; HoverNo,
// ShownHoverNo, ButtonCount, ChainCount and CursorOnButton are also read
// without it).
extern std::vector<ButtonRec> Buttons;
extern std::vector<u32> ButtonChain;
extern HoverInput<i32> HoverNo;
extern std::atomic<i32> ShownHoverNo;
extern HoverInput<u32> ButtonCount;      // active buttons
extern std::atomic<u32> ChainCount;      // entries of the button chain (read by the input thread)
extern std::atomic<u8> CursorOnButton;   // the hover thread's last hit test found a button
// The cursor is on a button that takes input: the last hit test found one,
// buttons exist and they are not stopped. A click that is not on one acts
// as if no buttons were defined (it counts, and it turns a page).
bool CursorOnLiveButton();
extern std::atomic<u8> ClickOnRelease;   // role-1 keys and buttons click on release

struct ButtonSetRec {
    std::atomic<u32> SelDepth{0}; // nesting count of open choices
    HoverInput<u8> Stopped{0};    // StopButton: clicks and hover labels held back
};
extern ButtonSetRec CurButtonSet;

// The pushed sets, newest last (a local save stores them newest first).
extern std::vector<SavedButtonSet> ButtonStack;
// The current set whole, into a pushed or stored copy, and back (HoverNo
// is left to the caller). Under InputLock.
void CopyButtonSet(SavedButtonSet& out);
void TakeButtonSet(const SavedButtonSet& set);

// The dispatcher's per-pass button step (under InputLock): button clicks and
// hover labels on a new pass, clicks only (clickOnly 1) for the later
// processes of the pass, so that a sub-process's button takes its click.
void SwitchButtonDisplay(ScriptContext& context, u8 clickOnly);
// Raised while SwitchButtonDisplay has work (a hovered button, whose click
// may come, or a hover change not yet shown); while it is 0 the dispatcher
// passes over its input step without taking InputLock.
extern std::atomic<u8> ButtonDisplayActive;
inline bool ButtonDisplayIdle() { return ButtonDisplayActive.load(std::memory_order_relaxed) == 0; }
// Recomputes ButtonDisplayActive after a change of the set.
void NoteButtonChange();

// Allocates the tables (ButtonKazu entries each); false when they cannot be.
bool AllocButtons(u32 count);

// Every button inactive, the chain and the counts 0, hover state cleared,
// the pushed sets freed (the reset and the scenario load). Under InputLock.
void ClearButtonSet();
// Forces a new hit test at the hover thread's next pass.
void ForceHoverTest();
// The position of a button in the chain, -1 when it is not in it.
i32 ChainIndexOf(i32 button);

// One pass of the hover thread at MasterClock time nowMs (tests call it
// on a fake clock). Returns what the thread may do next: pass again after
// 1 ms, or wait for HoverWake (no button is active, or nothing it reads
// moved).
enum class HoverNext : u8 { Pass, Quiet, NoButtons };
HoverNext ButtonHoverPass(u32 nowMs);
// The hit test of a game point over the current set (InputLock held):
// the button found, -1 none.
i32 ButtonHitTest(i32 x, i32 y);
// The hover thread's key-repeat state back to its start (tests, start-up).
void ResetButtonHoverState();
// The pointer has moved (or a press forced a new test) and the hover thread
// has not yet tested the buttons there, while it would: until it has, a
// click at the pointer's place may miss the button under it.
bool ButtonHoverTestDue();
// The hover thread has tested the buttons at the pointer's place and the
// change it found has been shown (the hover and leave labels started).
bool ButtonHoverShown();

void ButtonHoverThread();
