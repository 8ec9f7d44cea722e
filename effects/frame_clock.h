// The frame clock: turns the effects' dirty marks into frame requests at
// most once every half display period, and only while no drawing batch is
// open and no paint is pending.
#pragma once
#include "../platform/plat_types.h"

struct FrameClockState {
    u32 LastTick = 0; // EffectClock ms of the last tick
};

// The first tick is the EffectClock's time now.
void FrameClockStart(FrameClockState& s);
// One pass: a tick when more than half the period has passed since the last
// one, requesting a frame when FrameDirty waits alone. True when it ticked.
bool FrameClockPass(FrameClockState& s);

void FrameClockThread();
