// Flags the effect threads share.
#include "effects.h"

std::atomic<u8> ScreenEffectRunning{0};
std::atomic<u32> EffectCount[kProcessCount];
std::atomic<u32> EffectCountAll{0};
