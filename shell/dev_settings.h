// Developer mode: the settings file "Vanu_Debug/Vanu_Debug.ini" of the game
// folder, read once at start-up when its developer key passes the key test,
// and the two gate words that say whether debug mode is on.
#pragma once
#include <string>

#include "../platform/plat_types.h"

// Allocates the gate words (sentinel filled, state 0) and empties the debug
// buffers.
void InitDebugGate();
void FreeDebugGate();
// Debug mode is on wherever the two gate words are equal.
bool IsDebugMode();

// Whether a developer key passes the test against the game's unscrambled key.
bool DebugKeyPasses(const char* debugKey, const char* keyCode);

// Reads the developer settings when the file exists and its key passes; sets
// debug mode from DebugON and the start script (from an argument "Debug/NNNN"
// or the key SeenNo). False when the settings were not used.
bool ReadDeveloperSettings(const std::string& debugArg);

// WM_DESTROY: closes the debug windows and the command log.
void CloseDebugTools();

// The nine debug hot keys of the developer settings (virtual keys, 0 none);
// a press of one sends the window the system command 1100 + its index.
constexpr u32 kDebugHotKeyCount = 9;
constexpr u32 kDebugHotKeyFirstCommand = 1100;
extern u8 DebugHotKeys[kDebugHotKeyCount];

// Carries out a debug system command of the system menu or a hot key
// (1000, 1001, 1100 to 1108, 1200); debug mode only.
void RunDebugSystemCommand(u32 id);
