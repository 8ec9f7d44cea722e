// The X session of a window-manager test: commands of the X tools run
// with their output read back, the engine's window found by its process,
// the window manager's frame and the window's place read off the server.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/plat_types.h"
#include "tests/support/run_engine.h"

// Runs a shell command line of the test's own (the X tools with fixed
// arguments); its standard output, and its exit status in *status.
std::string XCommand(const std::string& line, int* status = nullptr);
// The visible top-level window of the engine process pid, as xdotool names
// it ("" when none showed within boundMs).
std::string XWindowOfProcess(pid_t pid, u64 boundMs);
// The window manager's frame round the window: left, right, top, bottom.
bool XFrameExtents(const std::string& window, i32 extents[4]);
// The client area's place and size on the screen.
bool XClientGeometry(const std::string& window, i32* x, i32* y, i32* w, i32* h);
// The visible window of the process titled exactly titleUtf8 ("" when none
// showed within boundMs, or when boundMs is 0 and none shows now).
std::string XWindowNamed(pid_t pid, const std::string& titleUtf8, u64 boundMs);
// Waits until no visible window of the process is titled titleUtf8; false
// after boundMs.
bool XWindowGone(pid_t pid, const std::string& titleUtf8, u64 boundMs);
// One pixel of the window's client (red, green, blue).
bool XWindowPixel(const std::string& window, i32 x, i32 y, int rgb[3]);
// The darkest red (0 to 255) of a rectangle of the window's client; -1 when
// the window cannot be read.
int XWindowDarkestRed(const std::string& window, i32 x, i32 y, i32 w, i32 h);

// The window manager's state atoms of the window (_NET_WM_STATE), as xprop
// prints them ("" when none).
std::string XWindowStateAtoms(const std::string& window);
// A shot of the root window: rows from the top, three bytes (R, G, B) a pixel.
struct XRootShot {
    i32 Width = 0, Height = 0;
    std::vector<u8> Rgb;
    u32 At(i32 x, i32 y) const; // 0x00RRGGBB; 0 outside
};
bool XShootRoot(XRootShot* shot);
// The first window of any process whose name is exactly name and which is
// not except, as a decimal id ("" when none showed within boundMs).
std::string XWindowNamedAnywhere(const std::string& name, const std::string& except, u64 boundMs);

// StartEngine for a run in a real window, with the leak check off under the
// address sanitizer: the X libraries SDL loads keep memory that the check sees
// as lost once they are unloaded at exit. The engine's own leaks are checked
// by its headless runs.
EngineProcess StartEngineInRealWindow(const EngineRunOptions& o);

// The engine in debug mode on a 320 x 240 game titled "vanu-wm", in a real
// window with the presenter given (0 the software one, kept by the start-up
// question's default answer; 1 the accelerated one) and these arguments
// after the game folder: its window shows titleUtf8, and the player's close
// (Alt+F4 struck at the window, with or without a window manager) ends it
// with status 0. "" when all of that holds, else what did not.
std::string XDebugGameShowsItsTitle(int directX, const std::vector<std::string>& args, const std::string& titleUtf8);
// The same for each presenter, started at script 0 and at Debug/0001: what
// went wrong, each line naming its case; empty when every case held.
std::string XDebugGamesShowTheirTitlesInBothPresenters();
