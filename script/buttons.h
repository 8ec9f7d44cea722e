// Buttons: the button records, the button chain and the hover thread.
#pragma once
#include <atomic>
#include <vector>

#include "../platform/plat_types.h"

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

// Allocates the tables (ButtonKazu entries each); false when they cannot be.
bool AllocButtons(u32 count);

void ButtonHoverThread();
