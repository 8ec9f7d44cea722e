// What only the X server tells: the pointer's place, for when no motion
// reports it (outside the window, or the window moved under it): SDL's own
// reading of it off the screen is a copy kept from the device's raw motion,
// which a pointer moved by the X test tools or warped never refreshes; and
// whether a window manager runs, which no SDL call tells.
// The engine's headers come first: the X headers' macros (None and the
// like) would clash with its names.
#include "sdl_internal.h"

#include <SDL_syswm.h>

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
