// The message window's setting commands run by the stepper: the values they
// store, the operands outside their tables that change nothing, and what
// they report. (Commands that open a drawing batch run in the headless runs,
// which have a paint thread to commit to.)
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "script/msg_window.h"
#include "base/input.h"
#include "tests/support/script_stepper.h"

namespace {

// Runs short script bodies on the stepper and compares the context fields they leave with the
// expected values. Main wraps a body in a scene header and a closing @park loop, which gives
// RunToPark a place to stop. The table test builds a fresh stepper from kFonts for each row, loads
// the wrapped body, runs it, and hands the context to the row's Check. Script globals and the
// window's mode and hide state live outside the stepper, so they are set again before each row.
std::string Main(const std::string& body) { return ".seen 0\n.selkidoku 1\n" + body + "\n@park:\nGOTO @park\n"; }

// Font 0 16 high, font 1 24 high; the first font for text is 1.
const char* const kFonts = "GameFontTable[0].Height = 16\nGameFontTable[1].Height = 24\nFontNoInit = 1\n"
                           "TxtDefaultColorInit = 9, 8, 7\n";

struct Case {
    const char* Name;
    const char* Body;
    // Receives the finished context and the row's name, which it streams into failures so that a
    // failing row can be told from its neighbours.
    std::function<void(const ScriptContext&, const char*)> Check;
    // Left empty, this still asserts something: the row must report no message.
    std::vector<std::string> Messages = {};
};

// Colours are stored blue first while scripts give red, green, blue, so TxtColorLock 1, 2, 3 is
// expected as bytes 3, 2, 1.
bool Bgr(const u8* c, u8 b, u8 g, u8 r) { return c[0] == b && c[1] == g && c[2] == r; }

TEST(MessageSettings, ValuesAndOperandsOutsideTheTables)
{
    // Several operands are wider than the field they set, to pin which bits count: 65538 is 65536
    // + 2 and selects font 2, 65566 is 65536 + 30 and gives an advance of 30, and 262 is 256 + 6
    // and gives flag 6. Rows that change nothing expect the starting values from kFonts: font 1
    // and its height, 24.
    const Case cases[] = {
        {"font number", "SetFontNo 3", [](auto& c, auto n) { EXPECT_EQ(c.MsgFontNo, 3) << n; }},
        {"font number 50 changes nothing", "SetFontNo 50", [](auto& c, auto n) { EXPECT_EQ(c.MsgFontNo, 1) << n; }},
        {"font number from its low 16 bits", "SetFontNo 65538",
         [](auto& c, auto n) { EXPECT_EQ(c.MsgFontNo, 2) << n; }},
        {"line advance from system.dat's first font", "",
         [](auto& c, auto n) { EXPECT_EQ(c.MsgLineAdvance, 24) << n; }},
        {"line advance of a font", "SetKaigyouToFont@0E0E 0",
         [](auto& c, auto n) { EXPECT_EQ(c.MsgLineAdvance, 16) << n; }},
        {"line advance of font 50 changes nothing", "SetKaigyouToFont@0E0E 50",
         [](auto& c, auto n) { EXPECT_EQ(c.MsgLineAdvance, 24) << n; }},
        {"line advance in pixels, low 16 bits", "SetKaigyouToPixel@0E0F 65566",
         [](auto& c, auto n) { EXPECT_EQ(c.MsgLineAdvance, 30) << n; }},
        {"style 20 changes nothing", "SelectMsgWnd 20", [](auto& c, auto n) { EXPECT_EQ(c.MsgWndNo, 0) << n; }},
        {"choice style 20 changes nothing", "SelectSelWnd 20", [](auto& c, auto n) { EXPECT_EQ(c.SelWndNo, 0) << n; }},
        {"insertion slot bound to a string variable", "SetInsStrNo 25, SG[3]",
         [](auto& c, auto n) {
             EXPECT_EQ(c.InsStrTable[25].Kind, 1) << n;
             EXPECT_EQ(c.InsStrTable[25].Index, 3u) << n;
         }},
        {"insertion slot 26",
         "SetInsStrNo 26, SI[1]",
         [](auto& c, auto n) {
             // A binding to SI[1] would leave index 1 in some slot, so zeros throughout show that
             // neither the last slot nor a wrong one was written.
             for (const InsStrSlot& s : c.InsStrTable) EXPECT_EQ(s.Index, 0u) << n;
         },
         {"「SetInsStrNo()」でエラー"}},
        {"insertion slot bound to a string variable outside its store",
         "SetInsStrNo 3, SI[50]",
         [](auto& c, auto n) {
             for (const InsStrSlot& s : c.InsStrTable) EXPECT_EQ(s.Index, 0u) << n;
         },
         {"変数番号「50」が範囲外です"}},
        {"insertion slot bound to a number",
         "SetInsStrNo 0, DI[2]",
         [](auto& c, auto n) { EXPECT_EQ(c.InsStrTable[0].Index, 0u) << n; },
         {"「SetInsStrNo()」でエラー"}},
        {"colour lock on", "TxtColorLock 1, 2, 3",
         [](auto& c, auto n) {
             EXPECT_EQ(c.ColorLockOn, 1) << n;
             EXPECT_TRUE(Bgr(c.ColorLockColor, 3, 2, 1)) << n;
         }},
        {"colour lock off by 256", "TxtColorLock 1, 2, 3\nTxtColorLock 0, 256, 0",
         [](auto& c, auto n) { EXPECT_EQ(c.ColorLockOn, 0) << n; }},
        {"colour lock off by a negative value", "TxtColorLock 1, 2, 3\nTxtColorLock -1, 0, 0",
         [](auto& c, auto n) { EXPECT_EQ(c.ColorLockOn, 0) << n; }},
        {"explicit colour and back to the speaker's", "TxtColorON 10, 20, 30",
         [](auto& c, auto n) {
             EXPECT_EQ(c.ColorOnSet, 1) << n;
             EXPECT_TRUE(Bgr(c.CurTextColor, 30, 20, 10)) << n;
         }},
        {"explicit colour off", "TxtColorON 10, 20, 30\nTxtColorOFF",
         [](auto& c, auto n) {
             EXPECT_EQ(c.ColorOnSet, 0) << n;
             // Back to TxtDefaultColorInit 9, 8, 7, since no speaker is set.
             EXPECT_TRUE(Bgr(c.CurTextColor, 7, 8, 9)) << n;
         }},
        {"default colour waits for the page end", "TxtDefaultColor 1, 2, 3",
         [](auto& c, auto n) {
             EXPECT_TRUE(Bgr(c.DefaultTextColor, 3, 2, 1)) << n;
             // The body ends no page, so the current colour is still the initial one.
             EXPECT_TRUE(Bgr(c.CurTextColor, 7, 8, 9)) << n;
         }},
        {"text speed", "SetTextSpeed 40", [](auto& c, auto n) { EXPECT_EQ(c.TextSpeed, 40u) << n; }},
        {"read text at once", "TxtKidokuSpeed 257", [](auto& c, auto n) { EXPECT_EQ(c.ReadTextInstant, 1) << n; }},
        {"fades switched", "SetTxtChengeFade 256\nSetTxtPutFade 5",
         [](auto& c, auto n) {
             // 256 has zero in its low 8 bits and switches the fade off; the 5 below is stored as
             // 1, not as 5.
             EXPECT_EQ(c.PageFadeOn, 0) << n;
             EXPECT_EQ(c.GlyphFadeOn, 1) << n;
         }},
        {"choice flag from the low 8 bits", "SelEXflgparm 262", [](auto& c, auto n) { EXPECT_EQ(c.SelEXflg, 6) << n; }},
        {"a choice bit of 32 or more reads 0", "[] = Num DI[0], 5\nGetSelKidoku DI[0], 32", [](auto&, auto) {}},
        {"click and show-all requests", "Click\nSetTextAllShow",
         [](auto& c, auto n) {
             EXPECT_EQ(c.ScriptClickPending, 1) << n;
             EXPECT_EQ(c.MsgAllShow, 1) << n;
         }},
    };
    for (const Case& c : cases) {
        ResetScriptGlobals();
        MsgWndMode = 1;
        MsgWndHideState = 0;
        ScriptStepper s(kFonts);
        s.Add(Main(c.Body));
        s.Load();
        s.RunToPark();
        c.Check(*s.Ctx, c.Name);
        EXPECT_EQ(s.TakeMessages(), c.Messages) << c.Name;
        // This is the real check of the choice-bit row, whose Check is empty: its script first
        // puts 5 in DI[0], and the text is empty only if GetSelKidoku then overwrote it with 0.
        EXPECT_EQ(s.VariableText(), "") << c.Name;
        EXPECT_FALSE(s.Ctx->EngineEnd.load()) << c.Name;
    }
}

} // namespace
