// Compositor set-up.
#include "compositor.h"

bool CompositorSetup(u32 width, u32 height)
{
    TheCompositor.ScreenW = width;
    TheCompositor.ScreenH = height;
    return width > 0 && height > 0;
}
