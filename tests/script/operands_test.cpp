// The operand readers over every tag, good and bad: the value read, where
// the program counter stands afterwards, and what is reported.
#include <gtest/gtest.h>

#include <cstring>

#include "script/operands.h"
#include "script/script_context.h"
#include "script/variables.h"
#include "base/config.h"
#include "base/engine_constants.h"
#include "base/threads.h"
#include "tests/support/run_engine.h"
#include "tests/support/script_stepper.h"

namespace {

// Turns one command line at a time into operand bytes, lets a reader or expression evaluator
// consume them, and checks the result, the program counter and the report. The fixture fills small
// variable stores with known values and captures stderr. Within a case the order is fixed: Point
// makes a fresh context over the bytes, the test calls the reader, and ExpectOutcome checks and
// clears what was reported. This message names seen0007 because Point gives its cursor script
// number 7.
const char* const kEndMessage = "テキストデータの終端をポイントしました　『seen0007』";

class Operands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetScriptGlobals();
        // Sixteen variables in each store make 15 the last valid index and 16 the first bad one.
        SysConfigRec c{};
        c.DIKazu = c.DGKazu = c.DTKazu = c.SIKazu = c.SGKazu = c.STKazu = 16;
        ASSERT_TRUE(AllocVariables(c));
        // The seeds differ so that a value tells which store and index were read. DI[5] holds 2,
        // so DI[DI[5]] reaches DI[2] and reads 11.
        Vars.DI[2] = 11;
        Vars.DI[5] = 2;
        Vars.DG[1] = -4;
        Vars.DT[0] = 9;
        SetStrVar(Vars.SI[1].Text, "one");
        SetStrVar(Vars.SG[3].Text, "three");
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        // GoogleTest allows one stderr capture at a time, so this one must be closed before the
        // next SetUp opens its own.
        testing::internal::GetCapturedStderr();
        FreeVariables();
        ResetScriptGlobals();
    }
    // Points the readers at the operands of one command.
    void Point(const std::string& commandLine)
    {
        // The cursor below borrows this buffer and the address of pc, so both must stay in place
        // while the context is in use; a later Point replaces the bytes and the context together.
        data = OperandBytes(commandLine);
        pc = 0;
        // A new context drops the bad-operand mark and EngineEnd of the previous case, and also
        // its insertion table, so a test that needs slots fills them after Point.
        ctx = std::make_unique<ScriptContext>();
        ctx->Cmd.Cur = ScriptCursor{nullptr, data.data(), static_cast<u32>(data.size()), &pc, 7};
    }
    // Ends the capture to read it and starts another at once, so a second call returns only what
    // was reported in between.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> m = MessageLines(testing::internal::GetCapturedStderr());
        testing::internal::CaptureStderr();
        return m;
    }
    // The outcome every case checks: bad or not, the message, the program
    // counter past the whole operand unless the read was fatal.
    void ExpectOutcome(const char* name, bool bad, const char* message, bool fatal)
    {
        EXPECT_EQ(ArgsBad(*ctx), bad) << name;
        std::vector<std::string> m = Messages();
        // The whole list is compared, so a second message for the same operand fails the case too.
        if (message) EXPECT_EQ(m, std::vector<std::string>{message}) << name;
        else EXPECT_TRUE(m.empty()) << name << ": " << (m.empty() ? "" : m[0]);
        EXPECT_EQ(ctx->EngineEnd.load() != 0, fatal) << name;
        EXPECT_EQ(EngineExitStatus.load(), fatal ? kExitScriptFatal : kExitNormal) << name;
        // After a fatal read the position is left unchecked, as the engine is ending; after a
        // merely bad operand the next one must still be readable.
        if (!fatal) {
            EXPECT_EQ(pc, data.size()) << name;
        }
        // The exit status is global and outlives the context, so one fatal case would otherwise
        // fail the cases after it.
        EngineExitStatus = kExitNormal;
    }

    std::vector<u8> data;
    u32 pc = 0;
    std::unique_ptr<ScriptContext> ctx;
};

// A failed read yields 0, whether it was merely bad or fatal. The value reader checks the whole
// index: DI[65538] is refused although its low 16 bits would name DI[2]. Operands in braces are
// raw bytes, and those rows are the fatal ones.
TEST_F(Operands, IntegerReaderOverEveryTag)
{
    struct Case {
        const char* Operand;
        i32 Value;
        bool Bad;
        const char* Message;
        bool Fatal;
    } cases[] = {
        {"5", 5, false, nullptr, false},
        {"-7", -7, false, nullptr, false},
        {"0xFFFFFFFF", -1, false, nullptr, false},
        {"DI[2]", 11, false, nullptr, false},
        {"DG[1]", -4, false, nullptr, false},
        {"DT[0]", 9, false, nullptr, false},
        {"DI[(2)]", 11, false, nullptr, false},
        {"DI[DI[5]]", 11, false, nullptr, false},
        {"DI[DI[(5)]]", 11, false, nullptr, false},
        {"DI[16]", 0, true, "変数番号「16」が範囲外です", false},
        {"DI[(-1)]", 0, true, "変数番号「-1」が範囲外です", false},
        {"DI[65538]", 0, true, "変数番号「65538」が範囲外です", false},
        {"\"text\"", 0, true, "引数の種類が違います　タグ「8」", false},
        {"SI[1]", 0, true, "引数の種類が違います　タグ「9」", false},
        {"SG[(3)]", 0, true, "引数の種類が違います　タグ「14」", false},
        {"DI[(\"x\")]", 0, true, "引数の種類が違います　タグ「8」", false},
        {"{04}", 0, true, kEndMessage, true},
        {"{0C 00 00 00 00}", 0, true, kEndMessage, true},
        {"{10}", 0, true, kEndMessage, true},
        {"{00 01 02}", 0, true, kEndMessage, true},
        {"{08 E6 E6}", 0, true, kEndMessage, true},
        {"{05 01 02}", 0, true, kEndMessage, true},
    };
    for (const Case& c : cases) {
        Point(std::string("Jump !") + c.Operand);
        EXPECT_EQ(ReadArgInt(*ctx), c.Value) << c.Operand;
        ExpectOutcome(c.Operand, c.Bad, c.Message, c.Fatal);
    }
}

// A direct index is cut to 16 bits before the range check, so DI[65539] is 65536 + 3 and names
// DI[3]. The same number in parentheses is a computed index, is checked whole and is refused.
TEST_F(Operands, VariableReferencesUseTheLowBitsOfADirectIndexOnly)
{
    struct Case {
        const char* Operand;
        i32* Target; // null: the scratch variable
        const char* Message;
    } cases[] = {
        {"DI[3]", &Vars.DI[3], nullptr},
        {"DT[15]", &Vars.DT[15], nullptr},
        {"DI[65539]", &Vars.DI[3], nullptr},
        {"DI[(65539)]", nullptr, "変数番号「65539」が範囲外です"},
        {"DG[DI[5]]", &Vars.DG[2], nullptr},
        {"DI[20]", nullptr, "変数番号「20」が範囲外です"},
        {"5", nullptr, "引数の種類が違います　タグ「0」"},
        {"\"x\"", nullptr, "引数の種類が違います　タグ「8」"},
    };
    for (const Case& c : cases) {
        Point(std::string("Jump !") + c.Operand);
        // A bad operand gives the context's scratch variable instead of null, so a command can
        // write through the result without a check of its own.
        i32* ref = ReadArgIntRef(*ctx);
        if (c.Target) EXPECT_EQ(ref, c.Target) << c.Operand;
        else EXPECT_EQ(ref, &ctx->ScratchInt) << c.Operand;
        ExpectOutcome(c.Operand, c.Target == nullptr, c.Message, false);
    }
    struct StrCase {
        const char* Operand;
        char* Target;
        const char* Message;
    } strCases[] = {
        {"SI[1]", Vars.SI[1].Text, nullptr},
        {"SI[65537]", Vars.SI[1].Text, nullptr},
        {"ST[(2)]", Vars.ST[2].Text, nullptr},
        {"SG[(70000)]", nullptr, "変数番号「70000」が範囲外です"},
        {"\"x\"", nullptr, "引数の種類が違います　タグ「8」"},
        {"DI[0]", nullptr, "引数の種類が違います　タグ「1」"},
    };
    for (const StrCase& c : strCases) {
        Point(std::string("Jump !") + c.Operand);
        // Strings follow the same rules: SI[65537] names SI[1], while a bad operand gives the
        // scratch text.
        char* ref = ReadArgStrRef(*ctx);
        if (c.Target) EXPECT_EQ(ref, c.Target) << c.Operand;
        else EXPECT_EQ(ref, ctx->ScratchStr) << c.Operand;
        ExpectOutcome(c.Operand, c.Target == nullptr, c.Message, false);
    }
}

TEST_F(Operands, StringReaderCopiesWithinItsBuffer)
{
    std::string long300(300, 'a');
    // 258 single bytes and a double-byte character make 260 bytes, with the terminator still to
    // come. Half of the character would fit, so the expected 258 shows that a character is never
    // split.
    std::string fits258 = std::string(258, 'b') + "日"; // the double-byte character does not fit
    struct Case {
        std::string Operand;
        std::string Text;
        const char* Message;
    } cases[] = {
        {"\"abc\"", "abc", nullptr},
        {"\"\"", "", nullptr},
        {"\"日本語\"", "\x93\xfa\x96\x7b\x8c\xea", nullptr},
        {"SI[1]", "one", nullptr},
        {"SG[(3)]", "three", nullptr},
        {"SI[DI[5]]", "", nullptr},
        {"\"" + long300 + "\"", std::string(259, 'a'), nullptr},
        {"\"" + fits258 + "\"", std::string(258, 'b'), nullptr},
        {"5", "", "引数の種類が違います　タグ「0」"},
        {"SI[40]", "", "変数番号「40」が範囲外です"},
    };
    for (const Case& c : cases) {
        Point("Jump !" + c.Operand);
        char buf[kNameField];
        // Filling the buffer first makes a missing terminator visible, as the comparison would run
        // on into the z's.
        std::memset(buf, 'z', sizeof buf);
        ReadArgStr(*ctx, buf, sizeof buf);
        EXPECT_EQ(std::string(buf), c.Text) << c.Operand;
        // Truncation is no error: the program counter must be past the whole operand even when
        // only 259 of 300 characters were stored.
        ExpectOutcome(c.Operand.c_str(), c.Message != nullptr, c.Message, false);
    }
}

TEST_F(Operands, EitherAndAnyVariableReaders)
{
    struct Case {
        const char* Operand;
        u8 Result;    // ReadArgIntOrStr
        i32 Value;
        const char* Text;
        u8 RefResult; // ReadArgVarRef
        u8 Kind;
        u32 Index;
    } cases[] = {
        {"5", 0, 5, "", kVarRefNone, 0, 0},
        {"DI[2]", 0, 11, "", kVarRefInt, kVarDI, 2},
        {"DT[(0)]", 0, 9, "", kVarRefInt, kVarDT, 0},
        {"\"lit\"", 1, 0, "lit", kVarRefNone, 0, 0},
        {"SG[3]", 1, 0, "three", kVarRefStr, kVarSG, 3},
        {"ST[DI[5]]", 1, 0, "", kVarRefStr, kVarST, 2},
    };
    for (const Case& c : cases) {
        Point(std::string("Jump !") + c.Operand);
        // A value no row expects, so the 0 in the string rows shows that the reader clears the
        // number when it finds a text. Number rows likewise expect an empty text.
        i32 v = -99;
        char buf[kNameField];
        EXPECT_EQ(ReadArgIntOrStr(*ctx, &v, buf), c.Result) << c.Operand;
        EXPECT_EQ(v, c.Value) << c.Operand;
        EXPECT_STREQ(buf, c.Text) << c.Operand;
        ExpectOutcome(c.Operand, false, nullptr, false);

        // The first reader has consumed the operand, so it is set up again for the second.
        Point(std::string("Jump !") + c.Operand);
        // 99 is no expected kind or index; a literal must set both to 0 rather than leave them
        // alone.
        u8 kind = 99;
        u32 index = 99;
        EXPECT_EQ(ReadArgVarRef(*ctx, &kind, &index), c.RefResult) << c.Operand;
        EXPECT_EQ(kind, c.Kind) << c.Operand;
        EXPECT_EQ(index, c.Index) << c.Operand;
        ExpectOutcome(c.Operand, false, nullptr, false);
    }
    // The index of an any-variable reference is the whole index, unchecked.
    Point("Jump !DI[70000]");
    u8 kind;
    u32 index;
    EXPECT_EQ(ReadArgVarRef(*ctx, &kind, &index), kVarRefInt);
    EXPECT_EQ(index, 70000u);
    ExpectOutcome("DI[70000]", false, nullptr, false);
}

TEST_F(Operands, OperandListEnd)
{
    Point("SetButtonChain 1");
    EXPECT_TRUE(HasMoreArgs(*ctx));
    // Asking only looks ahead while an operand follows. At the end of the list, as below, the call
    // also steps over the end mark, so asking again there would read beyond the list.
    EXPECT_EQ(pc, 0u);
    EXPECT_EQ(ReadArgInt(*ctx), 1);
    EXPECT_FALSE(HasMoreArgs(*ctx));
    EXPECT_EQ(pc, data.size());
    ExpectOutcome("list", false, nullptr, false);
    // A list that runs to the end of the script without its end mark.
    EXPECT_FALSE(HasMoreArgs(*ctx));
    ExpectOutcome("cut list", true, kEndMessage, true);
}

TEST_F(Operands, UntaggedTextsExpandInsertions)
{
    SetStrVar(Vars.SI[4].Text, "AB");
    SetStrVar(Vars.ST[6].Text, "xyz");
    // Control byte n inserts the variable named by slot n - 1. Plain characters may fill the
    // buffer up to size - 1, but an insertion has to end before that. With size 6, "ab" and "xyz"
    // would make 5, so the text stops at "ab" and the c is lost too; with size 7 the insertion
    // fits and c brings the length to 6.
    struct Case {
        const char* Text;
        size_t Size;
        std::string Expected;
    } cases[] = {
        {"\"a\\x01b\"", 260, "aABb"},
        {"\"a\\x02b\"", 260, "ab"},                 // slot 1 names SI[0], empty
        {"\"\\x03\\x03\"", 260, "xyzxyz"},
        {"\"\\x82\\x01\"", 260, "\x82\x01"},        // a control byte after a lead byte is a character
        {"\"abcdef\"", 4, "abc"},
        {"\"ab日\"", 4, "ab"},
        {"\"a\\x03\"", 4, "a"},                      // the insertion would reach size - 1
        {"\"ab\\x03c\"", 6, "ab"},
        {"\"ab\\x03c\"", 7, "abxyzc"},
        {"\"a\\x04b\"", 260, "ab"},                 // slot 3 names SI[50], outside the store
    };
    for (const Case& c : cases) {
        Point(std::string("MSGWNDNAME ") + c.Text);
        ctx->InsStrTable[0] = InsStrSlot{0, 4};
        ctx->InsStrTable[2] = InsStrSlot{2, 6};
        ctx->InsStrTable[3] = InsStrSlot{0, 50}; // as a save could hold it
        char buf[kNameField];
        size_t n = ReadArgText(*ctx, buf, c.Size);
        EXPECT_EQ(std::string(buf), c.Expected) << c.Text;
        // The returned count is the length stored, after insertions and without the terminator.
        EXPECT_EQ(n, c.Expected.size()) << c.Text;
        ExpectOutcome(c.Text, false, nullptr, false);
    }
    // The same read from a pointer, as the backlog reads its texts: the
    // pointer moves past the terminator, the program counter stays.
    Point("MSGWNDNAME \"x\\x01y\"");
    ctx->InsStrTable[0] = InsStrSlot{0, 4};
    const u8* src = data.data();
    char at[8];
    // "x", the inserted "AB" and "y" make the 4 characters.
    EXPECT_EQ(ReadTextAt(*ctx, src, data.data() + data.size(), at, sizeof at), 4u);
    EXPECT_STREQ(at, "xABy");
    EXPECT_EQ(src, data.data() + data.size());
    EXPECT_EQ(pc, 0u);
    // A text without its terminator.
    Point("MSGWNDNAME {41 42}");
    char buf[16];
    ReadArgText(*ctx, buf, sizeof buf);
    ExpectOutcome("unterminated", true, kEndMessage, true);
}

TEST_F(Operands, NestingAndExpressionLimits)
{
    // DI[5] is set to 5 below, so each level reads index 5 and yields 5 again; the result is 5 at
    // whatever depth, and only the limit can change it.
    auto nested = [](int depth) {
        std::string s = "5";
        for (int i = 0; i < depth; ++i) s = "DI[(" + s + ")]";
        return s;
    };
    // The sum of n ones is n, so the expected value also counts the terms evaluated: 256 pass, and
    // one more is fatal and gives 0.
    auto terms = [](int n) {
        std::string s = "1";
        for (int i = 1; i < n; ++i) s += " + 1";
        return s;
    };
    Vars.DI[5] = 5;
    struct Case {
        std::string Line;
        bool Calc;
        f64 Value;
        bool Fatal;
    } cases[] = {
        {"Jump " + nested(64), false, 5, false},
        {"Jump " + nested(65), false, 0, true},
        {"[] = [+-*/%&|^] Num DI[0], " + terms(256), true, 256, false},
        {"[] = [+-*/%&|^] Num DI[0], " + terms(257), true, 0, true},
    };
    for (const Case& c : cases) {
        Point(c.Line);
        f64 v;
        if (c.Calc) {
            // The destination variable comes first in the operand bytes and has to be consumed
            // before the expression can be read.
            ReadArgIntRef(*ctx);
            v = EvalCalc(*ctx);
        } else {
            v = ReadArgInt(*ctx);
        }
        EXPECT_EQ(v, c.Value) << c.Line.substr(0, 40);
        ExpectOutcome(c.Line.substr(0, 40).c_str(), c.Fatal, c.Fatal ? kEndMessage : nullptr, c.Fatal);
    }
}

TEST_F(Operands, ArithmeticExpressions)
{
    // Expressions are computed in floating point, so 7 / 2 keeps its half. The order is not C's: 8
    // & 12 * 2 is (8 & 12) * 2 = 16, where C gives 8, and 1 | 2 ^ 3 is (1 | 2) ^ 3 = 0, where C
    // gives 1. A remainder by zero reports and gives 0 without marking the operand bad, while a
    // division by zero gives infinity silently.
    Vars.DI[0] = 4;
    struct Case {
        const char* Expr;
        f64 Value;
        const char* Message;
    } cases[] = {
        {"5", 5, nullptr},
        {"DI[0] + 1", 5, nullptr},
        {"2 + 3 * 4", 14, nullptr},
        {"1 + 6 & 3", 3, nullptr},
        {"7 / 2", 3.5, nullptr},
        {"8 & 12 * 2", 16, nullptr},
        {"12 & 10 | 1", 9, nullptr},
        {"1 | 2 ^ 3", 0, nullptr},
        {"24 / 4 / 3", 2, nullptr},   // left to right: (24 / 4) / 3
        {"2 * 3 / 4", 1.5, nullptr},  // a * b / c, not c / (a * b)
        {"2 - 8 / 4 * 3", -4, nullptr},
        {"100 - 30 - 20", 50, nullptr},
        {"7 % 3", 1, nullptr},
        {"-7 % 2", -1, nullptr},
        {"7 % 0", 0, "剰余演算の除数が０です"},
        {"-2147483648 % -1", 0, nullptr},
        {"(2 + 3) * 4", 20, nullptr},
        {"((1 + 1) * (2 + 2))", 8, nullptr},
        {"(2147483647 * 2) | 0", INT32_MIN, nullptr}, // int() outside the range
        {"(1 / 0) & -1", INT32_MIN, nullptr},
        {"1 / 0", 1.0 / 0.0, nullptr},
    };
    for (const Case& c : cases) {
        Point(std::string("[] = [+-*/%&|^] Num DI[1], ") + c.Expr);
        ReadArgIntRef(*ctx);
        EXPECT_EQ(EvalCalc(*ctx), c.Value) << c.Expr;
        ExpectOutcome(c.Expr, false, c.Message, false);
    }
}

TEST_F(Operands, Conditions)
{
    // A chain compares neighbours: 1 < 3 < 2 is 0 because 3 < 2 fails, where C would compare the 1
    // from the first test with 2 and give 1. With equal precedence, 1 || 0 && 0 is (1 || 0) && 0 =
    // 0, while C gives 1.
    Vars.DI[0] = 4;
    struct Case {
        const char* Cond;
        i32 Value;
    } cases[] = {
        {"3", 1},
        {"0", 0},
        {"1 < 2 < 3", 1},
        {"1 < 3 < 2", 0},
        {"3 > 2 > 2", 0},
        {"2 <= 2 >= 1", 1},
        {"-1 < 0", 1},
        {"DI[0] == 4 && DI[1] == 0", 1},
        {"DI[0] != 4 || 0", 0},
        {"0 == 1 || 5", 1},
        {"1 && 0 || 1", 1}, // && and || of equal precedence, left to right
        {"1 || 0 && 0", 0},
        {"(1 == 1) == 1", 1},
        {"(2 < 1) || (DI[0] > 3)", 1},
    };
    for (const Case& c : cases) {
        // The trailing 0 is a raw word behind the condition. Reading it back below shows that the
        // evaluator stopped exactly at the condition's end.
        Point(std::string("if{ ") + c.Cond + ", 0");
        EXPECT_EQ(EvalCond(*ctx), c.Value) << c.Cond;
        EXPECT_EQ(ReadRawU32(*ctx), 0u);
        ExpectOutcome(c.Cond, false, nullptr, false);
    }
}

// The fraction is dropped before the range is judged, so 2147483647.5 still gives 2147483647 while
// 2147483648.0 is outside. Infinities and NaN give INT32_MIN as well; a plain C++ cast of such
// values is undefined.
TEST(TruncToI32, OutOfRangeGivesTheSmallestInteger)
{
    struct Case {
        f64 In;
        i32 Out;
    } cases[] = {{3.9, 3},
                 {-3.9, -3},
                 {2147483647.5, 2147483647},
                 {-2147483648.9, INT32_MIN},
                 {2147483648.0, INT32_MIN},
                 {-2147483649.0, INT32_MIN},
                 {1.0 / 0.0, INT32_MIN},
                 {-1.0 / 0.0, INT32_MIN},
                 {0.0 / 0.0, INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(TruncToI32(c.In), c.Out) << c.In;
}

} // namespace
