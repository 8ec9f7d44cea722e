// The covering layer: a plain picture copied over the whole update area
// lets the pass leave out the fill and the layers under it. Each scene is
// composed with the skip allowed and without it; the frames and the layer
// flags must be the same, and the skip is taken only where it is exact.
#include <gtest/gtest.h>

#include <vector>

#include "effects/effects.h"
#include "gfx/compositor.h"
#include "gfx/paint.h"
#include "tests/support/scene.h"

namespace {

// Two colours that differ in every channel, so a sprite drawn from the wrong layer or state
// changes all three bytes of a pixel.
constexpr u32 kA = 0xC86432, kB = 0x3296FA;

// A mask that rises by 9 per column: clear at column 0 and 171 at column 19, the last column of
// the widest sprite here. Such sprites need the pixels beneath them.
LevelAt Half() { return [](u32 x, u32) { return u8(x * 9); }; }

ColourAt Varied()
{
    // The colour depends on both coordinates and no channel wraps within 32 x 24 (155, 207 and 54
    // at most), so a row or column copied from the wrong place shows up in the comparison.
    return [](u32 x, u32 y) { return (x * 5 & 0xFF) << 16 | (y * 9 & 0xFF) << 8 | ((x + y) & 0xFF); };
}

// Two masked sprites on layers 1 and 3, which leaves layer 2 free for a cover between them and
// layers 0 and 4 for one below or above both.
void Sprites(TestScene& s)
{
    s.Put(1, 0, 20, 16, kA, 3, 2, Half());
    s.Put(3, 0, 12, 12, kB, 15, 9, Half());
    s.Show(1);
    s.Show(3);
}

// Fills Half[0] with a maskless picture of the screen's size at scale 1, which qualifies as a
// cover. The half is returned so that a scene can change one property and spoil just that
// condition.
ObjHalf& Screen(TestScene& s, u32 layer)
{
    CsHold render(RenderLock);
    ObjHalf& h = s.Layer(layer).Half[0];
    ObjLayerHalfReset(&h);
    MakeCg(&h.Cg, 32, 24, Varied());
    h.SrcRect = Rect{0, 0, 32, 24};
    h.DestRect = Rect{0, 0, 32, 24};
    s.Layer(layer).Dirty = 1;
    s.Show(layer);
    return h;
}

struct CoverCase {
    const char* Name;
    void (*Build)(TestScene& s);
    u32 Cover; // the covering layer of the last frame
};

// The cover is the lowest layer: only the fill can be left out, and both sprites are still
// blended.
void BackgroundUnderSprites(TestScene& s)
{
    Screen(s, 0);
    Sprites(s);
    s.Frame();
}

// Layers 0 and 2 both qualify and the upper one must be chosen. Layers 3 and 4 lie above it and
// are still drawn.
void OpaqueOverSprites(TestScene& s)
{
    Screen(s, 0);
    Sprites(s);
    Screen(s, 2);
    s.Put(4, 0, 10, 10, kB, 1, 1, Half());
    s.Show(4);
    s.Frame();
}

void OriginLeavesAStrip(TestScene& s)
{
    Sprites(s);
    ObjHalf& h = Screen(s, 2);
    // An origin of (0, 2) starts the picture at row 2, so rows 0 and 1 still show what lies
    // beneath.
    SetOrigin(&h.Cg, 0, 2);
    s.Frame();
}

void OpacityBelowFull(TestScene& s)
{
    Screen(s, 0);
    Sprites(s);
    // Layer 2 no longer hides what is under it, but layer 0 still qualifies, so the expected cover
    // drops to 0 instead of to none.
    Screen(s, 2).Opacity = 254;
    s.Frame();
}

void MaskedOverTheScreen(TestScene& s)
{
    Sprites(s);
    // A mask byte of 255 at opacity 255 gives alpha 255 * 255 >> 8 = 254, so even a full mask is a
    // blend and not a copy.
    s.Put(2, 0, 32, 24, kA, 0, 0, [](u32, u32) { return u8(255); });
    s.Show(2);
    s.Frame();
}

void ScaledOverTheScreen(TestScene& s)
{
    Sprites(s);
    // A 16 x 12 source stretched over 32 x 24 fills the area, but not as a plain copy.
    Screen(s, 2).SrcRect = Rect{0, 0, 16, 12};
    s.Frame();
}

void ColouredOverTheScreen(TestScene& s)
{
    Sprites(s);
    Screen(s, 2).Colour[3] = 20;
    s.Frame();
}

// A fade under the covering layer runs to its end: its status needs the
// pixels under the cover.
void FadeUnderTheCover(TestScene& s)
{
    Sprites(s);
    s.Frame();
    s.Put(1, 1, 20, 16, kB, 3, 2, Half());
    ObjLayer& l = s.Layer(1);
    l.EFMode = kEfFade;
    l.EFAlpha = 255;
    Screen(s, 2);
    s.Frame();
    // The outcome is read after this third frame, in which the transition has ended; that frame
    // too is expected to report no cover.
    l.EFMode = kEfNone;
    l.Dirty = 1;
    s.Frame();
}

// The reverse order: the fade on layer 1 blends onto the background, so layer 0 can still serve as
// the cover while the fade stands at 120.
void FadeOverTheCover(TestScene& s)
{
    Screen(s, 0);
    s.Put(1, 0, 20, 16, kA, 3, 2, Half());
    s.Show(1);
    s.Frame();
    s.Put(1, 1, 20, 16, kB, 3, 2, Half());
    s.Layer(1).EFMode = kEfFade;
    s.Layer(1).EFAlpha = 120;
    s.Frame();
}

void JoinedGroupUnderTheCover(TestScene& s)
{
    Sprites(s);
    s.Put(2, 0, 8, 8, kB, 10, 10);
    // Layer 2 joins the group that layer 1 starts, and layer 4 would hide both. The group still
    // has to be composed, so no cover is expected.
    s.Layer(2).Joined = 1;
    s.Show(2);
    Screen(s, 4);
    s.Frame();
}

// A small update area inside an opaque picture over masked sprites.
void AreaInsideASmallPicture(TestScene& s)
{
    Screen(s, 0);
    Sprites(s);
    s.Put(4, 0, 14, 14, kB, 9, 5);
    s.Show(4);
    s.Frame();
    {
        CsHold render(RenderLock);
        // The area lies inside layer 4's rectangle, 9..22 by 5..18. That layer does not fill the
        // screen, so it can be the cover only for this second frame.
        Rect area{11, 7, 20, 16};
        AddDirtyRect(&area);
        s.Layer(1).Half[0].Cg.Pixels[0] ^= 0xFF; // under the cover: not seen
    }
    s.Frame();
}

void HiddenCover(TestScene& s)
{
    Sprites(s);
    Screen(s, 2);
    s.Show(2, false);
    s.Frame();
}

// What one run leaves behind: the bytes of the back buffer, one packed word of state per layer,
// and the cover the last pass reported.
struct Outcome {
    std::vector<u8> Frame;
    std::vector<u32> Flags;
    u32 Cover = kNoCoverLayer;
};

Outcome Compose(const CoverCase& c, bool allowed)
{
    // A global switch, so it is set before the scene paints and put back to 1 below for the tests
    // that follow.
    PaintCoverAllowed = allowed ? 1 : 0;
    Outcome out;
    {
        TestScene s;
        c.Build(s);
        CsHold render(RenderLock);
        const CgBuffer& back = *TheCompositor.BackBufferCg;
        out.Frame.assign(back.Pixels, back.Pixels + CgRowBytes(CgWidth(back)) * CgHeight(back));
        for (u32 i = 0; i < TheCompositor.LayerCount; ++i) {
            const ObjLayer& l = s.Layer(i);
            // One bit each for the four flags and for a waiting new state, with the transition's
            // alpha from bit 8 up. A skipped layer whose bookkeeping was left out therefore
            // differs here even when the pixels agree.
            out.Flags.push_back(u32(l.Shown) | u32(l.ShownBefore) << 1 | u32(l.Held) << 2 | u32(l.Joined) << 3 |
                                u32(HalfHasPicture(l.Half[1])) << 4 | u32(l.EFAlpha) << 8);
        }
        out.Cover = PaintCoverLayer;
    }
    PaintCoverAllowed = 1;
    return out;
}

} // namespace

TEST(PaintCover, TheSkipUnderACoveringLayerKeepsEveryByteAndFlag)
{
    const CoverCase cases[] = {
        {"an opaque background under sprites", BackgroundUnderSprites, 0},
        {"an opaque layer over sprites", OpaqueOverSprites, 2},
        {"an origin that leaves a strip", OriginLeavesAStrip, kNoCoverLayer},
        {"opacity 254", OpacityBelowFull, 0},
        {"a mask of 255 everywhere", MaskedOverTheScreen, kNoCoverLayer},
        {"a scaled picture", ScaledOverTheScreen, kNoCoverLayer},
        {"colour operations", ColouredOverTheScreen, kNoCoverLayer},
        {"a fade under the cover", FadeUnderTheCover, kNoCoverLayer},
        {"a fade over the cover", FadeOverTheCover, 0},
        {"a joined group under the cover", JoinedGroupUnderTheCover, kNoCoverLayer},
        {"an update area inside a small picture", AreaInsideASmallPicture, 4},
        {"a hidden picture", HiddenCover, kNoCoverLayer},
    };
    for (const CoverCase& c : cases) {
        Outcome with = Compose(c, true), without = Compose(c, false);
        EXPECT_EQ(with.Cover, c.Cover) << c.Name;
        // Shows that the second run really composed everything; otherwise the two comparisons
        // below would set the skip against itself.
        EXPECT_EQ(without.Cover, kNoCoverLayer) << c.Name;
        EXPECT_TRUE(with.Frame == without.Frame) << c.Name;
        EXPECT_EQ(with.Flags, without.Flags) << c.Name;
    }
}
