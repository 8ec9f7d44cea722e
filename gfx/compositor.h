// The compositor: the screen, its frame handshake, and what the presenters
// and the window read of it.
#pragma once
#include <atomic>
#include <vector>

#include "../platform/plat_types.h"

// A game-size 24-bit picture: rows of blue, green, red, bottom-up, each row
// padded to a multiple of 4 bytes.
struct ScreenBuffer {
    u32 Width = 0, Height = 0, Stride = 0;
    std::vector<u8> Pixels;
};

struct Compositor {
    u32 ScreenW = 0, ScreenH = 0;
    // The composed screen the presenters show (written under RenderLock and
    // PaintLock by the paint pass; read under PaintLock when presenting).
    ScreenBuffer BackBuffer;
    // Set by the paint pass when it has composed and shown a frame; read and
    // cleared by the window procedure, the paint thread and the watcher.
    std::atomic<u8> FrameComposed{0};
    // The frame handshake: drawing commands open a batch (FrameOpen 1,
    // FrameCommit 0), the commits close it, the frame clock requests frames
    // (FrameTick), effect threads mark changes (FrameDirty); the paint pass
    // clears them. The script threads run a process on while a batch is open.
    std::atomic<u8> FrameOpen{0}, FrameTick{0}, FrameCommit{0}, FrameDirty{0};
    // While set, the paint pass does nothing (UI thread).
    std::atomic<u8> DispLockFlag{0};
    // Whole-screen shake offset in game pixels (the shake thread).
    std::atomic<i32> ScreenShakeOffset[2] = {};
    // Background colour of empty screen areas, blue, green, red, and whether
    // the window's background is the back buffer as a pattern (UI thread and
    // the script's SetColorBG, under RenderLock).
    std::atomic<u32> BgColor{0};
    std::atomic<u8> BgBrushPattern{0};
    // The area to repaint since the last frame (under RenderLock).
    Rect PendingDirtyRect;
};

extern Compositor TheCompositor;

// Sets up the screen buffers for the game size and fills them with the
// background colour; false when they cannot be allocated.
bool CompositorSetup(u32 width, u32 height);

// BgColor's blue, green and red bytes.
inline void BgColorBytes(u8 out[3])
{
    u32 c = TheCompositor.BgColor.load();
    out[0] = static_cast<u8>(c);
    out[1] = static_cast<u8>(c >> 8);
    out[2] = static_cast<u8>(c >> 16);
}

// Shows or hides the message-window layers for a new hiding state (1
// hidden, 2 shown) and waits for the paint pass to take the frame. Called
// by the input thread holding InputLock, RenderLock not held.
void MsgWndToggleLayers(u8 hideState);
