// The pointer's place read from the X server, for when it is outside the
// window: SDL's own reading of it off the screen is a copy kept from the
// device's raw motion, which a pointer moved by the X test tools or warped
// never refreshes.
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
