// The debug gate and the developer settings.
#include "dev_settings.h"

#include <cstdlib>
#include <cstring>

#include "../platform/plat_file.h"
#include "../platform/plat_ini.h"
#include "../platform/plat_path.h"
#include "config.h"
#include "engine_constants.h"
#include "startup.h"

namespace {

// Keeps developer mode behind two heap words: it is on while both exist and are equal.
// InitDebugGate has to run before ReadDeveloperSettings, which copies the sentinel into the state
// word once the file's key has passed and DebugON is 1. After FreeDebugGate both pointers are
// null, so the gate reads as off.
u32* g_DebugSentinel = nullptr;
u32* g_DebugState = nullptr;

constexpr const char* kDebugFolder = "Vanu_Debug";
constexpr const char* kDebugIniName = "Vanu_Debug.ini";
constexpr const char* kDebugSection = "Debug";
constexpr const char* kDebugArgPrefix = "Debug/";

bool Printable(u8 b) { return b >= 0x21 && b <= 0x7E; }

} // namespace

void InitDebugGate()
{
    g_DebugSentinel = new u32(kDebugSentinel);
    g_DebugState = new u32(0);
}

void FreeDebugGate()
{
    delete g_DebugSentinel;
    delete g_DebugState;
    g_DebugSentinel = g_DebugState = nullptr;
}

bool IsDebugMode() { return g_DebugSentinel && g_DebugState && *g_DebugSentinel == *g_DebugState; }

bool DebugKeyPasses(const char* debugKey, const char* keyCode)
{
    size_t n = std::strlen(keyCode);
    // An empty game key fails here, so a game without one never accepts developer settings.
    if (n == 0 || std::strlen(debugKey) != n) return false;
    for (size_t i = 0; i < n; ++i) {
        u8 k = static_cast<u8>(keyCode[i]), d = static_cast<u8>(debugKey[i]);
        if (!Printable(k) || !Printable(d) || d != static_cast<u8>(DebugKeyByte(k, i, n))) return false;
    }
    return true;
}

bool ReadDeveloperSettings(const std::string& debugArg)
{
    std::string name = std::string(kDebugFolder) + "\\" + kDebugIniName;
    std::string path;
    if (!ResolveGamePath(ExeFolder, name, path) || !PlatFileExists(path)) return false;
    // Stays set even when the load or the key test below fails.
    DebugIniPath = path;
    IniDoc ini;
    if (!IniLoad(path, ini)) return false;
    std::string key = IniString(ini, kDebugSection, "DebugKey", "");
    if (!DebugKeyPasses(key.c_str(), SysConfig.KeyCode)) return false;
    // Any value but 1 leaves the state word alone, yet the start script below is still taken.
    if (IniInt(ini, kDebugSection, "DebugON", 0) == 1) *g_DebugState = *g_DebugSentinel;
    // The argument wins over SeenNo: for "Debug/0012" the six prefix characters are skipped and
    // atoi gives 12. Text without leading digits gives 0, and the cast keeps the low 16 bits.
    if (debugArg.compare(0, std::strlen(kDebugArgPrefix), kDebugArgPrefix) == 0)
        StartSeenNo = static_cast<u16>(std::atoi(debugArg.c_str() + std::strlen(kDebugArgPrefix)));
    else
        StartSeenNo = static_cast<u16>(IniInt(ini, kDebugSection, "SeenNo", 0));
    return true;
}

void CloseDebugTools() {}

u8 DebugHotKeys[kDebugHotKeyCount] = {};

// The debug windows, dumps and copies come with the debug tools.
void RunDebugSystemCommand(u32) {}
