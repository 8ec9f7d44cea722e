// The command line of the engine and of its tools: what --help, --version, an
// unknown option and an option without its value print, on which stream, and
// with which exit status. Every run starts in an empty folder, so a program
// that went on to start the game would show it on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_engine.h"

namespace {

enum class Stream { Out, Err };

struct CommandLineCase {
    const char* Name;
    const char* Program;
    bool Headless; // --headless before the arguments
    std::vector<std::string> Args;
    int Status;
    Stream Prints;                  // the stream that carries the text; the other stays empty
    std::string Exact;              // the whole text, when given
    std::vector<std::string> Holds; // lines or pieces the text holds
};

const std::string kEngineUsage =
    "usage: vanu [--headless] [--autoplay FILE] [--timeout SECONDS] [GAME_FOLDER] [Debug/NNNN]\n";

// What every engine help text lists: each argument the parser takes and each
// exit status.
const std::vector<std::string> kEngineHelp = {
    kEngineUsage, "  --headless ", "  --autoplay FILE ", "  --timeout SECONDS ", "  Debug/NNNN ",
    "  -h, --help ", "  --version ", "Exit status:\n", "\n  0  ", "\n  1  ", "\n  2  ", "\n  3  ",
};
const std::vector<std::string> kToolExitStatuses = {"Exit status:\n", "\n  0  ", "\n  1  ", "\n  2  "};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const CommandLineCase kCases[] = {
    {"help", VANU_BINARY, false, {"--help"}, 0, Stream::Out, "", kEngineHelp},
    {"short help", VANU_BINARY, false, {"-h"}, 0, Stream::Out, "", kEngineHelp},
    {"help after another option", VANU_BINARY, true, {"--timeout", "5", "--help"}, 0, Stream::Out, "",
     kEngineHelp},
    {"version", VANU_BINARY, false, {"--version"}, 0, Stream::Out, "vanu " VANU_VERSION "\n", {}},
    {"unknown option", VANU_BINARY, false, {"--helpme"}, 2, Stream::Err,
     "vanu: unknown option --helpme\n" + kEngineUsage, {}},
    {"unknown option before help", VANU_BINARY, true, {"-x", "--help"}, 2, Stream::Err,
     "vanu: unknown option -x\n" + kEngineUsage, {}},
    {"autoplay without its file", VANU_BINARY, true, {"--autoplay"}, 2, Stream::Err,
     "vanu: an option needs a value\n" + kEngineUsage, {}},
    {"timeout without its value", VANU_BINARY, true, {"--timeout"}, 2, Stream::Err,
     "vanu: an option needs a value\n" + kEngineUsage, {}},
    {"timeout not a number", VANU_BINARY, true, {"--timeout", "5s"}, 2, Stream::Err,
     "vanu: --timeout needs a number of seconds\n" + kEngineUsage, {}},

    {"sysdat help", VANU_SYSDAT_TOOL, false, {"--help"}, 0, Stream::Out, "",
     With({"usage: vanu-sysdat TEXT_FILE SYSTEM_DAT\n"}, kToolExitStatuses)},
    {"sysdat bad command line", VANU_SYSDAT_TOOL, false, {"one"}, 2, Stream::Err,
     "usage: vanu-sysdat TEXT_FILE SYSTEM_DAT\n", {}},
    {"sdt help", VANU_SDT_TOOL, false, {"--help"}, 0, Stream::Out, "",
     With({"usage: vanu-sdt asm ", "\n       vanu-sdt disasm ", "\n  asm ", "\n  disasm "}, kToolExitStatuses)},
    {"sdt short help", VANU_SDT_TOOL, false, {"-h"}, 0, Stream::Out, "", With({"usage: vanu-sdt asm "}, kToolExitStatuses)},
    {"sdt bad command line", VANU_SDT_TOOL, false, {"asm"}, 2, Stream::Err, "",
     {"usage: vanu-sdt asm ", "\n       vanu-sdt disasm "}},
    {"picture help", VANU_PICTURE_TOOL, false, {"--help"}, 0, Stream::Out, "",
     With({"usage: vanu-picture cg00 ", "\n  cg00 ", "\n  cg01 ", "\n  msk ", "\n  anim ", "\n  pack ", "\n  draw "},
          kToolExitStatuses)},
    {"picture bad command line", VANU_PICTURE_TOOL, false, {"paint", "a", "b"}, 2, Stream::Err, "",
     {"usage: vanu-picture cg00 ", "\n       vanu-picture draw "}},
};

} // namespace

TEST(CommandLineRun, EachCaseEndsWithItsStatusAndText)
{
    for (const CommandLineCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        EngineRunOptions o;
        o.Program = c.Program;
        o.Headless = c.Headless;
        o.Args = c.Args;
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, c.Status) << r.Stderr;
        const std::string& text = c.Prints == Stream::Out ? r.Stdout : r.Stderr;
        const std::string& other = c.Prints == Stream::Out ? r.Stderr : r.Stdout;
        EXPECT_EQ(other, "");
        if (!c.Exact.empty()) {
            EXPECT_EQ(text, c.Exact);
        }
        for (const std::string& piece : c.Holds) {
            EXPECT_NE(text.find(piece), std::string::npos) << "lacks \"" << piece << "\" in:\n" << text;
        }
    }
}
