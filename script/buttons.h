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
extern u32 ButtonCount, ChainCount;

// Allocates the tables (ButtonKazu entries each); false when they cannot be.
bool AllocButtons(u32 count);

void ButtonHoverThread();
