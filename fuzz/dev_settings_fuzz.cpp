// Fuzzes the developer settings reader. The input is the settings file after
// a [Debug] section that carries the game's developer key, so that every
// setting, name list and the log's creation are reached; the boxes of bad
// name lists are answered silently.
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "script/trace.h"
#include "platform/plat_driver.h"
#include "platform/plat_ini.h"
#include "base/config.h"
#include "base/dev_settings.h"
#include "base/engine_constants.h"
#include "base/start_state.h"

namespace {

constexpr const char* kKeyCode = "FUZZKEY1";
std::string g_Prefix;

int QuietBox(const char*, const char*, PlatBoxKind, int defaultAnswer) { return defaultAnswer; }

const PlatVideoDriver kQuiet = {
    "quiet", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, QuietBox, nullptr, nullptr,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "vanu-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    std::filesystem::create_directories(tmpl + "/Vanu_Debug");
    ExeFolder = tmpl;
    SetTraceLogHooks({ResetTrace, OpenTraceLog});
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(ExeFolder, ec);
    });
    std::strcpy(SysConfig.KeyCode, kKeyCode);
    size_t n = std::strlen(kKeyCode);
    g_Prefix = "[Debug]\r\nDebugKey=";
    for (size_t i = 0; i < n; ++i) g_Prefix.push_back(DebugKeyByte(static_cast<u8>(kKeyCode[i]), i, n));
    g_Prefix += "\r\n";
    PlatUseDriver(&kQuiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    InitDebugGate();
    DebugFolder = ExeFolder + "/Vanu_Debug";
    IniDoc ini;
    IniParse(g_Prefix + std::string(reinterpret_cast<const char*>(data), size), ini);
    if (!ApplyDeveloperSettings(ini, "Debug/1")) __builtin_trap();
    if (TextLogMax < 1 || TextLogMax > kTextLogMaxSlots || TextLogRing.size() != TextLogMax * kTextLogSlotSize)
        __builtin_trap();
    for (const auto& list : DebugDefineList)
        for (const DebugDefineEntry& e : list)
            if (strnlen(e.Name, sizeof e.Name) >= sizeof e.Name) __builtin_trap();
    CloseDebugTools();
    FreeDebugGate();
    return 0;
}
