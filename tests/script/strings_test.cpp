// The string commands run by the stepper: the variables they leave set, their
// reports (after which the script goes on), and the byte-exact cuts of
// results that pass the 249 bytes of a string variable.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/plat_text.h"
#include "script/variables.h"
#include "tests/support/script_stepper.h"

namespace {

// Script bodies are wrapped into a one-scene script that ends in the endless @park loop, loaded
// into a fresh ScriptStepper and run until they get there. The tests then read what the commands
// left behind: the variables, as a listing or as raw bytes in Vars, and the collected reports.
// Since a command that reports doesn't stop the script, the lines after it still run, and many
// bodies end with an assignment that proves it.
std::string Main(const std::string& body) { return ".seen 0\n" + body + "\n@park:\nGOTO @park\n"; }

// Runs the body; the script text and the expected texts are UTF-8.
void RunBody(ScriptStepper& s, const std::string& body)
{
    s.Add(Main(body));
    s.Load();
    s.RunToPark();
}

// Counts pieces, not bytes: "あ" is 3 bytes in this UTF-8 source but 2 in a string variable, so 124
// of them fill 248 bytes there.
std::string Repeat(const std::string& piece, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// The strcmp row sets DI[0] to 5 first, so that the 0 for equal texts must really be written; a
// variable holding 0 or an empty text doesn't appear in the listing. "あ" sorts after "z" because
// its lead byte 0x82 is compared as unsigned; as a signed char it would come first.
TEST(StringCommands, Table)
{
    // The report names the command that ran, so the StrPrintfZ row spells out its own text.
    const std::string mismatch = "「StrPrintf」の書式と引数が合いません";
    struct Case {
        const char* Name;
        std::string Body;
        std::string Vars;
        // Rows that leave this out expect no report at all.
        std::vector<std::string> Messages = {};
    } cases[] = {
        {"strcmp", "[] = Num DI[0], 5\nstrcmp DI[0], \"abc\", \"abc\"\nstrcmp DI[1], \"abc\", \"abd\"\n"
                   "strcmp DI[2], \"abc\", \"ab\"\nstrcmp DI[3], \"\", \"a\"\nstrcmp DI[4], \"あ\", \"z\"",
         "DI[1]=-1\nDI[2]=1\nDI[3]=-1\nDI[4]=1\n"},
        {"strcmp of variables", "SetStr SI[1], \"b\"\nSetStr ST[2], \"a\"\nstrcmp DG[0], SI[1], ST[2]",
         "DG[0]=1\nSI[1]=\"b\"\nST[2]=\"a\"\n"},
        {"SetStr", "SetStr SI[0], \"テキスト\"\nSetStr SG[1], SI[0]\nSetStr SI[0], \"\"", "SG[1]=\"テキスト\"\n"},
        {"SetStrCat", "SetStrCat SI[0], \"ab\", \"cd\"\nSetStrCat SI[1], SI[0], SI[0]\n"
                      "SetStrCat SI[0], SI[0], \"x\"\nSetStrCat SI[2], \"y\", SI[0]",
         "SI[0]=\"abcdx\"\nSI[1]=\"abcdabcd\"\nSI[2]=\"yabcdx\"\n"},
        {"SetStrNum", "SetStrNum SI[0], -2147483648\nSetStrNum SI[1], 0\nSetStrNum SI[2], 2147483647",
         "SI[0]=\"-2147483648\"\nSI[1]=\"0\"\nSI[2]=\"2147483647\"\n"},
        {"SetStrNumZ", "SetStrNumZ SI[0], -120\nSetStrNumZ SI[1], 0", "SI[0]=\"－１２０\"\nSI[1]=\"０\"\n"},
        {"StrPrintf", "[] = Num DI[2], 255\nSetStr SI[1], \"ab\"\n"
                      "StrPrintf SI[0], \"%s=%05d|%-4s|%#x|%+i|%c\", \"n\", 42, SI[1], DI[2], 7, 65",
         "DI[2]=255\nSI[0]=\"n=00042|ab  |0xff|+7|A\"\nSI[1]=\"ab\"\n"},
        {"StrPrintf widths from operands", "StrPrintf SI[0], \"[%*d][%.*s]\", -4, 7, 2, \"日本語\"",
         "SI[0]=\"[7   ][日]\"\n"},
        {"StrPrintf ignores surplus operands", "StrPrintf SI[0], \"%d\", 1, \"two\", 3\n[] = Num DI[0], 1",
         "DI[0]=1\nSI[0]=\"1\"\n"},
        {"StrPrintf without operands", "StrPrintf SI[0], \"100%%\"", "SI[0]=\"100%\"\n"},
        {"StrPrintfZ", "StrPrintfZ SI[0], \"A%dB\", 7\nStrPrintfZ SI[1], \"%s ~\", \"あｱ･\"",
         "SI[0]=\"Ａ７Ｂ\"\nSI[1]=\"あア・　～\"\n"},
        {"StrPrintfZ cut at a line feed", "StrPrintfZ SI[0], \"ab\\ncd\"", "SI[0]=\"ａｂ\"\n"},
        {"StrPrintfZ cut at a lone lead byte", "StrPrintfZ SI[0], \"a%c\", 0x82", "SI[0]=\"ａ\"\n"},
        {"a text for a number", "SetStr SI[0], \"old\"\nStrPrintf SI[0], \"%d\", \"x\"\n[] = Num DI[0], 1",
         "DI[0]=1\nSI[0]=\"old\"\n", {mismatch}},
        {"a number for a text", "SetStr SI[0], \"old\"\nStrPrintf SI[0], \"%s\", 1\n[] = Num DI[0], 1",
         "DI[0]=1\nSI[0]=\"old\"\n", {mismatch}},
        {"no operand left", "SetStr SI[0], \"old\"\nStrPrintf SI[0], \"%d %d\", 1\n[] = Num DI[0], 1",
         "DI[0]=1\nSI[0]=\"old\"\n", {mismatch}},
        {"a float conversion", "StrPrintf SI[0], \"%f\", 1, 2\n[] = Num DI[0], 1", "DI[0]=1\n", {mismatch}},
        {"StrPrintfZ names itself", "StrPrintfZ SI[0], \"%p\", 1\n[] = Num DI[0], 1", "DI[0]=1\n",
         {"「StrPrintfZ」の書式と引数が合いません"}},
        {"a bad operand in the list", "SetStr SI[0], \"old\"\nStrPrintf SI[0], \"%d\", 1, DI[40]\n[] = Num DI[0], 1",
         "DI[0]=1\nSI[0]=\"old\"\n", {"変数番号「40」が範囲外です"}},
        {"a bad target", "SetStr SI[40], \"x\"\nSetStrCat SI[99], \"a\", \"b\"\n[] = Num DI[0], 1", "DI[0]=1\n",
         {"変数番号「40」が範囲外です", "変数番号「99」が範囲外です"}},
    };
    for (const Case& c : cases) {
        ScriptStepper s;
        RunBody(s, c.Body);
        // The whole listing is compared, so a write to a variable the row doesn't name fails as
        // well. In the mismatch rows "old" must survive: a refused format leaves its target as it
        // was.
        EXPECT_EQ(s.VariableText(), c.Vars) << c.Name;
        // Order and number count too: the two bad targets must give two reports, 40 before 99.
        EXPECT_EQ(s.TakeMessages(), c.Messages) << c.Name;
        EXPECT_FALSE(s.Ctx->EngineEnd.load()) << c.Name;
    }
}

// A lone lead byte at the end of a StrPrintf result stays; SetStrNumZ writes
// exactly its characters and the terminator.
TEST(StringCommands, ExactBytes)
{
    ScriptStepper s;
    RunBody(s, "StrPrintf SI[0], \"a%c\", 0x82\nSetStrNumZ SI[1], -120");
    // Compared as raw bytes, because half a character has no UTF-8 form to compare with.
    EXPECT_STREQ(Vars.SI[0].Text, "a\x82");
    EXPECT_EQ(std::string(Vars.SI[1].Text), Cp932FromUtf8("－１２０"));
    // Four full-width characters of two bytes each.
    EXPECT_EQ(std::strlen(Vars.SI[1].Text), 8u);
}

// A double-byte character that would pass byte 249 is dropped whole. "x" and 124 "あ" make exactly
// 249 bytes and stay; "xx" and 124 make 250, so the last one goes and 248 remain. In the SetStrCat
// row, 200 bytes leave room for 24 characters, not 24 and a half.
TEST(StringCommands, LongResultsAreCutBetweenCharacters)
{
    // StrPrintfZ is limited after widening: %130d gives 129 blanks and the digit, 260 bytes at
    // full width, so 124 blanks stay and the digit is lost.
    struct Case {
        const char* Name;
        std::string Body;
        std::string Text; // UTF-8
    } cases[] = {
        {"SetStr of 249 bytes", "SetStr SI[0], \"x" + Repeat("あ", 124) + "\"", "x" + Repeat("あ", 124)},
        {"SetStr of 250 bytes", "SetStr SI[0], \"xx" + Repeat("あ", 124) + "\"", "xx" + Repeat("あ", 123)},
        {"SetStrCat", "SetStrCat SI[0], \"" + Repeat("x", 200) + "\", \"" + Repeat("あ", 30) + "\"",
         Repeat("x", 200) + Repeat("あ", 24)},
        {"SetStrCat of two full variables", "SetStr SI[1], \"" + Repeat("a", 249) + "\"\nSetStrCat SI[0], SI[1], SI[1]",
         Repeat("a", 249)},
        {"StrPrintf", "StrPrintf SI[0], \"%300d\", 1", Repeat(" ", 249)},
        {"StrPrintf of text", "StrPrintf SI[0], \"x%s%s\", \"" + Repeat("あ", 100) + "\", \"" + Repeat("い", 100) + "\"",
         "x" + Repeat("あ", 100) + Repeat("い", 24)},
        {"StrPrintfZ", "StrPrintfZ SI[0], \"%130d\", 5", Repeat("　", 124)},
    };
    for (const Case& c : cases) {
        ScriptStepper s;
        RunBody(s, c.Body);
        EXPECT_EQ(Utf8FromCp932(Vars.SI[0].Text), c.Text) << c.Name;
        // One byte of the variable belongs to the terminator.
        EXPECT_LE(std::strlen(Vars.SI[0].Text), kStrVarSize - 1) << c.Name;
        // Cutting a long result is silent, unlike a bad operand or a format mismatch.
        EXPECT_TRUE(s.TakeMessages().empty()) << c.Name;
    }
}

} // namespace
