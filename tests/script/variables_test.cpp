// The numeric variable commands run by the stepper: every variable they leave
// set (a stray write shows too), what they report, and that the script goes
// on after a report; RAND's ranges and its draws from the seeded generator.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/plat_clock.h"
#include "script/variables.h"
#include "base/random.h"
#include "tests/support/fake_clock.h"
#include "tests/support/script_stepper.h"

namespace {

// Puts a few command lines into a small script that ends in an endless @park loop, runs it with a
// ScriptStepper and compares the variables left behind and the messages reported. Most tests are
// tables of such bodies handed to RunCases; the rest read Vars or the random generator directly.
// Variables and the generator are state shared with the engine, so a step order such as Load
// before SeedRandom matters.
std::string Main(const std::string& body) { return ".seen 0\n" + body + "\n@park:\nGOTO @park\n"; }

struct Case {
    const char* Name;
    const char* Body;
    // Zeros and empty strings are not listed, so a result of 0 shows as a missing line. Rows that
    // expect a stored 0 therefore assign something else first, such as 9 before a division by 0.
    const char* Vars; // VariableText afterwards
    std::vector<std::string> Messages = {};
};

void RunCases(const Case* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        // Each row gets a new stepper, and its expected text lists only what its own body sets, so
        // nothing may carry over from the row before.
        ScriptStepper s;
        s.Add(Main(c.Body));
        s.Load();
        s.RunToPark();
        EXPECT_EQ(s.VariableText(), c.Vars) << c.Name;
        EXPECT_EQ(s.TakeMessages(), c.Messages) << c.Name;
        // A reported error must not end the engine; rows with a message also assign one more
        // variable afterwards to show that the script went on.
        EXPECT_FALSE(s.Ctx->EngineEnd.load()) << c.Name;
    }
}

TEST(VariableCommands, AssignmentAndArithmetic)
{
    // Products keep their low 32 bits: 65536 * 65536 is 2^32 and leaves 0, so DI[1] is not listed,
    // while 65537 * 65537 = 4295098369 leaves 131073. The smallest value divided by -1 wraps back
    // to itself, and its remainder is 0, which clears the 5 in DI[2].
    const Case cases[] = {
        {"assign", "[] = Num DI[1], -5", "DI[1]=-5\n"},
        {"assign through a nested index", "[] = Num DI[2], 3\n[] = Num DG[DI[2]], 7", "DI[2]=3\nDG[3]=7\n"},
        {"add from variables", "[] = Num DI[2], 40\n[] = Num DT[3], 2\nNum + Num DG[0], DI[2], DT[3]",
         "DI[2]=40\nDG[0]=42\nDT[3]=2\n"},
        {"add wraps", "Num + Num DI[1], 2147483647, 1", "DI[1]=-2147483648\n"},
        {"subtract wraps", "Num - Num DI[1], -2147483648, 1", "DI[1]=2147483647\n"},
        {"multiply keeps the low 32 bits", "Num * Num DI[1], 65536, 65536\nNum * Num DI[2], 65537, 65537\n"
                                           "Num * Num DI[3], -3, 7",
         "DI[2]=131073\nDI[3]=-21\n"},
        {"divide truncates toward zero", "Num / Num DI[1], -7, 2\nNum / Num DI[2], 7, -2\nNum / Num DI[3], 7, 2",
         "DI[1]=-3\nDI[2]=-3\nDI[3]=3\n"},
        {"remainder takes the dividend's sign", "Num % Num DI[1], -7, 2\nNum % Num DI[2], 7, -2",
         "DI[1]=-1\nDI[2]=1\n"},
        {"the smallest by -1", "Num / Num DI[1], -2147483648, -1\n[] = Num DI[2], 5\nNum % Num DI[2], -2147483648, -1",
         "DI[1]=-2147483648\n"},
        {"divide by 0 stores 0", "[] = Num DI[1], 9\nNum / Num DI[1], 5, 0\n[] = Num DI[2], 1", "DI[2]=1\n",
         {"除算の除数が０です"}},
        {"remainder by 0 stores 0", "[] = Num DI[1], 9\nNum % Num DI[1], 5, 0\n[] = Num DI[2], 1", "DI[2]=1\n",
         {"剰余演算の除数が０です"}},
        {"bitwise", "Num & Num DI[1], 12, 10\nNum | Num DI[2], 12, 10\nNum ^ Num DI[3], 12, 10\nNum ^ Num DI[4], -1, 5",
         "DI[1]=8\nDI[2]=14\nDI[3]=6\nDI[4]=-6\n"},
        {"a bad operand leaves the target", "[] = Num DI[1], 9\nNum + Num DI[1], DI[40], 1\n[] = Num DI[2], 1",
         "DI[1]=9\nDI[2]=1\n", {"変数番号「40」が範囲外です"}},
        {"expression", "[] = [+-*/%&|^] Num DI[1], 7 / 2\n[] = [+-*/%&|^] Num DI[2], 0 - 7 / 2",
         "DI[1]=3\nDI[2]=-3\n"},
    };
    RunCases(cases, std::size(cases));
}

TEST(VariableCommands, RangesAndClearing)
{
    // The stores here hold 16 entries, so DI[15] is the last and DI[16] the first outside. A
    // refused range writes nothing, not even its valid start: DI[2] stays unlisted in both failing
    // rows.
    const Case cases[] = {
        {"range upward", "HenSetRange DI[2], DI[5], 9", "DI[2]=9\nDI[3]=9\nDI[4]=9\nDI[5]=9\n"},
        {"range downward", "HenSetRange DT[5], DT[3], -1", "DT[3]=-1\nDT[4]=-1\nDT[5]=-1\n"},
        {"range of one", "HenSetRange DG[4], DG[4], 2", "DG[4]=2\n"},
        {"the whole store", "HenSetRange DI[15], DI[0], 1",
         "DI[0]=1\nDI[1]=1\nDI[2]=1\nDI[3]=1\nDI[4]=1\nDI[5]=1\nDI[6]=1\nDI[7]=1\nDI[8]=1\nDI[9]=1\nDI[10]=1\n"
         "DI[11]=1\nDI[12]=1\nDI[13]=1\nDI[14]=1\nDI[15]=1\n"},
        {"a range that clears", "HenSetRange DI[1], DI[3], 4\nHenSetRange DI[2], DI[3], 0", "DI[1]=4\n"},
        {"across stores", "HenSetRange DI[2], DG[5], 9\n[] = Num DT[0], 1", "DT[0]=1\n",
         {"「HenSetRange」の始点と終点が違う種類の変数です"}},
        {"an end outside the store", "HenSetRange DI[2], DI[16], 9\n[] = Num DT[0], 1", "DT[0]=1\n",
         {"変数番号「16」が範囲外です"}},
        {"InitDG clears DG only",
         "[] = Num DI[1], 1\n[] = Num DG[1], 2\n[] = Num DT[1], 3\nSetStr SG[1], \"s\"\nInitDG",
         "DI[1]=1\nDT[1]=3\nSG[1]=\"s\"\n"},
        {"InitDI and InitDT", "[] = Num DI[1], 1\n[] = Num DG[1], 2\n[] = Num DT[15], 3\nInitDI\nInitDT", "DG[1]=2\n"},
        {"InitSI, InitSG, InitST",
         "SetStr SI[0], \"a\"\nSetStr SG[15], \"b\"\nSetStr ST[3], \"c\"\n[] = Num DI[0], 1\nInitSI\nInitST",
         "DI[0]=1\nSG[15]=\"b\"\n"},
        {"InitSG", "SetStr SI[0], \"a\"\nSetStr SG[15], \"b\"\nInitSG", "SI[0]=\"a\"\n"},
    };
    RunCases(cases, std::size(cases));
}

TEST(VariableCommands, ClearingAStringLeavesItsTail)
{
    ScriptStepper s;
    s.Add(Main("SetStr SI[1], \"abcdef\"\nInitSI\nSetStr SI[1], \"x\""));
    s.Load();
    s.RunToPark();
    // Clearing writes only the first byte, leaving "\0bcdef". Setting "x" then overwrites two
    // bytes, the letter and its terminator, so "cdef" remains. It takes memcmp to see this, since
    // a string compare stops at the first zero.
    EXPECT_EQ(std::memcmp(Vars.SI[1].Text, "x\0cdef\0", 7), 0);
}

TEST(VariableCommands, CirclesAnglesAndScaling)
{
    // Results are cut toward zero, so a value just short of 100 becomes 99 and 89.99 becomes 89.
    // Angle and the circle commands turn opposite ways: CircleY at 90 gives a negative y, while
    // Angle toward a negative y gives 270. A negative digit count acts as 0, and a result too
    // large for 32 bits becomes -2147483648, as with mdpR 5, 100.
    const Case cases[] = {
        {"CircleX", "CircleX DI[0], 100, 0, 0\nCircleX DI[1], 100, 90, 0\nCircleX DI[2], 100, 180, 0\n"
                    "CircleX DI[3], 100, 360, 0\nCircleX DI[4], 1000, 30, 0",
         "DI[0]=100\nDI[2]=-99\nDI[3]=99\nDI[4]=866\n"},
        {"CircleY", "CircleY DI[0], 100, 90, 0\nCircleY DI[1], 100, 270, 0\nCircleY DI[2], 1000, 30, 0\n"
                    "CircleY DI[3], 100, 0, 0",
         "DI[0]=-99\nDI[1]=99\nDI[2]=-500\n"},
        {"circle angles in tenths", "CircleX DI[0], 100, 900, 1\nCircleY DI[1], 100, 900, 1\n"
                                    "CircleY DI[2], 100, 90, -2",
         "DI[1]=-99\nDI[2]=-99\n"},
        {"Angle", "Angle DI[0], 0, 0, 10, 0, 0\nAngle DI[1], 0, 0, 0, 10, 0\nAngle DI[2], 0, 0, -10, 0, 0\n"
                  "Angle DI[3], 0, 0, 0, -10, 0\nAngle DI[4], 0, 0, 10, 10, 0\nAngle DI[5], 0, 0, 10, 10, 1\n"
                  "Angle DI[6], 5, 5, 5, 5, 0",
         "DI[1]=89\nDI[2]=179\nDI[3]=270\nDI[4]=44\nDI[5]=449\n"},
        // The differences are 32-bit: 2147483647 to -2147483648 is one step right.
        {"Angle differences wrap", "[] = Num DI[0], 7\nAngle DI[0], 2147483647, 0, -2147483648, 0, 0\n"
                                   "Angle DI[1], 0, -2147483648, 0, 2147483647, 0",
         "DI[1]=270\n"},
        {"Angle beyond the range", "Angle DI[0], 0, 0, 0, 10, 10", "DI[0]=-2147483648\n"},
        {"mdpL", "mdpL DI[0], 12345, 2\nmdpL DI[1], -12345, 2\nmdpL DI[2], 12345, 0\nmdpL DI[3], 12345, -4\n"
                 "mdpL DI[4], 5, 100",
         "DI[0]=123\nDI[1]=-123\nDI[2]=12345\nDI[3]=12345\n"},
        // Single precision: 16777217 is 16777216 as a float.
        {"mdpR", "mdpR DI[0], 123, 2\nmdpR DI[1], 16777217, 1\nmdpR DI[2], -7, 0\nmdpR DI[3], 5, 100\n"
                 "mdpR DI[4], 2147483647, 1",
         "DI[0]=12300\nDI[1]=167772160\nDI[2]=-7\nDI[3]=-2147483648\nDI[4]=-2147483648\n"},
    };
    RunCases(cases, std::size(cases));
}

TEST(VariableCommands, RandStaysInItsRange)
{
    struct Range {
        const char* Name;
        const char* Operands;
        // The bounds in ascending order, whatever order the operands have. A range may span at
        // most 16 values, since value - lo indexes DT.
        i32 Lo, Hi;
    } ranges[] = {
        {"reversed", "5, 1", 1, 5},
        {"one value", "3, 3", 3, 3},
        {"negative", "-2, -4", -4, -2},
        {"across zero", "-1, 1", -1, 1},
        {"at the top", "2147483645, 2147483647", 2147483645, 2147483647},
        {"at the bottom", "-2147483648, -2147483646", -2147483648, -2147483646},
    };
    for (const Range& r : ranges) {
        // Each value drawn marks DT[value - lo]; one outside the range marks
        // DG[0] instead.
        ScriptStepper s;
        // The loader seeds from the clock, so the draws differ from run to run. 300 draws over at
        // most 5 values make a missed value practically impossible: (4/5)^300 is below 10^-28.
        s.Add(Main(std::string("while{ DI[0] < 300\nRAND DI[1], ") + r.Operands +
                   "\nif{ DI[1] < " + std::to_string(r.Lo) + " || DI[1] > " + std::to_string(r.Hi) +
                   "\n[] = Num DG[0], 1\n}\nelse{\nNum - Num DI[2], DI[1], " + std::to_string(r.Lo) +
                   "\n[] = Num DT[DI[2]], 1\n}\nNum + Num DI[0], DI[0], 1\n}"));
        s.Load();
        s.RunToPark(0, 20000);
        EXPECT_EQ(Vars.DG[0], 0) << r.Name;
        // The counter is 64-bit because one range ends at 2147483647; an i32 counter would
        // overflow there before the loop could end.
        for (i64 v = r.Lo; v <= r.Hi; ++v) EXPECT_EQ(Vars.DT[v - r.Lo], 1) << r.Name << " never drew " << v;
        EXPECT_TRUE(s.TakeMessages().empty()) << r.Name;
    }
}

TEST(VariableCommands, RandDrawsFromTheSeededGenerator)
{
    // The values of the generator's sequence from seed 0, worked out apart
    // from the engine. The three widest ranges come last: the two whose
    // window hi - lo + 3 wraps take lo + r, the next narrower one draws as
    // any other range.
    ScriptStepper s;
    // For the full range, hi - lo + 3 is 4294967298 and wraps to 2; up to 2147483645 it is 2^32
    // and wraps to 0; up to 2147483644 it is 4294967295 and still fits. The draws share one
    // sequence, so adding or moving a RAND changes the values after it.
    s.Add(Main("RAND DI[0], 0, 99\nRAND DI[1], 0, 99\nRAND DI[2], 0, 99\nRAND DI[3], 0, 99\nRAND DI[4], 0, 99\n"
               "RAND DI[5], -5, 5\nRAND DI[6], 1000000, -1000000\n"
               "RAND DG[0], 2147483647, -2147483648\nRAND DG[1], -2147483648, 2147483645\n"
               "RAND DG[2], -2147483648, 2147483644"));
    s.Load();
    // This has to follow Load, which seeds the generator itself and would replace a seed set
    // earlier.
    SeedRandom(0);
    s.RunToPark();
    EXPECT_EQ(s.VariableText(), "DI[0]=83\nDI[1]=24\nDI[2]=77\nDI[3]=15\nDI[4]=88\nDI[5]=-3\nDI[6]=-530225\n"
                                "DG[0]=-2147310406\nDG[1]=-2146806063\nDG[2]=-2147473924\n");
    EXPECT_TRUE(s.TakeMessages().empty());
}

TEST(VariableCommands, TheScenarioLoaderSeedsFromTheLocalTime)
{
    FakeClock clock;
    PlatLocalTime t;
    // The seed is seconds times milliseconds, so either being 0 would give 0 and hide whether the
    // time was used. A step of 1001 ms moves both: 0 s 0 ms becomes 1 s 1 ms. The loop ends with t
    // holding the time that Load will see.
    for (PlatGetLocalTime(&t); t.Second == 0 || t.Milliseconds == 0; PlatGetLocalTime(&t)) clock.AdvanceMs(1001);
    ScriptStepper s;
    s.Add(Main(""));
    s.Load();
    // The script draws nothing, so this is the first value after the loader's seed; seeding again
    // with the expected product must give the same one.
    u32 first = DrawRandom();
    SeedRandom(u32(t.Second) * t.Milliseconds);
    EXPECT_EQ(first, DrawRandom()) << t.Second << " s " << t.Milliseconds << " ms";
}

} // namespace
