// vanu-sysdat TEXT OUT: writes system.dat from its text form and prints the
// developer key for the game's key code.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "sysdat_text.h"
#include "tool_usage.h"

namespace {

// Parses the text file, builds the binary image in memory and writes it in one go, so a parse
// error leaves the output file untouched. The developer key is printed last, after a successful
// write.
constexpr const char* kUsage = "usage: vanu-sysdat TEXT_FILE SYSTEM_DAT\n";
constexpr const char* kDetails =
    "Writes SYSTEM_DAT from the \"FieldName = value\" lines of TEXT_FILE and prints the\n"
    "developer key for the game's key code.\n";

} // namespace

int main(int argc, char** argv)
{
    bool help = AsksForHelp(argc, argv);
    if (help || argc != 3) return ToolUsage(kUsage, kDetails, help);
    std::vector<u8> text;
    if (!PlatReadFile(argv[1], text)) {
        std::fprintf(stderr, "vanu-sysdat: cannot read %s\n", argv[1]);
        return 1;
    }
    SysDatText parsed;
    std::string error;
    if (!ParseSysDatText(std::string(text.begin(), text.end()), parsed, error)) {
        std::fprintf(stderr, "vanu-sysdat: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<u8> image;
    BuildSysDat(parsed, image);
    if (!PlatWriteFileSafe(argv[2], image.data(), image.size())) {
        std::fprintf(stderr, "vanu-sysdat: cannot write %s\n", argv[2]);
        return 1;
    }
    // BuildSysDat scrambles its own copy, so parsed still holds the plain key code that
    // DeveloperKeyFor needs. An empty key code prints nothing.
    if (parsed.Config.KeyCode[0]) std::printf("developer key: %s\n", DeveloperKeyFor(parsed.Config.KeyCode).c_str());
    return 0;
}
