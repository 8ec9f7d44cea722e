// A button menu played headless from autoplay: a layer button and a
// rectangle button in a chain, hover labels that light the hovered button
// (choosing the picture by the value their process reads), the Down and
// Return keys, a pushed sub-menu whose button calls back into the menu, and
// a mouse click. The script asks its exit question after every change it
// draws; the runner answers it No and takes a screenshot of what the
// question stood over.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/plat_file.h"
#include "platform/plat_image.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

constexpr u32 kGrey = 0x404040, kYellow = 0xFFFF00, kBlue = 0x0000FF, kCyan = 0x00FFFF, kGreen = 0x00FF00,
              kBlack = 0;

// A full-screen VANUCG00 picture (64x48) of one colour, opaque only inside
// the rectangle [l, r) x [t, b).
void WriteMaskedPicture(const std::string& path, u32 colour, i32 l, i32 t, i32 r, i32 b)
{
    const u32 w = 64, h = 48;
    std::vector<u8> mask(w * h);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            mask[(h - 1 - y) * w + x] = i32(x) >= l && i32(x) < r && i32(y) >= t && i32(y) < b ? 255 : 0;
    std::vector<u8> file;
    BuildCg00(MakeImage(w, h, [colour](u32, u32) { return colour; }), mask.data(), 0, 0, file);
    WriteBytesFile(path, file);
}

// Clicks come on release (SetButtonUpDown 1). A No to the question ends
// with a short pause that clears the keys and clicks of its time, and
// nothing the runner can wait for marks its end: the mouse clicks after a
// question wait half a second first.
const char* const kMenuScript = R"(.seen 0
SetDisplay 0
SetButtonUpDown 1
LoadOBJ 1, "a.cg"
LoadOBJ 2, "b.cg"
ShowOBJ 1, 1
ShowOBJ 2, 1
Disp
GameEnd 1
SetButtonOBJ 0, 10, 1, 0, 0, "aclick", 0, "hover", 0, "leave", 1
SetButtonRect 1, 11, 0, 16, 16, 24, 0, 0, "submenu", 0, "hover", 0, "leave", 2
SetButtonChain 0, 1
GameEnd 1
@menu:
if{ DI[1] != DI[2]
[] = [+-*/%&|^] Num DI[2], DI[1]
GameEnd 1
}
GOTO @menu
@hover:
GetProcOrgData DI[20]
if{ DI[20] == 1
LoadOBJ 1, "ahi.cg"
LoadOBJ 2, "b.cg"
}
if{ DI[20] == 2
LoadOBJ 1, "a.cg"
LoadOBJ 2, "bhi.cg"
}
if{ DI[20] == 3
LoadOBJ 3, "chi.cg"
}
Disp
[] = [+-*/%&|^] Num DI[1], DI[1] + 1
ReleaseProc
@leave:
GetProcOrgData DI[21]
if{ DI[21] == 1
LoadOBJ 1, "a.cg"
}
if{ DI[21] == 2
LoadOBJ 2, "b.cg"
}
Disp
ReleaseProc
@submenu:
ButtonPush
ShowOBJ 1, 0
ShowOBJ 2, 0
LoadOBJ 3, "c.cg"
ShowOBJ 3, 1
Disp
SetButtonRect 2, 12, 32, 0, 48, 8, 1, 0, "subclick", 0, "hover", -1, "", 3
[] = [+-*/%&|^] Num DI[1], DI[1] + 1
GOTO @menu
@subclick:
ButtonPop
ShowOBJ 1, 1
ShowOBJ 2, 1
ShowOBJ 3, 0
Disp
[] = [+-*/%&|^] Num DI[1], DI[1] + 1
return
@aclick:
LoadOBJ 5, "done.cg"
ShowOBJ 5, 1
Disp
[] = [+-*/%&|^] Num DI[1], DI[1] + 1
GOTO @menu
@end:
GameEnd 0
GOTO @end
)";

struct Shot {
    const char* Name;
    const char* Before; // autoplay lines that lead to it
    u32 A, B, C, Done;  // at (4, 4), (4, 20), (40, 4), (60, 40)
};

u32 PixelAt(const PlatImage& img, u32 x, u32 y)
{
    const u8* p = img.Bgr.data() + size_t(img.Height - 1 - y) * img.Stride + 3 * x;
    return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
}

// A masked picture is blended at full opacity, which may round a channel
// down a little.
bool Near(u32 got, u32 want)
{
    for (u32 shift : {0u, 8u, 16u}) {
        i32 d = i32((got >> shift) & 0xFF) - i32((want >> shift) & 0xFF);
        if (d < -3 || d > 3) return false;
    }
    return true;
}

// The system.dat of the page tests: a message window over a 64x48 screen.
std::string PageSysDat()
{
    return MinimalSysDatText("Page") + "ObjKazu = 8\nDIKazu = 8\nButtonKazu = 4\n"
                                       "GameFontTable[0].Height = 16\nGameFontTable[0].Weight = 400\n"
                                       "MsgWndBgLayer = 0\nMsgWndFrameLayer = 1\nMsgWndTextLayer = 2\n"
                                       "NameBgLayer = 3\nNameFrameLayer = 4\nNameTextLayer = 5\n"
                                       "MsgWndTable[0].TextX = 0\nMsgWndTable[0].TextY = 24\n"
                                       "MsgWndTable[0].TextW = 64\nMsgWndTable[0].TextH = 24\n";
}

// The variables a run's save-state wrote before its process lines.
std::string RunVariables(const std::string& gamePath, const std::string& script, const std::string& lines,
                         std::string* stderrText)
{
    TempDir out;
    WriteScript(gamePath, script);
    EngineRunOptions o;
    o.Args = {"--timeout", "30", gamePath};
    o.Autoplay = lines + "save-state " + (out / "state.txt") + "\nquit\n";
    EngineRun r = RunEngine(o);
    *stderrText = r.Stderr;
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    std::vector<u8> bytes;
    PlatReadFile(out / "state.txt", bytes);
    std::string state(bytes.begin(), bytes.end());
    return state.substr(0, state.find("Main."));
}

TEST(ButtonRun, MenuPlaysFromAutoplay)
{
    TempDir game, out;
    WriteSystemDat(game.Path, MinimalSysDatText("Buttons") + "ObjKazu = 8\nDIKazu = 32\nButtonKazu = 8\n");
    WriteMaskedPicture(game / "a.cg", kGrey, 0, 0, 16, 8);
    WriteMaskedPicture(game / "ahi.cg", kYellow, 0, 0, 16, 8);
    WriteMaskedPicture(game / "b.cg", kGrey, 0, 16, 16, 24);
    WriteMaskedPicture(game / "bhi.cg", kYellow, 0, 16, 16, 24);
    WriteMaskedPicture(game / "c.cg", kBlue, 32, 0, 48, 8);
    WriteMaskedPicture(game / "chi.cg", kCyan, 32, 0, 48, 8);
    WriteMaskedPicture(game / "done.cg", kGreen, 56, 32, 64, 48);
    WriteScript(game.Path, kMenuScript);

    const Shot shots[] = {
        {"start", "", kGrey, kGrey, kBlack, kBlack},
        // The cursor on the layer button's opaque part lights it.
        {"hover-a", "move 4 4\n", kYellow, kGrey, kBlack, kBlack},
        // Down steps along the chain to the rectangle button.
        {"down", "keydown Down\nanswer no\nkeyup Down\n", kGrey, kYellow, kBlack, kBlack},
        // Return clicks it: the sub-menu is pushed.
        {"submenu", "key Return\n", kBlack, kBlack, kBlue, kBlack},
        {"hover-c", "move 40 4\n", kBlack, kBlack, kCyan, kBlack},
        // Its click calls back: the menu's set is popped and works again.
        {"popped", "wait 500\nclick 40 4\n", kGrey, kGrey, kBlack, kBlack},
        {"hover-b", "move 4 20\n", kGrey, kYellow, kBlack, kBlack},
        {"hover-a-again", "move 4 4\n", kYellow, kGrey, kBlack, kBlack},
        {"clicked-a", "wait 500\nclick 4 4\n", kYellow, kGrey, kBlack, kGreen},
    };
    // The cursor is put off the buttons before they are made.
    std::string autoplay = "answer no\nmove 60 30\n";
    for (const Shot& s : shots) {
        std::string before = s.Before;
        // The keyed step holds its key until the question has come; the
        // others wait for it here. An answer line waits for its box (any
        // other line would answer an open box with its default).
        if (before.find("answer no") == std::string::npos) before += "answer no\n";
        autoplay += before + "shot " + (out / (std::string(s.Name) + ".png")) + "\n";
    }
    autoplay += "quit\n";
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = autoplay;
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    for (const Shot& s : shots) {
        std::vector<u8> bytes;
        PlatImage img;
        bool read = PlatReadFile(out / (std::string(s.Name) + ".png"), bytes) &&
                    PlatDecodeImage(bytes.data(), bytes.size(), img);
        ASSERT_TRUE(read) << s.Name << "\n" << r.Stderr;
        EXPECT_PRED2(Near, PixelAt(img, 4, 4), s.A) << s.Name;
        EXPECT_PRED2(Near, PixelAt(img, 4, 20), s.B) << s.Name;
        EXPECT_PRED2(Near, PixelAt(img, 40, 4), s.C) << s.Name;
        EXPECT_PRED2(Near, PixelAt(img, 60, 40), s.Done) << s.Name;
    }
}

// The main process waits in R on a page while two chained rectangle
// buttons jump on their click: a click over a button goes to the button,
// elsewhere it turns the page.
TEST(ButtonRun, AClickOverAButtonIsNotThePages)
{
    struct Case {
        const char* Name;
        const char* Moves;
        const char* Press;
        const char* Want; // the variables the runner writes at the end
    };
    const Case cases[] = {
        {"Return over a chained button reached along the chain", "move 4 4\nwait-input\nmove 14 4\nwait-input\n",
         "key Return\n", "DI[6]=2\n"},
        {"a click over a button", "move 14 4\nwait-input\n", "click 14 4\n", "DI[6]=2\n"},
        {"Return over no button", "move 40 40\nwait-input\n", "key Return\n", "DI[5]=1\n"},
    };
    for (const Case& c : cases) {
        TempDir game, out;
        WriteSystemDat(game.Path, PageSysDat());
        WriteScript(game.Path, ".seen 0\nSetDisplay 0\n"
                               "SetButtonRect 0, 3, 0, 0, 10, 10, 0, 0, \"b0\", -1, \"\", -1, \"\", 0\n"
                               "SetButtonRect 1, 3, 10, 0, 20, 10, 0, 0, \"b1\", -1, \"\", -1, \"\", 0\n"
                               "SetButtonChain 0, 1\n"
                               "MSGWNDTEXT 1, \"page\"\nR\n"
                               "[] = Num DI[5], 1\nGameEnd 1\n"
                               "@park:\nGOTO @park\n"
                               "@b0:\n[] = Num DI[6], 1\nGameEnd 1\nGOTO @park\n"
                               "@b1:\n[] = Num DI[6], 2\nGameEnd 1\nGOTO @park\n"
                               "@end:\nGameEnd 0\nGOTO @end\n");
        EngineRunOptions o;
        o.Args = {"--timeout", "30", game.Path};
        o.Autoplay = std::string("wait-input\n") + c.Moves + c.Press + "answer no\nsave-state " +
                     (out / "state.txt") + "\nquit\n";
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
        std::vector<u8> bytes;
        PlatReadFile(out / "state.txt", bytes);
        std::string state(bytes.begin(), bytes.end());
        state = state.substr(0, state.find("Main."));
        EXPECT_EQ(state, c.Want) << c.Name << "\n" << r.Stderr;
    }
}

// A page's click is held by a button only while buttons exist: once the
// pointer's button is gone (released by its own click, or its pushed set
// popped as a save screen closes), a click at the same place turns the page.
TEST(ButtonRun, APageTakesTheClickOnceTheButtonsAreGone)
{
    // The title's button releases every button and opens a page.
    const char* const kTitle = ".seen 0\nSetDisplay 0\n"
                               "SetButtonRect 0, 3, 0, 0, 10, 10, 0, 0, \"start\", -1, \"\", -1, \"\", 0\n"
                               "@title:\nLoop\n"
                               "@start:\nReleaseButtonAll\n[] = Num DI[6], 1\n"
                               "MSGWNDTEXT 1, \"page\"\n%s\n[] = Num DI[5], 1\n@park:\nLoop\n"
                               "@end:\nGameEnd 0\nGOTO @end\n";
    // The page's Escape calls a screen that pushes keys and buttons and puts
    // a button under the pointer; a second Escape jumps to its close, which
    // calls the part that pops them and returns twice.
    // (The first page's click puts the pointer on the game.)
    const char* const kScreen = ".seen 0\nSetDisplay 0\nMSGWNDTEXT 1, \"first\"\nR\n"
                                "SetKeyInputCallLabel 27, 0, \"menu\"\n"
                                "MSGWNDTEXT 1, \"page\"\nR\n[] = Num DI[5], 1\n@park:\nLoop\n"
                                "@menu:\nKeyInputPush\nSetKeyInputJumpLabel 27, 0, \"back\"\nButtonPush\n"
                                "SetButtonRect 1, 3, 0, 0, 10, 10, 0, 0, \"slot\", -1, \"\", -1, \"\", 0\n"
                                "[] = Num DI[7], 1\n@wait:\nLoop\n@slot:\nGOTO @wait\n"
                                "@back:\nCall @close\nreturn\n"
                                "@close:\nButtonPop\nKeyInputPop\n[] = Num DI[7], 2\nreturn\n"
                                "@end:\nGameEnd 0\nGOTO @end\n";
    auto title = [&](const char* wait) {
        char text[1024];
        std::snprintf(text, sizeof text, kTitle, wait);
        return std::string(text);
    };
    struct Case {
        const char* Name;
        std::string Script;
        const char* Lines;
        const char* Want;
    };
    const Case cases[] = {
        {"R after the title's button released the buttons", title("R"),
         "wait-input\nclick 4 4\nwait-input\nclick\nwait-input\n", "DI[5]=1\nDI[6]=1\n"},
        {"PAUSE after the title's button released the buttons", title("PAUSE"),
         "wait-input\nclick 4 4\nwait-input\nclick\nwait-input\n", "DI[5]=1\nDI[6]=1\n"},
        {"R after a screen with a button under the pointer closed", kScreen,
         "wait-input\nclick 4 4\nwait-input\nkey Escape\nwait-input\nkey Escape\nwait-input\nclick\nwait-input\n",
         "DI[5]=1\nDI[7]=2\n"},
    };
    for (const Case& c : cases) {
        TempDir game;
        WriteSystemDat(game.Path, PageSysDat());
        std::string err;
        EXPECT_EQ(RunVariables(game.Path, c.Script, c.Lines, &err), c.Want) << c.Name << "\n" << err;
    }
}

// A click at a button the pointer has just come to goes to that button:
// the runner presses once the buttons have been tested at the new place and
// the hover labels the move started have run, and its wait-input after the
// click returns once the click has been taken. As on a title menu: a
// screen-sized picture, picture buttons whose hover labels read their value
// and draw (a batch in which a click's passes go by), and a sub-process that
// polls in a short wait; the hover thread's test of a picture button waits
// behind the drawing.
TEST(ButtonRun, AClickAtAButtonJustReachedIsTheButtons)
{
    const char* const kStart =
        ".seen 0\nSetDisplay 0\nMSGWNDTEXT 1, \"first\"\nR\nMsgWndShow 0\nSubProcLabel 1, 0, \"poll\"\n"
        "LoadOBJ 6, \"back.cg\"\nShowOBJ 6, 1\nLoadOBJ 7, \"btn.cg\"\nShowOBJ 7, 1\nLoadOBJ 8, \"btn.cg\"\n"
        "ObjPosDest 8, 0, 100\nShowOBJ 8, 1\nDisp\n";
    // Two buttons over the two pictures: shaped by them, or rectangles.
    const char* const kPictureButtons = "SetButtonOBJ 0, 3, 7, 0, 0, \"hit\", 0, \"hover\", 0, \"leave\", 0\n"
                                        "SetButtonOBJ 1, 4, 8, 0, 0, \"hit\", 0, \"hover\", 0, \"leave\", 0\n";
    const char* const kRectButtons =
        "SetButtonRect 0, 3, 0, 0, 200, 60, 0, 0, \"hit\", 0, \"hover\", 0, \"leave\", 0\n"
        "SetButtonRect 1, 4, 0, 100, 200, 160, 0, 0, \"hit\", 0, \"hover\", 0, \"leave\", 0\n";
    const char* const kTitle =
        "@title:\nLoop\n"
        "@poll:\nGetMouseWheel DI[1]\nWait 16\nGOTO @poll\n"
        "@hover:\nGetProcOrgData DI[2]\n[] = Num DI[3], DI[2]\nShowOBJ 9, 1\nDisp\nReleaseProc\n"
        "@leave:\nGetProcOrgData DI[2]\n[] = Num DI[3], DI[2]\nShowOBJ 9, 0\nDisp\nReleaseProc\n"
        "@hit:\nReleaseButtonAll\n[] = [+-*/%&|^] Num DI[6], DI[6] + 1\n@park:\nLoop\n"
        "@end:\nGameEnd 0\nGOTO @end\n";
    struct Case {
        const char* Name;
        const char* Buttons;
        const char* Lines;
    };
    const Case cases[] = {
        {"a click with its place", kPictureButtons,
         "wait-input\nclick 300 300\nwait-input\nwait 1200\nclick 40 40\nwait-input\n"},
        {"a move, then a click", kPictureButtons,
         "wait-input\nclick 300 300\nwait-input\nwait 1200\nmove 40 40\nclick\nwait-input\n"},
        // The leave label of the button left and the hover label of the one
        // reached run as the press comes.
        {"a click from one rectangle button to another", kRectButtons,
         "wait-input\nclick 300 300\nwait-input\nmove 40 130\nwait-input\nclick 40 40\nwait-input\n"},
    };
    TempDir game;
    WriteSystemDat(game.Path, PageSysDat() + "GameScreenW = 640\nGameScreenH = 480\nObjKazu = 16\n");
    std::vector<u8> file;
    BuildCg00(MakeImage(640, 480, [](u32 x, u32 y) { return (x * 7 + y * 13) & 0xFFFFFF; }), nullptr, 0, 0, file);
    WriteBytesFile(game / "back.cg", file);
    BuildCg00(MakeImage(200, 60, [](u32, u32) { return kYellow; }), nullptr, 0, 0, file);
    WriteBytesFile(game / "btn.cg", file);
    // The click and the hover thread's test race: a few runs of each.
    constexpr int kRuns = 4;
    for (const Case& c : cases) {
        for (int run = 0; run < kRuns; ++run) {
            std::string err;
            EXPECT_EQ(RunVariables(game.Path, std::string(kStart) + c.Buttons + kTitle, c.Lines, &err), "DI[6]=1\n")
                << c.Name << ", run " << run << "\n" << err;
        }
    }
}

// Two rectangle buttons whose hover labels show a marker picture over
// their button and whose leave labels hide it: each hover shows while the
// pointer is on its button, whether the two share one hover process or not.
// The menu asks its exit question after every hover label; the runner
// answers it No and takes a screenshot of what it stood over.
TEST(ButtonRun, EachButtonsHoverShowsWhicheverProcessDrawsIt)
{
    const char* const kScript = ".seen 0\nSetDisplay 0\n"
                                "LoadOBJ 1, \"amark.cg\"\nLoadOBJ 2, \"bmark.cg\"\nDisp\nGameEnd 1\n"
                                "SetButtonRect 0, 10, 0, 0, 16, 8, 0, -1, \"\", 0, \"hover\", 0, \"leave\", 1\n"
                                "SetButtonRect 1, %d, 0, 16, 16, 24, 0, -1, \"\", 0, \"hover\", 0, \"leave\", 2\n"
                                "@menu:\nif{ DI[1] != DI[2]\n[] = Num DI[2], DI[1]\nGameEnd 1\n}\nGOTO @menu\n"
                                "@hover:\nGetProcOrgData DI[20]\nShowOBJ DI[20], 1\nDisp\n"
                                "[] = [+-*/%%&|^] Num DI[1], DI[1] + 1\nReleaseProc\n"
                                "@leave:\nGetProcOrgData DI[21]\nShowOBJ DI[21], 0\nDisp\nReleaseProc\n"
                                "@end:\nGameEnd 0\nGOTO @end\n";
    struct Move {
        const char* Name;
        const char* Line;
        u32 A, B; // at (4, 4) and (4, 20)
    };
    const Move moves[] = {
        {"onto the first", "move 4 4\n", kYellow, kBlack},
        {"onto the second", "move 4 20\n", kBlack, kYellow},
        {"back onto the first", "move 4 4\n", kYellow, kBlack},
        {"onto the second again", "move 4 20\n", kBlack, kYellow},
    };
    for (int secondProc : {10, 11}) {
        TempDir game, out;
        WriteSystemDat(game.Path, MinimalSysDatText("Hover") + "ObjKazu = 8\nDIKazu = 32\nButtonKazu = 4\n");
        WriteMaskedPicture(game / "amark.cg", kYellow, 0, 0, 16, 8);
        WriteMaskedPicture(game / "bmark.cg", kYellow, 0, 16, 16, 24);
        char script[2048];
        std::snprintf(script, sizeof script, kScript, secondProc);
        WriteScript(game.Path, script);
        std::string autoplay = "answer no\nmove 60 30\n";
        for (const Move& m : moves) autoplay += std::string(m.Line) + "answer no\nshot " + (out / m.Name) + ".png\n";
        autoplay += "quit\n";
        EngineRunOptions o;
        o.Args = {"--timeout", "30", game.Path};
        o.Autoplay = autoplay;
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << secondProc << "\n" << r.Stderr;
        for (const Move& m : moves) {
            std::vector<u8> bytes;
            PlatImage img;
            bool read = PlatReadFile(out / (std::string(m.Name) + ".png"), bytes) &&
                        PlatDecodeImage(bytes.data(), bytes.size(), img);
            ASSERT_TRUE(read) << m.Name << ", second process " << secondProc << "\n" << r.Stderr;
            EXPECT_PRED2(Near, PixelAt(img, 4, 4), m.A) << m.Name << ", second process " << secondProc;
            EXPECT_PRED2(Near, PixelAt(img, 4, 20), m.B) << m.Name << ", second process " << secondProc;
        }
    }
}

// A button's click jumps to a page that stops the buttons: with the buttons
// stopped a click turns the page as if there were none, on the button or off
// it, and it counts as a click; started again, the button takes its click.
TEST(ButtonRun, StoppedButtonsLeaveTheClickToThePage)
{
    const char* const kScript = ".seen 0\nSetDisplay 0\n"
                                "SetButtonRect 0, 3, 0, 0, 10, 10, 0, 0, \"b0\", -1, \"\", -1, \"\", 0\n"
                                "@title:\nLoop\n"
                                "@b0:\n[] = [+-*/%%&|^] Num DI[6], DI[6] + 1\n%s\nMSGWNDTEXT 1, \"page\"\n%s\n"
                                "MouseCheckClickCount 1, DI[4]\n[] = Num DI[5], 1\n@park:\nLoop\n"
                                "@end:\nGameEnd 0\nGOTO @end\n";
    struct Case {
        const char* Name;
        const char* Stop;
        const char* Wait;
        const char* Lines;
        const char* Want;
    };
    const Case cases[] = {
        {"R, a click on the stopped button", "StopButton 1", "R", "click 4 4\nwait-input\n",
         "DI[4]=1\nDI[5]=1\nDI[6]=1\n"},
        {"R, a click off it", "StopButton 1", "R", "click 40 40\nwait-input\n", "DI[4]=1\nDI[5]=1\nDI[6]=1\n"},
        {"PAUSE, a click on the stopped button", "StopButton 1", "PAUSE", "click 4 4\nwait-input\n",
         "DI[4]=1\nDI[5]=1\nDI[6]=1\n"},
        {"StopButtonNoReset, a click on the button", "StopButtonNoReset 1", "R", "click 4 4\nwait-input\n",
         "DI[4]=1\nDI[5]=1\nDI[6]=1\n"},
        // Started again: the click on the button is its own, not the page's.
        {"started again, a click on the button", "StopButton 1\nStopButton 0", "R", "click 4 4\nwait-input\n",
         "DI[6]=2\n"},
    };
    for (const Case& c : cases) {
        TempDir game;
        WriteSystemDat(game.Path, PageSysDat());
        char script[2048];
        std::snprintf(script, sizeof script, kScript, c.Stop, c.Wait);
        std::string err;
        EXPECT_EQ(RunVariables(game.Path, script, std::string("wait-input\nclick 4 4\nwait-input\n") + c.Lines, &err),
                  c.Want)
            << c.Name << "\n" << err;
    }
}

} // namespace
