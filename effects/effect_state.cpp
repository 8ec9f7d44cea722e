// The effect counters.
#include "effect_state.h"

std::atomic<u32> EffectCountAll{0};
std::atomic<u8> ScreenEffectRunning{0};
