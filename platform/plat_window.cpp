// The main window's state and its message queue, shared by both backends. The
// driver only applies the window's state to a device and delivers device
// events; everything a test can observe happens here.
#include "plat_window.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "plat_autoplay.h"
#include "plat_driver.h"
#include "plat_keys.h"
#include "plat_text.h"
#include "plat_thread.h"

namespace {

// A message sent from another thread: the sender waits until Done.
struct SentMsg {
    PlatMsg Msg;
    intptr_t Result = 0;
    bool Done = false;
};

struct BoxRequest {
    const char* Text;
    const char* Caption;
    PlatBoxKind Kind;
    int Default;
};

constexpr u32 kBoxRequest = 0xBF00;       // internal: a box asked on another thread
constexpr u32 kClipboardRequest = 0xBF01; // internal: the clipboard's text changed

std::mutex g_Lock;
std::condition_variable g_Cv;
std::deque<PlatEvent> g_Events;
std::deque<PlatMsg> g_Posted;
std::deque<SentMsg*> g_Sent;
bool g_QuitPosted = false;
i32 g_QuitCode = 0;
bool g_PaintPending = false;
bool g_LoopClosed = false;

const PlatVideoDriver* g_Driver = nullptr;

// Window state, main thread only (the title is also read by tests).
PlatWndProc g_Proc = nullptr;
std::atomic<bool> g_Exists{false};
std::atomic<bool> g_Visible{false};
std::atomic<bool> g_Minimized{false};
std::mutex g_TitleLock;
std::string g_Title;
i32 g_ClientW = 0, g_ClientH = 0;
bool g_AltDown = false, g_CtrlDown = false;
std::mutex g_CursorLock;
Point g_Cursor;
std::mutex g_ClipboardLock;
std::string g_Clipboard; // CP932

void ClipboardToDriver()
{
    std::string text;
    {
        std::lock_guard<std::mutex> c(g_ClipboardLock);
        text = g_Clipboard;
    }
    if (g_Driver && g_Driver->SetClipboard) g_Driver->SetClipboard(Utf8FromCp932(text).c_str());
}

void WakeMain()
{
    g_Cv.notify_all();
    if (g_Driver && g_Driver->Wake) g_Driver->Wake();
}

int BoxOnMainThread(const BoxRequest& r)
{
    if (AutoplayScriptedBoxes() || !g_Driver || !g_Driver->MessageBox)
        return AutoplayAnswerBox(Utf8FromCp932(r.Text).c_str(), r.Kind, r.Default);
    return g_Driver->MessageBox(Utf8FromCp932(r.Text).c_str(), Utf8FromCp932(r.Caption).c_str(), r.Kind,
                                r.Default);
}

void PostLocked(u32 message, uintptr_t w, intptr_t l) { g_Posted.push_back(PlatMsg{message, w, l}); }

// Turns queued device events into window messages (main thread).
void TranslateEvents()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    while (!g_Events.empty()) {
        PlatEvent e = g_Events.front();
        g_Events.pop_front();
        switch (e.Kind) {
        case PlatEventKind::KeyDown:
        case PlatEventKind::KeyUp: {
            bool down = e.Kind == PlatEventKind::KeyDown;
            if (PlatScancodeIsAlt(e.Scancode)) g_AltDown = down;
            if (PlatScancodeIsCtrl(e.Scancode)) g_CtrlDown = down;
            u8 vk = PlatKeyToVk(e.Scancode, e.Keycode);
            if (vk == 0) break;
            // Alt, F10 and keys struck with Alt but without Ctrl go to the
            // menu side, as the system keys do.
            bool system = vk == VK_MENU || vk == VK_F10 || (g_AltDown && !g_CtrlDown);
            u32 message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
            intptr_t l = 1;
            if (e.Repeat || !down) l |= intptr_t(1) << 30;
            if (g_AltDown) l |= intptr_t(1) << 29;
            PostLocked(message, vk, l);
            break;
        }
        case PlatEventKind::MouseDown:
        case PlatEventKind::MouseUp: {
            bool down = e.Kind == PlatEventKind::MouseDown;
            u32 message = 0;
            if (e.Button == 1) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (e.Button == 2) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (e.Button == 3) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            {
                std::lock_guard<std::mutex> c(g_CursorLock);
                g_Cursor = Point{e.X, e.Y};
            }
            if (message) PostLocked(message, 0, MakeLParam(e.X, e.Y));
            break;
        }
        case PlatEventKind::MouseMove: {
            {
                std::lock_guard<std::mutex> c(g_CursorLock);
                g_Cursor = Point{e.X, e.Y};
            }
            PostLocked(WM_MOUSEMOVE, 0, MakeLParam(e.X, e.Y));
            break;
        }
        case PlatEventKind::Wheel: {
            Point p = PlatCursorPos();
            uintptr_t w = static_cast<uintptr_t>(static_cast<u16>(static_cast<i16>(e.Wheel * 120))) << 16;
            PostLocked(WM_MOUSEWHEEL, w, MakeLParam(p.x, p.y));
            break;
        }
        case PlatEventKind::CloseRequest: PostLocked(WM_CLOSE, 0, 0); break;
        case PlatEventKind::FocusGained: PostLocked(WM_ACTIVATE, WA_ACTIVE, 0); break;
        case PlatEventKind::FocusLost: PostLocked(WM_ACTIVATE, WA_INACTIVE, 0); break;
        case PlatEventKind::Resized:
            g_ClientW = e.X;
            g_ClientH = e.Y;
            PostLocked(WM_SIZE, g_Minimized ? SIZE_MINIMIZED : SIZE_RESTORED, MakeLParam(e.X, e.Y));
            break;
        case PlatEventKind::Minimized:
            g_Minimized = true;
            PostLocked(WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case PlatEventKind::Restored:
            g_Minimized = false;
            PostLocked(WM_SIZE, SIZE_RESTORED, MakeLParam(g_ClientW, g_ClientH));
            break;
        case PlatEventKind::Exposed: g_PaintPending = true; break;
        case PlatEventKind::Text:
        case PlatEventKind::None: break;
        }
    }
}

} // namespace

void PlatUseDriver(const PlatVideoDriver* driver) { g_Driver = driver; }
const PlatVideoDriver* PlatCurrentDriver() { return g_Driver; }

bool PlatCreateMainWindow(const char* titleCp932, i32 x, i32 y, i32 width, i32 height, PlatWndProc proc)
{
    if (g_Exists) return false;
    if (!g_Driver) g_Driver = PlatHeadlessDriver();
    PlatMarkMainThread();
    std::string title = titleCp932 ? titleCp932 : "";
    {
        std::lock_guard<std::mutex> t(g_TitleLock);
        g_Title = title;
    }
    if (g_Driver->CreateWindow && !g_Driver->CreateWindow(Utf8FromCp932(title).c_str(), x, y, width, height))
        return false;
    g_Proc = proc;
    g_Exists = true;
    g_Visible = false;
    g_Minimized = false;
    g_ClientW = width;
    g_ClientH = height;
    if (g_Proc) g_Proc(WM_CREATE, 0, 0);
    return true;
}

void PlatDestroyMainWindow()
{
    if (!g_Exists) return;
    g_Exists = false;
    if (g_Proc) g_Proc(WM_DESTROY, 0, 0);
    if (g_Driver && g_Driver->DestroyWindow) g_Driver->DestroyWindow();
    g_Visible = false;
}

bool PlatMainWindowExists() { return g_Exists; }
bool PlatMainWindowVisible() { return g_Exists && g_Visible; }
bool PlatMainWindowMinimized() { return g_Exists && g_Minimized; }

void PlatShowMainWindow(PlatShow how)
{
    if (!g_Exists) return;
    switch (how) {
    case PlatShow::Hide: g_Visible = false; break;
    case PlatShow::Show: g_Visible = true; break;
    case PlatShow::Minimize: g_Visible = true; g_Minimized = true; break;
    case PlatShow::Restore: g_Visible = true; g_Minimized = false; break;
    }
    if (g_Driver && g_Driver->ShowWindow) g_Driver->ShowWindow(how);
}

void PlatSetMainWindowTitle(const char* titleCp932)
{
    std::string title = titleCp932 ? titleCp932 : "";
    {
        std::lock_guard<std::mutex> t(g_TitleLock);
        g_Title = title;
    }
    if (g_Exists && g_Driver && g_Driver->SetTitle) g_Driver->SetTitle(Utf8FromCp932(title).c_str());
}

std::string PlatMainWindowTitle()
{
    std::lock_guard<std::mutex> t(g_TitleLock);
    return g_Title;
}

void PlatPostMessage(u32 message, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (g_LoopClosed) return;
        PostLocked(message, wParam, lParam);
    }
    WakeMain();
}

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
            if (!g_Events.empty() || !g_Posted.empty() || !g_Sent.empty() || g_QuitPosted) return;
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
    if (msg.Message == kBoxRequest) return BoxOnMainThread(*reinterpret_cast<const BoxRequest*>(msg.LParam));
    if (msg.Message == kClipboardRequest) {
        ClipboardToDriver();
        return 0;
    }
    intptr_t r = g_Proc ? g_Proc(msg.Message, msg.WParam, msg.LParam)
                        : PlatDefWindowProc(msg.Message, msg.WParam, msg.LParam);
    if (msg.Message == WM_CLOSE) AutoplayNoteClose();
    return r;
}

intptr_t PlatDefWindowProc(u32 message, uintptr_t, intptr_t)
{
    if (message == WM_CLOSE) PlatDestroyMainWindow();
    return 0;
}

void PlatInjectEvent(const PlatEvent& event)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Events.push_back(event);
    }
    WakeMain();
}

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
    if (!g_Driver || !g_Driver->SetClipboard) return;
    // The system clipboard belongs to the main thread; a request from another
    // thread is posted, and the main thread hands over the latest text.
    if (PlatOnMainThread()) ClipboardToDriver();
    else if (g_Exists) PlatPostMessage(kClipboardRequest, 0, 0);
}

std::string PlatClipboardText()
{
    std::lock_guard<std::mutex> c(g_ClipboardLock);
    return g_Clipboard;
}

void PlatClientSize(i32* width, i32* height)
{
    *width = g_ClientW;
    *height = g_ClientH;
}

int PlatMessageBox(const char* textCp932, const char* captionCp932, PlatBoxKind kind, int defaultAnswer)
{
    BoxRequest r{textCp932 ? textCp932 : "", captionCp932 ? captionCp932 : "", kind, defaultAnswer};
    if (PlatOnMainThread() || !g_Exists) return BoxOnMainThread(r);
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (g_LoopClosed) return defaultAnswer;
    }
    return static_cast<int>(PlatSendMessage(kBoxRequest, 0, reinterpret_cast<intptr_t>(&r)));
}
