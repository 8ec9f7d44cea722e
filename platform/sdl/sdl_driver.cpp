// The SDL backend: a real window, its events and real message boxes.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "../plat_driver.h"

namespace {

SDL_Window* g_Window = nullptr;
Uint32 g_WakeEvent = 0;

bool SdlInit()
{
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    g_WakeEvent = SDL_RegisterEvents(1);
    return true;
}

bool SdlCreateWindow(const char* title, i32 x, i32 y, i32 width, i32 height)
{
    g_Window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_HIDDEN);
    return g_Window != nullptr;
}

void SdlDestroyWindow()
{
    if (g_Window) SDL_DestroyWindow(g_Window);
    g_Window = nullptr;
}

void SdlShowWindow(PlatShow how)
{
    if (!g_Window) return;
    switch (how) {
    case PlatShow::Hide: SDL_HideWindow(g_Window); break;
    case PlatShow::Show: SDL_ShowWindow(g_Window); break;
    case PlatShow::Minimize: SDL_MinimizeWindow(g_Window); break;
    case PlatShow::Restore: SDL_ShowWindow(g_Window); SDL_RestoreWindow(g_Window); break;
    }
}

void SdlSetTitle(const char* title)
{
    if (g_Window) SDL_SetWindowTitle(g_Window, title);
}

void Deliver(const SDL_Event& s)
{
    PlatEvent e;
    switch (s.type) {
    case SDL_QUIT: e.Kind = PlatEventKind::CloseRequest; break;
    case SDL_WINDOWEVENT:
        switch (s.window.event) {
        case SDL_WINDOWEVENT_CLOSE: e.Kind = PlatEventKind::CloseRequest; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: e.Kind = PlatEventKind::FocusGained; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: e.Kind = PlatEventKind::FocusLost; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            e.Kind = PlatEventKind::Resized;
            e.X = s.window.data1;
            e.Y = s.window.data2;
            break;
        case SDL_WINDOWEVENT_MINIMIZED: e.Kind = PlatEventKind::Minimized; break;
        case SDL_WINDOWEVENT_RESTORED: e.Kind = PlatEventKind::Restored; break;
        case SDL_WINDOWEVENT_EXPOSED: e.Kind = PlatEventKind::Exposed; break;
        default: return;
        }
        break;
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
        e.X = s.button.x;
        e.Y = s.button.y;
        break;
    case SDL_MOUSEMOTION:
        e.Kind = PlatEventKind::MouseMove;
        e.X = s.motion.x;
        e.Y = s.motion.y;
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
    default: return;
    }
    PlatInjectEvent(e);
}

void SdlPumpEvents()
{
    SDL_Event s;
    while (SDL_PollEvent(&s)) Deliver(s);
}

void SdlWaitEvents(u32 timeoutMs)
{
    SDL_Event s;
    if (SDL_WaitEventTimeout(&s, static_cast<int>(timeoutMs))) Deliver(s);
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
    int hit = defaultAnswer;
    if (SDL_ShowMessageBox(&data, &hit) != 0 || hit < 0) return defaultAnswer;
    return hit;
}

void SdlShutdown() { SDL_Quit(); }

void SdlSetClipboard(const char* text) { SDL_SetClipboardText(text); }

const PlatVideoDriver kSdl = {
    "sdl",         SdlInit,       SdlCreateWindow, SdlDestroyWindow, SdlShowWindow, SdlSetTitle,   SdlPumpEvents,
    SdlWaitEvents, SdlWake,       SdlMessageBox,   SdlShutdown,      SdlSetClipboard,
};

} // namespace

const PlatVideoDriver* PlatSdlDriver() { return &kSdl; }
