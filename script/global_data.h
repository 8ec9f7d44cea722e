// The global data file: settings, global variables and the read flags of
// every script, in the save folder.
#pragma once
#include <string>

#include "../platform/plat_types.h"

// The presenter setting stored in the file (1 when the file is absent); a
// longer file also gives FrameInterval and EffectStepWait.
u8 ReadStartupFlags(const std::string& path);
