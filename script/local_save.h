// Local saves: the temporary save "Save.$$$" built from the running game,
// its copy into a slot with the time stamped, the load that rebuilds the
// running game from a slot, and the small readers of a slot's header that
// the save screens use. Every file is written whole through the safe writer
// (a crash or a full disk leaves the old file), and a load reads and checks
// the whole file before it changes anything.
//
// Run on the thread of the command (the script or the sub-process thread).
#pragma once
#include <string>

#include "../platform/plat_clock.h"
#include "script_context.h"

constexpr char kTempSaveName[] = "Save.$$$";
// The settling pause of a load after the effect threads have ended; the
// benchmark sets it to 0 to time the load alone.
constexpr u32 kLoadSettleMs = 50;
extern u32 LoadSettleMs;

// Writes the temporary save at path with a thumbnail of the screen; 1 when
// it was written whole, also 1 (nothing written, the refusal shown) while
// SaveLockDepth is above 0.
u8 CreateLocalSave(ScriptContext& context, const std::string& path, u16 thumbW, u16 thumbH);
// Copies the temporary save to the slot with the local time stamped (kept in
// context.SaveTime); 0 when there is no complete temporary save.
u8 CopySaveSnapshot(ScriptContext& context, const std::string& slotPath);
// Rebuilds the running game from the slot. 0 with nothing changed when the
// file is missing, belongs to another game or is broken; 0 after the load
// when a picture the save names could not be loaded; 1 (nothing loaded, the
// refusal shown) while SaveLockDepth is above 0.
u8 LoadLocalData(ScriptContext& context, const std::string& path);

// Header readers: 0 when the file cannot be read or is not a save of this
// game.
u8 ReadSaveComment(const std::string& path, char (&out)[kNameField]);
u8 WriteSaveComment(const std::string& path, const char* comment);
u8 ReadSaveTime(const std::string& path, PlatLocalTime& out);
u8 ReadSaveTextName(const std::string& path, char (&out)[256]);
u8 ReadSaveText(const std::string& path, char (&out)[512]);
// The thumbnail into the layer (as a fresh picture the layer owns).
u8 LoadSaveThumb(const std::string& path, u16 layer);
u8 ReadSaveHeadAll(const std::string& path, char (&comment)[kNameField], PlatLocalTime& time, u16 layer);

// The save folder's file of a script's name: "%s\\%s" with SaveFolder; false
// for a name that would leave the folder.
bool SaveFilePath(const char* nameCp932, std::string& out);

// Save files reach the disk (fsync) before they replace the old ones; the
// benchmark turns it off to time the rest.
extern bool SaveFileSync;
