// What start-up found and decided that every layer reads: the game folder,
// the save folder, the debug settings file, the script the main process
// starts at, and whether the sound manager started. Start-up writes them
// before any worker runs; afterwards they are only read.
#pragma once
#include <string>

#include "../platform/plat_types.h"

// Full native paths: never cut to a fixed field.
extern std::string ExeFolder;  // the game folder, without a trailing separator
extern std::string SaveFolder; // local saves and the global data file
extern std::string DebugIniPath;
extern u16 StartSeenNo; // script at which the main process starts
extern u8 SoundStarted;
