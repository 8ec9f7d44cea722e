// The compositor: the screen and its frame handshake.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

struct Compositor {
    u32 ScreenW = 0, ScreenH = 0;
    // Set by the paint pass when it has composed and shown a frame; read and
    // cleared by the window procedure and the paint thread.
    std::atomic<u8> FrameComposed{0};
    // The frame handshake: drawing commands open a batch (FrameOpen 1,
    // FrameCommit 0), the commits close it, the frame clock requests frames
    // (FrameTick), effect threads mark changes (FrameDirty); the paint pass
    // clears them. The script threads run a process on while a batch is open.
    std::atomic<u8> FrameOpen{0}, FrameTick{0}, FrameCommit{0}, FrameDirty{0};
};

extern Compositor TheCompositor;

// Sets up the screen buffers for the game size; false when they cannot be
// allocated.
bool CompositorSetup(u32 width, u32 height);
