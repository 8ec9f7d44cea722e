// The start-up state every layer reads (start_state.h).
#include "start_state.h"

std::string ExeFolder;
std::string SaveFolder;
std::string DebugIniPath;
u16 StartSeenNo = 0;
u8 SoundStarted = 0;
