// The effect threads' state that the paint pass reads.
#include "screen_effect_state.h"

std::atomic<u8> ScreenEffectDone{0};
std::atomic<u32> EffectGateWaiters{0};
std::atomic<u32> EffectCountAll{0};
