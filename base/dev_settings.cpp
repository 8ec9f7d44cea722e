// The debug gate, the developer key test and the developer settings file.
#include "dev_settings.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "../platform/plat_file.h"
#include "../platform/plat_msgbox.h"
#include "../platform/plat_path.h"
#include "../platform/plat_text.h"
#include "config.h"
#include "engine_constants.h"
#include "messages.h"
#include "start_state.h"
#include "window_state.h"

// Keeps the developer settings and the gate that tells whether debug mode is on. InitDebugGate
// puts everything at its defaults; ReadDeveloperSettings then finds and loads the settings file
// and hands it to ApplyDeveloperSettings, which goes on only when the file's key matches
// SysConfig.KeyCode. The configuration must therefore be read, and its key unscrambled, first.
// AllocSePlayedFlags depends on the gate's final state and belongs after that.
std::string DebugFolder;
u8 TraceLogOn = 0;
i32 TraceLogProcNo = kTraceLogByFlags;
u32 TraceLogFileSize = kDefaultTraceLogFileSize;
u8 TraceLogProcFlags[kTraceLogFlagCount];
u8 SoundDummyMode = 0;
u8 DebugHotKeys[kDebugHotKeyCount];
u32 TextLogMax = 0;
std::vector<char> TextLogRing;
u8 TextLogPos = 0;
std::vector<DebugDefineEntry> DebugDefineList[kDebugNameListCount];
std::vector<char> SysInfoText, SysInfoTextShown;
std::vector<char> TextLogText, TextLogTextShown;
std::vector<char> FlagInfoText, FlagInfoTextShown;
std::vector<char> SkipSearchText;
std::vector<u8> SePlayedFlags;

namespace {

// Debug mode is on while both words exist and hold the same value. They are allocated by
// InitDebugGate and owned here until FreeDebugGate.
u32* g_DebugSentinel = nullptr;
u32* g_DebugState = nullptr;
TraceLogHooks g_TraceLog;

constexpr const char* kDebugFolderName = "Vanu_Debug";
constexpr const char* kDebugIniName = "Vanu_Debug.ini";
constexpr const char* kDebugSection = "Debug";
constexpr const char* kDebugArgPrefix = "Debug/";
constexpr const char* kDebugBoxCaption = "Vanu";
constexpr i32 kDefaultTextLogMax = 5;
// One byte less than a name field, which leaves room for the terminator.
constexpr size_t kIniValueMax = kNameField - 1;

// The keys of the hot keys, by DebugHotKey.
const char* const kHotKeyNames[kDebugHotKeyCount] = {
    "VanuDebugBT_RepeatSE",      "VanuDebugBT_ClipBoard",      "VanuDebugBT_TextLog",
    "VanuDebugBT_All",           "VanuDebugBT_Flg",            "VanuDebugBT_RealTimeAll",
    "VanuDebugBT_RealTimeTextLog", "VanuDebugBT_RealTimeFlg",  "VanuDebugBT_TextSearchSkip",
};

// The name lists' sections and key prefixes, by DebugNameList.
struct NameListKeys {
    const char* Section;
    const char* Prefix;
};
// Keep the rows in the order of DebugNameList, since ReadNameList uses one index for both this
// table and DebugDefineList. The prefix "OList_" leads to the count key "OList_Kazu" and the entry
// keys "OList_0001", "OList_0002" and so on.
const NameListKeys kNameLists[kDebugNameListCount] = {
    {"DebugDefine_obj", "OList_"},
    {"DebugDefine_FlgLocal", "FList_FlgLocal_"},
    {"DebugDefine_FlgGlobal", "FList_FlgGlobal_"},
    {"DebugDefine_DI", "FList_DI_"},
    {"DebugDefine_DG", "FList_DG_"},
    {"DebugDefine_DT", "FList_DT_"},
    {"DebugDefine_SI", "FList_SI_"},
    {"DebugDefine_SG", "FList_SG_"},
    {"DebugDefine_ST", "FList_ST_"},
    {"DebugDefine_VOICE", "VOICEList_"},
    {"DebugDefine_BGM", "BGMList_"},
    {"DebugDefine_SE", "SEList_"},
    {"DebugDefine_BGVOICE", "BGVOICEList_"},
    {"DebugDefine_BGSE", "BGSEList_"},
};

// The range leaves out the space, control characters and bytes from 0x7F up.
bool Printable(u8 b) { return b >= 0x21 && b <= 0x7E; }

void ResetSettings()
{
    DebugFolder.clear();
    TraceLogOn = 0;
    TraceLogProcNo = kTraceLogByFlags;
    TraceLogFileSize = kDefaultTraceLogFileSize;
    // These flags default to 1, so a process is switched off by an explicit 0 in the settings
    // file.
    std::memset(TraceLogProcFlags, 1, sizeof TraceLogProcFlags);
    SoundDummyMode = 0;
    std::memset(DebugHotKeys, 0, sizeof DebugHotKeys);
    TextLogMax = 0;
    TextLogPos = 0;
    AutoEnterMode = 0;
    for (auto& list : DebugDefineList) list = {};
    for (auto* buffer : {&TextLogRing, &SysInfoText, &SysInfoTextShown, &TextLogText, &TextLogTextShown, &FlagInfoText,
                         &FlagInfoTextShown, &SkipSearchText})
        *buffer = {};
    SePlayedFlags = {};
}

// A section's keys for many lookups: the first value of each key, as IniFind
// finds it, by the folded key name.
struct SectionKeys {
    std::map<std::string, std::string> Values;

    SectionKeys(const IniDoc& ini, const char* section)
    {
        // emplace keeps the value already stored, so of two keys that fold to the same name the
        // first in the section wins.
        for (auto& kv : IniKeys(ini, section)) Values.emplace(FoldCp932(kv.first), std::move(kv.second));
    }
    // The value as IniString cuts it; false when the key is missing.
    bool Find(const std::string& key, std::string& value) const
    {
        auto it = Values.find(FoldCp932(key));
        if (it == Values.end()) return false;
        value = it->second.substr(0, Cp932FitLength(it->second.data(), it->second.size(), kIniValueMax));
        return true;
    }
};

// Reads one name list. Entries are taken as they are found, so a count the
// file does not back with keys costs nothing; the first entry that is
// missing or has no colon drops the list, after its box.
void ReadNameList(const IniDoc& ini, u32 index)
{
    const NameListKeys& keys = kNameLists[index];
    SectionKeys section(ini, keys.Section);
    std::vector<DebugDefineEntry>& list = DebugDefineList[index];
    list.clear();
    std::string value;
    // A missing or empty count reads as 0 and leaves the list empty without a box; a negative one
    // does the same because the loop never runs.
    i32 count = section.Find(std::string(keys.Prefix) + "Kazu", value) && !value.empty() ? IniParseInt(value) : 0;
    for (i32 i = 1; i <= count; ++i) {
        char key[kNameField];
        // Numbers are padded to four digits, so entry 12 is "OList_0012"; from 10000 on the key
        // simply gets longer.
        std::snprintf(key, sizeof key, "%s%04d", keys.Prefix, i);
        // A missing key and a value without a colon both end up as npos and share the error path.
        size_t colon = section.Find(key, value) ? value.find(':') : std::string::npos;
        if (colon == std::string::npos) {
            char msg[kNameField + 64] = {};
            AppendFormatCp932(msg, sizeof msg, MsgDebugDefineError.Cp(), key);
            PlatMessageBox(msg, kDebugBoxCaption, PlatBoxKind::Ok, IDOK);
            // Entries already read go too, so a list is either complete or empty.
            list = {};
            return;
        }
        DebugDefineEntry e;
        // The first colon splits the value: "12:Door" gives Number 12 and Name "Door", and later
        // colons stay in the name. Number keeps the low 16 bits, so 65537 would be stored as 1.
        e.Number = static_cast<u16>(IniParseInt(std::string_view(value).substr(0, colon)));
        CopyCp932(e.Name, sizeof e.Name, value.data() + colon + 1, value.size() - colon - 1);
        list.push_back(e);
    }
}

void ReadTraceLogSettings(const IniDoc& ini)
{
    TraceLogProcNo = IniInt(ini, kDebugSection, "VanuLogProcNo", kTraceLogByFlags);
    TraceLogFileSize = static_cast<u32>(IniInt(ini, kDebugSection, "VanuLogFileSize",
                                               static_cast<i32>(kDefaultTraceLogFileSize)));
    // Building the key map once saves a separate search of the section for every flag.
    SectionKeys section(ini, kDebugSection);
    for (u32 p = 0; p < kTraceLogFlagCount; ++p) {
        char key[32];
        std::snprintf(key, sizeof key, "VanuLogProcOutputFlg%02u", p);
        std::string value;
        // A missing or empty flag counts as 1. The cast keeps the low byte, so 256 would turn the
        // flag off.
        TraceLogProcFlags[p] = section.Find(key, value) && !value.empty() ? static_cast<u8>(IniParseInt(value)) : 1;
    }
    // The hook is called last, when the process number, file size and flags are already in place.
    if (g_TraceLog.Open) g_TraceLog.Open(DebugFolder);
}

// The number of text-log slots: the stored u32 capped at 100; at least one,
// since the ring's operations need a slot.
u32 TextLogSlots(const IniDoc& ini)
{
    // The cast makes a negative setting a huge number, so -1 ends at the cap and not at one slot.
    u32 n = static_cast<u32>(IniInt(ini, kDebugSection, "TextLogMax", kDefaultTextLogMax));
    if (n > kTextLogMaxSlots) return kTextLogMaxSlots;
    return n == 0 ? 1 : n;
}

// Gives each text buffer and its Shown partner the same size. The zero fill makes them all read as
// empty strings.
void AllocDebugBuffers()
{
    SysInfoText.assign(kSysInfoTextSize, 0);
    SysInfoTextShown.assign(kSysInfoTextSize, 0);
    TextLogText.assign(kTextLogTextSize, 0);
    TextLogTextShown.assign(kTextLogTextSize, 0);
    FlagInfoText.assign(kFlagInfoTextSize, 0);
    FlagInfoTextShown.assign(kFlagInfoTextSize, 0);
    SkipSearchText.assign(kSkipSearchTextSize, 0);
}

} // namespace

// Set the hooks before InitDebugGate and ApplyDeveloperSettings, which call Reset and Open and
// skip a null one.
void SetTraceLogHooks(const TraceLogHooks& hooks) { g_TraceLog = hooks; }

void InitDebugGate()
{
    // Freeing first lets the gate be initialised again without leaking the two words.
    FreeDebugGate();
    g_DebugSentinel = new u32(kDebugSentinel);
    g_DebugState = new u32(0);
    ResetSettings();
    if (g_TraceLog.Reset) g_TraceLog.Reset();
}

void FreeDebugGate()
{
    ResetSettings();
    delete g_DebugSentinel;
    delete g_DebugState;
    // With both pointers null a second call is harmless and IsDebugMode answers false.
    g_DebugSentinel = g_DebugState = nullptr;
}

bool IsDebugMode() { return g_DebugSentinel && g_DebugState && *g_DebugSentinel == *g_DebugState; }

bool DebugKeyPasses(const char* debugKey, const char* keyCode)
{
    // Equal lengths and every byte transformed; an empty game key is matched
    // by an empty developer key, as the rule gives.
    size_t n = std::strlen(keyCode);
    if (std::strlen(debugKey) != n) return false;
    for (size_t i = 0; i < n; ++i) {
        u8 k = static_cast<u8>(keyCode[i]), d = static_cast<u8>(debugKey[i]);
        // The expected byte depends on the key byte, its position and the length, so the loop
        // passes all three. Both bytes must be printable as well.
        if (!Printable(k) || !Printable(d) || d != static_cast<u8>(DebugKeyByte(k, i, n))) return false;
    }
    return true;
}

bool ReadDeveloperSettings(const std::string& debugArg)
{
    // The order matters: the settings file is looked up inside the DebugFolder that the first call
    // fills in.
    if (!ResolveGamePath(ExeFolder, kDebugFolderName, DebugFolder, false) ||
        !ResolveGamePath(DebugFolder, kDebugIniName, DebugIniPath, false)) {
        DebugFolder.clear();
        return false;
    }
    IniDoc ini;
    if (!PlatFileExists(DebugIniPath) || !IniLoad(DebugIniPath, ini)) return false;
    return ApplyDeveloperSettings(ini, debugArg);
}

// True means that the key matched, not that debug mode is on: the settings below are read even
// when DebugON is not 1.
bool ApplyDeveloperSettings(const IniDoc& ini, const std::string& debugArg)
{
    std::string key = IniString(ini, kDebugSection, "DebugKey", "");
    if (!DebugKeyPasses(key.c_str(), SysConfig.KeyCode)) return false;
    if (IniInt(ini, kDebugSection, "DebugON", 0) == 1 && g_DebugState && g_DebugSentinel)
        *g_DebugState = *g_DebugSentinel;
    size_t prefix = std::strlen(kDebugArgPrefix);
    // A start argument such as "Debug/120" sets StartSeenNo to 120 and overrides SeenNo from the
    // file. An argument shorter than the prefix just compares unequal.
    if (debugArg.compare(0, prefix, kDebugArgPrefix) == 0)
        StartSeenNo = static_cast<u16>(IniParseInt(std::string_view(debugArg).substr(prefix)));
    else
        StartSeenNo = static_cast<u16>(IniInt(ini, kDebugSection, "SeenNo", 0));
    TraceLogOn = static_cast<u8>(IniInt(ini, kDebugSection, "VanuLog", 0));
    // With the log off the trace settings are not read and keep the values they had.
    if (TraceLogOn) ReadTraceLogSettings(ini);
    SoundDummyMode = static_cast<u8>(IniInt(ini, kDebugSection, "SoundDummyMode", 0));
    for (u32 h = 0; h < kDebugHotKeyCount; ++h)
        DebugHotKeys[h] = static_cast<u8>(IniInt(ini, kDebugSection, kHotKeyNames[h], 0));
    AllocDebugBuffers();
    TextLogMax = TextLogSlots(ini);
    // The ring is one flat block, slot i starting at i * kTextLogSlotSize. The widening to size_t
    // comes before the multiplication.
    TextLogRing.assign(size_t(TextLogMax) * kTextLogSlotSize, 0);
    TextLogPos = 0;
    for (u32 list = 0; list < kDebugNameListCount; ++list) ReadNameList(ini, list);
    return true;
}

void AllocSePlayedFlags(u32 channels)
{
    // Outside debug mode the vector stays as it is, empty after a reset, so check its size before
    // indexing by channel.
    if (IsDebugMode()) SePlayedFlags.assign(channels, 0);
}

