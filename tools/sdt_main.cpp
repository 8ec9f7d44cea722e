// vanu-sdt: the script assembler and disassembler on the command line.
//   vanu-sdt asm SYSTEM_DAT TEXT OUT_FOLDER   writes seenNNNN.sdt (the text's .seen)
//   vanu-sdt disasm SYSTEM_DAT SCRIPT          prints the script's text form
// The game's system.dat gives the key code the scripts carry.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "script/scenario_loader.h"
#include "script_asm.h"
#include "base/config.h"
#include "tool_usage.h"

namespace {

// Runs one conversion per call: it takes the key from system.dat, reads the input file and hands
// both to the assembler or the disassembler. KeyOf must unscramble the key code before copying it,
// and it bounds the length of GameIdText by the field size because the field may have no
// terminating zero. Disassembled text goes to stdout and messages to stderr, so the output can be
// redirected cleanly.
bool KeyOf(const char* sysDat, ScriptKey& key)
{
    std::vector<u8> image;
    if (!PlatReadFile(sysDat, image)) return false;
    SysConfigRec config;
    static MsgWndRec msg[kStyleCount];
    static SelWndRec sel[kStyleCount];
    ParseSystemDat(image.data(), image.size(), config, msg, sel);
    UnscrambleKeyCode(config);
    key.KeyCode = config.KeyCode;
    key.IdLen = strnlen(config.GameIdText, sizeof config.GameIdText);
    return true;
}

constexpr const char* kUsage = "usage: vanu-sdt asm SYSTEM_DAT TEXT OUT_FOLDER\n"
                               "       vanu-sdt disasm SYSTEM_DAT SCRIPT\n";
constexpr const char* kDetails =
    "  asm     assembles TEXT into OUT_FOLDER/seenNNNN.sdt (NNNN from its .seen line)\n"
    "  disasm  prints SCRIPT in the assembler's text form\n"
    "SYSTEM_DAT is the game's system.dat: it gives the key code the scripts carry.\n";

int Usage(bool asked = false) { return ToolUsage(kUsage, kDetails, asked); }

} // namespace

int main(int argc, char** argv)
{
    if (AsksForHelp(argc, argv)) return Usage(true);
    // Both modes use argv[2] and argv[3], so fewer arguments stop here. The exact count is checked
    // per mode below: 5 for asm, 4 for disasm; anything else ends in the usage text.
    if (argc < 4) return Usage();
    std::string mode = argv[1];
    ScriptKey key;
    if (!KeyOf(argv[2], key)) {
        std::fprintf(stderr, "vanu-sdt: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<u8> input;
    if (!PlatReadFile(argv[3], input)) {
        std::fprintf(stderr, "vanu-sdt: cannot read %s\n", argv[3]);
        return 1;
    }
    std::string error;
    if (mode == "asm" && argc == 5) {
        if (!AssembleScriptFile(std::string(input.begin(), input.end()), key, argv[4], error)) {
            std::fprintf(stderr, "vanu-sdt: %s: %s\n", argv[3], error.c_str());
            return 1;
        }
        return 0;
    }
    if (mode == "disasm" && argc == 4) {
        // Only the part after the last '/' is used to find the script's number. A negative number
        // makes DisassembleScript leave out the .seen line.
        const char* base = std::strrchr(argv[3], '/');
        std::string text;
        if (!DisassembleScript(input, key, SeenNumberFromName(base ? base + 1 : argv[3]), text, error)) {
            std::fprintf(stderr, "vanu-sdt: %s: %s\n", argv[3], error.c_str());
            return 1;
        }
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    return Usage();
}
