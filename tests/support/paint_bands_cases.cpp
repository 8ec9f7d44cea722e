/*
 * Builds small scenes that each drive one path of the paint pass, and composes any of them with a
 * chosen number of bands. A scene function places its pictures through PutVaried, sets the layer
 * or screen effect, and paints up to the frame of interest. ComposeInBands runs it on a fresh
 * TestScene, can then repaint a single area over changed pictures, and returns the back buffer's
 * bytes. Comparing those bytes for different band counts shows any pixel that depends on the
 * split. Because the compositor and the band settings are global, one scene must be finished
 * before the next is built.
 */
#include "tests/support/paint_bands_cases.h"

#include <cstring>

#include "effects/effects.h"
#include "gfx/compositor.h"
#include "gfx/paint.h"
#include "gfx/paint_bands.h"
#include "base/config.h"

namespace {

constexpr i32 kW = i32(kBandSceneW), kH = i32(kBandSceneH);

// Colours that differ in every pixel and channel, so that a pixel taken
// from the wrong place shows.
ColourAt Varied(u32 seed)
{
    // With seed 5, the pixel at (2, 3) has red 14 + 5 = 19, green 33 + 15 = 48 and blue 6 + 5 =
    // 11, which is 0x13300B.
    return [seed](u32 x, u32 y) { return ((x * 7 + seed) & 0xFF) << 16 | ((y * 11 + 3 * seed) & 0xFF) << 8 | ((x * y + seed) & 0xFF); };
}

LevelAt Soft()
{
    // A third of the levels are zero, on the diagonals where x and y leave the same remainder by
    // 3: (1, 1) sums to 60 and gives 0, while (1, 0) gives 37.
    return [](u32 x, u32 y) { return u8((x * 37 + y * 23) % 3 == 0 ? 0 : (x * 37 + y * 23) % 256); };
}

// Resets the half and gives it a picture drawn at its own size with its corner at (x, y). Callers
// change the returned half, for instance its opacity or its target, before their next Frame.
ObjHalf& PutVaried(TestScene& s, u32 layer, int half, u16 w, u16 h, i32 x, i32 y, u32 seed, bool masked)
{
    CsHold render(RenderLock);
    ObjLayer& l = s.Layer(layer);
    ObjHalf& st = l.Half[half];
    ObjLayerHalfReset(&st);
    // An empty LevelAt makes MakeCg leave out the mask altogether, which is not the same as a mask
    // of full levels.
    MakeCg(&st.Cg, w, h, Varied(seed), masked ? Soft() : LevelAt());
    st.SrcRect = Rect{0, 0, w, h};
    st.DestRect = Rect{x, y, x + w, y + h};
    l.Dirty = 1;
    return st;
}

void Background(TestScene& s) { PutVaried(s, 0, 0, u16(kW), u16(kH), 0, 0, 1, false); s.Show(0); }

void SetColour(ObjHalf& h, std::initializer_list<i16> c)
{
    // Fills from the first entry on; entries past the end of the list keep the values that the
    // reset gave them.
    size_t i = 0;
    for (i16 v : c) h.Colour[i++] = v;
}

void Opaque(TestScene& s)
{
    Background(s);
    PutVaried(s, 1, 0, 40, 30, 13, 9, 5, false);
    s.Show(1);
    s.Frame();
}

void WithOrigin(TestScene& s)
{
    Background(s);
    ObjHalf& h = PutVaried(s, 1, 0, 40, 30, 13, 9, 5, false);
    SetOrigin(&h.Cg, 3, 2);
    s.Show(1);
    s.Frame();
}

void MaskedOpacity(TestScene& s)
{
    Background(s);
    // Both pictures overhang the 64x48 screen: this one loses 7 columns on the left, the next
    // covers x 40 to 70 and y -3 to 41 and so loses 6 columns on the right and 3 rows at the top.
    PutVaried(s, 1, 0, 50, 40, -7, 5, 9, true).Opacity = 180;
    PutVaried(s, 2, 0, 30, 44, 40, -3, 2, true);
    s.Show(1);
    s.Show(2);
    s.Frame();
}

void Coloured(TestScene& s)
{
    Background(s);
    ObjHalf& h = PutVaried(s, 1, 0, 50, 40, 5, 5, 9, true);
    SetColour(h, {30, -20, 10, 5, -7, 0, 150, 80, 100});
    h.Opacity = 200;
    s.Show(1);
    s.Frame();
}

void Scaled(TestScene& s, u8 smooth, bool coloured, Rect dest, u16 w, u16 h)
{
    Background(s);
    ObjHalf& st = PutVaried(s, 1, 0, w, h, 0, 0, 4, true);
    // Replaces the same-size target from PutVaried, and this is what makes the layer scale: 20x15
    // into {3, 2, 61, 45} is stretched to 58x43.
    st.DestRect = dest;
    st.Smooth = smooth;
    st.Opacity = 220;
    if (coloured) SetColour(st, {-40, 0, 20, 0, 9, 0, 100, 130, 60});
    s.Show(1);
    s.Frame();
}

void NearestUp(TestScene& s) { Scaled(s, 0, false, Rect{3, 2, 61, 45}, 20, 15); }
// The target is 45x26 for a 64x48 source and starts 5 columns left of the screen, so the first
// source column drawn is not column 0.
void NearestDown(TestScene& s) { Scaled(s, 0, false, Rect{-5, 4, 40, 30}, 64, 48); }
void NearestColoured(TestScene& s) { Scaled(s, 0, true, Rect{3, 2, 61, 45}, 20, 15); }
// The target is 69 wide and overhangs the screen by 3 columns on the left and 2 on the right.
void SmoothUp(TestScene& s) { Scaled(s, 1, false, Rect{-3, 1, 66, 47}, 16, 12); }
void SmoothDown(TestScene& s) { Scaled(s, 1, false, Rect{10, 9, 41, 30}, 64, 48); }
void SmoothColoured(TestScene& s) { Scaled(s, 1, true, Rect{2, 3, 60, 44}, 16, 12); }

void RuleMask(TestScene& s)
{
    // The levels rise by 4 per column and 3 per row and wrap: (63, 1) gives 255 and (63, 2) gives
    // 258 - 256 = 2, so neighbouring pixels can be far apart in the wipe.
    MakeMsk(&s.Mask(0), u16(kW), u16(kH), [](u32 x, u32 y) { return u8((x * 4 + y * 3) & 0xFF); });
}

void LayerTransition(TestScene& s, u8 mode)
{
    RuleMask(s);
    Background(s);
    PutVaried(s, 1, 0, 40, 30, 10, 8, 6, true);
    s.Show(1);
    // This frame paints half 0 without an effect. Half 1 and the effect settings come only after
    // it, so that the second frame has an old and a new picture to mix.
    s.Frame();
    PutVaried(s, 1, 1, 44, 36, 4, 6, 8, true);
    ObjLayer& l = s.Layer(1);
    l.EFMode = mode;
    l.EFMskNo = 0;
    l.EFMskParm = 5;
    l.EFAlpha = 140;
    s.Frame();
}

void LayerFade(TestScene& s) { LayerTransition(s, kEfFade); }
void LayerRule(TestScene& s) { LayerTransition(s, kEfRule); }

void GroupFade(TestScene& s)
{
    Background(s);
    s.Frame();
    PutVaried(s, 1, 0, 30, 24, 2, 3, 3, true);
    PutVaried(s, 2, 0, 36, 30, 20, 12, 7, false);
    // Only layer 1 is given the fade; layer 2 is marked as joined and gets no effect settings of
    // its own.
    s.Layer(2).Joined = 1;
    s.Show(1);
    s.Show(2);
    ObjLayer& start = s.Layer(1);
    start.EFMode = kEfFade;
    start.EFAlpha = 90;
    s.Frame();
}

// The screen shows the first scene; layer 0's new state waits under a
// whole-screen effect of the plain form that the commit takes over.
void ScreenEffect(TestScene& s, u8 mode, u8 alpha, Rect zoom, bool colour)
{
    RuleMask(s);
    Background(s);
    PutVaried(s, 1, 0, 30, 30, 5, 5, 2, true);
    s.Show(1);
    s.Frame();
    // Layer 0's other half receives the new full-screen picture, and no frame is painted in
    // between, so the back buffer still holds the first scene when it is copied below.
    PutVaried(s, 0, 1, u16(kW), u16(kH), 0, 0, 9, false);
    CsHold render(RenderLock);
    Compositor& k = TheCompositor;
    // The snapshot is the old screen for the effect and must be taken before the next frame
    // composes over the back buffer.
    CopyCgPixels(&k.ScreenSnapshotCg, k.BackBufferCg);
    k.ScreenEffectOn = kScreenEffectPlain;
    k.LayersComposedForEffect = 0;
    ScreenEffectRec& e = k.ScreenEffect;
    e.Mode = mode;
    e.Alpha = alpha;
    e.MskNo = 0;
    e.MskParm = 3;
    e.ZoomRect = zoom;
    // Only these three entries are set; the others stay as the record holds them.
    if (colour) {
        e.Color[0] = 40;
        e.Color[3] = 300;
        e.Color[7] = 140;
    }
}

void Painted(TestScene& s) { s.Frame(); }

const Rect kScreen{0, 0, kW, kH}, kZoom{9, 7, 50, 33};
// ScreenEffect only sets the effect up; its render lock is released on return, and Painted then
// composes the frame that is compared.
void ScreenCut(TestScene& s) { ScreenEffect(s, kScreenCut, 0, kScreen, false), Painted(s); }
void ScreenFade(TestScene& s) { ScreenEffect(s, kScreenFade, 100, kScreen, false), Painted(s); }
void ScreenFadeColour(TestScene& s) { ScreenEffect(s, kScreenFade, 100, kScreen, true), Painted(s); }
void ScreenRule(TestScene& s) { ScreenEffect(s, kScreenRule, 120, kScreen, false), Painted(s); }
void ScreenRuleColour(TestScene& s) { ScreenEffect(s, kScreenRuleColour, 120, kScreen, true), Painted(s); }
void ScreenZoomNew(TestScene& s) { ScreenEffect(s, kScreenZoomNew, 200, kZoom, false), Painted(s); }
void ScreenZoomOld(TestScene& s) { ScreenEffect(s, kScreenZoomOld, 70, kZoom, true), Painted(s); }

void InvertBytes(CgBuffer& cg)
{
    // Halves that hold no picture have no block and are passed over. Inverting changes every byte,
    // so a pixel left from the earlier frame cannot pass for a repainted one by having an
    // unchanged source.
    if (!cg.Block) return;
    size_t bytes = CgRowBytes(CgWidth(cg)) * CgHeight(cg);
    for (size_t i = 0; i < bytes; ++i) cg.Pixels[i] = u8(~cg.Pixels[i]);
}

} // namespace

const std::vector<BandScene>& BandScenes()
{
    static const std::vector<BandScene> scenes = {
        {"opaque row copy", Opaque},
        {"opaque picture with an origin", WithOrigin},
        {"masks and opacity", MaskedOpacity},
        {"colour operations", Coloured},
        {"nearest, magnified", NearestUp},
        {"nearest, reduced and clipped", NearestDown},
        {"nearest with colours", NearestColoured},
        {"smoothed, magnified", SmoothUp},
        {"smoothed, reduced", SmoothDown},
        {"smoothed with colours", SmoothColoured},
        {"layer fade", LayerFade},
        {"layer rule wipe", LayerRule},
        {"joined group fade", GroupFade},
        {"screen cut", ScreenCut},
        {"screen fade", ScreenFade},
        {"screen fade with colours", ScreenFadeColour},
        {"screen rule wipe", ScreenRule},
        {"screen rule wipe with colours", ScreenRuleColour},
        {"zoom of the new screen", ScreenZoomNew},
        {"zoom of the old screen", ScreenZoomOld},
    };
    return scenes;
}

const std::vector<BandArea>& BandAreas()
{
    static const std::vector<BandArea> areas = {
        {"the scene's frames", Rect()},
        {"the whole screen", Rect{0, 0, kW, kH}},
        {"one row", Rect{0, 17, kW, 18}},
        {"five columns", Rect{13, 0, 18, kH}},
        {"an inner block", Rect{5, 7, 50, 40}},
    };
    return areas;
}

std::vector<u8> ComposeInBands(const BandScene& scene, const BandArea& area, u32 bands)
{
    SceneConfig config;
    config.W = kBandSceneW;
    config.H = kBandSceneH;
    std::vector<u8> out;
    {
        TestScene s(config);
        PaintBands = bands;
        // The scene is only 64x48, so the lowest threshold is set to let even one row or five
        // columns be split. Both settings come before Build, whose own frames are then composed in
        // bands too.
        BandMinPixels = 1;
        scene.Build(s);
        if (!RectIsEmpty(area.Area)) {
            {
                CsHold render(RenderLock);
                Compositor& c = TheCompositor;
                // All pictures and the background change, but only the area is marked dirty.
                // Inside it the new pixels must appear and outside it the old ones must stay, so a
                // band that paints too much or too little alters the result.
                for (u32 i = 0; i < c.LayerCount; ++i)
                    for (ObjHalf& h : c.LayerArray[i].Half) InvertBytes(h.Cg);
                c.BgColor = 0x405060;
                AddDirtyRect(&area.Area);
            }
            if (!s.Frame()) return out;
        }
        CsHold render(RenderLock);
        const CgBuffer& back = *TheCompositor.BackBufferCg;
        size_t bytes = CgRowBytes(CgWidth(back)) * CgHeight(back);
        // Copied while the scene is alive, since the back buffer is read through the compositor
        // that the scene set up.
        out.assign(back.Pixels, back.Pixels + bytes);
        ScreenEffectDone = 0;
    }
    PaintBands = 1;
    BandMinPixels = kBandMinPixelsDefault;
    return out;
}
