// Scene fixtures for the compositor: a game screen on a test window with a
// layer array, CG buffers and masks; pictures of one colour (with a mask
// when asked) put straight into layer states; and the commit's part on the
// layer flags, which the frame commands otherwise do. Each takes
// RenderLock, so that a paint thread may run meanwhile.
#pragma once
#include <functional>

#include "gfx/compositor.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/test_window.h"

struct SceneConfig {
    u32 W = 32, H = 24;
    u32 Layers = 8;
    u32 MsgStart = 4, MsgEnd = 8; // the second layer range (message window)
    u32 Masks = 2;
    u32 CgSlots = 2;
    u32 Bg = 0x102030; // 0x00RRGGBB
    u8 DirectX = 1;
};

struct TestScene {
    explicit TestScene(const SceneConfig& config = SceneConfig());
    ~TestScene();
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    ObjLayer& Layer(u32 n) { return TheCompositor.LayerArray[n]; }
    // Gives a layer state an owned w x h picture of one colour drawn unscaled
    // at (x, y); mask: the mask byte of every pixel, or none.
    ObjHalf& Put(u32 layer, int half, u16 w, u16 h, u32 colour, i32 x, i32 y, const LevelAt& mask = nullptr);
    // Asks for the layer to be shown (or hidden) at the next commit.
    void Show(u32 layer, bool on = true);
    // The commit: ShownNext into Shown (ShownBefore keeps the old value),
    // TopLayer, the effect gate, FrameOpen and FrameCommit.
    void Commit();
    // One paint pass with the paint clock expired; false when it took no
    // frame.
    bool Paint();
    // Commit and Paint.
    bool Frame();
    // A pixel of the back buffer, 0x00RRGGBB.
    u32 At(i32 x, i32 y) const;
    MskBuffer& Mask(u32 slot) { return TheCompositor.MskTable[slot].Msk; }

    TestWindow Window;
};

// A pixel (0x00RRGGBB) moved toward a target by alpha, as the blends do it.
u32 Toward(u32 from, u32 to, u32 alpha);
