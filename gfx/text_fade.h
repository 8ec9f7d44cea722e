// The page-change fade of the message text: the old page's mask fades out
// over 150 ms before a new page is typed.
#pragma once
#include "../base/timer.h"
#include "cg_buffer.h"

// The fade's clock and the last level it applied. The level carries over
// from one fade to the next.
struct MsgTextFade {
    Timer Clock;
    i32 LastLevel = 0;
};
// The engine's one page fade (the script thread runs it).
extern MsgTextFade MsgTextFadeState;

// One step on the message text layer's shown picture; false when the fade
// is over.
bool MsgTextFadeStep();
// One step of a fade on a picture (no picture or no mask: only the clock
// runs).
bool MsgTextFadeStepOn(MsgTextFade& fade, CgBuffer* picture);
