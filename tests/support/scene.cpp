// Scene fixtures for the compositor.
#include "scene.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "effects/effects.h"
#include "gfx/paint.h"
#include "gfx/paint_bands.h"
#include "base/config.h"
#include "app/display_mode.h"

TestScene::TestScene(const SceneConfig& c) : Window(c.W, c.H, c.DirectX)
{
    // VANU_TEST_PAINT_BANDS=n: the frames of every scene are composed in n
    // bands of any size (ctest runs the paint tests so with four).
    if (const char* bands = std::getenv("VANU_TEST_PAINT_BANDS")) {
        // The text goes through atoi, so "4" gives four bands and a text that is not a number
        // gives 0.
        PaintBands = u32(std::atoi(bands));
        BandMinPixels = 1;
    }
    // The Window member is built before this body and puts a default record into SysConfig. The
    // scene's sizes therefore have to be written here, after it and before the compositor is set
    // up.
    SysConfig.ObjKazu = c.Layers;
    SysConfig.ObjStockB = c.MsgStart;
    SysConfig.ObjStockC = c.MsgEnd;
    SysConfig.MskKazu = c.Masks;
    SysConfig.CgbKazu = c.CgSlots;
    SetBgColor(u8(c.Bg >> 16), u8(c.Bg >> 8), u8(c.Bg));
    EXPECT_TRUE(CompositorSetup(c.W, c.H));
    // The set-up's own pass waits for the frame interval: it is taken here.
    Paint();
    Window.Pump();
}

TestScene::~TestScene()
{
    // Messages still queued are dispatched while the compositor exists; the window itself goes
    // only after this body, when the members are destroyed.
    Window.Pump();
    CompositorFree();
    ScreenEffectDone = 0;
}

ObjHalf& TestScene::Put(u32 layer, int half, u16 w, u16 h, u32 colour, i32 x, i32 y, const LevelAt& mask)
{
    CsHold render(RenderLock);
    ObjLayer& l = Layer(layer);
    ObjHalf& s = l.Half[half];
    ObjLayerHalfReset(&s);
    MakeCg(&s.Cg, w, h, [colour](u32, u32) { return colour; }, mask);
    s.SrcRect = Rect{0, 0, w, h};
    // Right and bottom are exclusive: a 16x8 picture at (10, 5) covers (10, 5) to (26, 13). The
    // size equals SrcRect's, which is what keeps the drawing unscaled.
    s.DestRect = Rect{x, y, x + w, y + h};
    l.Dirty = 1;
    return s;
}

void TestScene::Show(u32 layer, bool on)
{
    CsHold render(RenderLock);
    Layer(layer).ShownNext = on ? 1 : 0;
    Layer(layer).Dirty = 1;
}

void TestScene::Commit()
{
    CsHold render(RenderLock);
    Compositor& c = TheCompositor;
    c.TopLayer = 0;
    for (u32 i = 0; i < c.LayerCount; ++i) {
        ObjLayer& l = c.LayerArray[i];
        if (l.ShownNext != l.Shown) {
            l.ShownBefore = l.Shown;
            l.Shown = l.ShownNext;
        }
        // A layer that was just hidden still counts through ShownBefore: with layers 2 and 5
        // shown, hiding 5 leaves TopLayer at 5.
        if (l.Shown || l.ShownBefore) c.TopLayer = i;
    }
    OpenEffectGate();
    UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
}

bool TestScene::Paint()
{
    ExpirePaintClock();
    return PaintFrame() == PaintResult::Painted;
}

bool TestScene::Frame()
{
    Commit();
    return Paint();
}

u32 TestScene::At(i32 x, i32 y) const
{
    CsHold render(RenderLock);
    return PixelAt(*TheCompositor.BackBufferCg, u32(x), u32(y));
}

u32 Toward(u32 from, u32 to, u32 alpha)
{
    u32 out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        i32 d = i32((from >> shift) & 0xFF), t = i32((to >> shift) & 0xFF);
        // Each channel moves by its own difference: from 0 to 255 with alpha 128 gives 255 * 128
        // >> 8 = 127.
        out |= u32(u8(d + ((t - d) * i32(alpha) >> 8))) << shift;
    }
    // The shift alone would stop short of the target (255 * 255 >> 8 is 254), so full alpha
    // returns it exactly.
    return alpha >= 255 ? to : out;
}
