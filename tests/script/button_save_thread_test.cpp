// Buttons in local saves (made from a called save screen, as games do): the current set with its chain, two pushed sets
// and a running hover process come back from a load as they were saved,
// with the hover found again by the next hit test; the reset empties the
// stack.
#include <gtest/gtest.h>

#include <sstream>

#include "script/buttons.h"
#include "script/local_save.h"
#include "script/processes.h"
#include "base/input.h"
#include "tests/support/save_game.h"

namespace {

// Two pushes leave button 1 with its chain at the bottom of the stack, button 2 above it, and
// buttons 3 and 5 as the current set. The chain 5, 3 runs against number order, so a load that
// rebuilt it by number would show. The Call parks the main process one call deep, and h3 jumps to
// itself so that the hover process is still alive when the save is made.
const char* const kMenuScript = ".seen 0\n"
                                "SetButtonRect 1, 3, 0, 0, 10, 10, 1, 0, \"c1\", 0, \"h1\", 0, \"l1\", 11\n"
                                "SetButtonChain 1\n"
                                "ButtonPush\n"
                                "SetButtonOBJ 2, 4, 1, 0, 0, \"c2\", -1, \"\", -1, \"\", 22\n"
                                "ButtonPush\n"
                                "SetButtonRect 3, 3, 20, 0, 30, 10, 0, -1, \"\", 0, \"h3\", -1, \"\", 33\n"
                                "SetButtonRect 5, 6, 30, 0, 40, 10, 0, 0, \"c5\", 0, \"h3\", 0, \"l5\", 55\n"
                                "SetButtonChain 5, 3\n"
                                "Call @s\n"
                                "@s:\n@park:\nGOTO @park\n"
                                "@h3:\nGOTO @h3\n";

// Flattens one button into a line of text, so that two states compare as strings and a failed
// check prints both.
std::string Describe(const ButtonRec& b)
{
    std::ostringstream o;
    o << b.OwnerProc << ' ' << int(b.Kind) << ' ' << b.HoverProc << ' ' << b.Layer << ' ' << b.Area.left << ','
      << b.Area.top << ',' << b.Area.right << ',' << b.Area.bottom << ' ' << int(b.ClickMode) << ' ' << b.ClickSeen
      << b.ClickLabel << ' ' << b.HoverSeen << b.HoverLabel << ' ' << b.LeaveSeen << b.LeaveLabel << ' ' << b.Value;
    return o.str();
}

// Chain entries past chainCount are left out, while every slot of the button table is listed, used
// or not. For the current set of the menu script the chain part reads " 5 3".
std::string Describe(const std::vector<ButtonRec>& buttons, const std::vector<u32>& chain, u32 count, u32 chainCount)
{
    std::string s = std::to_string(count) + "/" + std::to_string(chainCount) + ":";
    for (u32 i = 0; i < chainCount; ++i) s += " " + std::to_string(chain[i]);
    for (const ButtonRec& b : buttons) s += "\n" + Describe(b);
    return s;
}

// The current set comes first with its live counts, then the pushed sets from oldest to newest,
// each with the counts kept in its own Head.
std::string DescribeAll()
{
    std::string s = Describe(Buttons, ButtonChain, ButtonCount.load(), ChainCount.load());
    for (const SavedButtonSet& set : ButtonStack)
        s += "\n--\n" + Describe(set.Buttons, set.Chain, set.Head.ButtonCount, set.Head.ChainCount);
    return s;
}

TEST(ButtonSave, SetsChainsStackAndHoverProcessComeBack)
{
    SaveGame g("ButtonKazu = 8\n");
    g.Stepper.Add(kMenuScript);
    g.Stepper.Load();
    g.Stepper.RunToPark();
    // x 25 lies within button 3 (20 to 30) and short of button 5, which begins at 30.
    MouseGamePos[0] = 25;
    MouseGamePos[1] = 5;
    ButtonHoverPass(0);
    g.Stepper.Run(3);
    ASSERT_EQ(ShownHoverNo.load(), 3);
    ASSERT_EQ(ButtonStack.size(), 2u);
    std::string saved = DescribeAll();
    ASSERT_TRUE(g.Save("slot.sav"));

    // The running game moves on.
    ClearButtonSet();
    // With the shown hover unset and process 3 released, the checks on them below pass only if the
    // load puts them back.
    ShownHoverNo = -1;
    ReleaseProcess(g.Ctx(), 3);
    ASSERT_EQ(LoadLocalData(g.Ctx(), g.File("slot.sav")), 1);
    EXPECT_EQ(DescribeAll(), saved);
    // The button under the pointer is not restored, but the one whose hover label is shown is.
    EXPECT_EQ(HoverNo.load(), -1);
    EXPECT_EQ(ShownHoverNo.load(), 3);
    EXPECT_EQ(HoverTestPos[0].load(), kNoPosition);
    ProcSlot& hover = g.Ctx().ProcSlots[3];
    ASSERT_TRUE(hover.Rec);
    // 33 is the last argument of button 3's SetButtonRect.
    EXPECT_EQ(hover.Rec->ButtonValue, 33u);
    // The label only jumps to itself, so the place is the same however many passes ran before the
    // save.
    EXPECT_EQ(hover.Rec->Pc, g.Stepper.Place(0, "h3"));
    // The newest pushed set is the one with the layer button.
    EXPECT_EQ(ButtonStack.back().Buttons[2].Kind, kButtonLayer);
    EXPECT_EQ(ButtonStack.front().Buttons[1].Kind, kButtonRect);

}

// The ButtonPop after the reset is the probe: with two sets pushed before, it can complain of an
// empty stack only if the reset dropped both.
TEST(ButtonSave, SystemResetEmptiesTheStack)
{
    SaveGame g("ButtonKazu = 8\n");
    g.Stepper.Add(".seen 0\n"
                  "SetButtonRect 1, 3, 0, 0, 10, 10, 1, 0, \"c1\", 0, \"h1\", 0, \"l1\", 11\n"
                  "SetButtonChain 1\nButtonPush\nButtonPush\n"
                  "SetButtonRect 2, 3, 0, 0, 10, 10, 1, 0, \"c1\", 0, \"h1\", 0, \"l1\", 11\n"
                  "SystemReset\nDisp\nButtonPop\n@park:\nGOTO @park\n");
    g.Stepper.Load();
    g.Stepper.RunToPark();
    EXPECT_EQ(g.Stepper.TakeMessages(),
              std::vector<std::string>{"ボタンスタックにデータが無いのに「ButtonPop」が実行されました"});
    EXPECT_TRUE(ButtonStack.empty());
    // Button 2 was set after the pushes, so this covers the current set as well as the stack.
    EXPECT_EQ(ButtonCount.load(), 0u);
    EXPECT_EQ(ChainCount.load(), 0u);
}

} // namespace
