// Handing a file, a folder or a web address to the desktop's default program
// (xdg-open). The argument is passed as one argument of an argument vector,
// never through a shell. The program is not waited for, but reaped. Under the
// headless backend nothing starts: each start prints "open: ARG" on standard
// error and is kept for the tests.
#pragma once
#include <string>
#include <vector>

#include "plat_types.h"

// argUtf8: a native path or an address (UTF-8); workDir: the started
// program's folder, or empty for the engine's. False when it did not start.
bool PlatOpenExternal(const std::string& argUtf8, const std::string& workDir);

// The headless starts so far, oldest first; and their reset.
std::vector<std::string> PlatOpenedExternals();
void PlatClearOpenedExternals();

// The roots of mounted discs: the folders under /media/USER, /run/media/USER
// and /mnt, sorted. When PlatDiscRootsOverride is set, its folders instead.
std::vector<std::string> PlatDiscRoots();
extern std::vector<std::string>* PlatDiscRootsOverride;
