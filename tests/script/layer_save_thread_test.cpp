// A local save of layers that link, copy, spin and transform pictures, and
// of loaded CG buffers, loads back the same pictures.
#include <gtest/gtest.h>

#include "script/layer_rules.h"
#include "script/local_save.h"
#include "tests/support/save_game.h"

namespace {

// Holds the pixels themselves instead of a CgBuffer, so it still has the picture after the test
// releases the buffer it was taken from.
struct Snapshot {
    u32 W = 0, H = 0;
    std::vector<u32> Pixels;
};

Snapshot Take(const CgBuffer& cg)
{
    Snapshot s;
    s.W = CgWidth(cg);
    s.H = CgHeight(cg);
    for (u32 y = 0; y < s.H; ++y)
        for (u32 x = 0; x < s.W; ++x) s.Pixels.push_back(PixelAt(cg, x, y));
    return s;
}

// The size is compared as well because the pixel list alone does not fix it: one solid colour at
// 8x4 and at 4x8 gives the same 32 values.
bool Same(const Snapshot& a, const Snapshot& b) { return a.W == b.W && a.H == b.H && a.Pixels == b.Pixels; }

} // namespace

TEST(LayerSave, LinkedCopiedSpunAndTransformedLayersComeBack)
{
    SaveGame g;
    // The save is taken inside a call, as a save screen does.
    g.Stepper.Add(".seen 0\nCall @s\n@out:\nGOTO @out\n@s:\n"
                  "LoadCGB 0, \"red.cg\"\nLoadCGB 1, \"blue.cg\"\n"
                  "CGBLink 1, 0\nCopyOBJ 2, 1\n"
                  "LoadOBJ 3, \"blue.cg\"\nObjSpin 3, 90\n"
                  "LoadOBJTrans 0, \"red.cg\", 32, 16, 0, 0, 16, 8, 0, 0\n"
                  "AllShowOBJ 1, 1\nDisp\n"
                  "@park:\nGOTO @park\n");
    g.Stepper.Load();
    g.Stepper.RunToPark();
    EXPECT_TRUE(g.Stepper.TakeMessages().empty());
    std::vector<Snapshot> layers, slots;
    {
        CsHold render(RenderLock);
        for (u32 n = 0; n < 4; ++n) layers.push_back(Take(LayerFrontHalf(TheCompositor.LayerArray[n]).Cg));
        for (u32 n = 0; n < 2; ++n) slots.push_back(Take(TheCompositor.CgTable[n].Cg));
    }
    // blue.cg is 8 wide, so a width of 4 shows the quarter turn was done before the save and the
    // later comparison is not between two unspun pictures.
    EXPECT_EQ(layers[3].W, 4u); // turned
    ASSERT_TRUE(g.Save("s.sav"));
    {
        // All layers and slots are emptied between save and load, so a picture that matches
        // afterwards can only come from the file.
        CsHold render(RenderLock);
        for (u32 n = 0; n < 4; ++n) {
            ObjLayer& l = TheCompositor.LayerArray[n];
            ObjLayerHalfReset(&l.Half[0]);
            ObjLayerHalfReset(&l.Half[1]);
            l.Shown = l.ShownNext = l.ShownBefore = 0;
        }
        for (CgSlot& s : TheCompositor.CgTable) ReleaseCgBuffer(&s.Cg);
    }
    ASSERT_EQ(LoadLocalData(g.Ctx(), g.File("s.sav")), 1);
    CsHold render(RenderLock);
    for (u32 n = 0; n < 4; ++n) EXPECT_TRUE(Same(Take(LayerFrontHalf(TheCompositor.LayerArray[n]).Cg), layers[n])) << n;
    for (u32 n = 0; n < 2; ++n) EXPECT_TRUE(Same(Take(TheCompositor.CgTable[n].Cg), slots[n])) << n;
    const ObjHalf& linked = LayerFrontHalf(TheCompositor.LayerArray[1]);
    EXPECT_EQ(linked.CgSlotNo, 0);
    // Comparing block addresses shows that the link itself came back; a separate copy with equal
    // pixels would pass the comparisons above.
    EXPECT_EQ(linked.Cg.Block, TheCompositor.CgTable[0].Cg.Block);
    EXPECT_EQ(LayerFrontHalf(TheCompositor.LayerArray[2]).CgSlotNo, kSlotRendered);
    const ObjHalf& spun = LayerFrontHalf(TheCompositor.LayerArray[3]);
    EXPECT_EQ(spun.SpinAngle, 90.0);
    // The picture shown is 4 wide and the unrotated one 8 wide, so the load has to bring back
    // both.
    EXPECT_EQ(CgWidth(spun.UnrotatedCg), 8u);
}
