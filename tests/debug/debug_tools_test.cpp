// The debug tools without their windows: the text-log ring and its texts,
// the system and flag texts of the name lists, the watch model's
// compare-and-mark, step mode and stored list, the information windows'
// placement and hand-over, the search text, and the external commands.
#include <gtest/gtest.h>

#include <memory>

#include "debug/dev_texts.h"
#include "debug/info_windows.h"
#include "debug/watch.h"
#include "gfx/compositor.h"
#include "platform/plat_display.h"
#include "platform/plat_file.h"
#include "platform/plat_ini.h"
#include "platform/plat_spawn.h"
#include "platform/plat_text.h"
#include "script/msg_standins.h"
#include "script/script_context.h"
#include "script/script_state.h"
#include "script/dispatcher.h"
#include "script/variables.h"
#include "base/config.h"
#include "base/dev_settings.h"
#include "base/input.h"
#include "base/start_state.h"
#include "sysdat_text.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/run_engine.h"
#include "tests/support/script_stepper.h"
#include "tests/support/test_game.h"

namespace {

// Small stores, so that the first number outside is near: DI holds 0 to 7, the other variable
// stores 0 to 3. The tests use DI[8] and SI[4] as numbers just past the end.
constexpr const char* kStores = "DIKazu = 8\nDGKazu = 4\nDTKazu = 4\nSIKazu = 4\nSGKazu = 4\nSTKazu = 4\n"
                                "ObjKazu = 4\nSoundChannelKazu = 4\n";

// A game folder in debug mode with the developer file's further lines.
struct DevTools {
    // Members are destroyed after the destructor's body has run, so the folder is still there when
    // CloseDebugTools runs.
    TempDir Game;
    std::vector<std::string> Boxes;

    // The order matters: the configuration and the folder are set first, the gate is set up before
    // the developer file is read, and the stores are sized from the parsed configuration.
    explicit DevTools(const std::string& dev)
    {
        SysDatText parsed;
        std::string error;
        EXPECT_TRUE(ParseSysDatText(MinimalSysDatText("Dev") + kStores, parsed, error)) << error;
        SysConfig = parsed.Config;
        ExeFolder = Game.Path;
        InitDebugGate();
        // The caller's lines follow DebugON in the [Debug] section. Lines such as TextLogMax=3
        // therefore belong to [Debug], while a string that begins with a header in brackets starts
        // its own section.
        WriteDeveloperFile(Game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\n" + dev);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(ReadDeveloperSettings(""));
        Boxes = MessageLines(testing::internal::GetCapturedStderr());
        EXPECT_TRUE(AllocVariables(SysConfig));
        // The script number of the tests: it appears as 0003 in the records and in the system
        // text.
        MainSeenNo = 3;
    }
    // Takes down in the reverse order: the tools go first, while the stores and the gate they work
    // with still exist.
    ~DevTools()
    {
        CloseDebugTools();
        FreeVariables();
        FreeDebugGate();
    }
    // Boxes shown while f ran (UTF-8).
    template <class F> std::vector<std::string> BoxesOf(F f)
    {
        // Googletest allows one stderr capture at a time, so f must not start its own.
        testing::internal::CaptureStderr();
        f();
        return MessageLines(testing::internal::GetCapturedStderr());
    }
};

// The text buffers end at their first NUL. Going through data() drops whatever stands behind it,
// which a string built from the whole vector would keep.
std::string Utf8(const std::vector<char>& text) { return Utf8FromCp932(std::string(text.data())); }

// The record as the ring stores it for a page whose voice and name are not set. The three empty
// fields still have their lines.
std::string Record(int line, const std::string& text)
{
    return "シナリオ番号：0003\r\n行番号：" + std::to_string(line) +
           "\r\n音声キャラ番号：\r\n音声ファイル：\r\nキャラ名：\r\nテキスト：" + text + "\r\n";
}

// The heading as the window shows it. The file and the system text put one more empty line after
// it, which the checks add themselves.
const std::string kLogHead = "\r\n-----------------------------------------------\r\n■テキストログ情報\r\n\r\n"
                             "-----------------------------------------------\r\n";
// Stands before every record in the window's text, the first one included.
const std::string kSep = "\r\n\r\n--------------------------------------\r\n";
const std::string kNoLog = "\r\n\r\nテキストログ情報がありません。\r\n";

} // namespace

TEST(TextLog, TheRingItsWindowTextAndItsFile)
{
    // One run of the ring: the steps fed in, and what the window's text and the file must then
    // say. The two differ after a clear: with A, B, C and a clear in three slots, the window still
    // lists B and C, while the file reports no text log.
    struct Case {
        const char* Name;
        std::vector<std::string> Steps; // "A": a page, "+A": a further text, "-": a clear
        std::vector<std::string> Shown; // the window's records, oldest first
        bool FileHasNone;               // "TextLog.txt" says there is none
    } cases[] = {
        {"four pages in three slots", {"A", "B", "C", "D"}, {Record(2, "B"), Record(3, "C"), Record(4, "D")}, false},
        {"a clear between pages", {"A", "-", "B"}, {Record(1, "A"), Record(3, "B")}, false},
        {"a continuation", {"A", "+続き"}, {Record(1, "A続き")}, false},
        {"a clear mid-page", {"A", "-", "+X"}, {Record(1, "A"), "X\r\n"}, false},
        {"a clear in a full ring", {"A", "B", "C", "-"}, {Record(2, "B"), Record(3, "C")}, true},
        {"nothing yet", {}, {}, true},
    };
    for (const Case& c : cases) {
        // A new ring of three slots for each case. The fourth step of "A, B, C, D" overwrites A,
        // so the window begins with B.
        DevTools d("TextLogMax=3\n");
        auto ctx = std::make_unique<ScriptContext>();
        int line = 0;
        for (const std::string& s : c.Steps) {
            ctx->MsgLineNo = u32(++line);
            std::string cp = Cp932FromUtf8(s[0] == '+' ? s.substr(1) : s);
            // A null text is the clear. It uses up a slot of its own: in a full ring it pushes out
            // the oldest record, and a text appended after it stands without the record's fields,
            // as the bare "X" shows.
            if (s == "-") TextLogAdd(*ctx, nullptr);
            else if (s[0] == '+') TextLogAppend(cp.c_str());
            else TextLogAdd(*ctx, cp.c_str());
        }
        DumpTextLog();
        std::string records;
        // An empty list leaves records empty, and the checks below then expect the "no text log"
        // line in its place.
        for (const std::string& r : c.Shown) records += kSep + r;
        EXPECT_EQ(Utf8(TextLogText), kLogHead + (records.empty() ? kNoLog : records)) << c.Name;
        std::string file = Utf8FromCp932(DumpFileText(1102));
        EXPECT_EQ(file, kLogHead + "\r\n" + (c.FileHasNone ? kNoLog : records)) << c.Name;
        DumpSystemInfo();
        std::string sys = Utf8(SysInfoText);
        // The system text quotes the newest record alone, without a separator, and says "No DATA"
        // where the file says there is none.
        std::string current = c.FileHasNone ? "No DATA\r\n" : c.Shown.back();
        EXPECT_NE(sys.find(kLogHead + "\r\n" + current), std::string::npos) << c.Name << "\n" << sys;
    }
}

TEST(TextLog, ARecordKeepsItsSlotSizeAtAWholeCharacter)
{
    // With one slot, the record starts at the first byte of the ring, which is what the read below
    // relies on.
    DevTools d("TextLogMax=1\n");
    auto ctx = std::make_unique<ScriptContext>();
    std::string page = Cp932FromUtf8("あ");
    TextLogAdd(*ctx, page.c_str());
    // In CP932 this is 300 one-byte and ten two-byte characters, 320 bytes. Five appends add 1600
    // bytes to the record, and the cut may fall inside a two-byte character.
    std::string more = Cp932FromUtf8(std::string(300, 'x') + "いいいいいいいいいい");
    for (int i = 0; i < 5; ++i) TextLogAppend(more.c_str());
    // strnlen keeps the read inside the slot even without a terminator. In that case the length
    // equals the slot size and the next check fails.
    std::string slot(TextLogRing.data(), strnlen(TextLogRing.data(), kTextLogSlotSize));
    EXPECT_LT(slot.size(), kTextLogSlotSize);
    EXPECT_EQ(Cp932FitLength(slot.data(), slot.size(), slot.size()), slot.size()); // no half character at the end
    std::string utf8;
    EXPECT_TRUE(Cp932ToUtf8(slot, utf8));
}

TEST(DeveloperTexts, TheFlagTextOfTheNameLists)
{
    // The lists mix entries that fit with ones that do not: flag 9 and SI[4] lie past their stores
    // and must not appear. The DG list has five entries for a store of four, all of them zero, and
    // the expected text has no DG part, not even its heading.
    DevTools d("[DebugDefine_FlgLocal]\nFList_FlgLocal_Kazu=2\nFList_FlgLocal_0001=2:check\n"
               "FList_FlgLocal_0002=9:outside\n"
               "[DebugDefine_DI]\nFList_DI_Kazu=2\nFList_DI_0001=3:neg\nFList_DI_0002=4:big\n"
               "[DebugDefine_DG]\nFList_DG_Kazu=5\nFList_DG_0001=0:a\nFList_DG_0002=1:b\nFList_DG_0003=2:c\n"
               "FList_DG_0004=3:d\nFList_DG_0005=0:e\n"
               "[DebugDefine_SI]\nFList_SI_Kazu=2\nFList_SI_0001=1:名前\nFList_SI_0002=4:outside\n");
    *IntVar(kVarDI, 2) = 2;
    *IntVar(kVarDI, 3) = -7;
    *IntVar(kVarDI, 4) = -123456789;
    SetStrVar(StrVar(kVarSI, 1), Cp932FromUtf8("花子").c_str());
    DumpFlagInfo();
    // A number is set right in eight columns after two spaces: -7 gets six more spaces, while
    // -123456789 has ten characters and pushes the rest of its line to the right. A string
    // variable takes two lines, its name and then its value in quotes.
    EXPECT_EQ(Utf8(FlagInfoText), "\r\n-----------------------------------------------\r\n■フラグ情報\r\n\r\n"
                                  "-----------------------------------------------\r\n\r\n"
                                  "\r\n\r\n--- フラグ（個別セーブファイル） -----------------------------\r\n"
                                  "         2   = check\r\n"
                                  "\r\n\r\n--- ローカル数値変数(DI) -------------------------------------\r\n"
                                  "        -7   = neg\r\n  -123456789   = big\r\n"
                                  "\r\n\r\n--- ローカル文字列変数(SI) -----------------------------------\r\n"
                                  "  名前\r\n      \"花子\"\r\n");
    // For the flags the file and the window hold the same bytes, unlike the text log with its
    // extra empty line.
    EXPECT_EQ(DumpFileText(1104), std::string(FlagInfoText.data()));
}

TEST(DeveloperTexts, TheSystemTextOfNamedLayers)
{
    // Of the four names two must show up: layer 3 has no picture, and layer 7 lies outside the
    // four layers made below.
    DevTools d("[DebugDefine_obj]\nOList_Kazu=4\nOList_0001=1:背景\nOList_0002=2:立ち絵\nOList_0003=3:空\n"
               "OList_0004=7:外\n");
    TheCompositor.LayerArray = std::make_unique<ObjLayer[]>(4);
    ObjLayer* l = TheCompositor.LayerArray.get();
    auto colour = [](u32, u32) { return 0u; };
    MakeCg(&l[1].Half[0].Cg, 2, 2, colour);
    std::strcpy(l[1].Half[0].FileName, "bg.cg");
    // The text reports the left and top edges of this rectangle, here x10 and y20.
    l[1].Half[0].DestRect = Rect{10, 20, 12, 22};
    l[1].Shown = 1;
    // Both halves of layer 2 hold a picture. The text must then name the second half's file and
    // place, new.cg at -5, 6, and not old.cg. Shown is not set, so the layer goes into the hidden
    // part.
    MakeCg(&l[2].Half[0].Cg, 2, 2, colour);
    MakeCg(&l[2].Half[1].Cg, 2, 2, colour);
    std::strcpy(l[2].Half[0].FileName, "old.cg");
    std::strcpy(l[2].Half[1].FileName, "new.cg");
    l[2].Half[1].DestRect = Rect{-5, 6, 0, 0};
    std::string text = Utf8FromCp932(DumpFileText(1103));
    // The compositor is global: the pictures are released while the layers still exist, then the
    // array is dropped so that later tests do not find it.
    for (int i = 0; i < 4; ++i)
        for (ObjHalf& h : l[i].Half) ReleaseCgBuffer(&h.Cg);
    TheCompositor.LayerArray.reset();
    EXPECT_EQ(text, "\r\n※『テキストログ情報』はテキストクリック待ち時点のデバッグ情報\r\n"
                    "　『システム情報』は現在のデバッグ情報\r\n\r\n" +
                        kLogHead + "\r\nNo DATA\r\n" +
                        "\r\n\r\n-----------------------------------------------\r\n■システム情報\r\n\r\n"
                        "-----------------------------------------------\r\n\r\n"
                        "□シナリオ番号\r\n　0003\r\n"
                        "\r\n□CG\r\n　背景： bg.cg (x10, y20, 表示=1)\r\n"
                        "\r\n□CG(HIDE)\r\n　立ち絵： new.cg (x-5, y6, 表示=0)\r\n");
}

// Follows one watch list through its life. The first argument of WatchAdd is the kind of store: 0
// is DG, 1 DI, 2 DT, 3 SG, 4 SI and 5 ST; the second is the variable's number as typed.
TEST(Watch, AddMarkEditStepAndTheStoredList)
{
    DevTools d("");
    ASSERT_TRUE(WatchOpen());
    // The window is already open, so a second open is refused.
    EXPECT_FALSE(WatchOpen());
    EXPECT_EQ(WatchAdd(1, "5"), WatchAddResult::Added);
    EXPECT_EQ(WatchAdd(0, "1"), WatchAddResult::Added);
    // A variable already in the list is not added twice: its line, here the first, becomes the
    // selected one.
    EXPECT_EQ(WatchAdd(1, "5"), WatchAddResult::Selected);
    EXPECT_EQ(WatchSnapshot().Selected, 0);
    EXPECT_EQ(WatchSnapshot().Lines, (std::vector<std::string>{"--- DI[5] = 0", "--- DG[1] = 0"}));

    *IntVar(kVarDI, 5) = 7;
    // The step's argument packs two numbers: the process in the high 16 bits and the script number
    // in the low 16. 3 << 16 | 12 is 196620, process 3 in script 12, and the changed line is
    // marked 003.
    WatchWndCommand(kWatchCommandStep, 3 << 16 | 12);
    EXPECT_EQ(WatchSnapshot().Lines[0], "003 DI[5] = 7");
    WatchWndCommand(kWatchCommandStep, 4 << 16 | 12); // nothing changed: the mark stays
    EXPECT_EQ(WatchSnapshot().Lines[0], "003 DI[5] = 7");
    // An edit writes through to the variable and puts the dashes back. The new value also becomes
    // the one compared against, so the edit does not count as a change at the next step.
    EXPECT_TRUE(WatchEdit(0, "9"));
    EXPECT_EQ(*IntVar(kVarDI, 5), 9);
    EXPECT_EQ(WatchSnapshot().Lines[0], "--- DI[5] = 9");
    EXPECT_FALSE(WatchEdit(0, "nine"));

    WatchSetStepMode(true);
    WatchWndCommand(kWatchCommandStep, 1 << 16 | 12);
    // Step mode alone does not pause: DI[5] was changed by the edit and nothing has changed since,
    // so the script runs on.
    EXPECT_EQ(StepPause.load(), 0);
    *IntVar(kVarDG, 1) = -4;
    WatchWndCommand(kWatchCommandStep, 2 << 16 | 12);
    // A changed variable sets the pause, selects its line and fills the two fields from the packed
    // argument: process 2, script 12.
    EXPECT_EQ(StepPause.load(), 1);
    WatchView v = WatchSnapshot();
    EXPECT_EQ(v.Lines[1], "002 DG[1] = -4");
    EXPECT_EQ(v.Selected, 1);
    EXPECT_EQ(v.ProcField, "2");
    EXPECT_EQ(v.SeenField, "12");
    WatchStepOn();
    EXPECT_EQ(StepPause.load(), 0);
    // The editor cancelled: the dashes come back all the same.
    WatchSelect(0);
    WatchEditClosed(1);
    EXPECT_EQ(WatchSnapshot().Lines[1], "--- DG[1] = -4");
    EXPECT_EQ(WatchSnapshot().Selected, 1);

    // The boxes of a number outside its store and of a full list.
    EXPECT_EQ(d.BoxesOf([] { WatchAdd(1, "8"); }), std::vector<std::string>{"変数番号が有効ではありません"});
    EXPECT_EQ(WatchAdd(1, "x"), WatchAddResult::NotANumber);

    // Add A, B, C, delete A, add D: B, C, D come back in that order.
    WatchDeleteAll();
    WatchAdd(1, "1");
    WatchAdd(3, "2");
    WatchAdd(2, "3");
    // A is DI[1]. Deleting it moves SG[2] and DT[3] up, and ST[0] is added after them.
    WatchDelete(0);
    WatchAdd(5, "0");
    WatchClose();
    IniDoc ini;
    ASSERT_TRUE(IniLoad(DebugIniPath, ini));
    // Closing stores the list numbered from 0 without a gap, as kind and number pairs.
    EXPECT_EQ(IniKeys(ini, "DebugWindow"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"HList_0_flg", "3"}, {"HList_0_No", "2"}, {"HList_1_flg", "2"}, {"HList_1_No", "3"},
                  {"HList_2_flg", "5"}, {"HList_2_No", "0"}}));
    ASSERT_TRUE(WatchOpen());
    // Reopened, the lines start with dashes again; marks are not stored. An empty string variable
    // shows nothing after the equals sign.
    EXPECT_EQ(WatchSnapshot().Lines, (std::vector<std::string>{"--- SG[2] = ", "--- DT[3] = 0", "--- ST[0] = "}));
}

TEST(Watch, AStoredKindOrNumberTheWindowCannotHoldIsLeftOut)
{
    // Kind 7 does not exist, DI[8] is outside its store, and the third entry has no number. One
    // box comes, for DI[8]; the other two are left out silently, and reading goes on to SI[3]. The
    // keys are spelt Flg here but flg when the window writes them, so their case must not matter.
    DevTools d("[DebugWindow]\nHList_0_Flg=7\nHList_0_No=1\nHList_1_Flg=1\nHList_1_No=8\n"
               "HList_2_Flg=1\nHList_3_Flg=4\nHList_3_No=3\n");
    std::vector<std::string> boxes = d.BoxesOf([] { ASSERT_TRUE(WatchOpen()); });
    EXPECT_EQ(boxes, std::vector<std::string>{"変数番号が有効ではありません"});
    EXPECT_EQ(WatchSnapshot().Lines, std::vector<std::string>{"--- SI[3] = "});
}

TEST(Watch, AFullListSaysSo)
{
    DevTools d("");
    ASSERT_TRUE(WatchOpen());
    // A store big enough for a hundred and one variables.
    SysDatText parsed;
    std::string error;
    ASSERT_TRUE(ParseSysDatText(MinimalSysDatText("Dev") + "DIKazu = 200\n", parsed, error)) << error;
    SysConfig = parsed.Config;
    // The stores are replaced while the list is still empty, so no watched line refers to the old
    // ones.
    FreeVariables();
    ASSERT_TRUE(AllocVariables(SysConfig));
    for (u32 i = 0; i < kWatchMax; ++i) ASSERT_EQ(WatchAdd(1, std::to_string(i).c_str()), WatchAddResult::Added);
    // 150 fits the store of 200 and is not in the list yet, so the full list is the sole reason
    // left to refuse it.
    EXPECT_EQ(d.BoxesOf([] { WatchAdd(1, "150"); }), std::vector<std::string>{"これ以上登録できません"});
}

TEST(InfoWindows, PlacementHandOverAndReset)
{
    DevTools d("DBW_FLG_left=5\nDBW_FLG_top=6\nDBW_FLG_right=700\nDBW_FLG_bottom=500\n");
    // A work area of 1600 x 1000 that starts at x 100. A window without a stored place is centred
    // in it: 900 wide gives 100 + (1600 - 900) / 2 = 450, and 730 high gives (1000 - 730) / 2 =
    // 135.
    PlatHeadlessSetDisplay(1920, 1080, Rect{100, 0, 1700, 1000}, {});
    ASSERT_TRUE(InfoWindowOpen(kInfoTextLog));
    ASSERT_TRUE(InfoWindowOpen(kInfoFlagInfo));
    ASSERT_TRUE(InfoWindowOpen(kInfoSkipSearch));
    InfoPlacement p = InfoWindowPlacement(kInfoTextLog);
    EXPECT_EQ((std::vector<i32>{p.Left, p.Top, p.Width, p.Height}), (std::vector<i32>{450, 135, 900, 730}));
    p = InfoWindowPlacement(kInfoSkipSearch);
    EXPECT_EQ((std::vector<i32>{p.Left, p.Top, p.Width, p.Height}), (std::vector<i32>{700, 400, 400, 200}));
    p = InfoWindowPlacement(kInfoFlagInfo);
    // The stored place is taken as it stands: right and bottom are read as width 700 and height
    // 500.
    EXPECT_EQ((std::vector<i32>{p.Left, p.Top, p.Width, p.Height}), (std::vector<i32>{5, 6, 700, 500}));

    // The text is handed over only when it changed.
    auto ctx = std::make_unique<ScriptContext>();
    // The counts InfoWindowText reports: a count stays the same while the text does and goes up by
    // one when a refresh brings a new text.
    u32 g0 = 0, g1 = 0, g2 = 0;
    RefreshInfoWindows(*ctx);
    std::string first = InfoWindowText(kInfoTextLog, &g0);
    EXPECT_EQ(Utf8FromCp932(first), kLogHead + kNoLog);
    RefreshInfoWindows(*ctx);
    InfoWindowText(kInfoTextLog, &g1);
    EXPECT_EQ(g1, g0);
    std::string page = Cp932FromUtf8("頁");
    TextLogAdd(*ctx, page.c_str());
    RefreshInfoWindows(*ctx);
    EXPECT_NE(InfoWindowText(kInfoTextLog, &g2), first);
    EXPECT_EQ(g2, g1 + 1);
    EXPECT_EQ(InfoWindowText(kInfoSysInfo, nullptr), ""); // closed: not built

    // A minimised window keeps the placement of its normal state.
    InfoWindowShowState(kInfoTextLog, 1);
    // The small rectangle of the minimised state must not be kept. The move after the restore is
    // the one that gets stored.
    InfoWindowMoved(kInfoTextLog, InfoPlacement{0, 0, 160, 30});
    InfoWindowShowState(kInfoTextLog, 0);
    InfoWindowMoved(kInfoTextLog, InfoPlacement{1, 2, 300, 400});
    InfoWindowClose(kInfoTextLog);
    IniDoc ini;
    ASSERT_TRUE(IniLoad(DebugIniPath, ini));
    // The default of -1 tells a missing key from a stored value. The bottom key again holds the
    // height, 400.
    EXPECT_EQ(IniInt(ini, "Debug", "DBW_TXT_left", -1), 1);
    EXPECT_EQ(IniInt(ini, "Debug", "DBW_TXT_bottom", -1), 400);

    // The reset moves the open flag window to its centred default at once and writes 0 to the
    // placement keys in the file.
    RunDebugSystemCommand(1200);
    p = InfoWindowPlacement(kInfoFlagInfo);
    EXPECT_EQ((std::vector<i32>{p.Left, p.Top, p.Width, p.Height}), (std::vector<i32>{450, 135, 900, 730}));
    ASSERT_TRUE(IniLoad(DebugIniPath, ini));
    for (const char* w : {"DBW_ALL_", "DBW_TXT_", "DBW_FLG_", "DBW_TextSearchSkip_"})
        for (const char* k : {"left", "top", "right", "bottom"})
            EXPECT_EQ(IniString(ini, "Debug", std::string(w) + k, "-"), "0") << w << k;
}

TEST(InfoWindows, WhereTheTextLogScrolls)
{
    DevTools d("");
    ASSERT_TRUE(InfoWindowOpen(kInfoTextLog));
    auto ctx = std::make_unique<ScriptContext>();
    std::string page = Cp932FromUtf8("頁");
    // The cases share one window and run in order, since each depends on the state before it.
    // Going from 1 to 0 or from 0 to 2 makes the next resize scroll to the end; the last case
    // stays at 2, so its resize does nothing.
    struct Case {
        const char* Name;
        u8 ShowState;
        bool NewText;
        bool Resize;
        PlatUiScroll Want;
    } cases[] = {
        {"a changed text goes to its end", 0, true, false, PlatUiScroll::End},
        {"an unchanged text stays", 0, false, false, PlatUiScroll::None},
        {"minimised, a changed text goes to its start only", 1, true, false, PlatUiScroll::Start},
        {"restored, the resize goes to the end", 0, false, true, PlatUiScroll::End},
        {"maximised, the resize goes to the end", 2, false, true, PlatUiScroll::End},
        {"a resize without a maximise or restore stays", 2, false, true, PlatUiScroll::None},
    };
    RefreshInfoWindows(*ctx);
    // Takes the scroll that the first text asked for, so that the cases start with none waiting.
    InfoWindowTakeScroll(kInfoTextLog);
    for (const Case& c : cases) {
        InfoWindowShowState(kInfoTextLog, c.ShowState);
        if (c.NewText) TextLogAdd(*ctx, page.c_str());
        RefreshInfoWindows(*ctx);
        if (c.Resize) InfoWindowResized(kInfoTextLog);
        EXPECT_EQ(InfoWindowTakeScroll(kInfoTextLog), c.Want) << c.Name;
        // Taking a scroll uses it up, otherwise the window would jump again at its next draw.
        EXPECT_EQ(InfoWindowTakeScroll(kInfoTextLog), PlatUiScroll::None) << c.Name << ": taken once";
    }
    InfoWindowClose(kInfoTextLog);
}

TEST(InfoWindows, TheSearchTextIsOneLine)
{
    DevTools d("");
    ASSERT_TRUE(InfoWindowOpen(kInfoSkipSearch));
    EXPECT_TRUE(SkipSearchWndOpen());
    // PutBack is the setter's result: true when the kept text differs from the typed one. A pair
    // of carriage return and line feed is removed, while a lone one of either stays.
    struct Case {
        const char* Typed;
        const char* Kept;
        bool PutBack;
    } cases[] = {
        {"abc", "abc", false},
        {"ab\r\ncd\r\n", "abcd", true},
        {"a\rb\nc", "a\rb\nc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SkipSearchSetText(c.Typed), c.PutBack) << c.Typed;
        EXPECT_EQ(SkipSearchGetText(), c.Kept) << c.Typed;
    }
    std::string longText(600, 'z');
    SkipSearchSetText(longText.c_str());
    // A longer text is cut to its first 497 bytes instead of being refused.
    EXPECT_EQ(SkipSearchGetText().size(), 497u);
    InfoWindowClose(kInfoSkipSearch);
    EXPECT_FALSE(SkipSearchWndOpen());
}

TEST(InfoWindows, OutsideDebugModeNothingOpens)
{
    // The gate is set up but no developer file is read, so debug mode stays off and the three
    // opens must fail.
    InitDebugGate();
    EXPECT_FALSE(InfoWindowOpen(kInfoSysInfo));
    EXPECT_FALSE(InfoWindowOpen(kInfoSkipSearch));
    EXPECT_FALSE(WatchOpen());
    FreeDebugGate();
}

TEST(ExternalCommands, WhatStartsAndWhatDoesNot)
{
    // In the script lines a backslash is escaped twice, once for C++ and once for the script. The
    // quote case must open one single target, with the quote and the rest of the text inside it.
    struct Case {
        const char* Name;
        std::string Line;
        std::vector<std::string> Opened; // "@" stands for the game folder, "#" for the test disc
        i32 Found;                       // DI[0] after OpenFoloder, -1 when not that command
    } cases[] = {
        {"http", "OpenUrlFiles \"http://example.org/a?b\"", {"http://example.org/a?b"}, -1},
        {"HTTP", "OpenUrlFiles \"HTTP://example.org/\"", {"HTTP://example.org/"}, -1},
        {"ftp", "OpenUrlFiles \"ftp://example.org/\"", {"ftp://example.org/"}, -1},
        {"a quote inside", "OpenUrlFiles \"https://x.org/\\\" --flag\"", {"https://x.org/\" --flag"}, -1},
        {"another scheme", "OpenUrlFiles \"file:readme.txt\"", {}, -1},
        {"a plain file", "OpenUrlFiles \"DOCS\\\\README.TXT\"", {"@/docs/readme.txt"}, -1},
        {"a text file", "OpenTextFiles \"docs\\\\readme.txt\"", {"@/docs/readme.txt"}, -1},
        {"an escaping name", "OpenTextFiles \"..\\\\..\\\\..\\\\..\\\\..\\\\etc\\\\hostname\"", {}, -1},
        {"a missing name", "OpenTextFiles \"nothing.txt\"", {}, -1},
        {"a game folder", "OpenFoloder DI[0], \"KEY\", \"Docs\"", {"@/docs"}, 1},
        {"a disc folder", "OpenFoloder DI[0], \"KEY\", \"extra\"", {"#/Extra"}, 1},
        {"a wrong key", "OpenFoloder DI[0], \"key\", \"extra\"", {}, 0},
        {"an escaping folder", "OpenFoloder DI[0], \"KEY\", \"..\\\\..\"", {}, 0},
    };
    for (const Case& c : cases) {
        ScriptStepper s;
        TempDir disc;
        // The folders are docs and Extra on disk, while the cases ask for DOCS, Docs and extra:
        // names are found whatever their case, and the opened path has the spelling of the disk.
        PlatCreateFolders(s.Game / "docs");
        WriteTextFile(s.Game / "docs/readme.txt", "read me");
        PlatCreateFolders(disc / "Extra");
        WriteTextFile(disc / "disc.ini", "[disc]\ndiscKey=KEY\n");
        // The first root does not exist, so the search has to go on to the second. The override
        // points to this local vector and must be set back to null before the vector goes.
        std::vector<std::string> roots = {disc.Path + "/none", disc.Path};
        PlatDiscRootsOverride = &roots;
        // The record of opened targets is global and would still hold those of the case before.
        PlatClearOpenedExternals();
        // DI[0] starts at -1, so a 0 or a 1 afterwards can only come from the command.
        s.Add(".seen 0\n[] = Num DI[0], -1\n" + c.Line + "\n@park:\nGOTO @park\n");
        s.Load();
        s.RunToPark();
        PlatDiscRootsOverride = nullptr;
        std::vector<std::string> want;
        for (std::string w : c.Opened) {
            // The replaced text begins with the folder's path, so the check for "#" below does not
            // touch it again.
            if (w[0] == '@') w = s.Game.Path + w.substr(1);
            if (w[0] == '#') w = disc.Path + w.substr(1);
            want.push_back(w);
        }
        EXPECT_EQ(PlatOpenedExternals(), want) << c.Name;
        if (c.Found >= 0) {
            EXPECT_EQ(*IntVar(kVarDI, 0), c.Found) << c.Name;
        }
    }
}

TEST(DebugCommands, SeRepeatBoxesInListOrder)
{
    // There are four channels, 0 to 3. Channel 9 lies outside, and channel 2 is named but never
    // marked as played, so neither gets a box.
    DevTools d("[DebugDefine_SE]\nSEList_Kazu=5\nSEList_0001=3:足音\nSEList_0002=0:扉\nSEList_0003=9:外\n"
               "SEList_0004=1:鐘\nSEList_0005=2:風\n");
    AllocSePlayedFlags(SysConfig.SoundChannelKazu);
    // Freshly allocated flags are all clear, which gives the one box that says there is nothing.
    EXPECT_EQ(d.BoxesOf([] { RunDebugSystemCommand(1100); }), std::vector<std::string>{"ＳＥリピート情報がありません"});
    SePlayedFlags[3] = SePlayedFlags[0] = SePlayedFlags[1] = 1;
    // The boxes follow the list's entries, channels 3, 0 and 1, and not the channel numbers.
    EXPECT_EQ(d.BoxesOf([] { RunDebugSystemCommand(1100); }),
              (std::vector<std::string>{"足音:  ", "扉:  ", "鐘:  "}));
}

TEST(DebugCommands, AnEmptyRecordCopiesNothingAndSaysSo)
{
    DevTools d("");
    EXPECT_EQ(d.BoxesOf([] { RunDebugSystemCommand(1101); }), std::vector<std::string>{"テキスト情報がありません。"});
}

TEST(DebugCommands, APlacementResetOutsideDebugModeCreatesNoFile)
{
    TempDir game;
    InitDebugGate();
    // No developer file is read here, so the path is set by hand. It is global and is cleared
    // again below.
    DebugIniPath = game / "Vanu_Debug.ini";
    RunDebugSystemCommand(1200);
    EXPECT_FALSE(PlatFileExists(DebugIniPath));
    DebugIniPath.clear();
    FreeDebugGate();
}

TEST(SkipSearch, StopsASkipAtTheTextThatHoldsIt)
{
    const std::string window =
        "GameFontTable[0].Height = 16\nGameFontTable[0].Weight = 400\nTxtDefaultColorInit = 255, 255, 255\n"
        "MsgWndBgLayer = 0\nMsgWndFrameLayer = 1\nMsgWndTextLayer = 2\nNameBgLayer = 3\nNameFrameLayer = 4\n"
        "NameTextLayer = 5\nObjKazu = 8\nMsgWndTable[0].BgOn = 1\nMsgWndTable[0].BgY = 160\n"
        "MsgWndTable[0].BgW = 320\nMsgWndTable[0].BgH = 80\nMsgWndTable[0].TextX = 16\nMsgWndTable[0].TextY = 176\n"
        "MsgWndTable[0].TextW = 288\nMsgWndTable[0].TextH = 56\n";
    // Three pages; the second in three pieces. Each page's R sets its mark.
    const std::string script = ".seen 0\nMSGWNDTEXT 1, \"無関係\"\nR\n[] = Num DI[1], 1\n"
                               "MSGWNDTEXT 2, \"ab\"\nMSGWNDTEXT 3, \"cd\"\nMSGWNDTEXT 4, \"一頁\"\nR\n"
                               "[] = Num DI[2], 1\nMSGWNDTEXT 5, \"後\"\nR\n[] = Num DI[3], 1\n@park:\nGOTO @park\n";
    // The second byte of 一 and the first of 頁.
    const std::string midCharacter = Cp932FromUtf8("一頁").substr(1, 2);
    // A page's pieces are searched as one text: "ab", "cd" and 一頁 join up, so "bcd" is found
    // across the first two. The search compares bytes, which is why half of one character and half
    // of the next also match. A match holds the script at that page's R, so the mark after it
    // stays 0: {1, 0, 0} means held on the second page.
    struct Case {
        const char* Name;
        std::string Search;
        bool WindowOpen;
        std::vector<i32> Marks; // DI[1..3] where the script holds
    } cases[] = {
        {"across two pieces of a page", "bcd", true, {1, 0, 0}},
        {"in the middle of a two-byte character", midCharacter, true, {1, 0, 0}},
        {"the first page", Cp932FromUtf8("関"), true, {0, 0, 0}},
        {"a text no page holds", "zz", true, {1, 1, 1}},
        {"the window closed", "bcd", false, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        ScriptStepper s(window);
        InitDebugGate();
        WriteDeveloperFile(s.Game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\n");
        ASSERT_TRUE(ReadDeveloperSettings(""));
        s.Add(script);
        s.Load();
        // No paint thread: a page's wait for the frame's commit ends at once.
        SetFrameWaitHook([] { UpdateFrameBytes(0, kFrameCommit); });
        ASSERT_TRUE(InfoWindowOpen(kInfoSkipSearch));
        // The text is set while the window is open. In the last case the window is closed
        // afterwards, and the skip must then run through although "bcd" is on the second page.
        SkipSearchSetText(c.Search.c_str());
        if (!c.WindowOpen) InfoWindowClose(kInfoSkipSearch);
        SkipActive = 1;
        // Command by command, without a paint pass; a held R runs again.
        u32 park = s.Place(0, "park");
        // A held R never reaches the park label, so the count of 2000 ends the loop in the cases
        // where the search stops the skip.
        for (u32 i = 0; i < 2000 && s.Main().Pc != park; ++i) RunScriptCommand(*s.Ctx, 0);
        EXPECT_EQ((std::vector<i32>{Vars.DI[1], Vars.DI[2], Vars.DI[3]}), c.Marks) << c.Name;
        // The stop also turns the skip off. It is still on exactly when the script got past the
        // third page and set DI[3].
        EXPECT_EQ(SkipActive.load(), c.Marks[2] == 1 ? 1 : 0) << c.Name;
        EXPECT_TRUE(s.TakeMessages().empty()) << c.Name;
        // The skip flag, the tools, the gate and the frame hook are global, so they are put back
        // before the next case builds its own game.
        SkipActive = 0;
        CloseDebugTools();
        FreeDebugGate();
        SetFrameWaitHook(nullptr);
    }
}
