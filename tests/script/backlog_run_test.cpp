// The backlog in headless runs of the engine program: the ring filled by
// pages and read by the record queries, pages of a backlog screen drawn from
// the records, the reports of the backlog commands, and pages left open
// where the engine must not hang.
#include <gtest/gtest.h>

#include "platform/plat_image.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

// The window game with a ring of four records (three complete ones);
// layers 0..9 for the scene.
std::string BacklogGameText()
{
    return "GameTitle = Backlog\nDIKazu = 32\nDGKazu = 32\nSIKazu = 4\nBakLogKazuMax = 4\n" + WindowGameLines();
}

const char* const kPrologue = ".seen 0\n"
                              "MsgWndShow 2\n"
                              "Disp\n"
                              "SetTextSpeed 0\n";
// The last page waits for the player; the runner saves the state there.
const char* const kEpilogue = "MSGWNDTEXT 90, \"おわり\"\n"
                              "R\n"
                              "@park:\nGOTO @park\n"
                              "@end:\nGameEnd 0\nGOTO @end\n";
// A page 300 x 150 in layer 5, white 16-pixel text without a shadow.
const char* const kOpenPage = "StartBakLog 5, 300, 150, 255, 255, 255, 16, 0, 400, 0, 0, 0, 0, 0, 0\n";

struct BacklogRunResult {
    EngineRun R;
    std::string State;
    PlatImage Shot;
    bool ShotOk = false;
    // DI[n] (or another store's) of the saved state, 0 when the line is
    // missing (as save-state leaves out zeros).
    int DI(int n, const char* store = "DI") const
    {
        std::string key = std::string(store) + "[" + std::to_string(n) + "]=";
        size_t at = State.find("\n" + key);
        if (at == std::string::npos && State.compare(0, key.size(), key) != 0) return 0;
        at = at == std::string::npos ? key.size() : at + 1 + key.size();
        return std::atoi(State.c_str() + at);
    }
    // Pixels of the rectangle brighter than the window's blue.
    size_t Bright(u32 x0, u32 y0, u32 x1, u32 y1) const
    {
        size_t n = 0;
        for (u32 y = y0; y < y1; ++y)
            for (u32 x = x0; x < x1; ++x) {
                const u8* p = &Shot.Bgr[size_t(Shot.Height - 1 - y) * Shot.Stride + size_t(x) * 3];
                n += p[1] > 128 && p[2] > 128;
            }
        return n;
    }
};

BacklogRunResult RunBacklog(const std::string& body, const std::string& more = "",
                            const std::string& autoplayBefore = "", const std::string& sysDatMore = "")
{
    TempDir game, work;
    WriteSystemDat(game.Path, BacklogGameText() + sysDatMore);
    WriteScript(game.Path, kPrologue + body + kEpilogue);
    if (!more.empty()) WriteScript(game.Path, more);
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = autoplayBefore + "wait-input\nshot end.png\nsave-state end.txt\nquit\n";
    o.WorkDir = work.Path;
    BacklogRunResult run;
    run.R = RunEngine(o);
    run.State = ReadTextFile(work / "end.txt");
    std::string bytes = ReadTextFile(work / "end.png");
    run.ShotOk = PlatDecodeImage(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), run.Shot) &&
                 run.Shot.Width == 320 && run.Shot.Height == 240;
    return run;
}

TEST(BacklogRun, TheRingKeepsTheNewestPagesAndHidesTheOneBeingBuilt)
{
    BacklogRunResult r = RunBacklog("BakLogKazu DG[0]\n"
                       "MSGWNDTEXT 1, \"一\"\nNoWaitR\n"
                       "MSGWNDTEXT 2, \"二\"\nNoWaitR\n"
                       // The next page's name is given; its text is not yet.
                       "MSGWNDNAME \"ボブ\"\n"
                       "BakLogKazu DG[1]\n"
                       "BakLogNameChk 3, DG[2]\n"
                       "BakLogNameChk 0, DG[3]\n"
                       "MSGWNDTEXT 3, \"三\"\nNoWaitR\n"
                       "MSGWNDTEXT 4, \"四\"\nNoWaitR\n"
                       "MSGWNDTEXT 5, \"五\"\nNoWaitR\n"
                       // Three complete records of four: 五, 四, 三 (with its name).
                       "BakLogKazu DG[4]\n"
                       "BakLogNameChk 2, DG[5]\n"
                       "BakLogChk 2, DG[6]\n"
                       "BakLogChk 3, DG[7]\n"
                       "BakLogChk -1, DG[8]\n"
                       "BakLogKoeChk 0, DG[9]\n"
                       "BakLogNameChk 0, DG[10]\n"
                       // Nothing is recorded while recording is off.
                       "BakLogONOFF 0\n"
                       "MSGWNDNAME \"ボブ\"\n"
                       "MSGWNDTEXT 6, \"六\"\nNoWaitR\n"
                       "BakLogNameChk 0, DG[11]\n"
                       "BakLogONOFF 1\n"
                       "BakLogReset\n"
                       "BakLogChk 0, DG[12]\n"
                       "BakLogKazu DG[13]\n"
                       "MSGWNDTEXT 7, \"七\"\nNoWaitR\n"
                       "MSGWNDTEXT 8, \"八\"\nNoWaitR\n"
                       "SystemReset\n"
                       "MsgWndShow 2\nDisp\n"
                       "BakLogKazu DG[14]\n"
                       "[] = Num DG[15], 1\n");
    EXPECT_EQ(r.R.Status, 0) << r.R.Stderr;
    EXPECT_TRUE(MessageLines(r.R.Stderr).empty()) << r.R.Stderr;
    struct Case {
        int Var, Want;
        const char* What;
    } cases[] = {
        {0, 0, "empty at start-up"},
        {1, 2, "two pages"},
        {2, 0, "the record being built is not visible"},
        {3, 0, "the newest page had no name"},
        {4, 3, "the count stops at BakLogKazuMax - 1"},
        {5, 1, "the oldest kept page has the name given before its text"},
        {6, 1, "record 2 exists"},
        {7, 0, "record 3 is the head"},
        {8, 0, "-1 is out of range"},
        {9, 0, "no voice was played"},
        {10, 0, "the newest page has no name"},
        {11, 0, "a page while recording is off leaves no record"},
        {12, 0, "BakLogReset empties the ring"},
        {13, 0, "and the count"},
        {14, 0, "SystemReset empties the ring"},
        {15, 1, "the script ran to its end"},
    };
    for (const Case& c : cases) EXPECT_EQ(r.DI(c.Var, "DG"), c.Want) << c.What << "\n" << r.State;
}

TEST(BacklogRun, APageDrawsNamesAndEveryTextUpToItsPageEnd)
{
    // The text cursor after each drawing tells what was drawn: a page of two
    // texts ends where one text of both ends, an inserted string draws at
    // its present value, a page ended by NoWaitR stops there and a page at a
    // script's end stops at the end.
    BacklogRunResult r = RunBacklog("SetInsStrNo 0, SI[0]\n"
                       "SetStr SI[0], \"あ\"\n"
                       "FarCall 1\n"
                       "NoWaitR\n"
                       "MSGWNDNAME \"アリス\"\n"
                       "MSGWNDTEXT 1, \"ああ\"\n"
                       "MSGWNDTEXT 2, \"いい\"\n"
                       "NoWaitR\n"
                       "MSGWNDTEXT 3, \"ああいい\"\n"
                       "NoWaitR\n"
                       "MSGWNDTEXT 4, \"\\x01\"\n"
                       "NoWaitR\n"
                       "SetStr SI[0], \"ああいい\"\n" +
                           std::string(kOpenPage) +
                           "BakLogName 2\n"
                           "BakLogGetTxtPos DI[0], DI[1]\n"
                           "BakLogNextLine\n"
                           "BakLogText 2\n"
                           "BakLogGetTxtPos DI[2], DI[3]\n"
                           "BakLogTxtPosX 0\nBakLogTxtPosY 40\n"
                           "BakLogText 1\n"
                           "BakLogGetTxtPos DI[4], DI[5]\n"
                           "BakLogTxtPosX 0\nBakLogTxtPosY 60\n"
                           "BakLogText 0\n"
                           "BakLogGetTxtPos DI[6], DI[7]\n"
                           "BakLogTxtPosX 0\nBakLogTxtPosY 80\n"
                           "BakLogText 3\n"
                           "BakLogGetTxtPos DI[8], DI[9]\n"
                           "EndBakLog\n"
                           "ShowOBJ 5, 1\n"
                           "Disp\n",
                       // A page whose script ends before its page end.
                       ".seen 1\n"
                       "MSGWNDTEXT 1, \"ああ\"\n"
                       "return\n",
                       "", "BakLogKazuMax = 8\n");
    EXPECT_EQ(r.R.Status, 0) << r.R.Stderr;
    EXPECT_TRUE(MessageLines(r.R.Stderr).empty()) << r.R.Stderr;
    EXPECT_GT(r.DI(0), 0) << "the name\n" << r.State;
    EXPECT_EQ(r.DI(1), 0);
    EXPECT_EQ(r.DI(3), 16) << "the texts start on the next line";
    EXPECT_GT(r.DI(2), 0);
    EXPECT_EQ(r.DI(2), r.DI(4)) << "two texts of one page as one";
    EXPECT_EQ(r.DI(6), r.DI(4)) << "the inserted string at its present value";
    EXPECT_GT(r.DI(8), 0) << "the page of the other script";
    EXPECT_LT(r.DI(8), r.DI(4)) << "without the texts after its page end";
    ASSERT_TRUE(r.ShotOk) << r.R.Stderr;
    EXPECT_GT(r.Bright(0, 0, 150, 16), 10u) << "the name in the shot";
    EXPECT_GT(r.Bright(0, 16, 150, 32), 20u) << "both texts in the shot";
    EXPECT_EQ(r.Bright(0, 100, 300, 150), 0u) << "nothing below";
}

TEST(BacklogRun, ReportsEachFollowedByTheNextCommand)
{
    BacklogRunResult r = RunBacklog("BakLogTxtPosX 5\n"
                       "BakLogTxtPosY 5\n"
                       "BakLogTxtLimitLR 0, 10\n"
                       "BakLogNextLine\n"
                       "BakLogGetTxtPos DI[0], DI[1]\n"
                       "BakLogName 65535\n"
                       "BakLogText 4\n"
                       "BakLogKoe 4\n"
                       "StartBakLog 99, 10, 10, 0, 0, 0, 16, 0, 400, 0, 0, 0, 0, 0, 0\n"
                       "StartBakLog -1, 10, 10, 0, 0, 0, 16, 0, 400, 0, 0, 0, 0, 0, 0\n" +
                           std::string(kOpenPage) +
                           "StartBakLog 6, 10, 10, 0, 0, 0, 16, 0, 400, 0, 0, 0, 0, 0, 0\n"
                           "BakLogReset\n"
                           // Nothing happens for these.
                           "SetKaigyouToFont@070F 50\n"
                           "BakLogKoe 0\n"
                           "BakLogName 0\n"
                           "BakLogChk -1, DI[2]\n"
                           "EndBakLog\n"
                           "EndBakLog\n"
                           "BakLogText 0\n"
                           "Disp\n"
                           "[] = Num DI[3], 1\n");
    EXPECT_EQ(r.R.Status, 0) << r.R.Stderr;
    std::vector<std::string> want = {
        "バックログ描画中以外で「BakLogTxtPosX」命令の使用は出来ません",
        "バックログ描画中以外で「BakLogTxtPosY」命令の使用は出来ません",
        "バックログ描画中以外で「BakLogTxtLimitLR」命令の使用は出来ません",
        "バックログ描画中以外で「BakLogNextLine」命令の使用は出来ません",
        "バックログ描画中以外で「BakLogGetTxtPos」命令の使用は出来ません",
        "バックログ表示指定番号が範囲外の値です",
        "バックログ表示指定番号が範囲外の値です",
        "バックログ表示指定番号が範囲外の値です",
        "指定レイヤー番号「99」が範囲外です",
        "指定レイヤー番号「-1」が範囲外です",
        "StartBakLog:　バックログ描画中に重複してバックログ描画命令を指定しました　[ObjNo:5]",
        "バックログ描画中にバックログ初期化命令を使用しました",
    };
    EXPECT_EQ(MessageLines(r.R.Stderr), want) << r.R.Stderr;
    EXPECT_EQ(r.DI(3), 1) << r.State;
}

TEST(BacklogRun, APageLeftOpenNeverHoldsUpThePaintPass)
{
    // A page left open at a Disp, at a reset, at a load and at a save while
    // the hide key is held: each is closed before its thread waits, frames
    // are painted, and the run ends by itself.
    BacklogRunResult r = RunBacklog(std::string("MSGWNDTEXT 1, \"ああ\"\nNoWaitR\n") + kOpenPage +
                           "BakLogText 0\n"
                           "ShowOBJ 5, 1\n"
                           "Disp\n" +
                           kOpenPage +
                           "LocalSaveCreate 32, 24\n"
                           "LocalSave \"a.sav\"\n"
                           "Disp\n" +
                           kOpenPage +
                           "SystemResetEx\n"
                           "Disp\n" +
                           kOpenPage + "LocalLoad \"none.sav\"\n" + "[] = Num DI[0], 1\n",
                       "", "keydown Space\nwait 300\nkeyup Space\n");
    EXPECT_EQ(r.R.Status, 0) << r.R.Stderr;
    EXPECT_FALSE(r.R.TimedOut);
    EXPECT_EQ(r.DI(0), 1) << r.State;
    ASSERT_TRUE(r.ShotOk) << r.R.Stderr;
}

} // namespace
