// A local save of layers with frame tables loads back with the playing
// sequence started again on its entry, and a stopped one left stopped.
#include <gtest/gtest.h>

#include <vector>

#include "script/frame_table.h"
#include "script/layer_rules.h"
#include "script/local_save.h"
#include "tests/support/save_game.h"

namespace {

// Holds the layer numbers passed to the launcher. It is cleared before the load so that the
// script's own start is not counted again.
std::vector<u16> Starts;

void RecordStart(u16 layer) { Starts.push_back(layer); }

} // namespace

TEST(AniPatSave, LoadResumesThePlayingSequence)
{
    AniPlayLauncher engine = LaunchAniPlay;
    LaunchAniPlay = RecordStart;
    Starts.clear();
    {
        SaveGame g;
        // Layer 1 gets two entries and is played in mode 2. Layer 2 is only rewound by InitAni, so
        // it shows its entry 0 but never had a player; hence the single start expected below.
        g.Stepper.Add(".seen 0\nCall @s\n@out:\nGOTO @out\n@s:\n"
                      "LoadCGB 0, \"red.cg\"\nLoadCGB 1, \"blue.cg\"\n"
                      "SetAniPat 1, 0, 30, 0\nSetAniPat 1, 1, 40, 1\nSetAniPlay 1, 2\n"
                      "SetAniPat 2, 1, 30, 0\nInitAni 2\n"
                      "AllShowOBJ 1, 1\nDisp\n"
                      "@park:\nGOTO @park\n");
        g.Stepper.Load();
        g.Stepper.RunToPark();
        EXPECT_TRUE(g.Stepper.TakeMessages().empty());
        ASSERT_EQ(Starts, std::vector<u16>{1});
        {
            CsHold render(RenderLock);
            // The player had gone on to entry 1 and wrapped once.
            ObjLayer& l = TheCompositor.LayerArray[1];
            ObjHalf& h = HalfHasPicture(l.Half[1]) ? l.Half[1] : l.Half[0];
            // Frame number, picture and slot are changed together, because entry 1 uses buffer 1
            // and the saved state has to be consistent. The wrap flag matters too, as entry 1 is
            // marked to be skipped after a wrap.
            h.AniFrame = 1;
            h.AniWrapped = 1;
            h.Cg = TheCompositor.CgTable[1].Cg;
            h.CgSlotNo = 1;
        }
        ASSERT_TRUE(g.Save("s.sav"));
        {
            CsHold render(RenderLock);
            for (u32 n = 0; n < 3; ++n) {
                ObjLayer& l = TheCompositor.LayerArray[n];
                // Emptying both halves makes sure that everything checked below was brought back
                // by the load.
                ObjLayerHalfReset(&l.Half[0]);
                ObjLayerHalfReset(&l.Half[1]);
                l.Shown = l.ShownNext = l.ShownBefore = 0;
            }
        }
        Starts.clear();
        ASSERT_EQ(LoadLocalData(g.Ctx(), g.File("s.sav")), 1);
        EXPECT_EQ(Starts, std::vector<u16>{1});
        CsHold render(RenderLock);
        const ObjHalf& playing = LayerFrontHalf(TheCompositor.LayerArray[1]);
        EXPECT_EQ(playing.AniPlayMode, 2);
        EXPECT_EQ(playing.FrameCount, 2);
        EXPECT_EQ(playing.AniFrame, 1);
        EXPECT_EQ(playing.AniWrapped, 1);
        EXPECT_EQ(playing.FrameTable[1].Duration, 40u);
        EXPECT_EQ(playing.FrameTable[1].SkipAfterWrap, 1);
        // The link itself is restored: the layer shares buffer 1's block again instead of holding
        // a copy of the pixels.
        EXPECT_EQ(playing.Cg.Block, TheCompositor.CgTable[1].Cg.Block);
        const ObjHalf& stopped = LayerFrontHalf(TheCompositor.LayerArray[2]);
        EXPECT_EQ(stopped.AniPlayMode, 0);
        EXPECT_EQ(stopped.FrameCount, 1);
        // Layer 2's only entry uses buffer 1 as well, so both layers end up on the same block, one
        // playing and one stopped.
        EXPECT_EQ(stopped.Cg.Block, TheCompositor.CgTable[1].Cg.Block);
    }
    LaunchAniPlay = engine;
}
