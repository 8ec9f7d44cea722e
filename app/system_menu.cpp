// The system menu: the engine's items and their texts, the check marks that
// follow the settings, and what each item does (window-size reset, the
// stretched screen, the presenter switch, priority, the timer, game speed and
// the debug items); the standard commands the engine looks at first.
#include <cstdio>
#include <string>

#include "../gfx/compositor.h"
#include "../gfx/present.h"
#include "../media/sound_manager.h"
#include "../platform/plat_file.h"
#include "../platform/plat_menu.h"
#include "../platform/plat_msgbox.h"
#include "../platform/plat_path.h"
#include "../platform/plat_window.h"
#include "../script/global_data.h"
#include "../base/config.h"
#include "../base/dev_settings.h"
#include "display_mode.h"
#include "../base/engine_constants.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/messages.h"
#include "../base/settings.h"
#include "startup.h"
#include "../base/timer.h"
#include "window.h"
#include "window_watch.h"
#include "../base/threads.h"

namespace {

// LangText picks one of the two texts while CreateSystemMenuItems builds the menu, so both must be
// present for each item that is not a separator.
struct MenuText {
    u32 Id;
    CpText Ja, En;
};

// The standard items carry these texts; the engine's items follow, inserted
// before Close in this order (0: a separator).
MenuText kStandardTexts[] = {
    {SC_RESTORE, CpText{"元のサイズに戻す(R)"}, CpText{"Restore"}},
    {SC_MOVE, CpText{"移動(M)"}, CpText{"Move"}},
    {SC_SIZE, CpText{"サイズ変更(S)"}, CpText{"Size"}},
    {SC_MINIMIZE, CpText{"最小化(N)"}, CpText{"Minimize"}},
    {SC_MAXIMIZE, CpText{"最大化(X)"}, CpText{"Maximize"}},
    {SC_CLOSE, CpText{"閉じる(C)"}, CpText{"Close"}},
};

// Each row is inserted directly before Close, so the array order is the order on screen, and the
// last separator keeps Close apart from what precedes it. The speed ids must stay consecutive,
// because OnSysCommand gets the level by subtracting kMenuSpeedNormal: the item three places after
// it sets level 3.
MenuText kGameItems[] = {
    {kMenuWindowSizeReset, CpText{"ウインドウサイズを標準に戻す"}, CpText{"Window Size Reset"}},
    {kMenuFullScreen, CpText{"フルスクリーン表示にする"}, CpText{"Full Screen"}},
    {0, CpText{""}, CpText{""}},
    {kMenuDirectXOff, CpText{"DirectXを使用しない"}, CpText{"DirectX OFF"}},
    {kMenuDrawOptimizeOff, CpText{"描画の最適化を解除する"}, CpText{"Drawing Optimization OFF"}},
    {kMenuPriorityOff, CpText{"CPU使用率の優先を解除する"}, CpText{"CPU Use rate Priority OFF"}},
    {kMenuWindowsTimer, CpText{"Windowsタイマに切り替える"}, CpText{"Windows Timer ON"}},
    {0, CpText{""}, CpText{""}},
    {1304, CpText{"ゲーム倍速 [標準速度]"}, CpText{"Game Double speed [Noraml speed]"}},
    {1305, CpText{"ゲーム倍速 [Lv1]"}, CpText{"Game Double speed [Lv1]"}},
    {1306, CpText{"ゲーム倍速 [Lv2]"}, CpText{"Game Double speed [Lv2]"}},
    {1307, CpText{"ゲーム倍速 [Lv3]"}, CpText{"Game Double speed [Lv3]"}},
    {1308, CpText{"ゲーム倍速 [Lv4]"}, CpText{"Game Double speed [Lv4]"}},
    {1309, CpText{"ゲーム倍速 [Lv5]"}, CpText{"Game Double speed [Lv5]"}},
    {0, CpText{""}, CpText{""}},
};

// Debug mode only, Japanese only.
struct DebugItem {
    u32 Id;
    CpText Text;
};
// The table has a second use: in debug mode OnSysCommand searches it to decide whether an id goes
// to RunDebugSystemCommand. A new row is therefore both shown and dispatched, unless an earlier
// branch there takes its id.
DebugItem kDebugItems[] = {
    {1201, CpText{"自動エンター送り(通常)"}},
    {1202, CpText{"自動エンター送り(高速テキスト)"}},
    {1203, CpText{"自動エンター送り(高速テキスト＆演出スキップ)"}},
    {1200, CpText{"DEBUG_デバッグウインドウ位置リセット"}},
    {1108, CpText{"DEBUG_テキストスキップサーチ"}},
    {1100, CpText{"DEBUG_ＳＥリピート"}},
    {1101, CpText{"DEBUG_テキストクリップボードコピー"}},
    {1106, CpText{"DEBUG_テキストログ表示"}},
    {1105, CpText{"DEBUG_全体情報表示"}},
    {1107, CpText{"DEBUG_フラグ表示"}},
    {1001, CpText{"SYSTEM_テキストクリップボードコピー"}},
    {1000, CpText{"SYSTEM_監視ウインドウ"}},
    {kMenuForceExit, CpText{"緊急用強制終了"}},
};

constexpr u32 kDebugClipboardCommand = 1001;
constexpr u32 kMenuDebugPlacementReset = 1200;

void MessageBoxLang(const CpText& ja, const CpText& en)
{
    PlatMessageBox(LangText(ja, en), SysConfig.GameTitle, PlatBoxKind::Ok, IDOK);
}

// Changing the style alone does not redraw the frame. SWP_FRAMECHANGED makes Windows work it out
// again, while the other flags leave position, size and z-order alone, so the four zeros are
// ignored. DisplayModeUpdateStyles then gets the same style, which keeps its record in step with
// WindowStyle.
void ApplyWindowedStyle(u32 style)
{
    WindowStyle = style;
    PlatSetWindowStyle(style);
    PlatSetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    DisplayModeUpdateStyles(style, kFullScreenStyle);
}

// The full-screen and optimization items need the accelerated presenter, so they are disabled
// here. Both switching it off and failing to switch it on end in this state.
void SetGdiItems()
{
    PlatMenuCheck(kMenuDirectXOff, true);
    PlatMenuEnable(kMenuFullScreen, false);
    PlatMenuEnable(kMenuDrawOptimizeOff, false);
    PlatMenuCheck(kMenuDrawOptimizeOff, false);
}

// Item 1006: the software presenter on, or the accelerated one back.
void SwitchPresenter()
{
    // The presenter is not changed while the screen is full or stretched; the command is then
    // dropped with no setting touched.
    if (DisplayMode.FullScreenState.load() == 1 || D3dPresenter.Stretched.load()) return;
    bool turnOn = DirectXMode.load() == 0;
    // Each way out below must reach PaintPauseEnd, including the early return when the presenter
    // cannot be made.
    PaintPauseBegin();
    {
        // OnPaint takes the same lock, so no paint on another thread sees the style, the size and
        // DirectXMode half changed. The block ends before the file is written and the window
        // repainted.
        CsHold paint(PaintLock);
        if (turnOn) {
            PlatMenuCheck(kMenuDirectXOff, false);
            PlatMenuEnable(kMenuFullScreen, true);
            PlatMenuEnable(kMenuDrawOptimizeOff, true);
            // Switching on always starts in mode 1, so the mark is cleared. A player who goes from
            // mode 2 to software and back ends in mode 1, not 2.
            PlatMenuCheck(kMenuDrawOptimizeOff, false);
            ApplyWindowedStyle(kWindowStyleD3d);
            PlatShowMainWindow(PlatShow::ShowNormal);
            WindowSizeReset();
            if (!D3dPresenterCreate(DisplayMode.GameW, DisplayMode.GameH, kWindowStyleD3d, 1)) {
                MessageBoxLang(MsgDirectXFailedJa, MsgDirectXFailedEn);
                // The failure puts the menu and the style back to software and leaves before
                // WriteSettingByte, so the stored setting is not rewritten.
                DirectXMode = 0;
                SetGdiItems();
                ApplyWindowedStyle(kWindowStyleGdi);
                PaintPauseEnd();
                return;
            }
            UploadBackBuffer();
            DirectXMode = 1;
        } else {
            SetGdiItems();
            ApplyWindowedStyle(kWindowStyleGdi);
            PlatShowMainWindow(PlatShow::ShowNormal);
            WindowSizeReset();
            DirectXMode = 0;
        }
        DisplayChangeResetPending = 0;
    }
    // Start-up takes DirectXMode from this same global data file, so the choice lasts beyond this
    // run. If the write fails, the player is told but the switch stays in force.
    if (!WriteSettingByte(DirectXMode.load())) MessageBoxLang(MsgSettingSaveFailedJa, MsgSettingSaveFailedEn);
    // OnPaint presents nothing when FrameComposed is set; it only validates the window. Clearing
    // it makes the PaintNow below really draw through the new presenter.
    TheCompositor.FrameComposed = 0;
    PaintNow();
    PaintPauseEnd();
}

// Item 1009: the accelerated presenter's texture between the game size and
// a square power of two.
void SwitchDrawOptimization()
{
    u8 mode = DirectXMode.load();
    if (mode == 0) return;
    // PaintNow takes PaintLock again through OnPaint while it is held here, so the lock has to
    // allow re-entry by its own thread.
    CsHold paint(PaintLock);
    // Mode 1 becomes 2 and mode 2 becomes 1; mode 0 has already returned. Unlike SwitchPresenter,
    // this does not write the new mode to the global data file.
    u8 next = mode == 1 ? 2 : 1;
    DirectXMode = next;
    PlatMenuCheck(kMenuDrawOptimizeOff, next == 2);
    D3dPresenterSetTextureMode(next);
    UploadBackBuffer();
    PaintNow();
}

// Item 1007: the stretched screen.
void EnterStretchScreen()
{
    ChangeStretchScreen(true);
    PaintNow();
    // A SeenNo of -1 means there is no handler to call. Otherwise the jump is only left pending,
    // and MainWndProc wakes the script thread once this message is handled.
    if (SysConfig.FullScreenHandler.SeenNo != -1) PendingKeyJump = FullScreenKey;
}

// Items 1201 to 1203 act as a radio group that can be all off.
void ToggleAutoEnter(u32 id)
{
    // Modes count from 1 so that 0 can mean off: the third item gives mode 3, and choosing it
    // again gives 0. The loop below then finds no match and clears every mark.
    u8 mode = static_cast<u8>(id - kMenuAutoEnterFirst + 1);
    AutoEnterMode = AutoEnterMode.load() == mode ? 0 : mode;
    for (u32 i = kMenuAutoEnterFirst; i <= kMenuAutoEnterLast; ++i)
        PlatMenuCheck(i, AutoEnterMode.load() == i - kMenuAutoEnterFirst + 1);
}

// Item 1004: the force-exit question in the words of the exit question.
void AskEmergencyExit()
{
    const char* format = LangText(MsgExitAskJa, MsgExitAskEn);
    // The first call only measures. A result of 20 bytes makes a string of 20 and a limit of 21,
    // the extra byte being the string's own terminator; a negative result leaves the text empty.
    int n = std::snprintf(nullptr, 0, format, SysConfig.GameTitle);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, SysConfig.GameTitle);
    AskForceExit(text.c_str());
}

} // namespace

// Runs at WM_CREATE, before start-up has tried to make the presenter. The DirectX and optimization
// marks are therefore left to SetUpMainWindow, which sets them once the outcome is known.
void CreateSystemMenuItems()
{
    for (MenuText& t : kStandardTexts) PlatMenuSetText(t.Id, LangText(t.Ja, t.En));
    for (MenuText& t : kGameItems) PlatMenuInsertBefore(SC_CLOSE, t.Id, t.Id ? LangText(t.Ja, t.En) : nullptr);
    if (IsDebugMode()) {
        for (DebugItem& t : kDebugItems) PlatMenuInsertBefore(SC_CLOSE, t.Id, t.Text.Cp());
        PlatMenuInsertBefore(SC_CLOSE, 0, nullptr);
    }
    PlatMenuCheck(kMenuSpeedNormal, true);
    PlatMenuCheck(kMenuPriorityOff, HighPriority.load() == 0);
    PlatMenuCheck(kMenuWindowsTimer, UseWindowsTimer.load() == 1);
    PlatMenuCheck(kMenuInstanceSetup, InstanceSetupFlag.load() == 0);
}

// Installed as a window hook for the script, so the work is passed to the main thread. The
// settings are read when the lambda runs there, not when the call is made. Only check marks are
// refreshed; which items are enabled is left as it was.
void SyncSystemMenuChecks()
{
    PlatRunOnMainThread([] {
        u8 mode = DirectXMode.load();
        PlatMenuCheck(kMenuDirectXOff, mode == 0);
        PlatMenuCheck(kMenuDrawOptimizeOff, mode == 2);
        PlatMenuCheck(kMenuPriorityOff, HighPriority.load() == 0);
        PlatMenuCheck(kMenuWindowsTimer, UseWindowsTimer.load() == 1);
        for (u32 id = kMenuSpeedNormal; id <= kMenuSpeedLast; ++id)
            PlatMenuCheck(id, GameSpeedLevel.load() == id - kMenuSpeedNormal);
    });
}

// Replaces only the first byte of the global data file. It returns false when the configuration
// names no such file or its path cannot be resolved, as well as when the write fails.
bool WriteSettingByte(u8 value)
{
    std::string path;
    if (SysConfig.GlobalDataName[0] == 0 || !ResolveGamePath(SaveFolder, SysConfig.GlobalDataName, path, false))
        return false;
    return WriteGlobalFirstByte(path, value);
}

intptr_t OnSysCommand(uintptr_t wParam, intptr_t lParam)
{
    u32 id = static_cast<u32>(wParam);
    // Windows uses the low four bits of a system command itself, so they are masked off here:
    // 0xF032 counts as SC_MAXIMIZE, 0xF030. The engine's own ids are compared whole further down.
    switch (id & 0xFFF0) {
    case SC_MINIMIZE:
        // 2 stands for minimized; OnClose tests for it to restore the window before the exit
        // question.
        ShowState = 2;
        ClearSkipKeys();
        return PlatDefWindowProc(WM_SYSCOMMAND, wParam, lParam);
    case SC_MAXIMIZE:
    case SC_RESTORE:
        ShowState = (id & 0xFFF0) == SC_MAXIMIZE ? 1 : 0;
        if (DirectXMode.load() != 0) SuspendDrawing();
        return PlatDefWindowProc(WM_SYSCOMMAND, wParam, lParam);
    case SC_KEYMENU:
        // Alt or F10 alone opens no menu; Alt+Space does.
        if (lParam == 0) return 0;
        return PlatDefWindowProc(WM_SYSCOMMAND, wParam, lParam);
    default: break;
    }
    if (id >= kMenuSpeedNormal && id <= kMenuSpeedLast) {
        GameSpeedLevel = id - kMenuSpeedNormal;
        WakeAniPlayers(); // a player sleeping until its entry is due at the old speed
        for (u32 i = kMenuSpeedNormal; i <= kMenuSpeedLast; ++i) PlatMenuCheck(i, i == id);
        return 0;
    }
    switch (id) {
    case kMenuWindowSizeReset: WindowSizeReset(); return 0;
    case kMenuFullScreen: EnterStretchScreen(); return 0;
    case kMenuDirectXOff: SwitchPresenter(); return 0;
    case kMenuDrawOptimizeOff: SwitchDrawOptimization(); return 0;
    case kMenuPriorityOff:
        HighPriority = HighPriority.load() ? 0 : 1;
        // The item is worded as switching priority off, so its mark is the inverse of
        // HighPriority.
        PlatMenuCheck(kMenuPriorityOff, HighPriority.load() == 0);
        return 0;
    case kMenuWindowsTimer:
        SetUseWindowsTimer(UseWindowsTimer.load() == 1 ? 0 : 1);
        PlatMenuCheck(kMenuWindowsTimer, UseWindowsTimer.load() == 1);
        return 0;
    case kMenuEffectStepWait:
        // No item shows it; GlobalSave keeps the value in force.
        EffectStepWait = EffectStepWait.load() == kEffectStepWaitShort ? kEffectStepWaitLong : kEffectStepWaitShort;
        return 0;
    case kMenuInstanceSetup:
        InstanceSetupFlag = InstanceSetupFlag.load() ? 0 : 1;
        PlatMenuCheck(kMenuInstanceSetup, InstanceSetupFlag.load() == 0);
        return 0;
    default: break;
    }
    // The automatic advance and the placement reset act in every mode; only
    // debug mode gives them items.
    if (id >= kMenuAutoEnterFirst && id <= kMenuAutoEnterLast) {
        ToggleAutoEnter(id);
        return 0;
    }
    if (id == kMenuDebugPlacementReset) {
        RunDebugSystemCommand(id);
        return 0;
    }
    // Outside debug mode all remaining ids, the standard move and size commands among them, get
    // the default handling.
    if (!IsDebugMode()) return PlatDefWindowProc(WM_SYSCOMMAND, wParam, lParam);
    // Must precede the table search: this id is also a row of kDebugItems and would otherwise go
    // to RunDebugSystemCommand.
    if (id == kMenuForceExit) {
        AskEmergencyExit();
        return 0;
    }
    // The hot-key test does not depend on the row, so an id in that range is accepted at the first
    // row even though it has no menu item. The range excludes its end: with a count of 3, the
    // first id and the next two pass.
    for (const DebugItem& t : kDebugItems)
        if (t.Id == id || (id >= kDebugHotKeyFirstCommand && id < kDebugHotKeyFirstCommand + kDebugHotKeyCount)) {
            if (id == kDebugClipboardCommand) {
                KeyState[VK_SHIFT] = 0;
                KeyState[VK_HOME] = 0;
            }
            RunDebugSystemCommand(id);
            return 0;
        }
    return PlatDefWindowProc(WM_SYSCOMMAND, wParam, lParam);
}
