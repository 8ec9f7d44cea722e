// The message window and choices in headless runs of the engine program:
// pages typed under a speaker name, read flags, skip, the hide key, a style
// change, choices picked by mouse and by keys, and the reports of the
// message and choice commands.
#include <gtest/gtest.h>

#include "platform/plat_image.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

// A 320 x 240 game: the message window's background across the bottom
// (y 160..240, dark blue), its text area at (16, 176) 288 x 56, the name
// above it; three choice rows centred on (160, 80) with blue backgrounds.
std::string StoryGameText()
{
    return "GameTitle = Story\n"
           "DIKazu = 16\nSIKazu = 4\n"
           "NameColorTable.Names[0] = アリス\nNameColorTable.Colors[0] = 255, 0, 0\n" +
           WindowGameLines() +
           // Style 1: the same sizes, the background at the top.
           "MsgWndTable[1].BgOn = 1\nMsgWndTable[1].BgY = 0\nMsgWndTable[1].BgW = 320\nMsgWndTable[1].BgH = 80\n"
           "MsgWndTable[1].TextX = 16\nMsgWndTable[1].TextY = 16\n"
           "MsgWndTable[1].TextW = 288\nMsgWndTable[1].TextH = 56\n"
           "MsgWndTable[1].NameTextW = 120\nMsgWndTable[1].NameTextH = 20\n"
           "SelWndTable[0].TextColor = 255, 255, 0\nSelWndTable[0].BgOn = 1\n"
           "SelWndTable[0].TextOffsetX = 8\nSelWndTable[0].TextOffsetY = 2\n"
           "SelWndTable[0].TextW = 200\nSelWndTable[0].TextH = 20\n"
           "SelWndTable[0].RowBoxW = 40\nSelWndTable[0].RowBoxH = 24\nSelWndTable[0].RowLayerW = 240\n"
           "SelWndTable[0].StretchCol = 4\nSelWndTable[0].RowGap = 4\n"
           "SelWndTable[0].AnchorX = 160\nSelWndTable[0].AnchorY = 80\n";
}

struct Shot {
    PlatImage Img;
    bool Ok = false;
    // 0x00RRGGBB at (x, y) from the top.
    u32 At(u32 x, u32 y) const
    {
        const u8* p = &Img.Bgr[size_t(Img.Height - 1 - y) * Img.Stride + size_t(x) * 3];
        return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
    }
    // Pixels of the rectangle whose red or green is above 128 (text, not the
    // window's dark blue).
    size_t Bright(u32 x0, u32 y0, u32 x1, u32 y1) const
    {
        size_t n = 0;
        for (u32 y = y0; y < y1; ++y)
            for (u32 x = x0; x < x1; ++x) n += ((At(x, y) >> 16 & 0xFF) > 128) || ((At(x, y) >> 8 & 0xFF) > 128);
        return n;
    }
};

Shot ReadShot(const std::string& path)
{
    Shot s;
    std::string bytes = ReadTextFile(path);
    s.Ok = PlatDecodeImage(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), s.Img) && s.Img.Width == 320 &&
           s.Img.Height == 240;
    return s;
}

constexpr u32 kWindowBlue = 0x000080;

// Return is a click key; the choice rows are clicked with the mouse.
#define RETURN_PRESS "key Return\n"

// Runs the story game with the script and the autoplay lines.
EngineRun RunStory(const TempDir& game, const TempDir& work, const std::string& script, const std::string& autoplay,
                   const std::string& sysDat = StoryGameText())
{
    WriteSystemDat(game.Path, sysDat);
    WriteScript(game.Path, script);
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = autoplay;
    o.WorkDir = work.Path;
    EngineRun r = RunEngine(o);
    return r;
}

const char* const kStoryScript = ".seen 0\n"
                                 "MsgWndShow 2\n"
                                 "Disp\n"
                                 "SetTextSpeed 5\n"
                                 "MSGWNDNAME \"アリス\"\n"
                                 "MSGWNDTEXT 1, \"こんにちは、世界。\"\n"
                                 "R\n"
                                 "MSGWNDTEXT 2, \"二ページ目です。\"\n"
                                 "R\n"
                                 "SEL DI[0], \"はい\", \"いいえ\", \"たぶん\"\n"
                                 "if{ DI[0] == 1\n"
                                 "[] = Num DI[1], 11\n"
                                 "}\n"
                                 "if{ DI[0] != 1\n"
                                 "[] = Num DI[1], 22\n"
                                 "}\n"
                                 "GetSelKidoku DI[2], 1\n"
                                 "MSGWNDTEXT 3, \"おしまい。\"\n"
                                 "R\n"
                                 "@park:\nGOTO @park\n"
                                 "@end:\nGameEnd 0\nGOTO @end\n";

TEST(MessageRun, StoryPlaysWithNamesPagesAndAChoice)
{
    TempDir game, work;
    // The middle row of three: frames 24 high a step of 28 apart from
    // y0 - 3 * 28 / 2 = 26, so row 1 spans y 54..78; x at the anchor. The
    // player points at the row before clicking.
    EngineRun r = RunStory(game, work, kStoryScript,
                           "wait-input\nshot page1.png\nsave-state s1.txt\n" RETURN_PRESS
                           "wait-input\nsave-state s2.txt\n" RETURN_PRESS
                           "wait-input\nshot choice.png\nmove 160 66\nwait-input\nclick 160 66\n"
                           "wait-input\nsave-state s3.txt\nquit\n");
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;

    Shot page1 = ReadShot(work / "page1.png");
    ASSERT_TRUE(page1.Ok) << r.Stderr;
    EXPECT_EQ(page1.At(300, 230), kWindowBlue) << "the window's background";
    EXPECT_GT(page1.Bright(16, 176, 304, 232), 50u) << "the text in the text area";
    EXPECT_GT(page1.Bright(16, 136, 136, 156), 20u) << "the speaker name";
    EXPECT_EQ(page1.Bright(0, 0, 320, 130), 0u) << "nothing above the window";
    // The listed speaker colours the name and the page's text red.
    size_t red = 0;
    for (u32 y = 176; y < 232; ++y)
        for (u32 x = 16; x < 304; ++x) {
            u32 c = page1.At(x, y);
            red += (c >> 16) > 200 && (c >> 8 & 0xFF) < 60 && (c & 0xFF) < 60;
        }
    EXPECT_GT(red, 10u);

    std::string s1 = ReadTextFile(work / "s1.txt");
    EXPECT_NE(s1.find("MsgWaitState=1\n"), std::string::npos) << s1;
    EXPECT_EQ(s1.find("Kidoku[0]"), std::string::npos) << s1;
    std::string s2 = ReadTextFile(work / "s2.txt");
    EXPECT_NE(s2.find("Seen0000.Kidoku[0]=1\n"), std::string::npos) << s2;
    EXPECT_EQ(s2.find("Seen0000.Kidoku[1]"), std::string::npos) << s2;

    Shot choice = ReadShot(work / "choice.png");
    ASSERT_TRUE(choice.Ok);
    EXPECT_GT(choice.Bright(100, 26, 220, 106), 30u) << "the choice texts";
    EXPECT_EQ(choice.At(160, 55), kWindowBlue) << "a row's background above its text";

    std::string s3 = ReadTextFile(work / "s3.txt");
    EXPECT_NE(s3.find("DI[0]=1\nDI[1]=11\nDI[2]=1\n"), std::string::npos) << s3;
    EXPECT_NE(s3.find("Seen0000.Kidoku[1]=1\n"), std::string::npos) << s3;
    EXPECT_NE(s3.find("Seen0000.SelKidoku[0]=0x00000002\n"), std::string::npos) << s3;
}

TEST(MessageRun, ChoiceByKeysAndSkipTypesAtOnce)
{
    TempDir game, work;
    // At 60 s a character the pages end only because skip puts them at once;
    // the choice stops skip and is then picked with the arrow keys.
    std::string script = kStoryScript;
    script.replace(script.find("SetTextSpeed 5"), 14, "SetTextSpeed 60000");
    EngineRun r = RunStory(game, work, script,
                           "keydown Left Ctrl\nwait-input\nkeyup Left Ctrl\nsave-state s1.txt\n"
                           // The pointer rests off the rows, and the script has seen each
                           // move and press before the next comes.
                           "move 5 5\nwait-input\n"
                           "key Up\n" "wait-input\n" "key Down\n" "wait-input\n" "key Down\n" "wait-input\n"
                           RETURN_PRESS "wait 300\nsave-state s2.txt\nquit\n");
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    std::string s1 = ReadTextFile(work / "s1.txt");
    EXPECT_NE(s1.find("Seen0000.Kidoku[0]=1\nSeen0000.Kidoku[1]=1\n"), std::string::npos) << s1;
    EXPECT_NE(s1.find("MsgWaitState=3\n"), std::string::npos) << s1;
    // Up from no row: the last; Down wraps to the first, then the second.
    std::string s2 = ReadTextFile(work / "s2.txt");
    EXPECT_NE(s2.find("DI[0]=1\nDI[1]=11\n"), std::string::npos) << s2;
}

TEST(MessageRun, HideKeyAndStyleChange)
{
    TempDir game, work;
    EngineRun r = RunStory(game, work,
                           ".seen 0\n"
                           "MsgWndShow 2\nDisp\nSetTextSpeed 0\n"
                           "MSGWNDTEXT 1, \"かくれんぼ\"\nR\n"
                           "SelectMsgWnd 1\nDisp\n"
                           "MSGWNDTEXT 2, \"上の窓\"\nR\n"
                           "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n",
                           "wait-input\n" "key Space\n" "wait-input\nshot hidden.png\nsave-state hidden.txt\n"
                           "key Space\n" "wait-input\nshot shown.png\n" RETURN_PRESS
                           "wait-input\nshot top.png\nsave-state top.txt\nquit\n");
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    Shot hidden = ReadShot(work / "hidden.png"), shown = ReadShot(work / "shown.png"), top = ReadShot(work / "top.png");
    ASSERT_TRUE(hidden.Ok && shown.Ok && top.Ok) << r.Stderr;
    EXPECT_EQ(hidden.At(300, 230), 0u) << "hidden by the player";
    EXPECT_EQ(hidden.Bright(16, 176, 304, 232), 0u);
    EXPECT_NE(ReadTextFile(work / "hidden.txt").find("MsgWndHideState=1\n"), std::string::npos);
    EXPECT_EQ(shown.At(300, 230), kWindowBlue);
    EXPECT_GT(shown.Bright(16, 176, 304, 232), 20u);
    // Style 1 puts the background and the text at the top.
    EXPECT_EQ(top.At(300, 70), kWindowBlue);
    EXPECT_EQ(top.At(300, 230), 0u);
    EXPECT_GT(top.Bright(16, 16, 304, 72), 20u);
    EXPECT_NE(ReadTextFile(work / "top.txt").find("MsgWndNo=1\n"), std::string::npos);
}

TEST(MessageRun, ReportsAndOutOfRangeOperands)
{
    TempDir game, work;
    // Each command that must change nothing is followed by a probe of what it
    // would have changed.
    EngineRun r = RunStory(game, work,
                           ".seen 0\n"
                           ".selkidoku 1\n"
                           "MsgWndShow 2\nDisp\nSetTextSpeed 0\n"
                           "SetMsgWndMode 0\nMsgWndShow 1\nCheckMsgWndShow DI[7]\n"
                           "SetMsgWndMode 1\nMsgWndShow 2\nDisp\n"
                           "SelectMsgWnd 20\n"
                           "SetFontNo 50\n"
                           "SetKaigyouToFont@0E0E 255\n"
                           "SetInsStrNo 26, SI[0]\n"
                           "SetInsStrNo 0, DI[0]\n"
                           "MSGWNDNAME \"アリス\"\n"
                           "MSGWNDTEXT 1, \"名前の後の長い長い一行\"\nR\n"
                           "MsgTxtClear\n"
                           "MSGWNDTEXT 2, \"消去\"\nR\n"
                           "SEL 7, DI[3], \"ひとつ\"\n"
                           "GetSelKidoku DI[4], 0\n"
                           "SelEXflgparm 6\n"
                           "SEL 0, DI[5], \"ふたつ\", \"みっつ\"\n"
                           "GetSelKidoku DI[6], 1\n"
                           "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n",
                           "wait-input\nwait-input\nwait-input\n" RETURN_PRESS
                           "wait-input\nwait-input\nshot cleared.png\n" RETURN_PRESS
                           "wait-input\nmove 160 66\nwait-input\nclick 160 66\n" // one row: y 54..78
                           "wait-input\nmove 160 50\nwait-input\nclick 160 50\n" // two rows: y 40..64 and 68..92
                           "wait 300\nsave-state s.txt\nquit\n");
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_EQ(MessageLines(r.Stderr),
              (std::vector<std::string>{"「SetInsStrNo()」でエラー", "「SetInsStrNo()」でエラー",
                                        "直前の描画変更を処理しないままテキストを表示しました"}))
        << r.Stderr;
    // The page cleared without a commit still starts at the text area's left.
    Shot cleared = ReadShot(work / "cleared.png");
    ASSERT_TRUE(cleared.Ok);
    u32 left = 320;
    for (u32 y = 176; y < 232; ++y)
        for (u32 x = 16; x < left; ++x)
            if (cleared.Bright(x, y, x + 1, y + 1)) left = x;
    EXPECT_LT(left, 24u) << "the first character is shown";
    EXPECT_EQ(cleared.Bright(80, 176, 304, 232), 0u) << "the old page's longer text is gone";
    EXPECT_EQ(cleared.Bright(16, 136, 136, 156), 0u) << "the name is cleared";
    std::string s = ReadTextFile(work / "s.txt");
    // The choice beyond the script's choice points records no mark; the one
    // set up under flag 6 shows every choice as taken.
    EXPECT_NE(s.find("DI[6]=1\nDI[7]=2\n"), std::string::npos) << s << "window mode 0 keeps the window shown";
    EXPECT_EQ(s.find("DI[4]="), std::string::npos) << s;
    EXPECT_NE(s.find("Seen0000.SelKidoku[0]=0xFFFFFFFF\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("MsgWndNo="), std::string::npos) << s;
}

TEST(MessageRun, ReadPagesAtOnceAndAPauseInsideAPage)
{
    TempDir game, work;
    // The page is read once at speed 0, then again at 60 s a character: only
    // its read flag lets it appear at once. A PAUSE waits inside the page.
    EngineRun r = RunStory(game, work,
                           ".seen 0\n"
                           "MsgWndShow 2\nDisp\nTxtKidokuSpeed 1\nSetTextSpeed 0\n"
                           "@page:\n"
                           "MSGWNDTEXT 1, \"前半\"\nPAUSE\nMSGWNDTEXT 2, \"後半\"\nR\n"
                           "Num + Num DI[0], DI[0], 1\n"
                           "SetTextSpeed 60000\n"
                           "if{ DI[0] < 2\nGOTO @page\n}\n"
                           "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n",
                           "wait-input\nsave-state pause.txt\n" RETURN_PRESS "wait-input\nsave-state page.txt\n" RETURN_PRESS
                           "wait-input\nsave-state again.txt\nquit\n");
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_NE(ReadTextFile(work / "pause.txt").find("MsgWaitState=2\n"), std::string::npos);
    EXPECT_NE(ReadTextFile(work / "page.txt").find("MsgWaitState=1\n"), std::string::npos);
    // The second time the PAUSE's wait comes at once too.
    std::string again = ReadTextFile(work / "again.txt");
    EXPECT_NE(again.find("DI[0]=1\n"), std::string::npos) << again;
    EXPECT_NE(again.find("MsgWaitState=2\n"), std::string::npos) << again;
}

TEST(MessageRun, WindowLayersHiddenAndTheNameOnlyOnItsPage)
{
    TempDir game, work;
    EngineRun r = RunStory(game, work,
                           ".seen 0\n"
                           "MsgWndShow 2\nDisp\nSetTextSpeed 0\n"
                           "MSGWNDNAME \"ボブ\"\nMSGWNDTEXT 1, \"白い文字です\"\nR\n"
                           "MsgWndObjShow 0\nDisp\nMSGWNDTEXT 2, \"二\"\nR\n"
                           "MsgWndObjShow 1\nDisp\nMSGWNDTEXT 3, \"三\"\nR\n"
                           "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n",
                           "wait-input\nshot named.png\n" RETURN_PRESS "wait-input\nshot off.png\n" RETURN_PRESS
                           "wait-input\nshot back.png\nquit\n");
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    Shot named = ReadShot(work / "named.png"), off = ReadShot(work / "off.png"), back = ReadShot(work / "back.png");
    ASSERT_TRUE(named.Ok && off.Ok && back.Ok) << r.Stderr;
    EXPECT_GT(named.Bright(16, 136, 136, 156), 20u) << "the speaker name";
    // A name not in the colour table leaves the text in the default white.
    size_t white = 0;
    for (u32 y = 176; y < 232; ++y)
        for (u32 x = 16; x < 304; ++x) {
            u32 c = named.At(x, y);
            white += (c >> 16) > 200 && (c >> 8 & 0xFF) > 200;
        }
    EXPECT_GT(white, 5u);
    EXPECT_EQ(off.At(300, 230), 0u) << "every layer of the window range hidden";
    EXPECT_EQ(off.Bright(0, 0, 320, 240), 0u);
    EXPECT_EQ(back.At(300, 230), kWindowBlue);
    EXPECT_GT(back.Bright(16, 176, 304, 232), 20u);
    EXPECT_EQ(back.Bright(16, 136, 136, 156), 0u) << "a page without a name shows none";
}

// The corners of the window's pages: each scene runs the story game with 64
// layers, the window's range from 40 on, style 0 framed by a magenta strip
// above its background (y 156..160), a red 16 x 8 sprite file and a green
// backdrop the size of the screen, and is judged by its screenshots and its
// save's header.
constexpr u32 kFrameMagenta = 0xFF00FF;

struct CornerScene {
    const char* Name;
    std::string Script;   // after ".seen 0"
    std::string Autoplay; // shots are named a.png and b.png
    void (*Check)(const Shot& a, const Shot& b, const std::vector<u8>& save);
};

void WriteCornerPictures(const TempDir& game)
{
    std::vector<u8> file;
    BuildCg00(MakeImage(16, 8, [](u32, u32) { return 0xFF0000u; }), nullptr, 0, 0, file);
    WriteBytesFile(game / "red.cg", file);
    file.clear();
    BuildCg00(MakeImage(320, 240, [](u32, u32) { return 0x00FF00u; }), nullptr, 0, 0, file);
    WriteBytesFile(game / "green.cg", file);
    file.clear();
    BuildCg00(MakeImage(320, 4, [](u32, u32) { return kFrameMagenta; }), nullptr, 0, 0, file);
    WriteBytesFile(game / "frame.cg", file);
}

// Pixels of the rectangle that differ between two shots.
size_t Differing(const Shot& a, const Shot& b, u32 x0, u32 y0, u32 x1, u32 y1)
{
    size_t n = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
}

// Pixels of the rectangle that are not the colour.
size_t NotColour(const Shot& s, u32 colour, u32 x0, u32 y0, u32 x1, u32 y1)
{
    size_t n = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) n += s.At(x, y) != colour;
    return n;
}

constexpr size_t kSaveMsgName = 540, kSaveMsgText = 796;

TEST(MessageRun, CornersOfThePageShowWhatThePlayerExpects)
{
    const CornerScene scenes[] = {
        {"the window follows a new layer range; the old layers are the script's",
         // The window's layers were 40..45; from now on they are 20..25, and
         // layer 42 (the old text layer) holds the script's sprite.
         "ObjStock 0, 19, 20, 39, 40, 63\n"
         "LoadOBJ 42, \"red.cg\"\nShowOBJ 42, 1\n"
         "SelectMsgWnd 0\nMsgWndShow 2\nDisp\nSetTextSpeed 0\n"
         "MSGWNDTEXT 1, \"窓の文字\"\nR\n",
         "wait-input\nshot a.png\nshot b.png\n",
         [](const Shot& a, const Shot&, const std::vector<u8>&) {
             EXPECT_EQ(a.At(3, 3), 0xFF0000u) << "the script's sprite";
             EXPECT_EQ(a.At(100, 157), kFrameMagenta) << "the window's frame";
             EXPECT_EQ(a.At(300, 230), kWindowBlue) << "the window's background";
             EXPECT_GT(a.Bright(16, 176, 304, 232), 20u) << "the text in the window's text area";
         }},
        {"a style at another place leaves nothing of the old window",
         "LoadOBJ 0, \"green.cg\"\nShowOBJ 0, 1\nMsgWndShow 2\nDisp\nSetTextSpeed 0\n"
         "MSGWNDTEXT 1, \"下の窓\"\nR\n"
         "SelectMsgWnd 1\nDisp\nPAUSE\n",
         "wait-input\nshot a.png\n" RETURN_PRESS "wait-input\nshot b.png\n",
         [](const Shot& a, const Shot& b, const std::vector<u8>&) {
             EXPECT_EQ(a.At(300, 230), kWindowBlue) << "the window at the bottom first";
             EXPECT_EQ(a.At(100, 157), kFrameMagenta) << "its frame";
             EXPECT_EQ(b.At(300, 70), kWindowBlue) << "the window at the top";
             EXPECT_EQ(NotColour(b, 0x00FF00u, 0, 80, 320, 240), 0u) << "the backdrop where the old window was";
         }},
        {"a page cleared without a commit types whole from the top-left",
         "MsgWndShow 2\nDisp\nSetTextSpeed 5\n"
         "MSGWNDTEXT 1, \"Cleared\"\nR\n"
         "MSGWNDTEXT 2, \"Old words\"\nMsgTxtClear\nMSGWNDTEXT 3, \"Cleared\"\nR\n",
         "wait-input\nshot a.png\n" RETURN_PRESS "wait-input\nshot b.png\n",
         [](const Shot& a, const Shot& b, const std::vector<u8>&) {
             EXPECT_GT(a.Bright(16, 176, 304, 232), 20u) << "the fresh page's text";
             EXPECT_EQ(Differing(a, b, 0, 160, 320, 240), 0u) << "the cleared page as the fresh one";
         }},
        {"a reset leaves no page on screen or in a save",
         "MsgWndShow 2\nDisp\nSetTextSpeed 0\n"
         "MSGWNDNAME \"アリス\"\nMSGWNDTEXT 1, \"最後の頁\"\nR\n"
         "SystemReset\nMsgWndShow 2\nDisp\nCall @save\nPAUSE\nGOTO @park\n"
         // A save is taken from inside a call.
         "@save:\nLocalSaveCreate 16, 12\nLocalSave \"after.sav\"\nreturn\n",
         "wait-input\n" RETURN_PRESS "wait-input\nshot a.png\nshot b.png\n",
         [](const Shot& a, const Shot&, const std::vector<u8>& save) {
             EXPECT_EQ(a.At(300, 230), kWindowBlue) << "the window shown again";
             EXPECT_EQ(a.Bright(16, 176, 304, 232), 0u) << "no old text";
             EXPECT_EQ(a.Bright(16, 136, 136, 156), 0u) << "no old name";
             ASSERT_GT(save.size(), kSaveMsgText);
             EXPECT_EQ(save[kSaveMsgName], 0u) << "no speaker in the save";
             EXPECT_EQ(save[kSaveMsgText], 0u) << "no text in the save";
         }},
    };
    std::string sysDat = StoryGameText();
    const std::string layers = "ObjKazu = 40\nObjStockB = 10\nObjStockC = 40\n";
    sysDat.replace(sysDat.find(layers), layers.size(), "ObjKazu = 64\nObjStockB = 40\nObjStockC = 64\n");
    sysDat += "MsgWndTable[0].FrameFile = frame.cg\nMsgWndTable[0].FrameY = 156\n";
    for (const CornerScene& c : scenes) {
        SCOPED_TRACE(c.Name);
        TempDir game, work;
        WriteCornerPictures(game);
        EngineRun r = RunStory(game, work,
                               std::string(".seen 0\n") + c.Script + "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n",
                               c.Autoplay + "quit\n", sysDat);
        EXPECT_EQ(r.Status, 0) << r.Stderr;
        for (const std::string& m : MessageLines(r.Stderr))
            EXPECT_EQ(m, "直前の描画変更を処理しないままテキストを表示しました") << r.Stderr;
        Shot a = ReadShot(work / "a.png"), b = ReadShot(work / "b.png");
        ASSERT_TRUE(a.Ok && b.Ok) << r.Stderr;
        std::string save = ReadTextFile(game / "after.sav");
        c.Check(a, b, std::vector<u8>(save.begin(), save.end()));
    }
}

} // namespace
