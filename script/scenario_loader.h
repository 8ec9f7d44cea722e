// The scenario loader: LoadScenario loads every script of the game (from
// the scenario folder's packs, or loose seen????.sdt files), checks that each
// belongs to this game, and builds the script context once, on the script
// thread, before any command runs; UnloadScenario frees what was built.
#pragma once
#include <string>

#include "script_context.h"

// The seven data folders of system.dat, in this order.
enum DataFolder : u8 {
    kFolderScenario = 0,
    kFolderCg,
    kFolderMsk,
    kFolderBgm,
    kFolderKoe,
    kFolderSe,
    kFolderAni,
    kDataFolderCount
};

// One flag per data folder: packs of that folder exist (set by LoadScenario).
extern u8 PackFlags[kDataFolderCount];

void LoadScenario(ScriptContext& context);
void UnloadScenario(ScriptContext& context);

// The checks of one script image: header words that fit the file, a label
// table inside it, and the key-code field, which is transformed in place and
// must then read as the game's key code. scriptSize is the file's (or the
// pack member's) size. Fills the node's header words and labels; false when
// the script is refused.
bool AcceptScript(SeenNode& node, const char* keyCode, size_t idLen, u32 scriptSize);

// The number of a script file: the decimal value of the characters 5 to 8 of
// its name (up to the first non-digit).
u16 SeenNumberFromName(const char* name);
// Whether a file name matches seen????.sdt, without regard to case.
bool MatchesSeenPattern(const std::string& name);
