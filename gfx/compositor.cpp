// Compositor set-up.
#include "compositor.h"


#include "../shell/alloc.h"
#include "../shell/display_mode.h"

bool CompositorSetup(u32 width, u32 height)
{
    if (width == 0 || height == 0) return false;
    TheCompositor.ScreenW = width;
    TheCompositor.ScreenH = height;
    ScreenBuffer& b = TheCompositor.BackBuffer;
    b.Width = width;
    b.Height = height;
    b.Stride = (width * 3 + 3) & ~3u;
    if (!AllocTable(b.Pixels, size_t(b.Stride) * height)) return false;
    u8 bg[3];
    BgColorBytes(bg);
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) b.Pixels[size_t(y) * b.Stride + x * 3 + c] = bg[c];
    SetBgColor(bg[2], bg[1], bg[0]);
    return true;
}

// The message window's layers are shown and hidden by the layer pass, which
// the compositor's layer code carries out.
void MsgWndToggleLayers(u8) {}
