// Layer states linked to CG buffers: the marks made before a slot's picture
// is replaced, the refresh after it and the detach before a release, seen
// on the layer records of a test scene.
#include <gtest/gtest.h>

#include "gfx/transform.h"
#include "script/cg_links.h"
#include "script/script_state.h"
#include "tests/support/scene.h"

namespace {

constexpr u16 kSlot = 1;

SceneConfig LinkScene()
{
    SceneConfig c;
    c.CgSlots = 3;
    return c;
}

// Frees the old pixels before making new ones. A state linked to the slot still points at the old
// block afterwards, so links have to be marked before this call and refreshed after it.
void FillSlot(u16 slot, u16 w, u16 h, u32 colour)
{
    CgSlot& s = TheCompositor.CgTable[slot];
    ReleaseCgBuffer(&s.Cg);
    MakeCg(&s.Cg, w, h, [colour](u32, u32) { return colour; });
}

// Copies the slot's buffer record, so slot and state share one block of pixels that the slot owns.
// The destination may differ in size from the picture. Callers hold RenderLock, since the layer
// records change.
void Link(u32 layer, int half, u16 slot, Rect dest)
{
    ObjHalf& h = TheCompositor.LayerArray[layer].Half[half];
    h.Cg = TheCompositor.CgTable[slot].Cg;
    h.CgSlotNo = i16(slot);
    h.SrcRect = Rect{0, 0, i32(CgWidth(h.Cg)), i32(CgHeight(h.Cg))};
    h.DestRect = dest;
}

// A linked state spun as ObjSpin does it: the slot's picture becomes the
// unrotated one, the state shows its own rotated copy.
void LinkSpun(u32 layer, int half, u16 slot)
{
    Link(layer, half, slot, Rect{0, 0, 8, 4});
    ObjHalf& h = TheCompositor.LayerArray[layer].Half[half];
    h.UnrotatedCg = h.Cg;
    h.UnrotatedSlotNo = h.CgSlotNo;
    // Emptied without a release, because the pixels belong to the slot and UnrotatedCg now refers
    // to them. SpinCg then fills a buffer that is the state's own.
    h.Cg = CgBuffer();
    h.CgSlotNo = kSlotRendered;
    ASSERT_TRUE(SpinCg(&h.UnrotatedCg, &h.Cg, 90));
    h.SpinAngle = 90.0;
}

// Wipes the marks the setup left behind, so the open frame, RunOn and Dirty seen later come from
// the link functions alone.
void ClearBatch()
{
    UpdateFrameBytes(0, kFrameOpen | kFrameCommit);
    RunOn = 0;
    for (u32 i = 0; i < TheCompositor.LayerCount; ++i) TheCompositor.LayerArray[i].Dirty = 0;
}

} // namespace

TEST(CgLinks, AReplacedSlotPictureIsShownByEveryLinkedStateWithItsRectangles)
{
    TestScene s(LinkScene());
    FillSlot(kSlot, 8, 4, 0xFF0000);
    FillSlot(2, 4, 4, 0x00FF00);
    {
        CsHold render(RenderLock);
        Link(0, 1, kSlot, Rect{5, 6, 13, 10});
        Link(2, 0, kSlot, Rect{0, 0, 16, 8});
        LinkSpun(3, 1, kSlot);
        Link(5, 1, 2, Rect{0, 0, 4, 4}); // another slot's
    }
    ClearBatch();
    // Held from the marking through the replacement to the refresh, because in between the linked
    // states point at freed pixels and must not be drawn.
    CsHold render(RenderLock);
    SlotLinkList links = MarkSlotLinks(kSlot);
    // Layer 3 counts although its CgSlotNo is kSlotRendered: it is found through UnrotatedSlotNo.
    // Layer 5 is linked to slot 2 and stays out.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_TRUE(FrameFlag(kFrameOpen));
    EXPECT_EQ(RunOn.load(), 1);
    // The slot's picture is replaced by a larger one of another colour.
    FillSlot(kSlot, 20, 10, 0x0000FF);
    RefreshSlotLinks(links, kSlot);
    const CgBuffer& now = TheCompositor.CgTable[kSlot].Cg;
    struct Case {
        u32 Layer;
        int Half;
        Rect Dest;
    } cases[] = {{0, 1, {5, 6, 13, 10}}, {2, 0, {0, 0, 16, 8}}, {3, 1, {0, 0, 8, 4}}};
    for (const Case& c : cases) {
        const ObjLayer& l = TheCompositor.LayerArray[c.Layer];
        const ObjHalf& h = l.Half[c.Half];
        EXPECT_EQ(h.Cg.Block, now.Block) << c.Layer;
        EXPECT_EQ(h.CgSlotNo, i16(kSlot)) << c.Layer;
        EXPECT_EQ(h.UnrotatedCg.Block, nullptr) << c.Layer;
        EXPECT_EQ(h.UnrotatedSlotNo, kSlotOwned) << c.Layer;
        EXPECT_EQ(h.SpinAngle, 0.0) << c.Layer;
        // The new picture is 20 wide, but layer 0 keeps its destination from 5 to 13, so the
        // picture is scaled into the old place.
        EXPECT_EQ(h.DestRect.right, c.Dest.right) << c.Layer;
        EXPECT_EQ(h.DestRect.left, c.Dest.left) << c.Layer;
        EXPECT_EQ(l.Dirty, 1) << c.Layer;
    }
    // The far corner of the new 20 by 10 picture. The rotated copy of the old 8 by 4 one had no
    // such pixel, so the spun state shows the slot's picture again.
    EXPECT_EQ(PixelAt(TheCompositor.LayerArray[3].Half[1].Cg, 19, 9), 0x0000FFu);
    const ObjLayer& other = TheCompositor.LayerArray[5];
    EXPECT_EQ(other.Half[1].Cg.Block, TheCompositor.CgTable[2].Cg.Block);
    EXPECT_EQ(other.Dirty, 0);
}

TEST(CgLinks, AStateLinkedToASlotLeftEmptyShowsNothingAndTakesTheNextPicture)
{
    TestScene s(LinkScene());
    FillSlot(kSlot, 8, 4, 0xFF0000);
    CsHold render(RenderLock);
    Link(1, 1, kSlot, Rect{0, 0, 8, 4});
    SlotLinkList links = MarkSlotLinks(kSlot);
    ReleaseCgBuffer(&TheCompositor.CgTable[kSlot].Cg); // a load that failed after releasing
    RefreshSlotLinks(links, kSlot);
    const ObjHalf& h = TheCompositor.LayerArray[1].Half[1];
    EXPECT_FALSE(HalfHasPicture(h));
    // The link is the slot number, not the picture. Because it survives the empty slot, the second
    // marking finds the state again and the next picture reaches it.
    EXPECT_EQ(h.CgSlotNo, i16(kSlot));
    links = MarkSlotLinks(kSlot);
    EXPECT_EQ(links.size(), 1u);
    FillSlot(kSlot, 6, 6, 0x00FF00);
    RefreshSlotLinks(links, kSlot);
    EXPECT_EQ(h.Cg.Block, TheCompositor.CgTable[kSlot].Cg.Block);
}

TEST(CgLinks, DetachEmptiesLinkedStatesAndHidesTheShownLayers)
{
    TestScene s(LinkScene());
    FillSlot(kSlot, 8, 4, 0xFF0000);
    {
        CsHold render(RenderLock);
        Link(1, 1, kSlot, Rect{0, 0, 8, 4});
        Link(2, 1, kSlot, Rect{0, 0, 8, 4});
        LinkSpun(3, 1, kSlot);
    }
    s.Show(1);
    s.Show(3);
    // Draws a frame so that layers 1 and 3 are really on screen before the detach, while layer 2
    // stays hidden.
    s.Frame();
    ClearBatch();
    {
        CsHold render(RenderLock);
        TheCompositor.LayerArray[2].ShownNext = 1; // hidden, its show pending
        DetachSlotLinks(kSlot);
    }
    struct Case {
        u32 Layer;
        u8 ShownNext;
    } cases[] = {{1, 0}, {2, 1}, {3, 0}};
    // Shown layers get ShownNext 0 and so are hidden with the next commit. Layer 2 was not on
    // screen, so its pending show is kept even though its picture is gone.
    for (const Case& c : cases) {
        const ObjLayer& l = TheCompositor.LayerArray[c.Layer];
        EXPECT_FALSE(HalfHasPicture(l.Half[1])) << c.Layer;
        EXPECT_EQ(l.Half[1].UnrotatedCg.Block, nullptr) << c.Layer;
        // Unlike a state whose slot was merely left empty, a detached one forgets the slot number
        // and will not take up the slot's next picture.
        EXPECT_EQ(l.Half[1].CgSlotNo, kSlotOwned) << c.Layer;
        EXPECT_EQ(l.Half[1].UnrotatedSlotNo, kSlotOwned) << c.Layer;
        EXPECT_EQ(l.ShownNext, c.ShownNext) << c.Layer;
    }
    EXPECT_TRUE(FrameFlag(kFrameOpen));
    // The slot still owns its picture: releasing it frees it once.
    EXPECT_NE(TheCompositor.CgTable[kSlot].Cg.Block, nullptr);
    EXPECT_EQ(PixelAt(TheCompositor.CgTable[kSlot].Cg, 0, 0), 0xFF0000u);
}
