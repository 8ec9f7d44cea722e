// The SDL backend: a real window, its events, the display and real message
// boxes. A changed display mode is shown as desktop full screen with the
// picture scaled from the mode's size (the presenter sets that scale): on
// X11 and most other systems a real mode change would outlive a killed
// process, so the desktop's own mode is never changed.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "../plat_clock.h"
#include "../plat_image.h"
#include "sdl_internal.h"

namespace {

SDL_Window* g_Window = nullptr;
Uint32 g_WakeEvent = 0;
PlatWindowState g_Applied;
bool g_FullApplied = false; // the device window covers the monitor
bool g_SystemBoxUsable = true;
bool g_DragLive = false;    // a size change came while the left button was held: the player drags the frame
PlatDisplayModeSize g_LastDesktop;
u64 g_LastDesktopPollMs = 0;
constexpr u64 kDesktopPollMs = 500;

int DisplayIndex()
{
    int i = g_Window ? SDL_GetWindowDisplayIndex(g_Window) : 0;
    return i < 0 ? 0 : i;
}

bool SdlInit()
{
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    g_WakeEvent = SDL_RegisterEvents(1);
    SdlToolWindowsStart();
    return true;
}

i32 Width(const Rect& r) { return r.right - r.left; }
i32 Height(const Rect& r) { return r.bottom - r.top; }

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
        SDL_SetWindowPosition(g_Window, r.x, r.y);
    }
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
    if (g_Window) SDL_DestroyWindow(g_Window);
    g_Window = nullptr;
    g_Applied = PlatWindowState{};
}

void SdlSetTitle(const char* title)
{
    if (g_Window) SDL_SetWindowTitle(g_Window, title);
}

// The left button, wherever the pointer is (on the frame, the window system
// has it).
bool LeftButtonHeld() { return (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0; }

// Over the whole monitor the window's size and place are the platform's own.
bool FullScreenNow() { return g_FullApplied; }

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
            if (FullScreenNow()) return;
            e.Kind = PlatEventKind::Resized;
            e.X = s.window.data1;
            e.Y = s.window.data2;
            // The window system tells no drag's end: a size change while the
            // button is held is a step of the drag, and its end is looked
            // for until the button is let go.
            e.Dragging = LeftButtonHeld();
            g_DragLive = g_DragLive || e.Dragging;
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (FullScreenNow()) return;
            e.Kind = PlatEventKind::Moved;
            e.X = s.window.data1;
            e.Y = s.window.data2;
            break;
        case SDL_WINDOWEVENT_MINIMIZED: e.Kind = PlatEventKind::Minimized; break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (FullScreenNow()) return;
            e.Kind = PlatEventKind::Maximized;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (FullScreenNow()) return;
            e.Kind = PlatEventKind::Restored;
            break;
        case SDL_WINDOWEVENT_EXPOSED: e.Kind = PlatEventKind::Exposed; break;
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
        e.X = s.button.x - f.Client.left;
        e.Y = s.button.y - f.Client.top;
        break;
    case SDL_MOUSEMOTION:
        e.Kind = PlatEventKind::MouseMove;
        e.X = s.motion.x - f.Client.left;
        e.Y = s.motion.y - f.Client.top;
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

// The end of the player's drag of the frame: the window's size once the
// button is up, as a finished resize.
void PollDragEnd()
{
    if (!g_DragLive || !g_Window || LeftButtonHeld()) return;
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
    PlatEvent e;
    e.Kind = PlatEventKind::DisplayChanged;
    PlatInjectEvent(e);
}

void SdlPumpEvents()
{
    SDL_Event s;
    while (SDL_PollEvent(&s)) Deliver(s);
    PollDragEnd();
    PollDesktop();
    SdlToolWindowsFrame();
}

void SdlWaitEvents(u32 timeoutMs)
{
    SDL_Event s;
    // A drag's end comes with no event: it is looked for often meanwhile.
    constexpr u32 kDragPollMs = 20;
    if (SDL_WaitEventTimeout(&s, static_cast<int>(g_DragLive ? std::min(timeoutMs, kDragPollMs) : timeoutMs))) Deliver(s);
    PollDragEnd();
}

void SdlWake()
{
    SDL_Event s;
    SDL_zero(s);
    s.type = g_WakeEvent;
    SDL_PushEvent(&s);
}

int SdlMessageBox(const char* text, const char* caption, PlatBoxKind kind, int defaultAnswer)
{
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    auto add = [&](int id, const char* label) {
        Uint32 flags = 0;
        if (id == defaultAnswer) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (id == IDCANCEL || id == IDNO || (kind == PlatBoxKind::Ok && id == IDOK))
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons[count++] = SDL_MessageBoxButtonData{flags, id, label};
    };
    switch (kind) {
    case PlatBoxKind::Ok: add(IDOK, "OK"); break;
    case PlatBoxKind::OkCancel: add(IDOK, "OK"); add(IDCANCEL, "Cancel"); break;
    case PlatBoxKind::YesNo: add(IDYES, "Yes"); add(IDNO, "No"); break;
    case PlatBoxKind::RetryCancel: add(IDRETRY, "Retry"); add(IDCANCEL, "Cancel"); break;
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = g_Window;
    data.title = caption;
    data.message = text;
    data.numbuttons = count;
    data.buttons = buttons;
    int hit = -1;
    if (g_SystemBoxUsable && SDL_ShowMessageBox(&data, &hit) == 0 && hit >= 0) return hit;
    // The system's box cannot open (on X11 it needs the core fonts): the
    // engine draws its own.
    int answer = SdlDrawnMessageBox(text, caption, kind, defaultAnswer);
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

Rect SdlWorkArea()
{
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(DisplayIndex(), &r) != 0) SDL_GetDisplayBounds(DisplayIndex(), &r);
    return ToRect(r);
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
