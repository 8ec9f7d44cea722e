// The debug system commands of the main window (menu items and hot keys) and
// the closing of the debug tools. They run on the UI thread and reach the
// script state (the ring, the variables, the layers) only through the
// script-state hand-over, never across a box.
#include <cstring>
#include <string>

#include "../platform/plat_msgbox.h"
#include "../platform/plat_spawn.h"
#include "../platform/plat_text.h"
#include "../platform/plat_window.h"
#include "../script/script_state.h"
#include "../base/config.h"
#include "../base/dev_settings.h"
#include "../base/input.h"
#include "../script/clipboard_copy.h"
#include "dev_texts.h"
#include "info_windows.h"
#include "sound_seam.h"
#include "../script/trace.h"
#include "watch.h"

namespace {

constexpr u32 kStateWaitMs = 200;
const CpText kSeRepeatCaption{"ＳＥリピート"};
const CpText kSeRepeatNone{"ＳＥリピート情報がありません"};
const CpText kTextCopyCaption{"テキスト情報をクリップボードへコピー"};
const CpText kTextCopyNone{"テキスト情報がありません。"};

// Runs f holding the script state; false (f not run) when the script did not
// let go of it in time.
template <class F> bool WithScriptState(F f)
{
    if (!ScriptStateTryEnterFor(kStateWaitMs)) return false;
    f();
    ScriptStateLeave();
    return true;
}

void SeRepeat()
{
    bool any = false;
    for (const DebugDefineEntry& e : DebugDefineList[kListSe]) {
        if (e.Number >= SysConfig.SoundChannelKazu) continue;
        if (e.Number >= SePlayedFlags.size() || SePlayedFlags[e.Number] == 0) continue;
        DebugReplayChannel(e.Number);
        std::string name;
        DebugChannelName(e.Number, name);
        size_t slash = name.find('\\');
        std::string shown = slash == std::string::npos ? name : name.substr(slash + 1);
        char text[kNameField * 2 + 8] = {};
        AppendFormatCp932(text, sizeof text, "%s:  %s", e.Name, shown.c_str());
        PlatMessageBox(text, kSeRepeatCaption.Cp(), PlatBoxKind::Ok, IDOK);
        any = true;
    }
    if (!any) PlatMessageBox(kSeRepeatNone.Cp(), "", PlatBoxKind::Ok, IDOK);
}

void CopyCurrentRecord()
{
    char record[kTextLogSlotSize + 1] = {};
    bool ready = WithScriptState([&] {
        if (TextLogMax != 0 && TextLogRing.size() >= size_t(TextLogMax) * kTextLogSlotSize)
            std::memcpy(record, TextLogRing.data() + size_t(TextLogPos) * kTextLogSlotSize, kTextLogSlotSize);
    });
    if (!ready) return;
    PlatSetClipboardText(record);
    if (record[0]) PlatMessageBox(record, kTextCopyCaption.Cp(), PlatBoxKind::Ok, IDOK);
    else PlatMessageBox(kTextCopyNone.Cp(), "", PlatBoxKind::Ok, IDOK);
}

void WriteAndOpenDump(u32 id)
{
    std::string path;
    bool written = false;
    if (!WithScriptState([&] { written = WriteDumpFile(id, path); }) || !written) return;
    ClearKeysAndMouseButton();
    PlatOpenExternal(path, DebugFolder);
}

} // namespace

void RunDebugSystemCommand(u32 id)
{
    if (id == 1200) {
        InfoWindowsResetPlacement();
        return;
    }
    if (!IsDebugMode()) return;
    switch (id) {
    case 1000: WatchOpen(); return;
    case 1001: WithScriptState([] { CopyDebugMessage(nullptr); }); return;
    case 1100: SeRepeat(); return;
    case 1101: CopyCurrentRecord(); return;
    case 1102:
    case 1103:
    case 1104: WriteAndOpenDump(id); return;
    case 1105: InfoWindowOpen(kInfoSysInfo); return;
    case 1106: InfoWindowOpen(kInfoTextLog); return;
    case 1107: InfoWindowOpen(kInfoFlagInfo); return;
    case 1108: InfoWindowOpen(kInfoSkipSearch); return;
    default: return;
    }
}

void CloseDebugTools()
{
    WatchClose();
    InfoWindowClose(kInfoSysInfo);
    InfoWindowClose(kInfoTextLog);
    InfoWindowClose(kInfoFlagInfo);
    InfoWindowClose(kInfoSkipSearch);
    CloseTraceLog();
}
