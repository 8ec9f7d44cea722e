// Button tables and the button hover thread.
#include "buttons.h"

#include "../shell/alloc.h"
#include "../shell/threads.h"

std::vector<ButtonRec> Buttons;
std::vector<u32> ButtonChain;
std::atomic<i32> HoverNo{-1}, ShownHoverNo{-1};
u32 ButtonCount = 0;
std::atomic<u32> ChainCount{0};
std::atomic<u8> CursorOnButton{0};
std::atomic<u8> ClickOnRelease{0};
ButtonSetRec CurButtonSet;

bool AllocButtons(u32 count)
{
    HoverNo = -1;
    ShownHoverNo = -1;
    ButtonCount = 0;
    ChainCount = 0;
    return AllocTable(Buttons, count) && AllocTable(ButtonChain, count);
}

std::atomic<u8> ButtonDisplayActive{0};

// Buttons come with their own commands; until then there is nothing to show.
void SwitchButtonDisplay(ScriptContext&, u8) {}

void ButtonHoverThread()
{
    WorkerIdleLoop();
    Buttons.clear();
    ButtonChain.clear();
}
