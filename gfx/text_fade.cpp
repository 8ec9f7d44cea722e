// The message text's page fade.
#include "text_fade.h"

#include "../base/config.h"
#include "compositor.h"
#include "msgwnd_layers.h"

// Fades a mask out on a clock that the first call starts. Calls that find the level changed scale
// the mask by a factor taken from that change, and the call that finds 150 ms gone stops the clock
// and returns false.
MsgTextFade MsgTextFadeState;

namespace {

constexpr u32 kPageFadeMs = 150;
constexpr f64 kLevelPerMs = 1.7;

// The picture of Half[0] of a layer, or null for -1.
CgBuffer* LayerShownPicture(i32 layer)
{
    if (layer < 0 || u32(layer) >= TheCompositor.LayerCount) return nullptr;
    return &TheCompositor.LayerArray[layer].Half[0].Cg;
}

} // namespace

bool MsgTextFadeStepOn(MsgTextFade& fade, CgBuffer* picture)
{
    if (!TimerRunning(fade.Clock)) {
        TimerReset(fade.Clock);
        TimerStart(fade.Clock, 1);
    }
    u32 t = TimerGetMs(fade.Clock);
    if (t >= kPageFadeMs) {
        TimerStop(fade.Clock);
        return false;
    }
    i32 level = i32(t * kLevelPerMs);
    if (level == fade.LastLevel) return true;
    // The u8 wrap turns a rise in level into 255 minus that rise: from 0 to 17 gives -18, so 238,
    // and a mask byte of 255 becomes 237.
    u32 factor = u8(fade.LastLevel - level - 1);
    fade.LastLevel = level;
    if (picture && picture->Block && picture->Mask) {
        u32 n = CgHeaderU32(*picture, kCgOffMaskBytes);
        for (u32 i = 0; i < n; ++i) picture->Mask[i] = u8(picture->Mask[i] * factor >> 8);
    }
    return true;
}

bool MsgTextFadeStep()
{
    return MsgTextFadeStepOn(MsgTextFadeState, LayerShownPicture(MsgWndRangeLayer(SysConfig.MsgWndTextLayer)));
}
