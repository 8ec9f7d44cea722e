// The command-line tools' usage text. Asked for with --help or -h it goes to
// standard output with status 0; after a bad command line only the usage
// lines go to standard error, with status 2.
#pragma once

// True when the first argument is --help or -h.
bool AsksForHelp(int argc, char** argv);

// Prints usage (the "usage:" lines), and when asked also details (what the
// tool does, one line per command) and the exit statuses every tool shares.
int ToolUsage(const char* usage, const char* details, bool asked);
