// The save and load commands in scripts: a script saves inside a call as a
// save screen does, changes its state, loads and returns into the restored
// caller; and each command's results and reports.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "gfx/compositor.h"
#include "gfx/text_font.h"
#include "platform/plat_file.h"
#include "platform/plat_text.h"
#include "script/local_save_image.h"
#include "script/processes.h"
#include "script/script_state.h"
#include "script/text_object.h"
#include "script/variables.h"
#include "tests/support/save_game.h"

namespace {

// Each test writes a script, runs it until it stands at @park, and then compares variables,
// layers, process slots and save files with what the commands should have left. The scripts save
// from inside a call: LocalSaveCreate makes the temporary save, LocalSave writes it to a slot, and
// LocalLoad, Disp and LoadToReturn bring the saved state back and go on behind the call that led
// to the save. The single results and error reports are rows of one table, each run by RunCase in
// a game of its own.
TEST(SaveCommands, AScriptLoadsItsSaveAndReturnsIntoTheRestoredCaller)
{
    SaveGame g;
    // The save is made with DI[0] = 7, SI[1] = "abc" and the red picture shown; all three are
    // changed before the load. LoadToReturn goes on after Call @save, so DI[3] = 5 is set by the
    // restored caller and the save routine is not entered a second time.
    g.Stepper.Add(".seen 0\n"
                  "[] = Num DI[0], 7\n"
                  "SetStr SI[1], \"abc\"\n"
                  "LoadOBJ 1, \"red.cg\"\n"
                  "ShowOBJ 1, 1\n"
                  "Disp\n"
                  "Call @save\n"
                  "[] = Num DI[3], 5\n"
                  "@park:\nGOTO @park\n"
                  "@save:\n"
                  "LocalSaveCreate 16, 12\n"
                  "LocalSave \"slot1.sav\"\n"
                  "[] = Num DI[0], 99\n"
                  "SetStr SI[1], \"zzz\"\n"
                  "ReleaseOBJ 1\n"
                  "Disp\n"
                  "LocalLoad \"slot1.sav\"\n"
                  "Disp\n"
                  "LoadToReturn\n");
    g.Stepper.Load();
    g.Stepper.RunToPark();
    EXPECT_TRUE(g.Stepper.TakeMessages().empty());
    // The text lists DI[0] as 7 and not 99, and DI[3] as 5, which is set only after the return.
    EXPECT_EQ(g.Stepper.VariableText(), "DI[0]=7\nDI[3]=5\nSI[1]=\"abc\"\n");
    EXPECT_EQ(g.Stepper.Main().Pc, g.Stepper.Place(0, "park"));
    // The call that made the save is closed by the return, so no level of it may be left, nor the
    // lock on interrupt calls.
    EXPECT_EQ(CallDepth(g.Ctx().ProcSlots[0]), 0u);
    EXPECT_EQ(InsCallLock.load(), 0);
    EXPECT_EQ(TheCompositor.LayerArray[1].Shown, 1);
    // The first point lies within the restored picture, the second to the right of it, so the load
    // has to bring back the picture at its own size as well as its colour.
    EXPECT_EQ(g.Scene->At(3, 3), kSaveRed);
    EXPECT_EQ(g.Scene->At(20, 3), 0x102030u); // the background beside it
}

// A save holds layer 2 empty; another scene puts a picture into it; the
// load empties it again in both its states: the restored script's query,
// its ShowOBJ and Disp, and its next save see no picture.
TEST(SaveCommands, ALayerEmptyInTheSaveIsEmptyAfterTheLoad)
{
    struct Case {
        const char* Name;
        const char* Scene;
    };
    // The three scenes leave layer 2 in different combinations of its two halves. The last one
    // ends without a Disp, so the load meets a layer whose latest change is still pending.
    const Case cases[] = {
        {"shown", "LoadOBJ 2, \"blue.cg\"\nShowOBJ 2, 1\nDisp\n"},
        {"shown, then hidden", "LoadOBJ 2, \"blue.cg\"\nShowOBJ 2, 1\nDisp\nShowOBJ 2, 0\nDisp\n"},
        {"shown, its hiding not committed", "LoadOBJ 2, \"blue.cg\"\nShowOBJ 2, 1\nDisp\nShowOBJ 2, 0\n"},
    };
    for (const Case& c : cases) {
        SaveGame g;
        // The scene is placed between LocalSave and LocalLoad. After the load the script goes on
        // at GetObjFileName, shows layer 2, commits and saves again into slot2. @again parks
        // inside its call, so @out is not reached.
        g.Stepper.Add(std::string(".seen 0\n"
                                  "LoadOBJ 1, \"red.cg\"\n"
                                  "ShowOBJ 1, 1\n"
                                  "Disp\n"
                                  "Call @save\n"
                                  "GetObjFileName 2, SI[3]\n"
                                  "ShowOBJ 2, 1\n"
                                  "Disp\n"
                                  "Call @again\n"
                                  "@out:\nGOTO @out\n"
                                  "@again:\n"
                                  "LocalSaveCreate 16, 12\n"
                                  "LocalSave \"slot2.sav\"\n"
                                  "@park:\nGOTO @park\n"
                                  "@save:\n"
                                  "LocalSaveCreate 16, 12\n"
                                  "LocalSave \"slot1.sav\"\n") +
                      c.Scene +
                      "LocalLoad \"slot1.sav\"\n"
                      "Disp\n"
                      "LoadToReturn\n");
        g.Stepper.Load();
        g.Stepper.RunToPark();
        EXPECT_EQ(g.Stepper.TakeMessages(), std::vector<std::string>{}) << c.Name;
        EXPECT_STREQ(Vars.SI[3].Text, "") << c.Name;
        const ObjLayer& l = TheCompositor.LayerArray[2];
        // Both halves are checked: a picture left in either one could come back with a later
        // commit.
        EXPECT_FALSE(HalfHasPicture(l.Half[0])) << c.Name;
        EXPECT_FALSE(HalfHasPicture(l.Half[1])) << c.Name;
        EXPECT_EQ(g.Scene->At(3, 3), kSaveRed) << c.Name;
        // Reads the second save back from its file, so the check covers what was written and not
        // only the state in memory.
        std::vector<u8> b = g.Bytes("slot2.sav");
        LocalSaveImage img;
        ASSERT_EQ(ParseLocalSave(b.data(), b.size(), CurrentSaveLimits(g.Ctx()), img), SaveParse::Ok) << c.Name;
        // Stops here if the file holds too few layers, since the lines below index layer 2.
        ASSERT_GT(img.Layers.size(), 2u) << c.Name;
        EXPECT_STREQ(img.Layers[2].Rec.FileName, "") << c.Name;
        EXPECT_EQ(img.Layers[2].Pic.Owned.Block, nullptr) << c.Name;
    }
}

// A sub-process whose start failed has no script to go on with: it is saved
// as an idle slot, so the save goes into its slot, and after the load it
// stays idle while a running sub-process comes back.
TEST(SaveCommands, AFailedSubProcessStartIsSavedAsAnIdleSlot)
{
    struct StartCase {
        const char* Name;
        const char* Start;
        const char* Message;
    } cases[] = {
        {"a missing script", "SubProc 2, 9", "ジャンプ先テキストデータが見つかりません　『seen0009』"},
        {"a missing label", "SubProcLabel 2, 1, \"none\"", "ジャンプ先ラベルが見つかりません　『seen0001 \"none\"』"},
        {"a missing script over a running one", "SubProc 2, 1\nSubProc 2, 9",
         "ジャンプ先テキストデータが見つかりません　『seen0009』"},
    };
    for (const StartCase& c : cases) {
        SaveGame g;
        // Slot 3 runs a good script throughout, which shows that the load restores running
        // sub-processes and does not simply clear them all.
        g.Stepper.Add(std::string(".seen 0\nSubProc 3, 1\n") + c.Start +
                      "\n[] = Num DI[0], 7\nCall @save\n[] = Num DI[3], 5\n@park:\nGOTO @park\n"
                      "@save:\nLocalSaveCreate 16, 12\nLocalSave \"slot1.sav\"\n[] = Num DI[0], 99\n"
                      "LocalLoad \"slot1.sav\"\nDisp\nLoadToReturn\n");
        g.Stepper.Add(".seen 1\n@spin:\n[] = Num DI[5], 1\nGOTO @spin\n");
        g.Stepper.Load();
        g.Stepper.RunToPark();
        EXPECT_EQ(g.Stepper.TakeMessages(), std::vector<std::string>{c.Message}) << c.Name;
        EXPECT_EQ(Vars.DI[0], 7) << c.Name;
        EXPECT_EQ(Vars.DI[3], 5) << c.Name;
        const ProcSlot* slots = g.Ctx().ProcSlots;
        // A failed start leaves a record without a script in the slot; after the load the slot has
        // no record at all, and only slot 3 is counted.
        EXPECT_EQ(slots[2].Rec, nullptr) << c.Name;
        ASSERT_NE(slots[3].Rec, nullptr) << c.Name;
        ASSERT_NE(slots[3].Rec->Node, nullptr) << c.Name;
        EXPECT_EQ(slots[3].Rec->Node->Number, 1) << c.Name;
        EXPECT_EQ(g.Ctx().SubProcCount, 1) << c.Name;
    }
}

struct Case {
    const char* Name;
    std::string Body; // runs inside a call, as a save screen; a layer change is committed (Disp)
    std::vector<std::string> Messages;
    // Check runs after the script has parked, while the game still exists. Setup runs before the
    // script is loaded. Either may be left out.
    std::function<void(SaveGame&)> Check = nullptr;
    std::function<void(SaveGame&)> Setup = nullptr;
};

void RunCase(const Case& c)
{
    SaveGame g;
    if (c.Setup) c.Setup(g);
    // The body does not return: it parks inside the call, so it has to lead on to @park. A return
    // would end in the @out loop instead.
    g.Stepper.Add(".seen 0\nCall @s\n@out:\nGOTO @out\n@s:\n" + c.Body + "\n@park:\nGOTO @park\n");
    g.Stepper.Load();
    g.Stepper.RunToPark();
    // The whole list is compared, so a row with no messages also proves that none of its commands
    // complained.
    EXPECT_EQ(g.Stepper.TakeMessages(), c.Messages) << c.Name;
    if (c.Check) c.Check(g);
    // A Setup may have raised this global to have saving refused. Left at 1, it would make
    // LocalSaveCreate fail in the rows that follow.
    SaveLockDepth = 0;
}

i32 DI(u32 i) { return Vars.DI[i]; }

TEST(SaveCommands, ResultsAndReports)
{
    const std::string saveFailed = "ローカルデータのセーブに失敗しました";
    const std::string create = "LocalSaveCreate 16, 12\n";
    // A refused LocalSaveCreate gives two messages: its own, then that of LocalSave, which finds
    // no temporary save to write. GlobalLoad of a missing file reports nothing and leaves DI[1] at
    // 5.
    Case cases[] = {
        {"LocalSave without a temporary save", "LocalSave \"a.sav\"", {saveFailed}},
        {"LocalLoad of a missing slot", "LocalLoad \"none.sav\"", {"ローカルデータのロードに失敗しました"}},
        {"LocalSaveCreate refused while a window is open", create + "LocalSave \"a.sav\"",
         {"現在セーブ不可能処理状態です", saveFailed}, nullptr, [](SaveGame&) { SaveLockDepth = 1; }},
        {"LocalLoad refused while a window is open", "LocalLoad \"none.sav\"", {"現在ロード不可能処理状態です"},
         nullptr, [](SaveGame&) { SaveLockDepth = 1; }},
        {"a slot name that leaves the save folder", create + "LocalSave \"..\\\\a.sav\"", {saveFailed}},
        {"SaveFileChk", create + "LocalSave \"a.sav\"\nSaveFileChk \"a.sav\", DI[0]\nSaveFileChk \"sub\", DI[1]\n"
                                 "SaveFileChk \"b.sav\", DI[2]",
         {},
         [](SaveGame&) {
             EXPECT_EQ(DI(0), 1);
             // A folder counts as present too: "sub" is made by Setup and gives 1 like the saved
             // slot.
             EXPECT_EQ(DI(1), 1);
             EXPECT_EQ(DI(2), 0);
         },
         [](SaveGame& g) { PlatCreateFolders(g.File("sub")); }},
        {"GlobalLoad of a missing file changes nothing", "[] = Num DI[1], 5\nGlobalLoad \"g.dat\", DI[1]", {},
         [](SaveGame&) { EXPECT_EQ(DI(1), 5); }},
        {"comments", create + "LocalSave \"a.sav\"\nSetSaveComment \"a.sav\", \"コメント\"\n"
                              "GetSaveComment \"a.sav\", SI[0]\nGetSaveComment \"b.sav\", SI[1]",
         {"ローカルセーブデータのコメント読み込みに失敗しました"},
         [](SaveGame&) { EXPECT_EQ(Utf8FromCp932(Vars.SI[0].Text), "コメント"); }},
        {"LocalSaveEx and GetSaveTime give the stored time",
         create + "LocalSaveEx \"a.sav\", DI[0], DI[1], DI[2], DI[3], DI[4], DI[5]\n"
                  "GetSaveTime \"a.sav\", DI[6], DI[7], DI[8], DI[9], DI[10], DI[11]",
         {},
         [](SaveGame&) {
             // The first four values are compared with fixed numbers. The last two are only
             // compared with what GetSaveTime reads back, by the loop that pairs DI[0] to DI[5]
             // with DI[6] to DI[11].
             EXPECT_EQ(DI(0), 2026);
             EXPECT_EQ(DI(1), 12);
             EXPECT_EQ(DI(2), 19);
             EXPECT_EQ(DI(3), 12);
             for (u32 i = 0; i < 6; ++i) EXPECT_EQ(DI(i), DI(6 + i)) << i;
         }},
        {"GetSaveHeadAll", create + "LocalSave \"a.sav\"\nSetSaveComment \"a.sav\", \"c\"\n"
                                    "GetSaveHeadAll \"a.sav\", SI[0], DI[0], DI[1], DI[2], DI[3], DI[4], DI[5], 2\nDisp",
         {},
         [](SaveGame&) {
             EXPECT_STREQ(Vars.SI[0].Text, "c");
             EXPECT_EQ(DI(0), 2026);
             const ObjHalf& h = TheCompositor.LayerArray[2].Half[1];
             // 16 is the width that LocalSaveCreate was given, so the layer holds the thumbnail of
             // this very save.
             EXPECT_EQ(CgWidth(h.Cg), 16u);
             EXPECT_EQ(h.CgSlotNo, kSlotRendered);
         }},
        {"GetSaveBuffCG", create + "GetSaveBuffCG 3\nDisp", {},
         [](SaveGame&) { EXPECT_EQ(CgHeight(TheCompositor.LayerArray[3].Half[1].Cg), 12u); }},
        {"thumbnail into a layer outside the table", create + "LocalSave \"a.sav\"\nGetSaveCG \"a.sav\", 99",
         {"指定レイヤー番号「99」が範囲外です"}},
        {"thumbnail of a missing slot", "GetSaveCG \"b.sav\", 1", {"ローカルセーブデータのサムネイル読み込みに失敗しました"}},
        {"text of a missing slot",
         "GetSaveTextOBJ \"b.sav\", 1, 32, 16, 0, 255, 255, 255, 12, 0, 400, 0, 0, 0, 0, 0, 0, \"\"",
         {"ローカルセーブデータのテキスト読み込みに失敗しました"}},
        {"text into a layer outside the table",
         create + "LocalSave \"a.sav\"\n"
                  "GetSaveTextNameOBJ \"a.sav\", 8, 32, 16, 0, 255, 255, 255, 12, 0, 400, 0, 0, 0, 0, 0, 0, \"\"",
         {"指定レイヤー番号「8」が範囲外です"}},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(SaveCommands, StoredTextIsDrawnWithoutItsLineBreaks)
{
    SaveGame g;
    g.Stepper.Add(".seen 0\nCall @s\n@out:\nGOTO @out\n@s:\n"
                  "LocalSaveCreate 16, 12\nLocalSave \"t.sav\"\n"
                  "GetSaveTextOBJ \"t.sav\", 5, 64, 16, 1, 255, 255, 255, 12, 0, 400, 0, 0, 0, 0, 0, 0, \"\"\n"
                  "Disp\n"
                  "@park:\nGOTO @park\n");
    g.Stepper.Load();
    // Set after Load and before the first pass, so that the save made by the script takes it in.
    // The doubled backslashes are single ones in memory, which gives the text ab\Rcd\rx with two
    // line-break marks.
    std::snprintf(g.Ctx().MsgText, sizeof g.Ctx().MsgText, "%s", "ab\\Rcd\\rx");
    g.Stepper.RunToPark();
    EXPECT_TRUE(g.Stepper.TakeMessages().empty());
    // The expected picture is made by drawing the bare text "abcdx" into layer 6, with the same
    // size, height, weight and colour as the command used for layer 5.
    GameFontRec style;
    style.Height = 12;
    style.Weight = 400;
    GameFont* font = CreateGameFont(12, 0, 400, "");
    style.Font = font;
    const u8 white[3] = {255, 255, 255};
    DrawTextObject(6, 64, 16, 1, white, style, "abcdx");
    // Deleted only after the drawing, since style holds a pointer to the font.
    DeleteGameFont(font);
    CsHold render(RenderLock);
    const CgBuffer& drawn = TheCompositor.LayerArray[5].Half[1].Cg;
    const CgBuffer& plain = TheCompositor.LayerArray[6].Half[1].Cg;
    // The loop below reads both masks at 64 * 16 = 1024 places, so neither may be missing and the
    // drawn one must have the full width.
    ASSERT_TRUE(drawn.Mask && plain.Mask);
    ASSERT_EQ(CgWidth(drawn), 64u);
    bool anyInk = false;
    for (u32 i = 0; i < 64 * 16; ++i) {
        ASSERT_EQ(drawn.Mask[i], plain.Mask[i]) << i;
        anyInk |= drawn.Mask[i] != 0;
    }
    // Two blank masks would match as well, so at least one drawn pixel is required.
    EXPECT_TRUE(anyInk);
}

} // namespace
