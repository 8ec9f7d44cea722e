// Key and mouse capture of the window procedure: the raw states the input
// thread reads, the click counters and wheel of the mouse commands, and the
// force-exit question (Shift+Esc).
#include "../effects/effects.h"
#include "../platform/plat_menu.h"
#include "../platform/plat_msgbox.h"
#include "../platform/plat_window.h"
#include "../script/buttons.h"
#include "../script/script_thread.h"
#include "../base/config.h"
#include "../base/dev_settings.h"
#include "display_mode.h"
#include "../base/input.h"
#include "../base/messages.h"
#include "../base/threads.h"
#include "../base/timer.h"
#include "window.h"

namespace {

constexpr u32 kMainProc = 0;

struct ButtonInfo {
    u8 Vk;
    u8 Value; // MousePushButton
    int Index; // ClickCount, ClickInterval
    std::atomic<u8>* State;
    Timer* ClickTimer;
};

ButtonInfo Button(u32 message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return ButtonInfo{VK_LBUTTON, 1, 0, &LButtonState, &LClickTimer};
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return ButtonInfo{VK_RBUTTON, 2, 1, &RButtonState, &RClickTimer};
    default: return ButtonInfo{VK_MBUTTON, 4, 2, &MButtonState, &MClickTimer};
    }
}

// Any key or click while the debug automatic advance runs stops it.
bool StopAutoEnter()
{
    if (AutoEnterMode.load() == 0) return false;
    AutoEnterMode = 0;
    for (u32 id = kMenuAutoEnterFirst; id <= kMenuAutoEnterLast; ++id) PlatMenuCheck(id, false);
    return true;
}

bool PressesBlocked() { return SkipStopGuard.load() > 0 || LoadKeyLock.load() != 0; }

// Where a button message happened, in game coordinates, or nowhere when
// the mouse is neither on nor captured.
Point MessageGamePos(intptr_t lParam)
{
    if (!MouseOn.load() && !MouseCaptured.load()) return Point{kNoPosition, kNoPosition};
    return ClientToGame(Point{LParamX(lParam), LParamY(lParam)});
}

void OtherButtonsUp(const std::atomic<u8>* own)
{
    for (std::atomic<u8>* s : {&LButtonState, &RButtonState, &MButtonState})
        if (s != own) AdvanceState(*s, 0, 1);
}

} // namespace

intptr_t OnKeyDown(uintptr_t wParam, intptr_t lParam)
{
    // A key's own autorepeat is no new press: it stops no automatic
    // advance, sends no hot key and asks no force-exit question again, and
    // a held key whose state the engine has cleared only counts as held
    // again, so that a held key acts once.
    bool repeat = KeyDownRepeats(lParam);
    if (repeat ? AutoEnterMode.load() != 0 : StopAutoEnter()) return 0;
    u32 vk = static_cast<u32>(wParam);
    // Every hot key of this code sends its command, in list order; the key
    // is then not recorded, but the force-exit check below still runs.
    bool hotKey = false;
    if (IsDebugMode())
        for (u32 i = 0; i < kDebugHotKeyCount; ++i)
            if (DebugHotKeys[i] != 0 && DebugHotKeys[i] == vk) {
                if (!repeat) PlatSendMessage(WM_SYSCOMMAND, kDebugHotKeyFirstCommand + i, 0);
                hotKey = true;
            }
    if (!hotKey && vk < kVirtualKeyCount && !PressesBlocked()) {
        bool recorded = true;
        if (repeat) {
            recorded = RecordKeyRepeat(vk);
        } else {
            RecordKeyPress(vk);
            InputOneLock = 0;
        }
        if (recorded && (vk == VK_UP || vk == VK_DOWN)) WakeHoverThread(); // its key navigation
    }
    if (!repeat && KeyState[VK_SHIFT].load() == 1 && KeyState[VK_ESCAPE].load() == 1) {
        KeyState[VK_SHIFT] = 0;
        KeyState[VK_ESCAPE] = 0;
        AskForceExit(LangText(MsgForceExitJa, MsgForceExitEn));
    }
    return 0;
}

intptr_t OnKeyUp(uintptr_t wParam, intptr_t)
{
    u32 vk = static_cast<u32>(wParam);
    if (vk < kVirtualKeyCount) AdvanceState(KeyState[vk], 1, InputOneLock.load() ? 0 : 2);
    return 0;
}

void AskForceExit(const char* textCp932)
{
    PlatShowMainWindow(PlatShow::Show);
    PlatSendMessage(WM_COMMAND, kReqShowCursor, 0);
    if (PlatMessageBox(textCp932, SysConfig.GameTitle, PlatBoxKind::YesNo, IDNO) == IDYES) {
        ExitStage = 3;
        PlatPostMessage(WM_CLOSE, 0, 0);
        return;
    }
    PlatSendMessage(WM_COMMAND, kReqHideCursor, 0);
}

intptr_t OnMouseButton(u32 message, intptr_t lParam)
{
    ButtonInfo b = Button(message);
    bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    if (down) {
        if (StopAutoEnter()) return 0;
        // The press that activated the window, or that follows a menu closed
        // with a button held, is swallowed.
        bool menuClick = MenuCloseClick.load() && b.Vk != VK_MBUTTON;
        if (b.State->load() == 0 || menuClick) {
            *b.State = 1;
            OtherButtonsUp(b.State);
            MenuCloseClick = 0;
            return 0;
        }
        if (KeyRoles[b.Vk].load() == 0 || !CursorOnLiveButton()) {
            ++ClickCount[b.Index];
            ClickInterval[b.Index] = TimerGetMs(*b.ClickTimer);
            TimerReset(*b.ClickTimer);
        }
        if (!PressesBlocked()) {
            RecordKeyPress(b.Vk);
            Point p = MessageGamePos(lParam);
            MousePushPos[0] = MouseGamePos[0] = p.x;
            MousePushPos[1] = MouseGamePos[1] = p.y;
            MousePushButton = b.Value;
            InputOneLock = 0;
        }
        *b.State = 2;
        return 0;
    }
    if (b.State->load() == 2 && KeyState[b.Vk].load() == 1) {
        bool oneLock = InputOneLock.load() != 0;
        AdvanceState(KeyState[b.Vk], 1, oneLock ? 0 : 2);
        Point p = MessageGamePos(lParam);
        MouseReleasePos[0] = MouseGamePos[0] = p.x;
        MouseReleasePos[1] = MouseGamePos[1] = p.y;
        MousePushButton = oneLock ? 0 : b.Value;
    }
    *b.State = 1;
    OtherButtonsUp(b.State);
    return 0;
}

intptr_t OnMouseWheel(uintptr_t wParam, intptr_t lParam)
{
    if (StopAutoEnter() || LoadKeyLock.load()) return 0;
    if (DispWaitActive.load() && EffectCount[kMainProc].load() != 0) {
        WheelCount = 0;
        return 0;
    }
    Point o = PlatClientOrigin();
    WheelPos[0] = LParamX(lParam) - o.x;
    WheelPos[1] = LParamY(lParam) - o.y;
    i16 delta = static_cast<i16>((wParam >> 16) & 0xFFFF);
    if (delta > 0) ++WheelCount;
    else if (delta < 0) --WheelCount;
    return 0;
}
