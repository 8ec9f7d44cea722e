// The StrPrintf formatter: every combination of flags, width, precision and
// length that C defines gives what the C library gives; then the engine's own
// rulings (refused conversions, kinds, missing and surplus arguments, the
// bound on the output, precision cuts of double-byte text).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/plat_text.h"
#include "script/str_format.h"

namespace {

// FormatArgs is fed from an ArgList, which NextFromList hands out one argument at a time while
// Taken counts them. Format runs it on a buffer of a chosen size and returns both the text and the
// success flag, and CFormat sends the same arguments to snprintf. The first test compares the two
// over a grid of formats. The other two use tables of fixed results and also check Taken, since a
// format can give the right text and still ask for the wrong number of arguments.
struct ArgList {
    std::vector<FormatArg> Args;
    size_t Taken = 0;
};

// At the end of the list it returns false without touching arg or Taken, so Taken counts arguments
// delivered, not requests: "%d %d" with one argument asks twice and leaves 1.
bool NextFromList(void* self, FormatArg* arg)
{
    ArgList& l = *static_cast<ArgList*>(self);
    if (l.Taken == l.Args.size()) return false;
    *arg = l.Args[l.Taken++];
    return true;
}

// The empty text lets a failure message print Text for a number too. Text() below keeps only the
// pointer, so its characters must outlive the call.
FormatArg Num(i32 v) { return FormatArg{0, v, ""}; }
FormatArg Text(const char* t) { return FormatArg{1, 0, t}; }

// The formatted text (up to its first 0) and the result.
bool Format(const std::string& format, ArgList& args, std::string& out, size_t outSize = 260)
{
    // A nonzero fill, because in a buffer of zeros a terminator that was never written would go
    // unnoticed.
    std::vector<char> buf(outSize, '\x55');
    bool ok = FormatArgs(format.c_str(), FormatArgSource{NextFromList, &args}, buf.data(), outSize);
    // Copied on failure too: a refused format must still leave the text that came before the
    // refused conversion, as "a%fb" leaves "a".
    out = buf.data();
    return ok;
}

// Needs one to three arguments whose kinds match the format, because snprintf can't check them.
// Only the last may be a text, since the * fields before it are numbers.
std::string CFormat(const std::string& format, const std::vector<FormatArg>& args)
{
    char buf[512];
    // At most three arguments: the * fields and the converted one.
    auto val = [&](size_t i) -> long long { return args[i].Value; };
    auto text = [&](size_t i) { return args[i].Text; };
    bool textLast = args.back().IsText;
    // The number and types of variadic arguments are fixed at compile time, so each count and last
    // kind has its own call. The int casts matter: val returns long long, while the conversions
    // read an int.
    switch (args.size()) {
    case 1:
        if (textLast) std::snprintf(buf, sizeof buf, format.c_str(), text(0));
        else std::snprintf(buf, sizeof buf, format.c_str(), int(val(0)));
        break;
    case 2:
        if (textLast) std::snprintf(buf, sizeof buf, format.c_str(), int(val(0)), text(1));
        else std::snprintf(buf, sizeof buf, format.c_str(), int(val(0)), int(val(1)));
        break;
    default:
        if (textLast) std::snprintf(buf, sizeof buf, format.c_str(), int(val(0)), int(val(1)), text(2));
        else std::snprintf(buf, sizeof buf, format.c_str(), int(val(0)), int(val(1)), int(val(2)));
    }
    return buf;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

TEST(StrFormat, AgreesWithTheCLibraryWhereCDefinesTheResult)
{
    const char* const widths[] = {"", "1", "6", "13", "*"};
    // A lone "." means precision 0, which prints nothing for the value 0, unlike leaving the
    // precision out.
    const char* const precisions[] = {"", ".", ".0", ".3", ".11", ".*"};
    const char* const lengths[] = {"", "h", "l"};
    // 65535 and 70000 don't fit a signed short, so h must cut them: %hd gives -1 and 4464. The
    // smallest value is written as a subtraction because 2147483648 doesn't fit an int.
    const i32 values[] = {0, 1, -1, 42, 255, -32768, 65535, 70000, 2147483647, -2147483647 - 1};
    const char* const texts[] = {"", "ab", "hello world"};
    // The width takes the star value and the precision its negation. -7 gives a left-aligned width
    // of 7 with precision 7; 4 gives width 4 with precision -4, which C treats as no precision.
    const i32 starValues[] = {-7, 4};
    size_t compared = 0;
    for (u32 flagBits = 0; flagBits < 32; ++flagBits) {
        std::string flags;
        // Bit b selects the character at b, so flagBits 9 gives "-#". The tests for 8 and 16 below
        // are therefore # and 0, and must follow any change to this string.
        for (u32 b = 0; b < 5; ++b)
            if (flagBits & (1u << b)) flags += "-+ #0"[b];
        for (char conv : std::string("diuoxXcs")) {
            bool integer = conv != 'c' && conv != 's';
            // C leaves # to o, x, X and 0 to the integer conversions.
            if ((flagBits & 8) && conv != 'o' && conv != 'x' && conv != 'X') continue;
            if ((flagBits & 16) && !integer) continue;
            for (const char* w : widths)
                for (const char* p : precisions) {
                    if (conv == 'c' && *p) continue; // no precision for c
                    for (const char* len : lengths) {
                        // In C, l before c or s means wide characters, so lengths are compared for
                        // integers only; h on c and s has a row in the rulings below.
                        if (!integer && *len) continue;
                        std::string format = "<%" + flags + w + p + len + conv + ">";
                        // The C library's long is 64 bits: l is left out of its format.
                        std::string libcFormat = "<%" + flags + w + p + (*len == 'h' ? "h" : "") + conv + ">";
                        // A format without * ignores the star value and is simply compared twice.
                        for (i32 star : starValues) {
                            // A failed ASSERT_TRUE leaves only this lambda: that comparison is
                            // skipped and the grid goes on.
                            auto run = [&](FormatArg last) {
                                std::vector<FormatArg> args;
                                // Order matters: C takes the width first, then the precision, then
                                // the value.
                                if (*w == '*') args.push_back(Num(star));
                                if (p[0] == '.' && p[1] == '*') args.push_back(Num(-star));
                                args.push_back(last);
                                ArgList list{args};
                                std::string got;
                                ASSERT_TRUE(Format(format, list, got)) << format;
                                EXPECT_EQ(got, CFormat(libcFormat, args)) << format << " " << last.Value << last.Text;
                                ++compared;
                            };
                            if (conv == 's')
                                for (const char* t : texts) run(Text(t));
                            else if (conv == 'c')
                                run(Num('q'));
                            else
                                for (i32 v : values) run(Num(v));
                        }
                    }
                }
        }
    }
    // Guards against a skip condition that empties the grid, which would pass without comparing
    // anything. The full grid makes 260720 comparisons.
    EXPECT_GT(compared, 10000u);
}

#pragma GCC diagnostic pop

TEST(StrFormat, RulingsOfTheEngine)
{
    // Precisions count code page bytes: "あい" takes 4, so .1 prints nothing, .3 prints one
    // character and .4 both. %hc with 0x141 keeps the low byte 0x41, "A".
    struct Case {
        const char* Name;
        const char* Format;
        std::vector<FormatArg> Args;
        bool Ok;
        const char* Out;  // UTF-8
        size_t Taken;     // arguments asked for
    } cases[] = { // texts in UTF-8
        {"percent", "100%%", {}, true, "100%", 0},
        {"surplus arguments are not asked for", "%d-%s", {Num(1), Text("x"), Num(3), Text("y")}, true, "1-x", 2},
        {"text around", "[%s] (%d)", {Text("名前"), Num(-3)}, true, "[名前] (-3)", 2},
        {"0 pads texts with spaces", "%05s|%03c", {Text("ab"), Num('z')}, true, "   ab|  z", 2},
        {"h on c and s changes nothing", "%hc%hs", {Num(0x141), Text("t")}, true, "At", 2},
        {"# on a text changes nothing", "%#s", {Text("t")}, true, "t", 1},
        {"a precision never cuts a character", "%.1s|%.3s|%.4s", {Text("あい"), Text("あい"), Text("あい")}, true,
         "|あ|あい", 3},
        {"the terminator as a character ends the text", "a%cb", {Num(0)}, true, "a", 1},
        {"float conversions", "a%fb", {Num(1)}, false, "a", 0},
        {"e", "%e", {Num(1)}, false, "", 0},
        {"g", "%g", {Num(1)}, false, "", 0},
        {"a", "%a", {Num(1)}, false, "", 0},
        {"p", "%p", {Num(1)}, false, "", 0},
        {"n", "%n", {Num(1)}, false, "", 0},
        {"S", "%S", {Text("x")}, false, "", 0},
        {"hh", "%hhd", {Num(1)}, false, "", 0},
        {"ll", "%lld", {Num(1)}, false, "", 0},
        {"I64", "%I64d", {Num(1)}, false, "", 0},
        {"z", "%zd", {Num(1)}, false, "", 0},
        {"a percent with a width", "%5%", {}, false, "", 0},
        {"a percent at the end", "ab%", {}, false, "ab", 0},
        {"flags at the end", "ab%-0", {}, false, "ab", 0},
        {"a number for s", "x%sy", {Num(1)}, false, "x", 1},
        {"a text for d", "x%dy", {Text("1")}, false, "x", 1},
        {"a text for c", "%c", {Text("1")}, false, "", 1},
        {"a text for a * width", "%*d", {Text("3"), Num(1)}, false, "", 1},
        {"a text for a * precision", "%.*d", {Text("3"), Num(1)}, false, "", 1},
        {"no argument left", "%d %d", {Num(1)}, false, "1 ", 1},
        {"no argument for a * width", "%*d", {}, false, "", 0},
    };
    for (const Case& c : cases) {
        // The list is a copy, so its text pointers can be redirected while the case stays const.
        ArgList list{c.Args};
        std::vector<std::string> texts;
        // Without the reserve, growing the vector could move the strings and leave the pointers
        // already stored in list.Args dangling.
        texts.reserve(c.Args.size());
        for (FormatArg& a : list.Args)
            if (a.IsText) a.Text = texts.emplace_back(Cp932FromUtf8(a.Text)).c_str();
        std::string got;
        EXPECT_EQ(Format(Cp932FromUtf8(c.Format), list, got), c.Ok) << c.Name;
        EXPECT_EQ(Utf8FromCp932(got), c.Out) << c.Name;
        // Shows when a format is refused: %f is turned down before an argument is taken (0), but a
        // number for %s only after its kind has been seen (1).
        EXPECT_EQ(list.Taken, c.Taken) << c.Name;
    }
}

// Eight bytes hold seven characters and the terminator. A full buffer is not a failure: the result
// stays true and the rest of the format is still worked through.
TEST(StrFormat, OutputStopsAtTheBuffersEnd)
{
    // The huge widths and precisions must neither overflow nor wrap. The smallest value as a *
    // width means left-aligned, and its negation doesn't fit 32 bits; "5" and six spaces fill the
    // buffer, and the "|" is lost.
    struct Case {
        const char* Name;
        const char* Format;
        std::vector<FormatArg> Args;
        const char* Out;
    } cases[] = {
        {"plain text", "abcdefghij", {}, "abcdefg"},
        {"a wide field", "%20d", {Num(5)}, "       "},
        {"the widest field", "%2147483647d|%d", {Num(5), Num(6)}, "       "},
        {"a width past the 32-bit range", "%99999999999999d", {Num(5)}, "       "},
        {"the widest precision", "%.2147483647d", {Num(5)}, "0000000"},
        {"a * width of the largest value", "%-*s", {Num(2147483647), Text("ab")}, "ab     "},
        {"a * width of the smallest value", "%*d|", {Num(-2147483647 - 1), Num(5)}, "5      "},
    };
    for (const Case& c : cases) {
        ArgList list{c.Args};
        std::string got;
        EXPECT_TRUE(Format(c.Format, list, got, 8)) << c.Name;
        EXPECT_EQ(got, c.Out) << c.Name;
        // Arguments are taken even when nothing more fits: the second %d after the widest field
        // still gets its 6.
        EXPECT_EQ(list.Taken, c.Args.size()) << c.Name;
    }
}

} // namespace
