// Extended choices in headless runs of the engine program: rows built with
// their taken marks, shown and picked by mouse and keys, their frames chosen
// by the marks and by SelEXflgparm, shown by the script, ended and taken down
// by a reset. Then both kinds of choice (SEL and the extended ones) where
// the player reaches their corners: keys held with their autorepeat, a key
// call's menu or page at a choice, a style whose frame picture is missing,
// rows built after a load. The four frame pictures have a colour each, so
// that the screenshots tell which one a row shows.
#include <gtest/gtest.h>

#include "platform/plat_image.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

constexpr u32 kFrame = 0xFF0000, kSelFrame = 0x00FF00, kFrameRead = 0x0000FF, kSelFrameRead = 0xFFFF00;

void WritePicture(const std::string& path, u32 w, u32 h, u32 colour)
{
    std::vector<u8> file;
    BuildCg00(MakeImage(w, h, [colour](u32, u32) { return colour; }), nullptr, 0, 0, file);
    WriteBytesFile(path, file);
}

// The window game; choice style 0 keeps the frames' width (40 x 24) and
// centres the column on x 160: three rows at x 140..180, y 26, 54 and 82.
std::string ChoiceGameText()
{
    return "GameTitle = Choices\nDIKazu = 16\nDGKazu = 16\nSIKazu = 4\n" + WindowGameLines() +
           "SelWndTable[0].LayoutMode = 3\n"
           "SelWndTable[0].TextColor = 255, 255, 255\n"
           "SelWndTable[0].TextOffsetX = 8\nSelWndTable[0].TextOffsetY = 4\n"
           "SelWndTable[0].TextW = 200\nSelWndTable[0].TextH = 18\n"
           "SelWndTable[0].RowBoxW = 40\nSelWndTable[0].RowBoxH = 24\nSelWndTable[0].RowLayerW = 240\n"
           "SelWndTable[0].StretchCol = 4\nSelWndTable[0].RowGap = 4\n"
           "SelWndTable[0].AnchorX = 160\nSelWndTable[0].AnchorY = 80\n"
           "SelWndTable[0].FrameFile = frame.cg\nSelWndTable[0].SelFrameFile = sel.cg\n"
           "SelWndTable[0].FrameFileRead = read.cg\nSelWndTable[0].SelFrameFileRead = selread.cg\n";
}

struct Shot {
    PlatImage Img;
    bool Ok = false;
    u32 At(u32 x, u32 y) const
    {
        const u8* p = &Img.Bgr[size_t(Img.Height - 1 - y) * Img.Stride + size_t(x) * 3];
        return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
    }
    // The colour of row r's frame corner, left of its text.
    u32 Row(u32 r) const { return At(141, 27 + 28 * r); }
};

Shot ReadShot(const std::string& path)
{
    Shot s;
    std::string bytes = ReadTextFile(path);
    s.Ok = PlatDecodeImage(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), s.Img) && s.Img.Width == 320 &&
           s.Img.Height == 240;
    return s;
}

bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

// A screenshot of the run and the frame colours its three rows show.
struct RowShot {
    const char* File;
    u32 Rows[3];
};

void ExpectRowShots(const TempDir& work, std::initializer_list<RowShot> shots, const std::string& log)
{
    for (const RowShot& c : shots) {
        Shot s = ReadShot(work / c.File);
        ASSERT_TRUE(s.Ok) << c.File << "\n" << log;
        for (u32 row = 0; row < 3; ++row)
            EXPECT_EQ(s.Row(row), c.Rows[row]) << c.File << " row " << row << std::hex << " " << s.Row(row);
    }
}

// The script waits a while between building the rows and offering them, so
// that a runner that took built rows for a waiting choice would shoot too
// early.
const char* const kPause = "[] = Num DI[9], 0\nwhile{ DI[9] < 20000\n[] = [+-*/%&|^] Num DI[9], DI[9] + 1\n}\n";

void WriteChoiceGame(const TempDir& game)
{
    WriteSystemDat(game.Path, ChoiceGameText());
    WritePicture(game / "frame.cg", 40, 24, kFrame);
    WritePicture(game / "sel.cg", 40, 24, kSelFrame);
    WritePicture(game / "read.cg", 40, 24, kFrameRead);
    WritePicture(game / "selread.cg", 40, 24, kSelFrameRead);
}

TEST(ChoiceExRun, RowsPickedByMouseAndKeysShowTheirFrames)
{
    TempDir game, work;
    WriteChoiceGame(game);
    WriteScript(game.Path, std::string(".seen 0\n"
                                       "MsgWndShow 2\nDisp\nSetTextSpeed 0\n"
                                       "[] = Num DG[2], 9\n"
                                       // Row 0 marked as taken, row 1 left, row 2 cleared.
                                       "SelEXPulsSet 0, \"い\", 1, \"ろ\", -1, \"は\", 0\n") +
                               kPause +
                               "GetSelCount DG[5]\n"
                               "SelEXLoop DG[0]\n"
                               "GetSelKidoku DG[7], 1\n"
                               // Row 0 stays taken, the pick of row 1 is cleared, row 2 set.
                               "SelEXPulsReSet 1, 0, 1\n"
                               "Disp\n"
                               "SelEXLoop DG[2]\n"
                               "SelEXEnd\n"
                               "SelEXEnd\n"
                               "GetSelCount DG[6]\n"
                               // Every row shows the taken frames.
                               "SelEXflgparm 4\n"
                               "SelEXSet 0, \"い\", \"ろ\", \"は\"\n"
                               "SelEXLoop DG[3]\n"
                               "SelEXEnd\n"
                               // No row shows them, though all are marked; the rows are shown by
                               // the script alone, then taken down by the reset.
                               "SelEXflgparm 2\n"
                               "SelEXSet 0, \"い\", \"ろ\", \"は\"\n"
                               "D_SelEXShow 1\n"
                               "Disp\n"
                               "MSGWNDTEXT 1, \"表示\"\nR\n"
                               "D_SelEXShow 0\n"
                               "Disp\n"
                               "MSGWNDTEXT 2, \"非表示\"\nR\n"
                               "D_SelEXShow 1\n"
                               "Disp\n"
                               "SystemResetEx\n"
                               "Disp\n"
                               "GetSelCount DG[8]\n"
                               "MSGWNDTEXT 3, \"おわり\"\nR\n"
                               "@park:\nGOTO @park\n"
                               "@end:\nGameEnd 0\nGOTO @end\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = "wait-input\nshot offered.png\n"
                 "move 160 66\nwait-input\nshot pointed.png\nclick 160 66\n"
                 "wait-input\nshot again.png\n"
                 // Hidden by the player, the rows take no pick.
                 "key Space\nwait-input\nclick 160 38\nwait-input\nsave-state hidden.txt\n"
                 "key Space\nwait-input\n"
                 "move 5 5\nwait-input\nkey Up\nwait-input\nkey Return\n"
                 "wait-input\nshot taken.png\nclick 160 94\n"
                 "wait-input\nshot shown.png\nkey Return\n"
                 "wait-input\nshot hidden.png\nkey Return\n"
                 "wait-input\nshot reset.png\nsave-state end.txt\nquit\n";
    o.WorkDir = work.Path;
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;

    ExpectRowShots(work, {
        {"offered.png", {kFrameRead, kFrame, kFrame}},
        {"pointed.png", {kFrameRead, kSelFrame, kFrame}},
        // The pointer still rests on row 1, which is marked afresh.
        {"again.png", {kFrameRead, kSelFrame, kFrameRead}},
        {"taken.png", {kFrameRead, kFrameRead, kFrameRead}},
        {"shown.png", {kFrame, kFrame, kFrame}},
        {"hidden.png", {0, 0, 0}},
        {"reset.png", {0, 0, 0}},
    }, r.Stderr);
    std::string hidden = ReadTextFile(work / "hidden.txt");
    EXPECT_TRUE(Has(hidden, "DG[2]=9\n")) << hidden;
    std::string end = ReadTextFile(work / "end.txt");
    struct Want {
        const char* Line;
        const char* What;
    } wants[] = {
        {"DG[0]=1\n", "the row picked with the mouse"},
        {"DG[2]=2\n", "Up from no row picks the last"},
        {"DG[3]=2\n", "the row clicked in the second set"},
        {"DG[5]=3\n", "three rows built"},
        {"DG[7]=1\n", "the pick marks its row"},
        {"Seen0000.SelKidoku[0]=0x00000005\n", "rows 0 and 2 marked, the pick of row 1 cleared again"},
    };
    for (const Want& w : wants) EXPECT_TRUE(Has(end, w.Line)) << w.What << "\n" << end;
    EXPECT_FALSE(Has(end, "DG[6]=")) << "no rows after SelEXEnd\n" << end;
    EXPECT_FALSE(Has(end, "DG[8]=")) << "no rows after the reset\n" << end;
}

TEST(ChoiceExRun, RowsOfASaveTakeTheirFramesByTheMarksOfNow)
{
    // The rows are saved with row 0 taken; the marks then change, and the
    // load picks the frames again by them. DG is not in the save: it tells
    // the pass after the load.
    TempDir game, work;
    WriteChoiceGame(game);
    WriteScript(game.Path, ".seen 0\n"
                           "MsgWndShow 2\nDisp\nSetTextSpeed 0\n"
                           "SelEXPulsSet 0, \"い\", 1, \"ろ\", 0, \"は\", 0\n"
                           "Call @save\n"
                           "if{ DG[0] == 1\n"
                           "SelEXLoop DG[1]\n"
                           "SelEXEnd\n"
                           "MSGWNDTEXT 1, \"おわり\"\nR\n"
                           "@park:\nGOTO @park\n"
                           "}\n"
                           "[] = Num DG[0], 1\n"
                           "SelEXPulsReSet 0, 1, 1\n"
                           "LocalLoad \"x.sav\"\n"
                           "Disp\n"
                           "LoadToReturn\n"
                           "@save:\n"
                           "LocalSaveCreate 32, 24\n"
                           "LocalSave \"x.sav\"\n"
                           "return\n"
                           "@end:\nGameEnd 0\nGOTO @end\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = "wait-input\nshot loaded.png\nclick 160 38\nwait-input\nsave-state end.txt\nquit\n";
    o.WorkDir = work.Path;
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;
    Shot s = ReadShot(work / "loaded.png");
    ASSERT_TRUE(s.Ok) << r.Stderr;
    const u32 want[3] = {kFrame, kFrameRead, kFrameRead};
    for (u32 row = 0; row < 3; ++row) EXPECT_EQ(s.Row(row), want[row]) << "row " << row << std::hex << " " << s.Row(row);
    // The loop picked and the script ran on to its last page.
    EXPECT_TRUE(Has(ReadTextFile(work / "end.txt"), "MsgWaitState=1\n")) << ReadTextFile(work / "end.txt");
}

// Rows offered inside the drawing batch SelectSelWnd opened, driven by keys
// as a player drives them: each press is seen by the loop at once, so the
// run is not held up waiting for it. The pointer rests off the rows, then
// moves onto row 2 without a key.
TEST(ChoiceExRun, KeysMoveRowsOfferedInsideAnOpenBatch)
{
    TempDir game, work;
    WriteChoiceGame(game);
    WriteScript(game.Path, ".seen 0\n"
                           "MsgWndShow 2\nDisp\nSetTextSpeed 0\n"
                           "SelectSelWnd 0\n"
                           "SelEXSet 0, \"い\", \"ろ\", \"は\"\n"
                           "SelEXLoop DG[0]\n"
                           "SelEXEnd\nDisp\n"
                           "MSGWNDTEXT 1, \"おわり\"\nR\n"
                           "@park:\nGOTO @park\n"
                           "@end:\nGameEnd 0\nGOTO @end\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = "wait-input\nmove 5 5\nwait-input\n"
                 "key Down\nwait-input\nshot first.png\n"
                 "key Down\nwait-input\nshot second.png\n"
                 "key Up\nwait-input\nshot up.png\n"
                 "move 160 94\nwait-input\nshot pointed.png\n"
                 "key Return\nwait-input\nsave-state end.txt\nquit\n";
    o.WorkDir = work.Path;
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;
    ExpectRowShots(work, {
        {"first.png", {kSelFrame, kFrame, kFrame}},
        {"second.png", {kFrame, kSelFrame, kFrame}},
        {"up.png", {kSelFrame, kFrame, kFrame}},
        {"pointed.png", {kFrame, kFrame, kSelFrame}},
    }, r.Stderr);
    std::string end = ReadTextFile(work / "end.txt");
    EXPECT_TRUE(Has(end, "DG[0]=2\n")) << "the row under the pointer picked\n" << end;
    EXPECT_TRUE(Has(end, "MsgWaitState=1\n")) << "the script ran on to its page\n" << end;
    // A press the runner could not see taken costs it its five-second bound
    // twice (down and up): the five presses would take most of a minute.
    EXPECT_LT(r.WallSeconds, 30.0) << "the runner was held up at the presses";
}

// The two kinds of choice with three rows "い", "ろ", "は" into DG[0], each
// as a script offers it: the rows of an extended choice end with the
// script's SelEXEnd.
struct ChoiceKind {
    const char* Name;
    const char* Text;
};
const ChoiceKind kKinds[] = {
    {"SEL", "SEL DG[0], \"い\", \"ろ\", \"は\"\n"},
    {"extended choices", "SelEXSet 0, \"い\", \"ろ\", \"は\"\nSelEXLoop DG[0]\nSelEXEnd\nDisp\n"},
};

// Pixels of the choice rows' area that differ between two screenshots.
u32 ChoiceAreaDiffers(const Shot& a, const Shot& b)
{
    u32 n = 0;
    for (u32 y = 20; y < 110; ++y)
        for (u32 x = 100; x < 300; ++x)
            if (a.At(x, y) != b.At(x, y)) ++n;
    return n;
}

// A script of the window game: a first page, then `middle`, then a last
// page; `tail` after the idle loop (labels of calls).
std::string PagesAround(const std::string& middle, const std::string& tail = "")
{
    return ".seen 0\nMsgWndShow 2\nDisp\nSetTextSpeed 0\n"
           "[] = Num DG[0], -1\n[] = Num DG[1], -1\n"
           "MSGWNDTEXT 1, \"はじめ\"\nR\n" +
           middle + "MSGWNDTEXT 2, \"おわり\"\nR\n@park:\nGOTO @park\n" + tail + "@end:\nGameEnd 0\nGOTO @end\n";
}

// A key held down at a page, a SEL and an extended choice, its downs
// repeated every 40 ms as an autorepeat sends them: it acts once. Enter held
// from the page turns it and picks no row under the pointer; Space hides the
// window once; a key call runs once.
TEST(ChoiceRun, AHeldKeyActsOnceAtPagesAndChoices)
{
    const std::string kCall = "@call:\n[] = [+-*/%&|^] Num DG[9], DG[9] + 1\nreturn\n";
    struct Case {
        const char* Name;
        const char* Key;
        int Kind;          // kKinds index, -1 the last page alone
        bool Later;        // pressed after the first page, at the choice or the last page
        std::vector<const char*> Lines; // of the state while the key is held
    } cases[] = {
        {"Enter held from a page into SEL", "Return", 0, false, {"DG[0]=-1\n", "MsgWaitState=3\n", "Seen0000.Kidoku[0]=1\n"}},
        {"Enter held from a page into extended choices", "Return", 1, false,
         {"DG[0]=-1\n", "MsgWaitState=3\n", "Seen0000.Kidoku[0]=1\n"}},
        {"Space at a page", "Space", -1, false, {"MsgWndHideState=1\n", "MsgWaitState=1\n"}},
        {"Space at SEL", "Space", 0, true, {"MsgWndHideState=1\n", "DG[0]=-1\n"}},
        {"Space at extended choices", "Space", 1, true, {"MsgWndHideState=1\n", "DG[0]=-1\n"}},
        {"a key call at a page", "A", -1, true, {"DG[9]=1\n", "MsgWaitState=1\n"}},
        {"a key call at SEL", "A", 0, true, {"DG[9]=1\n", "DG[0]=-1\n", "MsgWaitState=3\n"}},
        {"a key call at extended choices", "A", 1, true, {"DG[9]=1\n", "DG[0]=-1\n", "MsgWaitState=3\n"}},
    };
    for (const Case& c : cases) {
        TempDir game, work;
        WriteChoiceGame(game);
        WriteScript(game.Path, PagesAround("SetKeyInputCallLabel 65, 0, \"call\"\n" +
                                               std::string(c.Kind >= 0 ? kKinds[c.Kind].Text : ""),
                                           kCall));
        std::string autoplay = "wait-input\nmove 160 66\n";
        if (c.Later) autoplay += "click 160 120\nwait-input\nmove 160 66\nwait-input\n";
        autoplay += std::string("keydown ") + c.Key + "\n";
        for (int i = 0; i < 20; ++i) autoplay += std::string("wait 40\nkeydown ") + c.Key + "\n";
        autoplay += std::string("save-state held.txt\nkeyup ") + c.Key + "\nquit\n";
        EngineRunOptions o;
        o.Args = {"--timeout", "60", game.Path};
        o.Autoplay = autoplay;
        o.WorkDir = work.Path;
        EngineRun r = RunEngine(o);
        EXPECT_FALSE(r.TimedOut) << c.Name << "\n" << r.Stderr;
        std::string held = ReadTextFile(work / "held.txt");
        for (const char* line : c.Lines) EXPECT_TRUE(Has(held, line)) << c.Name << ": " << line << held;
    }
}

// A right click at a choice calls a handler that asks a choice of its own
// (a SEL, or extended choices) or shows a page, and returns: the choice is
// back as it was, its rows shown with no row marked, counted as a wait for
// the player (CheckMsgWait, read by a watching process, and the runner's
// wait-input), and a click picks from it.
TEST(ChoiceRun, AKeyCallAtAChoiceGivesItBack)
{
    struct Handler {
        const char* Name;
        const char* Text;
        const char* Answer; // autoplay lines once the handler waits
        const char* Line;   // of the state at the end
    } handlers[] = {
        {"a menu of SEL", "SEL DG[1], \"メニュー\", \"もどる\"\n", "click 160 80\n", "DG[1]=1\n"},
        {"a menu of extended choices", "SelEXSet 5, \"メニュー\", \"もどる\"\nSelEXLoop DG[1]\nSelEXEnd\nDisp\n",
         "click 160 80\n", "DG[1]=1\n"},
        {"a page", "MSGWNDTEXT 3, \"メニューのページ\"\nR\n", "click\n", "Seen0000.Kidoku[2]=1\n"},
    };
    for (const ChoiceKind& kind : kKinds)
        for (const Handler& h : handlers) {
            std::string name = std::string(kind.Name) + " with " + h.Name;
            TempDir game, work;
            WriteChoiceGame(game);
            WriteScript(game.Path,
                        PagesAround("SetKeyInputCallLabel 2, 0, \"menu\"\nSubProcLabel 1, 0, \"watch\"\n" +
                                        std::string(kind.Text),
                                    std::string("@menu:\n") + h.Text + "return\n" +
                                        "@watch:\nCheckMsgWait DG[5]\nWait 5\nGOTO @watch\n"));
            EngineRunOptions o;
            o.Args = {"--timeout", "60", game.Path};
            o.Autoplay = std::string("wait-input\nclick 160 120\nwait-input\nmove 5 5\nwait-input\nshot offered.png\n"
                                     "move 160 120\nrclick\nwait-input\n") +
                         h.Answer +
                         "wait-input\nmove 5 5\nwait-input\nwait 100\nshot back.png\nsave-state back.txt\n"
                         "click 160 66\nwait-input\nsave-state end.txt\nquit\n";
            o.WorkDir = work.Path;
            EngineRun r = RunEngine(o);
                        EXPECT_EQ(r.Status, 0) << name << "\n" << r.Stderr;
            EXPECT_FALSE(r.TimedOut) << name << ": a wait-input never returned\n" << r.Stderr;
            Shot offered = ReadShot(work / "offered.png"), back = ReadShot(work / "back.png");
            ASSERT_TRUE(offered.Ok && back.Ok) << name << "\n" << r.Stderr;
            EXPECT_EQ(ChoiceAreaDiffers(offered, back), 0u) << name << ": the choice is not back as it was";
            EXPECT_EQ(back.Row(1) & 0x00FFFF, 0u) << name << ": a row is marked" << std::hex << " " << back.Row(1);
            std::string state = ReadTextFile(work / "back.txt");
            EXPECT_TRUE(Has(state, "MsgWaitState=3\n")) << name << "\n" << state;
            EXPECT_TRUE(Has(state, "DG[5]=3\n")) << name << ": CheckMsgWait at the choice\n" << state;
            std::string end = ReadTextFile(work / "end.txt");
            EXPECT_TRUE(Has(end, "DG[0]=1\n")) << name << ": the row picked after the return\n" << end;
            EXPECT_TRUE(Has(end, h.Line)) << name << "\n" << end;
            EXPECT_TRUE(Has(end, "MsgWaitState=1\n")) << name << ": the game ran on to its last page\n" << end;
        }
}

// Style 1 names a frame picture that is missing: its rows are laid out and
// hit as rows of a blank frame (RowBoxW x RowBoxH), at both kinds, and the
// failed load is not reported.
TEST(ChoiceRun, AFrameThatCannotBeLoadedStandsAsABlankFrame)
{
    for (const ChoiceKind& kind : kKinds) {
        TempDir game, work;
        WriteChoiceGame(game);
        std::string style = ChoiceGameText();
        style = style.substr(style.find("SelWndTable[0]"));
        for (size_t at; (at = style.find("SelWndTable[0]")) != std::string::npos;) style.replace(at, 14, "SelWndTable[1]");
        style.replace(style.find("frame.cg"), 8, "missing.cg");
        WriteSystemDat(game.Path, ChoiceGameText() + style);
        std::string choice = kind.Text;
        // The rows' text places, read while the rows stand.
        const std::string places = "GetSelObjPos DG[2], DG[3], 0, 2\nGetSelObjPos DG[4], DG[5], 1, 2\n";
        size_t end = choice.find("SelEXEnd");
        choice.insert(end == std::string::npos ? choice.size() : end, places);
        WriteScript(game.Path, PagesAround("SelectSelWnd 1\nDisp\n" + choice));
        EngineRunOptions o;
        o.Args = {"--timeout", "60", game.Path};
        o.Autoplay = "wait-input\nclick 160 120\nwait-input\nclick 160 94\nwait-input\nsave-state end.txt\nquit\n";
        o.WorkDir = work.Path;
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << kind.Name << "\n" << r.Stderr;
        EXPECT_TRUE(MessageLines(r.Stderr).empty()) << kind.Name << "\n" << r.Stderr;
        std::string state = ReadTextFile(work / "end.txt");
        struct Want {
            const char* Line;
            const char* What;
        } wants[] = {
            {"DG[0]=2\n", "the click picked the last row"},
            {"DG[3]=30\n", "the first row's text at its place"},
            {"DG[5]=58\n", "the rows a blank frame's height and the gap apart"},
            {"MsgWaitState=1\n", "the game ran on to its last page"},
        };
        for (const Want& w : wants) EXPECT_TRUE(Has(state, w.Line)) << kind.Name << ": " << w.What << "\n" << state;
    }
}

// A SEL's rows are hidden when a save is taken at the page after it; after
// the load, the next choice is built as without the load: its texts and
// backgrounds drawn, the screen as it was.
TEST(ChoiceRun, RowsBuiltAfterALoadAreDrawnAsBefore)
{
    for (const ChoiceKind& kind : kKinds) {
        TempDir game, work;
        WriteChoiceGame(game);
        WriteSystemDat(game.Path, ChoiceGameText() + "SelWndTable[0].BgOn = 1\n");
        // A first row wide enough to show its background beside the frame;
        // no pick is recorded, so that the frames do not change with them.
        std::string choice = kind.Text;
        for (size_t at; (at = choice.find("DG[0]")) != std::string::npos;) choice.replace(at, 5, "DG[1]");
        choice.replace(choice.find("\"い\""), 5, "\"いろはにほへと\"");
        WriteScript(game.Path, PagesAround("SelEXflgparm 1\nSEL DI[0], \"あ\", \"い\"\n"
                                           "MSGWNDTEXT 3, \"ページ\"\nCall @save\nR\n" +
                                               choice +
                                               "if{ DG[0] == -1\n[] = Num DG[0], 1\nLocalLoad \"x.sav\"\nDisp\n"
                                               "LoadToReturn\n}\n",
                                           "@save:\nLocalSaveCreate 32, 24\nLocalSave \"x.sav\"\nreturn\n"));
        EngineRunOptions o;
        o.Args = {"--timeout", "60", game.Path};
        o.Autoplay = "wait-input\nclick 160 120\nwait-input\nclick 160 50\nwait-input\nclick 160 120\n"
                     "wait-input\nmove 5 5\nwait-input\nshot before.png\nclick 160 66\n"
                     "wait-input\nclick 160 120\nwait-input\nmove 5 5\nwait-input\nshot after.png\nquit\n";
        o.WorkDir = work.Path;
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << kind.Name << "\n" << r.Stderr;
        Shot before = ReadShot(work / "before.png"), after = ReadShot(work / "after.png");
        ASSERT_TRUE(before.Ok && after.Ok) << kind.Name << "\n" << r.Stderr;
        u32 textPixels = 0;
        for (u32 y = 20; y < 110; ++y)
            for (u32 x = 100; x < 300; ++x)
                if ((before.At(x, y) & 0xC0C0C0) == 0xC0C0C0) ++textPixels;
        EXPECT_GT(textPixels, 0u) << kind.Name << ": the rows show their texts";
        EXPECT_EQ(ChoiceAreaDiffers(before, after), 0u) << kind.Name << ": the rows after the load differ from those before it";
        EXPECT_EQ(before.At(200, 27), 0x000080u) << kind.Name << ": a row's background" << std::hex << " "
                                                 << before.At(200, 27);
    }
}

} // namespace
