// Initial values of the system-menu settings.
#include "settings.h"

std::atomic<u8> DirectXMode{1};
std::atomic<u8> HighPriority{1};
std::atomic<u32> FrameInterval{16};
std::atomic<u32> EffectStepWait{3};
