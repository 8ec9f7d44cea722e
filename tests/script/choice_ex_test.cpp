// Extended choices on the layer bench (one choice row, layers 4 to 7): the
// choice nesting of rows built again before their end, the reports, and the
// marks an integer of a dropped text does not reach. The bench has no paint
// pass: its frames are taken at once.
#include <gtest/gtest.h>

#include "gfx/compositor.h"
#include "script/buttons.h"
#include "script/choice.h"
#include "script/dispatcher.h"
#include "base/window_state.h"
#include "base/config.h"
#include "tests/support/layer_bench.h"

namespace {

const char* const kOneRow = "SelLayerFirst = 0\nSelLayerEnd = 4\n"
                            "GameFontTable[0].Height = 12\nGameFontTable[0].Weight = 400\n";

// The bench takes the general settings of its system.dat; the choice style
// is set here, before the load builds the rows.
void OneRowStyle()
{
    SelWndRec& s = SelWndTable[0];
    s.FrameFile[0] = s.SelFrameFile[0] = s.FrameFileRead[0] = s.SelFrameFileRead[0] = 0;
    s.BgOn = 0;
    s.LayoutMode = 3;
    s.TextW = 100;
    s.TextH = 24;
    s.RowBoxW = 20;
    s.RowBoxH = 10;
    s.RowLayerW = 120;
}

void TakeFramesAtOnce()
{
    SetFrameWaitHook([] { UpdateFrameBytes(0, kFrameCommit); });
}

u32 Mark(LayerBench& b) { return b.Stepper.Ctx->SeenByNumber[0]->SelKidokuTable.at(0); }

TEST(ChoiceEx, RowsBuiltAgainBeforeTheirEndAreOneChoice)
{
    LayerBench b(kOneRow);
    OneRowStyle();
    std::vector<std::string> msgs =
        b.Run("SelEXSet 0, \"a\"\nSelEXSet 0, \"b\"\nGetSelCount DI[0]\nSelEXEnd\nSelEXEnd", TakeFramesAtOnce);
    EXPECT_EQ(msgs, std::vector<std::string>{});
    EXPECT_EQ(CurButtonSet.SelDepth, 0u);
    EXPECT_EQ(b.Stepper.Ctx->SelShown, 0);
    EXPECT_EQ(b.Stepper.Ctx->SelEXSeen, 0xFFFF);
    EXPECT_EQ(b.Stepper.VariableText(), "DI[0]=1\n");
    SetFrameWaitHook(nullptr);
}

TEST(ChoiceEx, TheReportsAndTheMarksOfDroppedTexts)
{
    LayerBench b(kOneRow);
    OneRowStyle();
    std::vector<std::string> msgs = b.Run("SelEXPulsSet 0, \"a\", 1, \"b\", 0\n"
                                          "GetSelKidoku DI[0], 0\n"
                                          "SelEXPulsReSet -1, 1\n"
                                          "[] = Num DI[1], 5",
                                          TakeFramesAtOnce);
    EXPECT_EQ(msgs, (std::vector<std::string>{"選択肢の数がバッファサイズをオーバーしました",
                                              "選択肢の数がバッファサイズをオーバーしました"}));
    // The second text's 0 is stepped over with it; -1 leaves the mark.
    EXPECT_EQ(b.Stepper.VariableText(), "DI[0]=1\nDI[1]=5\n");
    EXPECT_EQ(Mark(b), 1u);
    SetFrameWaitHook(nullptr);
}

// A choice waiting with a row selected while a menu of the window is open:
// the turn keeps the row and tells the hover thread again that a row is
// selected, whatever had cleared that byte.
TEST(ChoiceEx, AChoiceWaitingUnderAnOpenMenuRefreshesSelWaiting)
{
    struct Case {
        const char* Name;
        const char* Script;
        u32 Turns; // to the command's waiting turns
        u8* Row;
    } cases[] = {
        {"SEL", "SEL 0, DI[0], \"a\"", 1, &SelState.SelCurRow},
        {"SelEXLoop", "SelEXSet 0, \"a\"\nSelEXLoop DI[0]", 2, &SelState.SelEXCurRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LayerBench b(kOneRow);
        OneRowStyle();
        b.Stepper.Add(std::string(".seen 0\n") + c.Script + "\n@park:\nGOTO @park\n");
        b.Stepper.Load();
        TakeFramesAtOnce();
        for (u32 i = 0; i < c.Turns; ++i) RunScriptCommand(*b.Stepper.Ctx, 0);
        ASSERT_EQ(b.Stepper.Ctx->SelShown, 1);
        // Row 0 selected and shown as such; then the menu opens and the
        // byte is cleared behind the choice's back.
        SelState.SelCurRow = SelState.SelPrevRow = SelState.SelEXCurRow = SelState.SelEXPrevRow = 0;
        SysMenuOpen = 1;
        SelWaiting = 0;
        RunScriptCommand(*b.Stepper.Ctx, 0);
        EXPECT_EQ(*c.Row, 0) << "the row stays";
        EXPECT_EQ(SelWaiting.load(), 1);
        SysMenuOpen = 0;
        SelWaiting = 0;
        SetFrameWaitHook(nullptr);
    }
}

} // namespace
