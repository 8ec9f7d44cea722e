// The main window's message queue, shared by both backends: device events
// become window messages here, posted and sent messages are queued and
// answered, and what the window leaves to the default is done. The driver
// only applies the window's state to a device and delivers device events;
// everything a test can observe happens here.
#include "plat_window.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "plat_autoplay.h"
#include "plat_driver.h"
#include "plat_image.h"
#include "plat_keys.h"
#include "plat_text.h"
#include "plat_textbox.h"
#include "plat_thread.h"

namespace {

// A message sent from another thread: the sender waits until Done.
struct SentMsg {
    PlatMsg Msg;
    intptr_t Result = 0;
    bool Done = false;
};

struct QueuedEvent {
    PlatEvent Event;
    u64 Seq;
};

constexpr u32 kApplyRequest = 0xBF06;    // internal: the device follows the window's state
constexpr u32 kBoxThreadsBoundMs = 1000; // a box ended by the engine closes well within this
constexpr u32 kCallRequest = 0xBF01; // internal: a function to run on the main thread
constexpr u32 kClipboardRequest = 0xBF02; // internal: the clipboard's text changed
constexpr u32 kCursorRequest = 0xBF03;    // internal: the cursor's shape changed
constexpr u32 kWarpRequest = 0xBF04;      // internal: the pointer moves (lParam: the client point)
constexpr u32 kTitleRequest = 0xBF07;     // internal: the title changed
constexpr u32 kCursorShowRequest = 0xBF08; // internal: the cursor's display count changed
constexpr u32 kCaptureRequest = 0xBF09;   // internal: the mouse captured or released
constexpr u32 kTextInputRequest = 0xBF0A; // internal: the input method's text input on or off

std::mutex g_Lock;
std::condition_variable g_Cv;
std::deque<QueuedEvent> g_Events;
std::deque<PlatMsg> g_Posted;
std::deque<SentMsg*> g_Sent;
bool g_QuitPosted = false;
i32 g_QuitCode = 0;
bool g_PaintPending = false;
bool g_LoopClosed = false;
u64 g_NextSeq = 1;
std::atomic<u64> g_SettledSeq{0};

const PlatVideoDriver* g_Driver = nullptr;

PlatWndProc g_Proc = nullptr;
std::atomic<bool> g_Exists{false};
std::mutex g_TitleLock;
std::string g_Title;

// Input as the device left it. A key's or button's release reaches the
// window only when its press did, and as the same kind of message (a key
// pressed before Alt and released while Alt is held still sends WM_KEYUP).
// The modifier keys by scancode (224 to 231: left and right Ctrl, Shift, Alt, GUI).
constexpr i32 kFirstModifierScancode = 224;
std::atomic<bool> g_ModifierHeld[8];
std::atomic<bool> g_ButtonHeld[4];
constexpr i32 kScancodeCount = 512;
u8 g_KeyDelivered[kScancodeCount]; // per scancode: 0 not delivered, 1 WM_KEYDOWN, 2 WM_SYSKEYDOWN
std::atomic<bool> g_KeyDown[kScancodeCount]; // per scancode: down, as the device events left it (boxes or not)
bool g_ButtonDelivered[4];
bool g_NcRightDown = false; // a right press went to the caption
std::mutex g_CursorLock;
Point g_Cursor;
std::atomic<i32> g_CursorCount{0};
std::atomic<bool> g_CaptureWanted{false};
std::atomic<bool> g_TextInputWanted{false};
std::mutex g_ClipboardLock;
std::string g_Clipboard; // CP932
std::mutex g_ShapeLock;
PlatCursorShape g_Shape;
PlatImage g_ShapeImage;

// What the window system is told, from the state as it is now (main thread).
void CursorShapeToDriver()
{
    PlatAssertWindowThread("the cursor's shape");
    if (!g_Driver || !g_Driver->SetCursorImage) return;
    std::lock_guard<std::mutex> c(g_ShapeLock);
    g_Driver->SetCursorImage(g_Shape.Custom ? &g_ShapeImage : nullptr, g_Shape.Hot);
}

void ClipboardToDriver()
{
    PlatAssertWindowThread("the clipboard");
    std::string text;
    {
        std::lock_guard<std::mutex> c(g_ClipboardLock);
        text = g_Clipboard;
    }
    if (g_Driver && g_Driver->SetClipboard) g_Driver->SetClipboard(Utf8FromCp932(text).c_str());
}

void TitleToDriver()
{
    PlatAssertWindowThread("the window's title");
    std::string title;
    {
        std::lock_guard<std::mutex> t(g_TitleLock);
        title = g_Title;
    }
    if (g_Exists && g_Driver && g_Driver->SetTitle) g_Driver->SetTitle(Utf8FromCp932(title).c_str());
}

void CursorShownToDriver()
{
    PlatAssertWindowThread("the cursor's display");
    if (g_Driver && g_Driver->SetCursorVisible) g_Driver->SetCursorVisible(g_CursorCount.load() >= 0);
}

void CaptureToDriver()
{
    PlatAssertWindowThread("the mouse capture");
    if (g_Driver && g_Driver->CaptureMouse) g_Driver->CaptureMouse(g_CaptureWanted.load());
}

void TextInputToDriver()
{
    PlatAssertWindowThread("the text input");
    if (g_Driver && g_Driver->SetTextInput) g_Driver->SetTextInput(g_TextInputWanted.load());
}

struct StateRequest {
    u32 Message;
    void (*ToDriver)();
};
const StateRequest kStateRequests[] = {
    {kClipboardRequest, ClipboardToDriver},   {kCursorRequest, CursorShapeToDriver},
    {kTitleRequest, TitleToDriver},           {kCursorShowRequest, CursorShownToDriver},
    {kCaptureRequest, CaptureToDriver},       {kTextInputRequest, TextInputToDriver},
};

void WakeMain()
{
    g_Cv.notify_all();
    if (g_Driver && g_Driver->Wake) g_Driver->Wake();
}

void Post(u32 message, uintptr_t w, intptr_t l, u64 seq)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (g_LoopClosed) return;
        g_Posted.push_back(PlatMsg{message, w, l, seq});
    }
    WakeMain();
}

// While the window exists the window system belongs to the main thread: a
// change asked for on another thread is posted, and the main thread tells
// the window system the state as it is when it takes the request (the
// latest change wins).
void ToWindowSystem(u32 request, void (*toDriver)())
{
    if (g_Exists && !PlatOnMainThread()) Post(request, 0, 0, 0);
    else toDriver();
}

// An event that made no message of its own is settled once every message of
// the events before it has been dispatched.
void SettleWithoutMessage(u64 seq)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    for (auto it = g_Posted.rbegin(); it != g_Posted.rend(); ++it)
        if (it->EventSeq != 0) {
            it->EventSeq = seq;
            return;
        }
    if (g_SettledSeq.load() < seq) g_SettledSeq = seq;
}

void SetCursor(i32 x, i32 y)
{
    std::lock_guard<std::mutex> c(g_CursorLock);
    g_Cursor = Point{x, y};
}

intptr_t ScreenLParam(i32 clientX, i32 clientY)
{
    Point o = PlatClientOrigin();
    return MakeLParam(clientX + o.x, clientY + o.y);
}

u32 ButtonMessage(u8 button, bool down)
{
    switch (button) {
    case 1: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 2: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case 3: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
    }
}

// Posts the messages of one device event (main thread). Returns whether
// any message was posted.
bool TranslateOne(const PlatEvent& e, u64 seq, bool clickFollows)
{
    switch (e.Kind) {
    case PlatEventKind::KeyDown:
    case PlatEventKind::KeyUp: {
        bool down = e.Kind == PlatEventKind::KeyDown;
        if (e.Scancode >= kFirstModifierScancode && e.Scancode < kFirstModifierScancode + 8)
            g_ModifierHeld[e.Scancode - kFirstModifierScancode] = down;
        bool alt = PlatAltHeld(), ctrl = PlatCtrlHeld();
        u8 vk = PlatKeyToVk(e.Scancode, e.Keycode);
        if (e.Scancode < 0 || e.Scancode >= kScancodeCount) return false;
        g_KeyDown[e.Scancode] = down;
        u8& delivered = g_KeyDelivered[e.Scancode];
        if (down) {
            if (PlatMessageBoxOpen()) return false;
            if (PlatMenuTakeEvent(e) || vk == 0 || PlatTextBoxTakeEvent(e)) return false;
            // Alt, F10 and keys struck with Alt but without Ctrl go to the
            // menu side, as the system keys do; AltGr and what it types do not.
            bool system = (vk == VK_MENU && PlatScancodeIsShortcutAlt(e.Scancode)) || vk == VK_F10 || (alt && !ctrl);
            intptr_t l = 1;
            // A down for a key that is down already (the device's autorepeat,
            // or a second down the autoplay or a test sends) repeats it.
            if (e.Repeat || delivered != 0) l |= kKeyWasDownBit;
            if (alt) l |= intptr_t(1) << 29;
            delivered = system ? 2 : 1;
            Post(system ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, l, seq);
            return true;
        }
        if (vk == 0 || delivered == 0) return false;
        bool system = delivered == 2;
        delivered = 0;
        intptr_t l = 1 | (intptr_t(3) << 30);
        if (alt) l |= intptr_t(1) << 29;
        Post(system ? WM_SYSKEYUP : WM_KEYUP, vk, l, seq);
        return true;
    }
    case PlatEventKind::MouseDown: {
        if (e.Button < 1 || e.Button > 3) return false;
        SetCursor(e.X, e.Y);
        g_ButtonHeld[e.Button] = true;
        if (PlatMessageBoxOpen()) return false;
        if (PlatMenuTakeEvent(e) || PlatStripTakeEvent(e) || PlatTextBoxTakeEvent(e)) return false;
        if (e.Button == 2 && g_Proc && g_Proc(WM_NCHITTEST, 0, ScreenLParam(e.X, e.Y)) == HTCAPTION) {
            g_NcRightDown = true;
            Post(WM_NCRBUTTONDOWN, static_cast<uintptr_t>(HTCAPTION), ScreenLParam(e.X, e.Y), seq);
            return true;
        }
        g_ButtonDelivered[e.Button] = true;
        Post(ButtonMessage(e.Button, true), 0, MakeLParam(e.X, e.Y), seq);
        return true;
    }
    case PlatEventKind::MouseUp: {
        if (e.Button < 1 || e.Button > 3) return false;
        SetCursor(e.X, e.Y);
        g_ButtonHeld[e.Button] = false;
        if (e.Button == 2 && g_NcRightDown) {
            g_NcRightDown = false;
            Post(WM_NCRBUTTONUP, static_cast<uintptr_t>(HTCAPTION), ScreenLParam(e.X, e.Y), seq);
            return true;
        }
        PlatTextBoxTakeEvent(e); // ends a drag over a box's text
        if (PlatMenuTakeEvent(e) || PlatStripTakeEvent(e) || !g_ButtonDelivered[e.Button]) return false;
        g_ButtonDelivered[e.Button] = false;
        Post(ButtonMessage(e.Button, false), 0, MakeLParam(e.X, e.Y), seq);
        return true;
    }
    case PlatEventKind::MouseMove:
        SetCursor(e.X, e.Y);
        PlatMenuTakeEvent(e);
        PlatTextBoxTakeEvent(e); // a drag over a box's text selects
        Post(WM_MOUSEMOVE, 0, MakeLParam(e.X, e.Y), seq);
        return true;
    case PlatEventKind::Wheel: {
        if (PlatMessageBoxOpen()) return false;
        if (PlatMenuTakeEvent(e) || PlatTextBoxTakeEvent(e)) return false;
        Point p = PlatCursorPos();
        uintptr_t w = static_cast<uintptr_t>(static_cast<u16>(static_cast<i16>(e.Wheel * 120))) << 16;
        Post(WM_MOUSEWHEEL, w, ScreenLParam(p.x, p.y), seq);
        return true;
    }
    case PlatEventKind::CloseRequest: Post(WM_SYSCOMMAND, SC_CLOSE, 0, seq); return true;
    case PlatEventKind::FocusGained:
        Post(WM_ACTIVATE, clickFollows ? WA_CLICKACTIVE : WA_ACTIVE, 0, seq);
        return true;
    case PlatEventKind::FocusLost:
        PlatMenuClose();
        Post(WM_ACTIVATE, WA_INACTIVE, 0, seq);
        return true;
    case PlatEventKind::Resized: PlatGeomUserResize(e.X, e.Y, e.Dragging); return false;
    case PlatEventKind::Moved: PlatGeomUserMoved(e.X, e.Y); return false;
    case PlatEventKind::Minimized: PlatGeomSystemShow(SW_SHOWMINIMIZED); return false;
    case PlatEventKind::Maximized: PlatGeomSystemShow(SW_SHOWMAXIMIZED); return false;
    case PlatEventKind::Restored: PlatGeomSystemShow(SW_SHOWNORMAL); return false;
    case PlatEventKind::Exposed: PlatInvalidate(); return false;
    case PlatEventKind::DisplayChanged: PlatGeomDisplayChanged(); return false;
    case PlatEventKind::RenderReset: PlatPresenterDeviceLost(); return false;
    case PlatEventKind::Text: // the focused box's, or nobody's
    case PlatEventKind::Composition: PlatTextBoxTakeEvent(e); return false;
    case PlatEventKind::None: return false;
    }
    return false;
}

// Turns queued device events into window messages (main thread). Window
// procedures may run meanwhile (hit tests, the menu), so no lock is held
// while an event is handled.
void TranslateEvents()
{
    for (;;) {
        QueuedEvent q;
        bool clickFollows = false;
        {
            std::lock_guard<std::mutex> lock(g_Lock);
            if (g_Events.empty()) return;
            q = g_Events.front();
            g_Events.pop_front();
            // An activation whose next event is a press was made by that click.
            clickFollows = !g_Events.empty() && g_Events.front().Event.Kind == PlatEventKind::MouseDown;
        }
        if (!TranslateOne(q.Event, q.Seq, clickFollows)) SettleWithoutMessage(q.Seq);
    }
}

void RunCall(intptr_t lParam) { (*reinterpret_cast<const std::function<void()>*>(lParam))(); }

} // namespace

void PlatUseDriver(const PlatVideoDriver* driver) { g_Driver = driver; }
const PlatVideoDriver* PlatCurrentDriver() { return g_Driver; }
PlatWndProc PlatMainProc() { return g_Proc; }

bool PlatCreateMainWindow(const char* titleCp932, u32 style, i32 x, i32 y, i32 width, i32 height, PlatWndProc proc)
{
    if (g_Exists) return false;
    if (!g_Driver) g_Driver = PlatHeadlessDriver();
    PlatMarkMainThread();
    std::string title = titleCp932 ? titleCp932 : "";
    {
        std::lock_guard<std::mutex> t(g_TitleLock);
        g_Title = title;
    }
    PlatGeomCreate(style, Rect{x, y, x + width, y + height});
    if (g_Driver->CreateWindow && !g_Driver->CreateWindow(Utf8FromCp932(title).c_str(), PlatCurrentWindowState()))
        return false;
    g_Proc = proc;
    g_Exists = true;
    PlatMenuMakeStandardItems();
    if (g_Proc) g_Proc(WM_CREATE, 0, 0);
    return true;
}

void PlatDestroyMainWindow()
{
    if (!g_Exists) return;
    PlatAssertWindowThread("the window's end");
    PlatMenuClose();
    PlatStripDestroy();
    g_Exists = false;
    if (g_Proc) g_Proc(WM_DESTROY, 0, 0);
    PlatPresenterRelease();
    // An open box belongs to the window: it ends, and its thread is done
    // with the window, before the window goes.
    PlatEndMessageBoxes();
    PlatAwaitBoxThreads(kBoxThreadsBoundMs);
    if (g_Driver && g_Driver->DestroyWindow) g_Driver->DestroyWindow();
    PlatMenuReset();
}

bool PlatMainWindowExists() { return g_Exists; }

void PlatSetMainWindowTitle(const char* titleCp932)
{
    {
        std::lock_guard<std::mutex> t(g_TitleLock);
        g_Title = titleCp932 ? titleCp932 : "";
    }
    ToWindowSystem(kTitleRequest, TitleToDriver);
}

std::string PlatMainWindowTitle()
{
    std::lock_guard<std::mutex> t(g_TitleLock);
    return g_Title;
}

void PlatInvalidate()
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_PaintPending = true;
    }
    WakeMain();
}

void PlatValidate()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_PaintPending = false;
}

void PlatPostMessage(u32 message, uintptr_t wParam, intptr_t lParam) { Post(message, wParam, lParam, 0); }

void PlatPostApplyWindow() { Post(kApplyRequest, 0, 0, 0); }

intptr_t PlatSendMessage(u32 message, uintptr_t wParam, intptr_t lParam)
{
    if (PlatOnMainThread()) return PlatDispatchMessage(PlatMsg{message, wParam, lParam});
    SentMsg sent{PlatMsg{message, wParam, lParam}};
    std::unique_lock<std::mutex> lock(g_Lock);
    if (g_LoopClosed) return 0;
    g_Sent.push_back(&sent);
    lock.unlock();
    WakeMain();
    lock.lock();
    g_Cv.wait(lock, [&] { return sent.Done || g_LoopClosed; });
    if (!sent.Done) {
        // The loop ended before the message was taken.
        for (auto it = g_Sent.begin(); it != g_Sent.end(); ++it)
            if (*it == &sent) {
                g_Sent.erase(it);
                break;
            }
    }
    return sent.Result;
}

void PlatRunOnMainThread(const std::function<void()>& fn)
{
    if (PlatOnMainThread()) {
        fn();
        return;
    }
    PlatSendMessage(kCallRequest, 0, reinterpret_cast<intptr_t>(&fn));
}

void PlatPostQuitMessage(i32 exitCode)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_QuitPosted = true;
        g_QuitCode = exitCode;
    }
    WakeMain();
}

void PlatServeSentMessages()
{
    for (;;) {
        // Device events that came before a request are handled before it
        // (text typed into a box reaches it before the box is closed).
        TranslateEvents();
        SentMsg* s = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_Lock);
            if (g_Sent.empty()) return;
            s = g_Sent.front();
            g_Sent.pop_front();
        }
        intptr_t r = PlatDispatchMessage(s->Msg);
        {
            std::lock_guard<std::mutex> lock(g_Lock);
            s->Result = r;
            s->Done = true;
        }
        g_Cv.notify_all();
    }
}

bool PlatPeekMessage()
{
    PlatAssertWindowThread("the message loop");
    if (g_Driver && g_Driver->PumpEvents) g_Driver->PumpEvents();
    TranslateEvents();
    PlatServeSentMessages();
    std::lock_guard<std::mutex> lock(g_Lock);
    return !g_Posted.empty() || g_PaintPending || g_QuitPosted;
}

void PlatWaitMessage(u32 timeoutMs)
{
    if (g_Driver && g_Driver->WaitEvents) {
        {
            std::lock_guard<std::mutex> lock(g_Lock);
            if (!g_Events.empty() || !g_Posted.empty() || !g_Sent.empty() || g_QuitPosted || g_PaintPending) return;
        }
        g_Driver->WaitEvents(timeoutMs);
        return;
    }
    std::unique_lock<std::mutex> lock(g_Lock);
    g_Cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] {
        return !g_Events.empty() || !g_Posted.empty() || !g_Sent.empty() || g_QuitPosted || g_PaintPending;
    });
}

bool PlatGetMessage(PlatMsg* msg)
{
    for (;;) {
        if (PlatPeekMessage()) {
            std::unique_lock<std::mutex> lock(g_Lock);
            if (!g_Posted.empty()) {
                *msg = g_Posted.front();
                g_Posted.pop_front();
                return true;
            }
            if (g_PaintPending) {
                g_PaintPending = false;
                *msg = PlatMsg{WM_PAINT, 0, 0};
                return true;
            }
            if (g_QuitPosted) {
                *msg = PlatMsg{WM_QUIT, static_cast<uintptr_t>(static_cast<u32>(g_QuitCode)), 0};
                g_LoopClosed = true;
                lock.unlock();
                g_Cv.notify_all();
                return false;
            }
        }
        PlatWaitMessage(100);
    }
}

intptr_t PlatDispatchMessage(const PlatMsg& msg)
{
    if (msg.Message == kPlatBoxRequest || msg.Message == kPlatDrawnBoxRequest) return PlatAnswerBoxRequest(msg);
    if (msg.Message == kCallRequest) {
        RunCall(msg.LParam);
        return 0;
    }
    for (const StateRequest& r : kStateRequests)
        if (msg.Message == r.Message) {
            r.ToDriver();
            return 0;
        }
    if (msg.Message == kApplyRequest) {
        PlatGeomApplyNow();
        return 0;
    }
    if (msg.Message == kWarpRequest) {
        PlatAssertWindowThread("the pointer's warp");
        if (g_Driver && g_Driver->WarpMouse) g_Driver->WarpMouse(LParamX(msg.LParam), LParamY(msg.LParam));
        return 0;
    }
    intptr_t r = g_Proc ? g_Proc(msg.Message, msg.WParam, msg.LParam)
                        : PlatDefWindowProc(msg.Message, msg.WParam, msg.LParam);
    if (msg.Message == WM_CLOSE) AutoplayNoteClose();
    if (msg.EventSeq > g_SettledSeq.load()) g_SettledSeq = msg.EventSeq;
    return r;
}

intptr_t PlatDefWindowProc(u32 message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_CLOSE: PlatDestroyMainWindow(); return 0;
    case WM_PAINT: PlatValidate(); return 0;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_WINDOWPOSCHANGED: PlatGeomDefPosChanged(); return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_SPACE && (lParam & (intptr_t(1) << 29)))
            return PlatSendMessage(WM_SYSCOMMAND, SC_KEYMENU, ' ');
        if (wParam == VK_F4 && (lParam & (intptr_t(1) << 29))) return PlatSendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        if (wParam == VK_F10) return PlatSendMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSKEYUP:
        if (wParam == VK_MENU) return PlatSendMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_NCRBUTTONUP: {
        Point o = PlatClientOrigin();
        PlatMenuOpen(Point{LParamX(lParam) - o.x, LParamY(lParam) - o.y});
        return 0;
    }
    case WM_SYSCOMMAND:
        switch (static_cast<u32>(wParam) & 0xFFF0) {
        case SC_KEYMENU:
            if (lParam == ' ') PlatMenuOpen(Point{0, 0});
            return 0;
        case SC_CLOSE: return PlatSendMessage(WM_CLOSE, 0, 0);
        case SC_MINIMIZE: PlatShowMainWindow(PlatShow::Minimize); return 0;
        case SC_MAXIMIZE: PlatShowMainWindow(PlatShow::Maximize); return 0;
        case SC_RESTORE: PlatShowMainWindow(PlatShow::Restore); return 0;
        default: return 0;
        }
    default: return 0;
    }
}

u64 PlatInjectEvent(const PlatEvent& event)
{
    u64 seq;
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        seq = g_NextSeq++;
        g_Events.push_back(QueuedEvent{event, seq});
    }
    WakeMain();
    return seq;
}

u64 PlatSettledEventSeq() { return g_SettledSeq.load(); }

Point PlatCursorPos()
{
    std::lock_guard<std::mutex> c(g_CursorLock);
    return g_Cursor;
}

void PlatSetClipboardText(const char* textCp932)
{
    {
        std::lock_guard<std::mutex> c(g_ClipboardLock);
        g_Clipboard = textCp932 ? textCp932 : "";
    }
    ToWindowSystem(kClipboardRequest, ClipboardToDriver);
}

std::string PlatClipboardText()
{
    std::lock_guard<std::mutex> c(g_ClipboardLock);
    return g_Clipboard;
}

std::string PlatClipboardPasteUtf8()
{
    std::string text;
    if (g_Driver && g_Driver->GetClipboard && PlatOnMainThread() && g_Driver->GetClipboard(&text)) return text;
    return Utf8FromCp932(PlatClipboardText());
}

bool PlatMouseButtonHeld(u8 button) { return button >= 1 && button <= 3 && g_ButtonHeld[button].load(); }
namespace {

// Whether a modifier key of the kind is(scancode) picks is held.
bool ModifierHeld(bool (*is)(i32))
{
    for (i32 s = kFirstModifierScancode; s < kFirstModifierScancode + 8; ++s)
        if (is(s) && g_ModifierHeld[s - kFirstModifierScancode].load()) return true;
    return false;
}

} // namespace

bool PlatCtrlHeld() { return ModifierHeld(PlatScancodeIsCtrl); }
bool PlatShiftHeld() { return ModifierHeld(PlatScancodeIsShift); }

bool PlatKeyDownNow(std::string_view keyName)
{
    i32 scancode = 0, keycode = 0;
    if (!PlatKeyFromName(keyName, &scancode, &keycode) || scancode < 0 || scancode >= kScancodeCount) return false;
    if (g_Driver && g_Driver->KeyDownNow) {
        bool known = false;
        bool down = g_Driver->KeyDownNow(scancode, &known);
        if (known) return down;
    }
    return g_KeyDown[scancode].load();
}
bool PlatAltHeld() { return ModifierHeld(PlatScancodeIsShortcutAlt); }

i32 PlatShowCursor(bool show)
{
    i32 count = g_CursorCount.fetch_add(show ? 1 : -1) + (show ? 1 : -1);
    ToWindowSystem(kCursorShowRequest, CursorShownToDriver);
    return count;
}

void PlatCaptureMouse(bool capture)
{
    g_CaptureWanted = capture;
    ToWindowSystem(kCaptureRequest, CaptureToDriver);
}

void PlatWarpMouse(Point client)
{
    SetCursor(client.x, client.y);
    if (g_Exists && !PlatOnMainThread()) {
        PlatPostMessage(kWarpRequest, 0, MakeLParam(client.x, client.y));
        return;
    }
    PlatAssertWindowThread("the pointer's warp");
    if (g_Driver && g_Driver->WarpMouse) g_Driver->WarpMouse(client.x, client.y);
}

void PlatSetCursorShape(const PlatImage* image, Point hot, const std::string& name)
{
    {
        std::lock_guard<std::mutex> c(g_ShapeLock);
        g_Shape.Custom = image != nullptr;
        g_Shape.Name = name;
        g_Shape.Hot = image ? hot : Point{};
        g_ShapeImage = image ? *image : PlatImage{};
    }
    ToWindowSystem(kCursorRequest, CursorShapeToDriver);
}

PlatCursorShape PlatCurrentCursorShape()
{
    std::lock_guard<std::mutex> c(g_ShapeLock);
    return g_Shape;
}

void PlatSetTextInput(bool on)
{
    g_TextInputWanted = on;
    ToWindowSystem(kTextInputRequest, TextInputToDriver);
}

void PlatResetMessageQueue()
{
    PlatMessageBoxesReset();
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Events.clear();
    g_Posted.clear();
    g_QuitPosted = false;
    g_PaintPending = false;
    g_LoopClosed = false;
    for (u8& k : g_KeyDelivered) k = 0;
    for (std::atomic<bool>& k : g_KeyDown) k = false;
    for (bool& b : g_ButtonDelivered) b = false;
    g_NcRightDown = false;
    for (auto& m : g_ModifierHeld) m = false;
    for (auto& b : g_ButtonHeld) b = false;
}

bool PlatServeWindowDuringBox()
{
    PlatPeekMessage();
    for (;;) {
        PlatMsg m;
        {
            std::lock_guard<std::mutex> lock(g_Lock);
            if (g_QuitPosted || g_LoopClosed) return false;
            if (g_Posted.empty()) break;
            m = g_Posted.front();
            g_Posted.pop_front();
        }
        PlatDispatchMessage(m);
    }
    bool paint;
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        paint = g_PaintPending;
        g_PaintPending = false;
    }
    if (paint) PlatDispatchMessage(PlatMsg{WM_PAINT, 0, 0});
    return !PlatBoxesEnding();
}

bool PlatMessageLoopClosed()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_LoopClosed;
}

void PlatWakeMainThread() { WakeMain(); }

void PlatAssertWindowThread(const char* call)
{
    if (!g_Exists || PlatOnMainThread()) return;
    // A call into the window system from another thread races the main
    // thread's own (a crash by chance, or a window system left in disorder):
    // it is stopped where it is made, named, whatever the backend.
    std::fprintf(stderr, "vanu: a window call (%s) from a thread other than the main thread\n", call);
    std::fflush(stderr);
    std::abort();
}
