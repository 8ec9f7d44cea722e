// WinMain: start-up in its fixed order, then the message loop.
#include "startup.h"

#include <cstdio>
#include <filesystem>

#include "../gfx/cg_buffer.h"
#include "../gfx/compositor.h"
#include "../gfx/data_pack.h"
#include "../gfx/present.h"
#include "../media/sound_manager.h"
#include "../platform/plat_autoplay.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_file.h"
#include "../platform/plat_ini.h"
#include "../platform/plat_menu.h"
#include "../platform/plat_movie.h"
#include "../platform/plat_msgbox.h"
#include "../platform/plat_path.h"
#include "../platform/plat_text.h"
#include "../platform/plat_window.h"
#include "../script/buttons.h"
#include "../script/global_data.h"
#include "../script/trace.h"
#include "../base/config.h"
#include "../base/dev_settings.h"
#include "../debug/watch.h"
#include "../script/commands/command_table.h"
#include "display_mode.h"
#include "display_setting.h"
#include "input_thread.h"
#include "../base/engine_constants.h"
#include "../base/input.h"
#include "../base/messages.h"
#include "../base/settings.h"
#include "../base/threads.h"
#include "../base/timer.h"
#include "window.h"
#include "workers.h"

PlatNamedMutex* EngineMutex = nullptr;
PlatNamedMutex* DirectXOnOffMutex = nullptr;
PlatNamedMutex* TitleMutex = nullptr;
u8 StartAborted = 0;

namespace {

constexpr const char* kEngineMutexName = "Vanu";
constexpr const char* kDirectXMutexName = "DirectXONOFF";
constexpr const char* kSystemDatName = "system.dat";
constexpr u32 kIdleWaitMs = 100;

std::string FolderOf(const std::string& arg)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(arg.empty() ? "." : arg, ec).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The message loop: runs until WM_QUIT; a timeout closes the run as a forced
// exit with status 3.
int MessageLoop(u32 timeoutS)
{
    u64 deadline = timeoutS ? PlatRealMs() + u64(timeoutS) * 1000 : 0;
    bool timedOut = false;
    for (;;) {
        if (deadline && !timedOut && PlatRealMs() >= deadline) {
            timedOut = true;
            std::fprintf(stderr, "vanu: timeout after %u s\n", timeoutS);
            EngineExitStatus = kExitTimeout;
            ExitStage = 3;
            PlatPostMessage(WM_CLOSE, 0, 0);
        }
        if (!PlatPeekMessage()) {
            u32 wait = kIdleWaitMs;
            if (deadline && !timedOut) {
                u64 now = PlatRealMs();
                if (deadline - now < wait) wait = static_cast<u32>(deadline - now) + 1;
            }
            PlatWaitMessage(wait);
            continue;
        }
        PlatMsg msg;
        if (!PlatGetMessage(&msg)) return static_cast<int>(msg.WParam);
        PlatDispatchMessage(msg);
    }
}

} // namespace

std::string ChooseSaveFolder(const std::string& exeFolder, bool exeFolderWritable, const char* gameTitleCp932,
                             const char* saveFolderNameCp932)
{
    std::string base = exeFolder;
    if (!exeFolderWritable) {
        // Installed where the player cannot write: the user's data folder,
        // under the title (never a path of its own).
        std::string title = Utf8FromCp932(gameTitleCp932);
        for (char& c : title)
            if (c == '/') c = '_';
        if (title.empty() || title == "." || title == "..") title.assign(1, '_');
        base = JoinPath(PlatDataHome(), title);
    }
    if (saveFolderNameCp932[0] == 0) return base;
    std::string out;
    if (!ResolveGamePath(base, saveFolderNameCp932, out, false)) return base;
    return out;
}

bool RunSaveDeletion(const std::string& exeFolder)
{
    std::string path;
    if (!ResolveGamePath(exeFolder, "SaveDel.ini", path) || !PlatFileExists(path)) return true;
    IniDoc ini;
    if (!IniLoad(path, ini) || IniInt(ini, "SaveDel", "DelFlg", 0) == 0) return true;
    if (PlatMessageBox(MsgSaveDelAsk.Cp(), SysConfig.GameTitle, PlatBoxKind::YesNo, IDYES) != IDYES) return false;
    i32 count = IniInt(ini, "SaveDel", "DelFileCount", 0);
    // Only the keys the file holds are walked, so a huge count costs nothing.
    std::vector<std::pair<i32, std::string>> names;
    for (const auto& kv : IniKeys(ini, "SaveDel")) {
        const std::string& key = kv.first;
        constexpr size_t kPrefix = 11; // "DelFileName"
        if (key.size() < kPrefix + 4) continue;
        if (FoldCp932(key.substr(0, kPrefix)) != "delfilename") continue;
        std::string digits = key.substr(kPrefix);
        bool allDigits = !digits.empty();
        for (char c : digits) allDigits = allDigits && c >= '0' && c <= '9';
        if (!allDigits) continue;
        i32 n = IniParseInt(digits);
        char formatted[16];
        std::snprintf(formatted, sizeof formatted, "%04d", n);
        if (digits != formatted || n >= count) continue;
        bool seen = false;
        for (const auto& e : names) seen = seen || e.first == n;
        if (!seen) names.emplace_back(n, IniString(ini, "SaveDel", key, ""));
    }
    for (const auto& e : names) {
        std::string target;
        if (e.second.empty() || !ResolveGamePath(exeFolder, e.second, target)) continue;
        PlatDeleteFile(target);
    }
    IniSet(ini, "SaveDel", "DelFlg", "0");
    IniSave(path, ini);
    PlatDeleteFile(path);
    return true;
}

bool SetUpMainWindow()
{
    // What the script asks of the window goes through these from now on.
    SetWindowHooks(WindowHooks{ApplyScriptDisplay, SyncSystemMenuChecks});

    // 12, 13. The main window, hidden until the script shows it, at the
    // outer size of the game screen.
    if (!PlatCreateMainWindow(SysConfig.GameTitle, kCreateWindowStyle, 0, 0, SysConfig.GameScreenW,
                              SysConfig.GameScreenH, MainWndProc))
        return false;

    // 14. No input method on the game window (text boxes turn it on).
    PlatSetTextInput(false);

    // 15. Tablet mode is never on. 16. The accelerated presenter, or the
    // software one when it cannot be made.
    if (DirectXMode.load() != 0 &&
        !D3dPresenterCreate(SysConfig.GameScreenW, SysConfig.GameScreenH, kWindowStyleD3d, DirectXMode.load())) {
        PlatMessageBox(LangText(MsgDirectXFailedJa, MsgDirectXFailedEn), SysConfig.GameTitle, PlatBoxKind::Ok, IDOK);
        DirectXMode = 0;
        DisplayChangeResetPending = 0;
    }

    // 17. The system menu follows the presenter.
    bool accelerated = DirectXMode.load() != 0;
    PlatMenuCheck(kMenuDirectXOff, !accelerated);
    PlatMenuEnable(kMenuFullScreen, accelerated);
    PlatMenuEnable(kMenuDrawOptimizeOff, accelerated);
    PlatMenuCheck(kMenuDrawOptimizeOff, DirectXMode.load() == 2);

    // 18. The window styles.
    WindowStyle = accelerated ? kWindowStyleD3d : kWindowStyleGdi;
    DisplayModeSetWindow(SysConfig.GameScreenW, SysConfig.GameScreenH, WindowStyle.load(), kFullScreenStyle);

    // 19. The screen buffers and the letterbox.
    CgIoInit();
    // Layer, CG and mask tables the configuration makes too large end the
    // start as an unreadable configuration does.
    if (!CompositorSetup(SysConfig.GameScreenW, SysConfig.GameScreenH)) {
        if (!StartAborted) PlatMessageBox(MsgConfigReadFailed.Cp(), "", PlatBoxKind::Ok, IDOK);
        StartAborted = 1;
    }
    MeasureClientAndGameRect();
    AutoplayWindowReady();
    return true;
}

int WinMain(const EngineArgs& args)
{
    // 1. The engine mutex.
    bool existed = false;
    EngineMutex = PlatCreateNamedMutex(kEngineMutexName, &existed);
    if (!existed) {
        bool dxExisted = false;
        DirectXOnOffMutex = PlatCreateNamedMutex(kDirectXMutexName, &dxExisted);
        if (dxExisted) {
            PlatCloseNamedMutex(DirectXOnOffMutex);
            DirectXOnOffMutex = nullptr;
            return 0;
        }
    }

    // 2. The program folder.
    ExeFolder = FolderOf(args.GameFolder);
    SetDataGameFolder(ExeFolder);

    // 3. The debug gate, with the command trace it resets and whose log the
    // developer settings open.
    SetTraceLogHooks({ResetTrace, OpenTraceLog});
    InitDebugGate();

    // 4. The configuration. A game screen larger than a picture may be ends
    // the start as an unreadable file does, before the window, the presenter
    // or the screen buffers are made at that size.
    std::string sysPath;
    bool read = ResolveGamePath(ExeFolder, kSystemDatName, sysPath) && ReadSystemDat(sysPath);
    if (!read || SysConfig.GameScreenW == 0 || SysConfig.GameScreenH == 0 ||
        !PictureFits(SysConfig.GameScreenW, SysConfig.GameScreenH, false)) {
        PlatMessageBox(MsgConfigReadFailed.Cp(), "", PlatBoxKind::Ok, IDOK);
        return 0;
    }

    // 5. A second instance of the same game.
    bool titleExisted = false;
    TitleMutex = PlatCreateNamedMutex(SysConfig.GameTitle, &titleExisted);
    if (titleExisted) {
        // The running game's window belongs to another process and cannot be
        // raised from here: the box tells the player instead.
        PlatMessageBox(MsgSecondInstance.Cp(), SysConfig.GameTitle, PlatBoxKind::Ok, IDOK);
        StartAborted = 1;
    }

    if (!StartAborted) {
        // 6. Save deletion.
        if (!RunSaveDeletion(ExeFolder)) StartAborted = 1;
    }
    if (!StartAborted) {
        // 7. The key code; 8. the developer settings and the input defaults.
        UnscrambleKeyCode(SysConfig);
        ReadDeveloperSettings(args.DebugArg);
        SetInputDefaults();
    }
    // The movie library speaks only in debug mode.
    PlatMovieShowLibraryLog(IsDebugMode());

    // 9. The save folder.
    SaveFolder = ChooseSaveFolder(ExeFolder, PlatFolderWritable(ExeFolder), SysConfig.GameTitle, SysConfig.SaveFolderName);
    PlatCreateFolders(SaveFolder);
    PlatRemoveSafeWriteLeftovers(SaveFolder);
    // The data folders are read-only: their names are indexed once.
    BuildDataFolderIndex();

    // 10. The display setting from the global data file.
    if (SysConfig.GlobalDataName[0]) {
        std::string globalPath;
        if (ResolveGamePath(SaveFolder, SysConfig.GlobalDataName, globalPath, false))
            DirectXMode = ReadStartupFlags(globalPath);
    }

    // 11. Presenting without acceleration was chosen: ask.
    if (!StartAborted && DirectXMode.load() == 0) {
        if (PlatMessageBox(LangText(MsgNoDirectXAskJa, MsgNoDirectXAskEn), SysConfig.GameTitle, PlatBoxKind::YesNo,
                           IDYES) == IDNO)
            DirectXMode = 1;
    }

    // 12 to 19. The window, the presenter and the screen.
    if (!SetUpMainWindow()) return 0;

    // 20. An abandoned start closes at once.
    if (StartAborted) {
        PlatSendMessage(WM_CLOSE, 0, 0);
        return MessageLoop(0);
    }

    // 21. Timer resolution; 22. input state.
    TimerPeriodBegin();
    ResetKeyInput();

    // 23. Buttons.
    if (!AllocButtons(SysConfig.ButtonKazu)) {
        PlatMessageBox(MsgConfigReadFailed.Cp(), "", PlatBoxKind::Ok, IDOK);
        StartAborted = 1;
        PlatSendMessage(WM_CLOSE, 0, 0);
        return MessageLoop(0);
    }

    // 24. Sound.
    SoundStarted = SoundManagerStart(SysConfig.SoundChannelKazu, ExeFolder) ? 1 : 0;
    AllocSePlayedFlags(SysConfig.SoundChannelKazu);

    // 25. Clocks and mouse sampling.
    TimerStart(LClickTimer, 1);
    TimerStart(RClickTimer, 1);
    TimerStart(MClickTimer, 1);
    TimerStart(MouseSpeedTimer, kMouseSpeedWindowMs);
    StartMouseSampling();
    TimerStart(MasterClock, 1);

    // 27. The workers, the interpreter given the command table and the debug
    // windows' calls first; 28. the message loop.
    RegisterCommandIndex();
    RegisterDebugHooks();
    // A movie's end reaches a script idle in VideoWait.
    PlatMovieSetEndSignal(WakeScript);
    StartWorkerThreads();
    WindowPosAdjusting = 0;
    RepaintDueTime = 0;
    return MessageLoop(args.TimeoutS);
}
