// The SDL backend: a real window, its events, the display and real message
// boxes. A changed display mode is shown as desktop full screen with the
// picture scaled from the mode's size (the presenter sets that scale): on
// X11 and most other systems a real mode change would outlive a killed
// process, so the desktop's own mode is never changed.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "../plat_clock.h"
#include "../plat_image.h"
#include "sdl_internal.h"

std::mutex& SdlWindowLifeLock()
{
    static std::mutex lock;
    return lock;
}

void SdlDestroyDeviceWindow(SDL_Window* window)
{
    if (!window) return;
    std::lock_guard<std::mutex> hold(SdlWindowLifeLock());
    SDL_DestroyWindow(window);
}

namespace {

SDL_Window* g_Window = nullptr;
Uint32 g_WakeEvent = 0;
PlatWindowState g_Applied;
bool g_FullApplied = false; // the device window covers the monitor
bool g_SystemBoxUsable = true;
bool g_DragLive = false;    // a size change came while a button was held: the player drags the frame
// A place waiting for the window manager's frame. SDL places the client by
// the frame it knows, which is stale just after the frame was added or taken
// away, and a manager may place a window it has just framed by its own rule:
// the window is moved once the new frame is known, and moved again by the
// difference while it does not stand where it was asked to.
// A frame SDL learns of only after the place was sent (a maximised frame
// taken back) placed the window by the old frame: the place is sent again as
// it was, not moved by that difference.
struct PendingPlace {
    bool Due = false;
    bool Framed = false;
    bool Sent = false;
    i32 X = 0, Y = 0;       // the client's place asked for
    i32 OffX = 0, OffY = 0; // what the manager has been seen to add
    i32 SentLeft = 0, SentTop = 0; // the frame SDL knew when the place was sent
    u32 Tries = 0;
    u64 SentMs = 0;
    u64 UntilMs = 0; // the manager may never tell a frame
};
PendingPlace g_Place;
constexpr u64 kFrameNoticeBoundMs = 1500; // the whole wait for the frame and the place
constexpr u64 kPlaceSettleMs = 120;       // the manager's time to carry out one move
constexpr u32 kPlaceTries = 3;
PlatDisplayModeSize g_LastDesktop;
u64 g_LastDesktopPollMs = 0;
constexpr u64 kDesktopPollMs = 500;
// The pointer's place as the engine was last told it (client point). No
// motion comes while the pointer is outside the window (SDL's last one lies
// on the window's edge), nor when the window moves under a still pointer,
// and a press then carries SDL's last motion's point: the pointer is read
// off the X server now and then while it is outside, and for a while after
// every move or size change of the window, and a press takes the point read
// until SDL reports a motion of its own.
bool g_PointerOutside = false;
bool g_HavePointer = false;
bool g_PointerRead = false; // g_Pointer was read off the server after SDL's last motion
Point g_Pointer;
u64 g_PointerRecheckUntilMs = 0;
constexpr u32 kPointerPollMs = 10;
constexpr u64 kPointerRecheckMs = 1000; // a manager carries out a move well within this

int DisplayIndex()
{
    int i = g_Window ? SDL_GetWindowDisplayIndex(g_Window) : 0;
    return i < 0 ? 0 : i;
}

Rect SdlWorkArea();

bool SdlInit()
{
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    g_WakeEvent = SDL_RegisterEvents(1);
    SdlToolWindowsStart();
    SdlWorkArea(); // the boxes' area from the start
    return true;
}

i32 Width(const Rect& r) { return r.right - r.left; }
i32 Height(const Rect& r) { return r.bottom - r.top; }

// The frame SDL knows round the window now, and whether there is one.
void KnownFrame(int* left, int* top)
{
    int bottom = 0, right = 0;
    *left = *top = 0;
    if (SDL_GetWindowBordersSize(g_Window, top, left, &bottom, &right) != 0) *left = *top = 0;
}

bool FrameKnown()
{
    int left = 0, top = 0;
    KnownFrame(&left, &top);
    return top > 0 || left > 0;
}

void Inject(PlatEventKind kind, i32 x, i32 y);

void RecheckPointer() { g_PointerRecheckUntilMs = PlatRealMs() + kPointerRecheckMs; }

void SendPlace(i32 x, i32 y)
{
    g_Place.SentMs = PlatRealMs();
    KnownFrame(&g_Place.SentLeft, &g_Place.SentTop);
    SDL_SetWindowPosition(g_Window, x, y);
    RecheckPointer();
}

// Sizes are told while the place is waited for; the one SDL has in the end
// is told once more, so that none folded into the wait is lost.
void TellFinalSize()
{
    Uint32 flags = SDL_GetWindowFlags(g_Window);
    if (g_FullApplied || (flags & SDL_WINDOW_MINIMIZED)) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(g_Window, &w, &h);
    PlatWindowState s = PlatCurrentWindowState();
    if (w == Width(s.Client) && h == Height(s.Client)) return;
    Inject(PlatEventKind::Resized, w, h);
}

// Moves the window to its waiting place once the frame SDL knows is the
// one asked for (or the manager has had its time to tell it), and again by
// the difference while the manager leaves it elsewhere.
void PlaceWhenFramed()
{
    if (!g_Place.Due || !g_Window) return;
    SDL_PumpEvents();
    u64 now = PlatRealMs();
    bool late = now >= g_Place.UntilMs;
    if (!g_Place.Sent) {
        if (FrameKnown() != g_Place.Framed && !late) return;
        g_Place.Sent = true;
        SendPlace(g_Place.X, g_Place.Y);
        return;
    }
    if (now - g_Place.SentMs < kPlaceSettleMs && !late) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(g_Window, &x, &y);
    if ((x != g_Place.X || y != g_Place.Y) && !late && g_Place.Tries < kPlaceTries) {
        ++g_Place.Tries;
        int left = 0, top = 0;
        KnownFrame(&left, &top);
        if (left == g_Place.SentLeft && top == g_Place.SentTop) {
            g_Place.OffX += g_Place.X - x;
            g_Place.OffY += g_Place.Y - y;
        }
        SendPlace(g_Place.X + g_Place.OffX, g_Place.Y + g_Place.OffY);
        return;
    }
    g_Place.Due = false;
    // Where the manager has it in the end is where the window is.
    if (x != g_Place.X || y != g_Place.Y) Inject(PlatEventKind::Moved, x, y);
    TellFinalSize();
    RecheckPointer();
}

// Full screen, with or without a display mode, is a frameless window over
// the whole monitor, as a maximised popup window is; the window system needs
// no full-screen support of its own for it.
void SdlApplyWindow(const PlatWindowState& s)
{
    if (!g_Window) return;
    Uint32 flags = SDL_GetWindowFlags(g_Window);
    SdlWindowSteps steps =
        SdlPlanWindow(s, g_Applied, (flags & SDL_WINDOW_MINIMIZED) != 0, (flags & SDL_WINDOW_MAXIMIZED) != 0);
    if (steps.LeaveAlone) {
        // The window system has minimised or maximised the window; the
        // engine hears of it next and keeps it so.
        if (s.Topmost != g_Applied.Topmost) SDL_SetWindowAlwaysOnTop(g_Window, s.Topmost ? SDL_TRUE : SDL_FALSE);
        g_Applied.Topmost = s.Topmost;
        return;
    }
    if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(g_Window, 0);
    if (steps.Restore) SDL_RestoreWindow(g_Window);
    if (steps.Frame) {
        SDL_SetWindowBordered(g_Window, steps.Bordered ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(g_Window, steps.Resizable ? SDL_TRUE : SDL_FALSE);
    }
    if (steps.Place) {
        SDL_Rect r{s.Client.left, s.Client.top, std::max(1, Width(s.Client)), std::max(1, Height(s.Client))};
        if (steps.Full) SDL_GetDisplayBounds(DisplayIndex(), &r);
        SDL_SetWindowSize(g_Window, r.w, r.h);
        // Without a window manager no frame ever comes; a window that was
        // maximised or minimised has the frame of that state until the
        // manager has taken it back.
        bool framed = steps.Bordered && SdlWindowManagerRuns();
        bool frameChanges = steps.Restore || g_Applied.ShowCmd != SW_SHOWNORMAL;
        if (framed != FrameKnown() || frameChanges || g_Place.Due) {
            g_Place = PendingPlace{};
            g_Place.Due = true;
            g_Place.Framed = framed;
            g_Place.X = r.x;
            g_Place.Y = r.y;
            g_Place.UntilMs = PlatRealMs() + kFrameNoticeBoundMs;
            PlaceWhenFramed();
        } else {
            SDL_SetWindowPosition(g_Window, r.x, r.y);
        }
        RecheckPointer();
    }
    if (steps.Maximize || steps.Restore) RecheckPointer();
    if (steps.Maximize) SDL_MaximizeWindow(g_Window);
    if (steps.Minimize) SDL_MinimizeWindow(g_Window);
    // A minimised window counts as not shown; showing it would restore it.
    bool staysMinimized = (flags & SDL_WINDOW_MINIMIZED) && !steps.Restore;
    if (s.Visible && !(flags & SDL_WINDOW_SHOWN) && !staysMinimized) SDL_ShowWindow(g_Window);
    if (!s.Visible && (flags & SDL_WINDOW_SHOWN)) SDL_HideWindow(g_Window);
    if (s.Topmost != g_Applied.Topmost) SDL_SetWindowAlwaysOnTop(g_Window, s.Topmost ? SDL_TRUE : SDL_FALSE);
    g_Applied = s;
    g_FullApplied = steps.Full;
}

bool SdlCreateWindow(const char* title, const PlatWindowState& s)
{
    g_Window = SDL_CreateWindow(title, s.Client.left, s.Client.top, std::max(1, Width(s.Client)),
                                std::max(1, Height(s.Client)), SDL_WINDOW_HIDDEN);
    if (!g_Window) return false;
    g_LastDesktop = PlatDisplayModeSize{};
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(DisplayIndex(), &dm) == 0) g_LastDesktop = PlatDisplayModeSize{dm.w, dm.h};
    SdlApplyWindow(s);
    return true;
}

void SdlDestroyWindow()
{
    SdlPresentShutdown();
    SdlDestroyDeviceWindow(g_Window);
    g_Window = nullptr;
    g_Applied = PlatWindowState{};
    g_PointerOutside = false;
    g_HavePointer = g_PointerRead = false;
    g_PointerRecheckUntilMs = 0;
    g_Place = PendingPlace{};
}

void SdlSetTitle(const char* title)
{
    if (g_Window) SDL_SetWindowTitle(g_Window, title);
}

// Any button, wherever the pointer is (on the frame, the window system has
// it; a window manager moves and sizes with whichever button it binds).
bool ButtonHeld()
{
    constexpr Uint32 kAny = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK | SDL_BUTTON_X1MASK | SDL_BUTTON_X2MASK;
    return (SDL_GetGlobalMouseState(nullptr, nullptr) & kAny) != 0;
}

// The pointer's client point (negative or beyond the client's size when it
// is outside) read off the server now.
bool ReadPointer(Point* p)
{
    int x = 0, y = 0;
    if (!SdlPointerInWindow(g_Window, &x, &y)) return false;
    PlatPresentFrame f = PlatCurrentPresentFrame();
    // A display mode of its own: the renderer's logical coordinates, as the
    // motion events give them.
    SDL_Renderer* r = SDL_GetRenderer(g_Window);
    if (f.ScreenW > 0 && r) {
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(r, x, y, &lx, &ly);
        x = int(lx);
        y = int(ly);
    }
    *p = Point{x - f.Client.left, y - f.Client.top};
    return true;
}

// The pointer read off the server while it is outside the window or the
// window has just moved, as a motion to that point when it has changed.
void PollPointer()
{
    if (!g_Window || (!g_PointerOutside && PlatRealMs() >= g_PointerRecheckUntilMs)) return;
    // Motions and presses still on their way come first: the place read now
    // would be newer than theirs. The server sends every event it made before
    // it answers the reading, so those that came meanwhile are looked for too.
    auto mouseEventsWaiting = [] {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL) > 0;
    };
    if (mouseEventsWaiting()) return;
    Point p;
    if (!ReadPointer(&p) || mouseEventsWaiting()) return;
    if (g_HavePointer && p.x == g_Pointer.x && p.y == g_Pointer.y) return;
    g_HavePointer = true;
    g_PointerRead = true;
    g_Pointer = p;
    Inject(PlatEventKind::MouseMove, p.x, p.y);
}

bool PointerPolled() { return g_PointerOutside || PlatRealMs() < g_PointerRecheckUntilMs; }

// Over the whole monitor, and while the window waits for its place, the
// window's place is the platform's own; its size only over the monitor.
bool PlaceIsOwn() { return g_FullApplied || g_Place.Due; }

// The game window's input while a drawn box waits is not the game's.
bool IsInput(const SDL_Event& s)
{
    switch (s.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING: return true;
    default: return false;
    }
}

void Deliver(const SDL_Event& s)
{
    if (SdlToolWindowTakeEvent(s)) return;
    if (SdlDrawnBoxOpen() && IsInput(s)) return;
    PlatEvent e;
    PlatPresentFrame f = PlatCurrentPresentFrame();
    switch (s.type) {
    case SDL_QUIT: e.Kind = PlatEventKind::CloseRequest; break;
    case SDL_WINDOWEVENT:
        switch (s.window.event) {
        case SDL_WINDOWEVENT_CLOSE: e.Kind = PlatEventKind::CloseRequest; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: e.Kind = PlatEventKind::FocusGained; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: e.Kind = PlatEventKind::FocusLost; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            RecheckPointer();
            if (g_FullApplied) return;
            e.Kind = PlatEventKind::Resized;
            e.X = s.window.data1;
            e.Y = s.window.data2;
            // The window system tells no drag's end: a size change while the
            // button is held is a step of the drag, and its end is looked
            // for until the button is let go.
            e.Dragging = ButtonHeld();
            g_DragLive = g_DragLive || e.Dragging;
            break;
        case SDL_WINDOWEVENT_MOVED:
            RecheckPointer();
            if (PlaceIsOwn()) return;
            e.Kind = PlatEventKind::Moved;
            e.X = s.window.data1;
            e.Y = s.window.data2;
            break;
        case SDL_WINDOWEVENT_MINIMIZED: e.Kind = PlatEventKind::Minimized; break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            RecheckPointer();
            if (PlaceIsOwn()) return;
            e.Kind = PlatEventKind::Maximized;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            RecheckPointer();
            if (PlaceIsOwn()) return;
            e.Kind = PlatEventKind::Restored;
            break;
        case SDL_WINDOWEVENT_EXPOSED: e.Kind = PlatEventKind::Exposed; break;
        case SDL_WINDOWEVENT_LEAVE:
            g_PointerOutside = true;
            g_HavePointer = false;
            PollPointer();
            return;
        case SDL_WINDOWEVENT_ENTER: g_PointerOutside = false; return;
        default: return;
        }
        break;
    case SDL_DISPLAYEVENT: e.Kind = PlatEventKind::DisplayChanged; break;
    case SDL_AUDIODEVICEREMOVED:
        if (!s.adevice.iscapture && SdlAudioDeviceIs(s.adevice.which)) PlatAudioDeviceLost();
        return;
    case SDL_RENDER_DEVICE_RESET:
    case SDL_RENDER_TARGETS_RESET: e.Kind = PlatEventKind::RenderReset; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        e.Kind = s.type == SDL_KEYDOWN ? PlatEventKind::KeyDown : PlatEventKind::KeyUp;
        e.Scancode = s.key.keysym.scancode;
        e.Keycode = s.key.keysym.sym;
        e.Repeat = s.key.repeat != 0;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e.Kind = s.type == SDL_MOUSEBUTTONDOWN ? PlatEventKind::MouseDown : PlatEventKind::MouseUp;
        if (s.button.button == SDL_BUTTON_LEFT) e.Button = 1;
        else if (s.button.button == SDL_BUTTON_RIGHT) e.Button = 2;
        else if (s.button.button == SDL_BUTTON_MIDDLE) e.Button = 3;
        else return;
        e.Clicks = s.button.clicks;
        if (g_PointerRead) {
            e.X = g_Pointer.x;
            e.Y = g_Pointer.y;
        } else {
            e.X = s.button.x - f.Client.left;
            e.Y = s.button.y - f.Client.top;
        }
        break;
    case SDL_MOUSEMOTION:
        // Outside the window SDL holds the motion to its edge; the place
        // read off the screen stands instead.
        if (g_PointerOutside) return;
        e.Kind = PlatEventKind::MouseMove;
        e.X = s.motion.x - f.Client.left;
        e.Y = s.motion.y - f.Client.top;
        g_HavePointer = true;
        g_PointerRead = false;
        g_Pointer = Point{e.X, e.Y};
        break;
    case SDL_MOUSEWHEEL:
        if (s.wheel.y == 0) return;
        e.Kind = PlatEventKind::Wheel;
        e.Wheel = s.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -s.wheel.y : s.wheel.y;
        break;
    case SDL_TEXTINPUT:
        e.Kind = PlatEventKind::Text;
        std::memcpy(e.Text, s.text.text, std::min(sizeof e.Text - 1, std::strlen(s.text.text)));
        break;
    case SDL_TEXTEDITING:
        e.Kind = PlatEventKind::Composition;
        std::memcpy(e.Text, s.edit.text, std::min(sizeof e.Text - 1, std::strlen(s.edit.text)));
        break;
    default: return;
    }
    PlatInjectEvent(e);
}

void Inject(PlatEventKind kind, i32 x, i32 y)
{
    PlatEvent e;
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    PlatInjectEvent(e);
}

// The end of the player's drag of the frame: the window's size once the
// button is up, as a finished resize.
void PollDragEnd()
{
    if (!g_DragLive || !g_Window || ButtonHeld()) return;
    g_DragLive = false;
    PlatEvent e;
    e.Kind = PlatEventKind::Resized;
    SDL_GetWindowSize(g_Window, &e.X, &e.Y);
    PlatInjectEvent(e);
}

// SDL reports no change of the desktop's size; it is looked for now and then.
void PollDesktop()
{
    u64 now = PlatRealMs();
    if (!g_Window || now - g_LastDesktopPollMs < kDesktopPollMs) return;
    g_LastDesktopPollMs = now;
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(DisplayIndex(), &dm) != 0) return;
    if (dm.w == g_LastDesktop.Width && dm.h == g_LastDesktop.Height) return;
    g_LastDesktop = PlatDisplayModeSize{dm.w, dm.h};
    SdlWorkArea(); // the boxes' area follows
    PlatEvent e;
    e.Kind = PlatEventKind::DisplayChanged;
    PlatInjectEvent(e);
}

void SdlPumpEvents()
{
    SDL_Event s;
    while (SDL_PollEvent(&s)) Deliver(s);
    PlaceWhenFramed();
    PollDragEnd();
    PollPointer();
    PollDesktop();
    SdlToolWindowsFrame();
}

void SdlWaitEvents(u32 timeoutMs)
{
    SDL_Event s;
    // A drag's end comes with no event: it is looked for often meanwhile.
    constexpr u32 kDragPollMs = 20;
    bool poll = g_DragLive || g_Place.Due;
    u32 wait = poll ? std::min(timeoutMs, kDragPollMs) : timeoutMs;
    if (PointerPolled()) wait = std::min(wait, kPointerPollMs);
    if (SDL_WaitEventTimeout(&s, static_cast<int>(wait))) Deliver(s);
    PlaceWhenFramed();
    PollDragEnd();
    PollPointer();
}

void SdlWake()
{
    SDL_Event s;
    SDL_zero(s);
    s.type = g_WakeEvent;
    std::lock_guard<std::mutex> hold(SdlWindowLifeLock());
    SDL_PushEvent(&s);
}

Rect BoxArea();
// The face SDL's box draws with on X11 (the core fonts' 12-point face, as
// measured): 7 px an ASCII character, up to 17 a wider one, 15 a line.
constexpr SdlBoxFace kSystemBoxFace{7, 17, 15};

int SdlSystemBox(const char* text, const char* caption, PlatBoxKind kind, int defaultAnswer, u32 owner)
{
    if (!g_SystemBoxUsable) return 0;
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    int escape = PlatBoxEscapeAnswer(kind);
    auto add = [&](int id, const char* label) {
        Uint32 flags = 0;
        if (id == defaultAnswer) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (id == escape) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons[count++] = SDL_MessageBoxButtonData{flags, id, label};
    };
    switch (kind) {
    case PlatBoxKind::Ok: add(IDOK, "OK"); break;
    case PlatBoxKind::OkCancel: add(IDOK, "OK"); add(IDCANCEL, "Cancel"); break;
    case PlatBoxKind::YesNo: add(IDYES, "Yes"); add(IDNO, "No"); break;
    case PlatBoxKind::RetryCancel: add(IDRETRY, "Retry"); add(IDCANCEL, "Cancel"); break;
    }
    // The box's lines are the engine's to break: the system's box grows to
    // its longest line.
    std::string shown = SdlBoxText(text, BoxArea(), kSystemBoxFace);
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = g_Window;
    // Over a tool window that asked for it, kept until the box has closed.
    SDL_Window* tool = owner != kPlatOwnerGame && owner != kPlatOwnerDesktop ? SdlToolWindowHoldForBox(owner) : nullptr;
    if (tool) data.window = tool;
    data.title = caption;
    data.message = shown.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int hit = -1;
    int shownOk = SdlShowSystemBox(data, &hit);
    if (tool) SdlToolWindowReleaseFromBox(owner);
    if (shownOk != 0) return 0;
    // Closed by its own close button: the box's escape answer.
    return hit >= 0 ? hit : escape;
}

int SdlMessageBox(const char* text, const char* caption, PlatBoxKind kind, int defaultAnswer)
{
    int answer = SdlSystemBox(text, caption, kind, defaultAnswer, kPlatOwnerGame);
    if (answer != 0) return answer;
    // The system's box cannot open (on X11 it needs the core fonts): the
    // engine draws its own.
    answer = SdlDrawnMessageBox(text, caption, kind, defaultAnswer, kPlatOwnerGame);
    if (answer != 0) return answer;
    // Nothing can show a box: it is written where a player may read it.
    std::fprintf(stderr, "message: %s\n", text);
    return defaultAnswer;
}

SDL_Cursor* g_Cursor = nullptr; // the custom cursor in use, or null for the arrow

void SdlSetCursorImage(const PlatImage* image, Point hot)
{
    SDL_Cursor* made = nullptr;
    if (image && image->Width && image->Height && image->Alpha.size() == size_t(image->Width) * image->Height) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, int(image->Width), int(image->Height), 32,
                                                        SDL_PIXELFORMAT_BGRA32);
        if (s) {
            for (u32 y = 0; y < image->Height; ++y) {
                const u8* src = image->Bgr.data() + size_t(image->Height - 1 - y) * image->Stride;
                const u8* a = image->Alpha.data() + size_t(image->Height - 1 - y) * image->Width;
                u8* dst = static_cast<u8*>(s->pixels) + size_t(y) * s->pitch;
                for (u32 x = 0; x < image->Width; ++x) {
                    std::memcpy(dst + 4 * x, src + 3 * x, 3);
                    dst[4 * x + 3] = a[x];
                }
            }
            made = SDL_CreateColorCursor(s, hot.x, hot.y);
            SDL_FreeSurface(s);
        }
    }
    SDL_SetCursor(made ? made : SDL_GetDefaultCursor());
    if (g_Cursor) SDL_FreeCursor(g_Cursor);
    g_Cursor = made;
}

void SdlWarpMouse(i32 x, i32 y)
{
    if (!g_Window) return;
    PlatPresentFrame f = PlatCurrentPresentFrame();
    SDL_WarpMouseInWindow(g_Window, x + f.Client.left, y + f.Client.top);
}

void SdlShutdown()
{
    SdlToolWindowsStop();
    if (g_Cursor) SDL_FreeCursor(g_Cursor);
    g_Cursor = nullptr;
    SDL_Quit();
}

void SdlSetClipboard(const char* text) { SDL_SetClipboardText(text); }

bool SdlGetClipboard(std::string* text)
{
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    *text = t;
    SDL_free(t);
    return true;
}

PlatDisplayModeSize SdlDesktopMode()
{
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(DisplayIndex(), &dm) != 0) return PlatDisplayModeSize{};
    return PlatDisplayModeSize{dm.w, dm.h};
}

std::vector<PlatDisplayModeSize> SdlDisplayModes()
{
    std::vector<PlatDisplayModeSize> modes;
    int d = DisplayIndex();
    int n = SDL_GetNumDisplayModes(d);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode dm;
        if (SDL_GetDisplayMode(d, i, &dm) != 0) continue;
        bool seen = false;
        for (const PlatDisplayModeSize& m : modes) seen = seen || (m.Width == dm.w && m.Height == dm.h);
        if (!seen) modes.push_back(PlatDisplayModeSize{dm.w, dm.h});
    }
    return modes;
}

Rect ToRect(const SDL_Rect& r) { return Rect{r.x, r.y, r.x + r.w, r.y + r.h}; }

Rect SdlMonitorRect()
{
    SDL_Rect r{0, 0, 0, 0};
    SDL_GetDisplayBounds(DisplayIndex(), &r);
    return ToRect(r);
}

// The work area as last read, for the boxes of any thread.
std::mutex g_BoxAreaLock;
Rect g_BoxArea{0, 0, 1024, 768};

Rect SdlWorkArea()
{
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(DisplayIndex(), &r) != 0) SDL_GetDisplayBounds(DisplayIndex(), &r);
    if (r.w > 0 && r.h > 0) {
        std::lock_guard<std::mutex> hold(g_BoxAreaLock);
        g_BoxArea = ToRect(r);
    }
    return ToRect(r);
}

Rect BoxArea()
{
    std::lock_guard<std::mutex> hold(g_BoxAreaLock);
    return g_BoxArea;
}

void SdlSetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
void SdlCaptureMouse(bool capture) { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }
void SdlSetTextInput(bool on)
{
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

const PlatVideoDriver kSdl = {
    .Name = "sdl",
    .Init = SdlInit,
    .CreateWindow = SdlCreateWindow,
    .DestroyWindow = SdlDestroyWindow,
    .ApplyWindow = SdlApplyWindow,
    .SetTitle = SdlSetTitle,
    .PumpEvents = SdlPumpEvents,
    .WaitEvents = SdlWaitEvents,
    .Wake = SdlWake,
    .MessageBox = SdlMessageBox,
    .SystemBox = SdlSystemBox,
    .DrawnBox = SdlDrawnMessageBox,
    .KeyDownNow = SdlKeyDownNow,
    .Shutdown = SdlShutdown,
    .DesktopMode = SdlDesktopMode,
    .DisplayModes = SdlDisplayModes,
    .MonitorRect = SdlMonitorRect,
    .WorkArea = SdlWorkArea,
    .RendererCreate = SdlRendererCreate,
    .RendererDestroy = SdlRendererDestroy,
    .RendererUpload = SdlRendererUpload,
    .RendererPresent = SdlRendererPresent,
    .SetCursorVisible = SdlSetCursorVisible,
    .CaptureMouse = SdlCaptureMouse,
    .WarpMouse = SdlWarpMouse,
    .SetCursorImage = SdlSetCursorImage,
    .SetTextInput = SdlSetTextInput,
    .SetClipboard = SdlSetClipboard,
    .GetClipboard = SdlGetClipboard,
    .AudioOpen = SdlAudioOpen,
    .AudioClose = SdlAudioClose,
};

} // namespace

SDL_Window* SdlWindow() { return g_Window; }

void SdlPumpDeviceEvents(u32 waitMs)
{
    SdlWaitEvents(waitMs);
    SdlPumpEvents();
}

void SdlSetSystemBoxUsable(bool usable) { g_SystemBoxUsable = usable; }

const PlatVideoDriver* PlatSdlDriver() { return &kSdl; }

SdlWindowSteps SdlPlanWindow(const PlatWindowState& s, const PlatWindowState& applied, bool deviceMinimized,
                             bool deviceMaximized)
{
    SdlWindowSteps steps;
    bool wasMinimized = applied.ShowCmd == SW_SHOWMINIMIZED && applied.Visible;
    if (s.ShowCmd == SW_SHOWMINIMIZED) {
        // A minimised window keeps its frame, size and place for its
        // restore; it is minimised once, when the engine minimises it, and
        // stays so until the player restores it.
        steps.Minimize = s.Visible && !deviceMinimized && !wasMinimized;
        return steps;
    }
    if (deviceMinimized) {
        if (!wasMinimized) {
            steps.LeaveAlone = true;
            return steps;
        }
        steps.Restore = true;
    }
    steps.Full = s.Mode.Width > 0 || s.CoversMonitor;
    if (deviceMaximized && !steps.Full && s.ShowCmd == SW_SHOWNORMAL && applied.ShowCmd != SW_SHOWMAXIMIZED) {
        steps.LeaveAlone = true;
        return steps;
    }
    steps.Frame = true;
    steps.Bordered = !steps.Full && (s.Style & WS_CAPTION);
    steps.Resizable = !steps.Full && (s.Style & WS_THICKFRAME);
    if (!steps.Full && s.ShowCmd == SW_SHOWMAXIMIZED) {
        // Maximised through the window system's own state, so that its
        // frame offers the restore; it gives the size.
        steps.Maximize = !deviceMaximized;
        return steps;
    }
    steps.Restore = steps.Restore || deviceMaximized;
    steps.Place = true;
    return steps;
}
