// The compositor: the screen and its frame handshake.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

struct Compositor {
    u32 ScreenW = 0, ScreenH = 0;
    // Set by the paint pass when it has composed and shown a frame; read and
    // cleared by the window procedure and the paint thread.
    std::atomic<u8> FrameComposed{0};
};

extern Compositor TheCompositor;

// Sets up the screen buffers for the game size; false when they cannot be
// allocated.
bool CompositorSetup(u32 width, u32 height);
