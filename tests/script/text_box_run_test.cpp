// Text-input boxes and the font list in headless runs of the engine program:
// what the player types reaches the bound variable as the boxes' rules cut
// it, saving is refused while a box is open, and a face picked in the list
// reaches its variable.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

std::string GameText() { return MinimalSysDatText("Boxes") + "TextBoxKazu = 4\nSIKazu = 8\nDIKazu = 4\n"; }

const char* const kTail = "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n";

// The string variables of the state file (or the lines of another prefix).
std::string StringLines(const std::string& state, const char* prefix = "SI[")
{
    std::string out;
    size_t at = 0;
    while (at < state.size()) {
        size_t end = state.find('\n', at);
        if (end == std::string::npos) end = state.size();
        std::string line = state.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) out += line + "\n";
        at = end + 1;
    }
    return out;
}

struct BoxRun {
    EngineRun Run;
    std::string Strings;
    std::string Numbers; // the DI lines
};

// Runs the script body; the autoplay lines come after the first question
// (GameEnd 1, answered No) and end with the state written and the game quit.
BoxRun RunBoxes(const std::string& body, const std::string& autoplay)
{
    TempDir game, out;
    WriteSystemDat(game.Path, GameText());
    WriteScript(game.Path, ".seen 0\n" + body + kTail);
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    std::string state = out / "state.txt";
    o.Autoplay = autoplay + "save-state " + state + "\nquit\n";
    BoxRun r;
    r.Run = RunEngine(o);
    std::string text = ReadTextFile(state);
    r.Strings = StringLines(text);
    r.Numbers = StringLines(text, "DI[");
    return r;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(TextBoxRun, TypedTextReachesTheVariable)
{
    const std::string rich = "SetTextBoxEx 0, 0, 0, 64, 16, 180, 0, 0, 0, 0, 255, 255, 255, \"\", SI[0], ";
    struct Case {
        const char* Name;
        std::string Body;  // before the first question
        std::string Typed; // UTF-8
        std::string Expected;
    } cases[] = {
        {"Japanese text in an edit box", "SetTextBox 0, 0, 0, 64, 16, 9, 0, SI[0]\n", "名前AB", "SI[0]=\"名前AB\"\n"},
        {"a rich box's limit of 8 bytes", rich + "8\n", "ABCDEFGHIJ", "SI[0]=\"ABCDEFGH\"\n"},
        {"a limit cuts at whole characters", rich + "5\n", "あいう", "SI[0]=\"あい\"\n"},
        {"a negative limit leaves the variable's bound: 249 bytes of whole characters", rich + "-1\n",
         Repeat("あ", 130), "SI[0]=\"" + Repeat("あ", 124) + "\"\n"},
        {"the rich box holds 130 characters", rich + "-1\n", Repeat("A", 140), "SI[0]=\"" + Repeat("A", 130) + "\"\n"},
        {"tabs never enter a box", rich + "-1\n", "A\tB\tC", "SI[0]=\"ABC\"\n"},
        {"characters without a CP932 form are left out", rich + "-1\n", "A€B😀C", "SI[0]=\"ABC\"\n"},
        {"an edit box takes what fits its width", "SetTextBox 0, 0, 0, 30, 16, 9, 0, SI[0]\n", "ABCDEFGH",
         "SI[0]=\"ABCDE\"\n"},
        {"the box starts with the variable's text", "SetStr SI[0], \"前\"\nSetTextBox 0, 0, 0, 64, 16, 9, 0, SI[0]\n", "X",
         "SI[0]=\"前X\"\n"},
    };
    for (const Case& c : cases) {
        BoxRun r = RunBoxes(c.Body + "GameEnd 1\n", "wait-input\nanswer no\ntype " + c.Typed + "\n");
        EXPECT_EQ(r.Run.Status, 0) << c.Name << "\n" << r.Run.Stderr;
        EXPECT_EQ(r.Strings, c.Expected) << c.Name << "\n" << r.Run.Stderr;
    }
}

TEST(TextBoxRun, EditingKeysAndTheClipboardReachTheVariable)
{
    // The headless clipboard is the engine's own memory.
    const std::string ctrl = "keydown Left Ctrl\n", ctrlUp = "keyup Left Ctrl\n";
    const std::string shift = "keydown Left Shift\n", shiftUp = "keyup Left Shift\n";
    struct Case {
        const char* Name;
        std::string Keys; // autoplay lines
        std::string Expected;
    } cases[] = {
        {"Ctrl+A and Ctrl+C copy; Ctrl+V replaces the selection, then pastes at the caret",
         "type abc\n" + ctrl + "key A\nkey C\nkey V\nkey V\n" + ctrlUp, "SI[0]=\"abcabc\"\n"},
        {"Shift+Left selects; typing replaces the selection", "type hello\n" + shift + "key Left\nkey Left\n" + shiftUp + "type p\n",
         "SI[0]=\"help\"\n"},
        {"Ctrl+X cuts; Shift+Insert pastes at the start",
         "type hello\n" + shift + "key Left\nkey Left\n" + shiftUp + ctrl + "key X\n" + ctrlUp + "key Home\n" + shift +
             "key Insert\n" + shiftUp,
         "SI[0]=\"lohel\"\n"},
    };
    for (const Case& c : cases) {
        BoxRun r = RunBoxes("SetTextBox 0, 0, 0, 64, 16, 9, 0, SI[0]\nGameEnd 1\n", "wait-input\nanswer no\n" + c.Keys);
        EXPECT_EQ(r.Run.Status, 0) << c.Name << "\n" << r.Run.Stderr;
        EXPECT_EQ(r.Strings, c.Expected) << c.Name << "\n" << r.Run.Stderr;
    }
}

TEST(TextBoxRun, ReopeningABoxKeepsTheOldVariablesLastText)
{
    // Box 2 opens on SI[0]; the player types and clicks beside the box to
    // end the page; box 2 opens again on SI[1] (the first window is
    // replaced) and gets more text; once it is closed, typing goes nowhere.
    BoxRun r = RunBoxes("MsgWndShow 2\nDisp\n"
                        "SetStr SI[1], \"b\"\n"
                        "SetTextBox 2, 0, 0, 64, 16, 9, 0, SI[0]\n"
                        "MSGWNDTEXT 1, \"一\"\nR\n"
                        "SetTextBox 2, 0, 0, 64, 16, 9, 0, SI[1]\n"
                        "MSGWNDTEXT 2, \"二\"\nR\n"
                        "ReleaseTextBox 2\n"
                        "MSGWNDTEXT 3, \"三\"\nR\n",
                        "wait-input\ntype old\nclick 10 40\nwait-input\ntype new\nclick 10 40\nwait-input\ntype lost\n");
    EXPECT_EQ(r.Run.Status, 0) << r.Run.Stderr;
    EXPECT_EQ(r.Strings, "SI[0]=\"old\"\nSI[1]=\"bnew\"\n") << r.Run.Stderr;
}

TEST(TextBoxRun, OutOfRangeBoxesAreReported)
{
    BoxRun r = RunBoxes("SetTextBox -1, 0, 0, 64, 16, 9, 0, SI[0]\n"
                        "SetTextBoxEx 4, 0, 0, 64, 16, 180, 0, 0, 0, 0, 255, 255, 255, \"\", SI[0], 8\n"
                        "ReleaseTextBox 4\n"
                        "GameEnd 1\n",
                        "wait-input\nwait 0\n");
    EXPECT_EQ(r.Run.Status, 0) << r.Run.Stderr;
    EXPECT_EQ(r.Strings, "") << "no box was opened on SI[0]";
    std::vector<std::string> expected(3, "テキストボックス番号が範囲外です");
    expected.push_back("Boxes を終了しますか？");
    EXPECT_EQ(MessageLines(r.Run.Stderr), expected) << r.Run.Stderr;
}

TEST(TextBoxRun, SavingIsRefusedWhileABoxOrTheListIsOpen)
{
    const std::string refused = "現在セーブ不可能処理状態です";
    struct Case {
        const char* Name;
        std::string Body; // then a local save
        bool Refused;
    } cases[] = {
        {"a box open", "SetTextBox 0, 0, 0, 64, 16, 9, 0, SI[0]\n", true},
        {"a box closed again", "SetTextBox 0, 0, 0, 64, 16, 9, 0, SI[0]\nReleaseTextBox 0\n", false},
        {"a box opened twice and closed once", "SetTextBox 0, 0, 0, 64, 16, 9, 0, SI[0]\n"
                                               "SetTextBox 0, 0, 0, 64, 16, 9, 0, SI[1]\nReleaseTextBox 0\n",
         false},
        {"a stray close of another box", "SetTextBox 0, 0, 0, 64, 16, 9, 0, SI[0]\nReleaseTextBox 1\n", true},
        {"a stray close before any box", "ReleaseTextBox 1\nSetTextBox 0, 0, 0, 64, 16, 9, 0, SI[0]\n", true},
        {"the font list open", "SetFontBox 0, 0, 64, 48, 9, 0, SI[0]\n", true},
        {"the font list closed twice", "SetFontBox 0, 0, 64, 48, 9, 0, SI[0]\nReleaseFontBox\nReleaseFontBox\n",
         false},
    };
    for (const Case& c : cases) {
        TempDir game, out;
        WriteSystemDat(game.Path, GameText());
        WriteScript(game.Path, ".seen 0\nSetDisplay 0\nDisp\n" + c.Body +
                                   "Call @save\nGameEnd 1\n" + kTail +
                                   "@save:\nLocalSaveCreate 16, 12\nLocalSave \"slot.sav\"\nreturn\n");
        EngineRunOptions o;
        o.Args = {"--timeout", "30", game.Path};
        o.Autoplay = "wait-input\nwait 0\nquit\n";
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
        std::vector<std::string> expected;
        if (c.Refused) expected = {refused, "ローカルデータのセーブに失敗しました"};
        expected.push_back("Boxes を終了しますか？");
        EXPECT_EQ(MessageLines(r.Stderr), expected) << c.Name << "\n" << r.Stderr;
    }
}

// A fontconfig configuration of the test's own: the IPA faces only.
std::string WriteFontConfig(const TempDir& dir)
{
    std::string path = dir / "fonts.conf";
    WriteTextFile(path, "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                        "<dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
                        "<dir>/usr/share/fonts/opentype/ipafont-mincho</dir>\n"
                        "<cachedir>" + dir.Path + "/cache</cachedir>\n</fontconfig>\n");
    return path;
}

TEST(TextBoxRun, FontListOffersJapaneseFixedFacesAndPickReachesTheVariable)
{
    TempDir fonts;
    std::string conf = WriteFontConfig(fonts);
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    struct Case {
        const char* Name;
        std::string Current; // the context's face before the list opens
        std::string Pick;    // "" for none
        std::string Expected;
    } cases[] = {
        // The proportional IPA P faces are not listed.
        {"the current face selected by its prefix", "IPA明", "", "SI[0]=\"IPA明朝\"\n"},
        {"a face picked", "IPA明朝", "IPAゴシック", "SI[0]=\"IPAゴシック\"\n"},
        {"a current face not listed selects nothing", "IPA Pゴシック", "", "SI[0]=\"keep\"\n"},
    };
    for (const Case& c : cases) {
        std::string autoplay = "wait-input\nanswer no\n";
        // Text typed with no box open goes nowhere: the line only lets the
        // script run on past its copy into the variable.
        autoplay += c.Pick.empty() ? "type x\n" : "pick " + c.Pick + "\n";
        BoxRun r = RunBoxes("SetStr SI[0], \"keep\"\nSetFontTypeFace \"" + c.Current +
                                "\"\nSetFontBox 0, 0, 64, 48, 9, 0, SI[0]\nGameEnd 1\n",
                            autoplay);
        EXPECT_EQ(r.Run.Status, 0) << c.Name << "\n" << r.Run.Stderr;
        EXPECT_EQ(r.Strings, c.Expected) << c.Name << "\n" << r.Run.Stderr;
    }
    unsetenv("FONTCONFIG_FILE");
}

TEST(TextBoxRun, TheClickedFontListHasTheKeysAndItsVariableFollows)
{
    TempDir fonts;
    std::string conf = WriteFontConfig(fonts);
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    // The list's two faces in rows 16 pixels high (9-point text), a page of
    // three rows, beside it room for a click. A click ends the input wait
    // (DI[0]) and X jumps (DI[1]) only when the game gets them.
    const std::string body = "SetStr SI[0], \"keep\"\nSetFontTypeFace \"IPAゴシック\"\n"
                             "SetKeyInputJumpLabel 88, 0, \"jumped\"\n"
                             "SetFontBox 0, 0, 40, 48, 9, 0, SI[0]\nWaitInput 600000\n[] = Num DI[0], 1\nGOTO @park\n"
                             "@jumped:\n[] = Num DI[1], 1\nGOTO @park\n";
    struct Case {
        const char* Name;
        std::string Autoplay; // after the wait for input
        const char* Face;
        const char* Numbers;
    } cases[] = {
        {"Down moves the selection; Enter and the key-jump key stay with the list",
         "click 10 2\nkey Down\nkey Return\nkey X\n", "IPA明朝", ""},
        {"End, then Home", "click 10 2\nkey End\nkey Home\n", "IPAゴシック", ""},
        {"PageDown stops at the last face", "click 10 2\nkey PageDown\n", "IPA明朝", ""},
        {"Up and PageUp", "click 10 18\nkey Up\nkey Down\nkey PageUp\n", "IPAゴシック", ""},
        {"a click beside the list reaches the game and gives it the keys back", "click 10 18\nclick 50 30\nkey X\n",
         "IPA明朝", "DI[0]=1\nDI[1]=1\n"},
    };
    for (const Case& c : cases) {
        // The script's passes after the last key, had it reached the game.
        BoxRun r = RunBoxes(body, "wait-input\n" + c.Autoplay + "wait 300\n");
        EXPECT_EQ(r.Run.Status, 0) << c.Name << "\n" << r.Run.Stderr;
        EXPECT_EQ(r.Strings, std::string("SI[0]=\"") + c.Face + "\"\n") << c.Name << "\n" << r.Run.Stderr;
        EXPECT_EQ(r.Numbers, c.Numbers) << c.Name << "\n" << r.Run.Stderr;
    }
    unsetenv("FONTCONFIG_FILE");
}

} // namespace
