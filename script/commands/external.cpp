// The external family: a web address or a file of the game folder to the
// browser, a text file of the game folder to the text editor, a folder of the
// game or of a marked disc to the file manager. Every name is resolved inside
// its base folder; a name that escapes it or is missing starts nothing, and
// none of the commands reports anything.
#include <algorithm>
#include <cctype>
#include <string>

#include "../../gfx/present.h"
#include "../../platform/plat_file.h"
#include "../../platform/plat_ini.h"
#include "../../platform/plat_path.h"
#include "../../platform/plat_spawn.h"
#include "../../platform/plat_text.h"
#include "../../platform/plat_window.h"
#include "../../base/input.h"
#include "../../base/start_state.h"
#include "../../base/window_state.h"
#include "../operands.h"
#include "commands.h"

namespace {

constexpr const char* kDiscMarker = "disc.ini";
constexpr const char* kDiscSection = "disc";
constexpr const char* kDiscKeyName = "discKey";

// The main window gives up its topmost place so that the started program can
// come to the front; it takes it back when the start failed while stretched.
bool StartProgram(const std::string& argUtf8, const std::string& workDir)
{
    if (WindowTopmost.load()) {
        WindowTopmost = 0;
        PlatSetTopmost(false);
    }
    if (PlatOpenExternal(argUtf8, workDir)) return true;
    if (D3dPresenter.Stretched.load()) {
        WindowTopmost = 1;
        PlatSetTopmost(true);
    }
    return false;
}

bool IsWebAddress(const char* target)
{
    std::string scheme(target);
    size_t colon = scheme.find(':');
    if (colon == std::string::npos) return false;
    scheme.resize(colon + 1);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "http:" || scheme == "https:" || scheme == "ftp:";
}

bool FindFolder(const std::string& base, const char* name, std::string& out)
{
    return ResolveGamePath(base, name, out, true) && PlatFolderExists(out);
}

bool DiscHoldsKey(const std::string& root, const char* key)
{
    std::string marker;
    IniDoc ini;
    if (!ResolveGamePath(root, kDiscMarker, marker, true) || !PlatFileExists(marker) || !IniLoad(marker, ini))
        return false;
    return IniString(ini, kDiscSection, kDiscKeyName, "") == key;
}

} // namespace

void CmdOpenUrlFiles(ScriptContext& ctx)
{
    char target[kNameField];
    ReadArgStr(ctx, target, sizeof target);
    if (ArgsBad(ctx)) return;
    ClearKeysAndMouseButton();
    if (IsWebAddress(target)) {
        StartProgram(Utf8FromCp932(target), "");
        return;
    }
    std::string path;
    if (ResolveGamePath(ExeFolder, target, path, true) && PlatFileExists(path)) StartProgram(path, "");
}

void CmdOpenTextFiles(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name, sizeof name);
    if (ArgsBad(ctx)) return;
    ClearKeysAndMouseButton();
    std::string path;
    if (ResolveGamePath(ExeFolder, name, path, true) && PlatFileExists(path)) StartProgram(path, "");
}

void CmdOpenFoloder(ScriptContext& ctx)
{
    i32* found = ReadArgIntRef(ctx);
    char key[kNameField], folder[kNameField];
    ReadArgStr(ctx, key, sizeof key);
    ReadArgStr(ctx, folder, sizeof folder);
    if (ArgsBad(ctx)) return;
    ClearKeysAndMouseButton();
    std::string path;
    bool ok = FindFolder(ExeFolder, folder, path);
    if (!ok)
        for (const std::string& root : PlatDiscRoots())
            if (DiscHoldsKey(root, key) && FindFolder(root, folder, path)) {
                ok = true;
                break;
            }
    *found = ok ? 1 : 0;
    if (ok) StartProgram(path, "");
}
