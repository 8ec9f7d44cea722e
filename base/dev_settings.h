// Developer mode: the settings file "Vanu_Debug/Vanu_Debug.ini" of the game
// folder, read once at start-up when its developer key passes the key test;
// the two gate words that say whether debug mode is on; and the settings,
// name lists and buffers the debug tools use. Everything here is written on
// the UI thread before the worker threads start and only read afterwards
// (AutoEnterMode excepted).
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "../platform/plat_ini.h"
#include "../platform/plat_types.h"

constexpr u32 kDebugNameListCount = 14;
constexpr u32 kDebugHotKeyCount = 9;
constexpr u32 kTraceLogFlagCount = 256;
constexpr u32 kTextLogSlotSize = 1000;
constexpr u32 kTextLogMaxSlots = 100;
constexpr size_t kSysInfoTextSize = 100000;
constexpr size_t kTextLogTextSize = 100000;
constexpr size_t kFlagInfoTextSize = 500000;
constexpr size_t kSkipSearchTextSize = 500;
constexpr u32 kDefaultTraceLogFileSize = 10000000;

// TraceLogProcNo: every process, or each by its TraceLogProcFlags entry; any
// other value logs only the process of that number.
constexpr i32 kTraceLogEveryProc = -2, kTraceLogByFlags = -1;

// The debug name lists, in the order the tools address them.
enum DebugNameList : u8 {
    kListObj,
    kListFlgLocal,
    kListFlgGlobal,
    kListDI,
    kListDG,
    kListDT,
    kListSI,
    kListSG,
    kListST,
    kListVoice,
    kListBgm,
    kListSe,
    kListBgVoice,
    kListBgSe,
};

// The debug hot keys, by the system command each sends (1100 + index).
enum DebugHotKey : u8 {
    kHotRepeatSe,
    kHotClipBoard,
    kHotTextLog,
    kHotAll,
    kHotFlg,
    kHotRealTimeAll,
    kHotRealTimeTextLog,
    kHotRealTimeFlg,
    kHotTextSearchSkip,
};

// One named layer, variable or sound channel of a name list.
struct DebugDefineEntry {
    u16 Number = 0;
    char Name[kNameField] = {};
};

extern std::string DebugFolder; // "Vanu_Debug" in the game folder, a native path

// The command log (written by the debug tools).
extern u8 TraceLogOn;
extern i32 TraceLogProcNo;    // -1 when not read
extern u32 TraceLogFileSize;  // bytes beyond which the log rotates
extern u8 TraceLogProcFlags[kTraceLogFlagCount];

extern u8 SoundDummyMode; // the sound commands' file-message filter
extern u8 DebugHotKeys[kDebugHotKeyCount]; // virtual keys, 0 = none

// The text log: TextLogMax slots of kTextLogSlotSize bytes, each empty or one
// message record; TextLogPos is the current one.
extern u32 TextLogMax;
extern std::vector<char> TextLogRing;
extern u8 TextLogPos;

extern std::vector<DebugDefineEntry> DebugDefineList[kDebugNameListCount];
inline i32 DebugDefineKazu(u32 list) { return static_cast<i32>(DebugDefineList[list].size()); }

// The texts of the information windows and their shown copies, and the
// text-skip search text: allocated, empty, once the developer key passed.
extern std::vector<char> SysInfoText, SysInfoTextShown;
extern std::vector<char> TextLogText, TextLogTextShown;
extern std::vector<char> FlagInfoText, FlagInfoTextShown;
extern std::vector<char> SkipSearchText;

// One byte per sound channel, set when a sound command plays on it (debug
// mode only; allocated after the sound start).
extern std::vector<u8> SePlayedFlags;

// The command trace and its CSV log belong to the script layer; start-up
// registers them here, before the gate, so that the gate resets the trace
// and the settings open the log at the point where they turn it on. Either
// may be null: nothing is done for it.
struct TraceLogHooks {
    void (*Reset)() = nullptr;
    bool (*Open)(const std::string& debugFolder) = nullptr;
};
void SetTraceLogHooks(const TraceLogHooks& hooks);

// Allocates the gate words (sentinel filled, state 0), empties every debug
// setting, list and buffer, and resets the trace.
void InitDebugGate();
// Frees the name lists, the buffers and both gate words.
void FreeDebugGate();
// Debug mode is on wherever the two gate words are equal.
bool IsDebugMode();

// Whether a developer key passes the test against the game's unscrambled key.
bool DebugKeyPasses(const char* debugKey, const char* keyCode);

// Start-up: forms DebugIniPath and, when the file exists and its key passes,
// takes every setting from it (ApplyDeveloperSettings). debugArg is the
// command line's argument beginning with "Debug/", or empty. False when the
// settings were not used.
bool ReadDeveloperSettings(const std::string& debugArg);
// The settings of a loaded file, from the key test on.
bool ApplyDeveloperSettings(const IniDoc& ini, const std::string& debugArg);
// After the sound start, in debug mode: one zero byte per channel.
void AllocSePlayedFlags(u32 channels);

// WM_DESTROY: closes the debug windows and the command log (the debug tools,
// debug/debug_commands.cpp).
void CloseDebugTools();

// A press of a debug hot key sends the window the system command 1100 + the
// key's index.
constexpr u32 kDebugHotKeyFirstCommand = 1100;

// Carries out a debug system command of the system menu or a hot key
// (1000, 1001, 1100 to 1108, 1200); debug mode only, 1200 in every mode
// (debug/debug_commands.cpp).
void RunDebugSystemCommand(u32 id);
