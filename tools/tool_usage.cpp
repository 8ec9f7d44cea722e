// The tools' usage and help text.
#include "tool_usage.h"

#include <cstdio>
#include <cstring>

namespace {

// Spots a help request in the first argument and prints the usage text, returning the status to
// exit with.
constexpr int kToolExitDone = 0;
constexpr int kToolExitFailed = 1;
constexpr int kToolExitUsage = 2;

} // namespace

bool AsksForHelp(int argc, char** argv)
{
    // Testing argc first keeps strcmp from getting a null argv[1].
    return argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"));
}

int ToolUsage(const char* usage, const char* details, bool asked)
{
    if (!asked) {
        std::fputs(usage, stderr);
        return kToolExitUsage;
    }
    // Filling in the constants keeps the help text matching the returned statuses.
    std::printf("%s\n%s\n"
                "Exit status:\n"
                "  %d  done\n"
                "  %d  a file that cannot be read, understood or written\n"
                "  %d  a bad command line\n",
                usage, details, kToolExitDone, kToolExitFailed, kToolExitUsage);
    return kToolExitDone;
}
