// Start-up, the message loop and the save folder.
#pragma once
#include <string>

#include "../base/start_state.h"
#include "../platform/plat_mutex.h"
#include "../platform/plat_types.h"

// What the command line gives the engine.
struct EngineArgs {
    std::string GameFolder; // the program folder (system.dat, packs, loose data)
    std::string DebugArg;   // an argument beginning with "Debug/", or empty
    u32 TimeoutS = 0;       // 0: none
};

// The named mutexes of the running instance, and whether the start was
// abandoned; the paths and the start script are in base/start_state.h.
extern PlatNamedMutex* EngineMutex;
extern PlatNamedMutex* DirectXOnOffMutex;
extern PlatNamedMutex* TitleMutex;
extern u8 StartAborted; // second instance or save deletion refused; written before any worker runs

// The program's entry after the command line: returns the exit code.
int WinMain(const EngineArgs& args);

// Start-up's window steps: the main window (hidden), the presenter of
// DirectXMode (the software one when the accelerated one cannot be made),
// the system menu's state, the window styles, the screen buffers and the
// letterbox. False when the window cannot be created; a screen that cannot
// be allocated abandons the start.
bool SetUpMainWindow();

// The save folder for a game folder: beside the game, or under the user's
// data folder when the game folder cannot be written. Creates nothing.
std::string ChooseSaveFolder(const std::string& exeFolder, bool exeFolderWritable, const char* gameTitleCp932,
                             const char* saveFolderNameCp932);

// Handles "SaveDel.ini" of the game folder: asks, and deletes the files it
// lists. False when the player refused (the start is abandoned).
bool RunSaveDeletion(const std::string& exeFolder);
