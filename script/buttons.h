// Buttons: the button records, the button chain and the hover thread.
#pragma once
#include <atomic>
#include <vector>

#include "../platform/plat_types.h"

struct ScriptContext;

struct ButtonRec {
    u8 Active = 0;
    i32 ClickSeen = -1;
    i32 HoverSeen = -1;
    i32 LeaveSeen = -1;
};

extern std::vector<ButtonRec> Buttons;
extern std::vector<u32> ButtonChain;
extern std::atomic<i32> HoverNo, ShownHoverNo;
extern u32 ButtonCount;
extern std::atomic<u32> ChainCount;      // entries of the button chain (read by the input thread)
extern std::atomic<u8> CursorOnButton;   // the hover thread's last hit test found a button
extern std::atomic<u8> ClickOnRelease;   // role-1 keys and buttons click on release

// The current button set; the choice commands count their open choices in it.
struct ButtonSetRec {
    u32 SelDepth = 0; // nesting count of open choices
    u8 Stopped = 0;   // StopButton: clicks and hover labels held back
};
extern ButtonSetRec CurButtonSet;

// The dispatcher's per-pass button step (under InputLock): button clicks and
// hover labels on a new pass, hover only (hoverOnly 1) otherwise.
void SwitchButtonDisplay(ScriptContext& context, u8 hoverOnly);
// Raised while SwitchButtonDisplay has work (a button or a hover is
// active); while it is 0 the dispatcher passes over its input step without
// taking InputLock.
extern std::atomic<u8> ButtonDisplayActive;
inline bool ButtonDisplayIdle() { return ButtonDisplayActive.load(std::memory_order_relaxed) == 0; }

// Allocates the tables (ButtonKazu entries each); false when they cannot be.
bool AllocButtons(u32 count);

void ButtonHoverThread();
