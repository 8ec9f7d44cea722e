// A local save of layers playing animation files loads back with the
// looping player started again and the once-played file stopped on its
// last frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_tools.h"
#include "script/ani_start.h"
#include "script/layer_rules.h"
#include "script/local_save.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/save_game.h"

namespace {

std::vector<std::pair<u16, std::string>> Starts;

void RecordStart(u16 layer, const AniMoveStart& s) { Starts.emplace_back(layer, s.File); }

void WriteAnim(SaveGame& g, const char* name, u32 frames, u32 base)
{
    std::vector<AnimFrameIn> in;
    for (u32 i = 0; i < frames; ++i) {
        std::vector<u8> pic;
        BuildCg00(MakeImage(4, 2, [=](u32, u32) { return base + i; }), nullptr, 0, 0, pic);
        in.push_back({pic, 30});
    }
    std::vector<u8> file;
    BuildAnim(in, 0, file);
    WriteBytesFile(g.File(name), file);
}

} // namespace

TEST(AniMoveSave, LoadResumesLoopingPlayersAndStopsOncePlayedOnes)
{
    AniPlayerLauncher engine = LaunchAniPlayer;
    LaunchAniPlayer = RecordStart;
    Starts.clear();
    {
        SaveGame g;
        WriteAnim(g, "a.ani", 3, 0x100);
        WriteAnim(g, "b.ani", 3, 0x200);
        g.Stepper.Add(".seen 0\nCall @s\n@out:\nGOTO @out\n@s:\n"
                      "AniMovePlay 1, \"a.ani\", 2\nAniMovePlay 2, \"b.ani\", 1\n"
                      "AllShowOBJ 1, 1\nDisp\n"
                      "@park:\nGOTO @park\n");
        g.Stepper.Load();
        g.Stepper.RunToPark();
        EXPECT_TRUE(g.Stepper.TakeMessages().empty());
        ASSERT_EQ(Starts.size(), 2u);
        ASSERT_TRUE(g.Save("s.sav"));
        {
            CsHold render(RenderLock);
            for (u32 n = 0; n < 3; ++n) {
                ObjLayer& l = TheCompositor.LayerArray[n];
                ObjLayerHalfReset(&l.Half[0]);
                ObjLayerHalfReset(&l.Half[1]);
                l.Shown = l.ShownNext = l.ShownBefore = 0;
            }
        }
        Starts.clear();
        ASSERT_EQ(LoadLocalData(g.Ctx(), g.File("s.sav")), 1);
        ASSERT_EQ(Starts.size(), 1u);
        EXPECT_EQ(Starts[0].first, 1);
        EXPECT_EQ(Starts[0].second, g.File("a.ani"));
        CsHold render(RenderLock);
        const ObjHalf& looping = LayerFrontHalf(TheCompositor.LayerArray[1]);
        EXPECT_EQ(looping.AniMoveMode, 2);
        EXPECT_EQ(PixelAt(looping.Cg, 0, 0), 0x100u);
        const ObjHalf& once = LayerFrontHalf(TheCompositor.LayerArray[2]);
        EXPECT_EQ(once.AniMoveMode, 0);
        EXPECT_EQ(once.AniMoveFrame, 2u);
        EXPECT_EQ(PixelAt(once.Cg, 0, 0), 0x202u);
    }
    LaunchAniPlayer = engine;
}
