// What only the X server tells: the pointer's place, for when no motion
// reports it (outside the window, or the window moved under it): SDL's own
// reading of it off the screen is a copy kept from the device's raw motion,
// which a pointer moved by the X test tools or warped never refreshes; and
// whether a window manager runs, which no SDL call tells.
// The engine's headers come first: the X headers' macros (None and the
// like) would clash with its names.
#include "sdl_internal.h"

#include <SDL_syswm.h>

#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

bool SdlPointerInWindow(SDL_Window* window, int* x, int* y)
{
    if (!window) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0;
        unsigned int mask = 0;
        // False when the pointer is on another screen of the display.
        return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, x, y,
                             &mask) != 0;
    }
#endif
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window, &wx, &wy);
    *x = gx - wx;
    *y = gy - wy;
    return true;
}

bool SdlKeyDownNow(i32 scancode, bool* known)
{
    *known = false;
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    KeySym sym = XStringToKeysym(SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)));
    if (sym == NoSymbol) return false;
    // A connection of its own: the question may come from any thread, and
    // the answer is the server's, whichever client has the keyboard.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    KeyCode code = XKeysymToKeycode(display, sym);
    char keys[32] = {};
    bool read = code != 0 && XQueryKeymap(display, keys) != 0;
    XCloseDisplay(display);
    if (!read) return false;
    *known = true;
    return (keys[code / 8] & (1 << (code % 8))) != 0;
#else
    (void)scancode;
    return false;
#endif
}

bool SdlWindowManagerRuns()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_Window* window = SdlWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* d = info.info.x11.display;
        // A manager names its check window on the root (the EWMH way).
        Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == 0) return false;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool named = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                                        &count, &after, &data) == Success &&
                     count == 1;
        if (data) XFree(data);
        return named;
    }
#endif
    return true;
}
