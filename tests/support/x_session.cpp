// X tools run from the window-manager tests.
#include "x_session.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/plat_clock.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

// The line goes through the shell, so pipes and redirections work in it. Only standard output is
// captured. *status becomes -1 when the pipe cannot be opened or the shell does not exit normally.
std::string XCommand(const std::string& line, int* status)
{
    std::string out;
    FILE* p = popen(line.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    // The output is read to its end before pclose, which closes the pipe and would cut off what is
    // still to come.
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    // pclose gives a wait status, not an exit code, so the code has to be taken out of it.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string XWindowOfProcess(pid_t pid, u64 boundMs)
{
    u64 end = PlatRealMs() + boundMs;
    for (;;) {
        int st = 0;
        std::string out = XCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null", &st);
        std::istringstream in(out);
        std::string first;
        if (st == 0 && (in >> first)) return first;
        // The deadline is tested only after a search, so a bound of 0 still makes one attempt.
        if (PlatRealMs() > end) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool XFrameExtents(const std::string& window, i32 extents[4])
{
    std::string out = XCommand("xprop -id " + window + " _NET_FRAME_EXTENTS 2>/dev/null");
    // xprop prints the property as a name, an equals sign and the values; without the property
    // there is no equals sign and the answer is false.
    size_t eq = out.find('=');
    if (eq == std::string::npos) return false;
    return std::sscanf(out.c_str() + eq + 1, " %d, %d, %d, %d", &extents[0], &extents[1], &extents[2],
                       &extents[3]) == 4;
}

bool XClientGeometry(const std::string& window, i32* x, i32* y, i32* w, i32* h)
{
    std::string out = XCommand("xwininfo -id " + window + " 2>/dev/null");
    // Each label is searched from the start of the output, so the order of the calls does not
    // matter. When a later field fails, the earlier ones have already been written.
    auto field = [&](const char* name, i32* v) {
        size_t at = out.find(name);
        return at != std::string::npos && std::sscanf(out.c_str() + at + std::string(name).size(), " %d", v) == 1;
    };
    return field("Absolute upper-left X:", x) && field("Absolute upper-left Y:", y) && field("Width:", w) &&
           field("Height:", h);
}

std::string XWindowNamed(pid_t pid, const std::string& titleUtf8, u64 boundMs)
{
    u64 end = PlatRealMs() + boundMs;
    for (;;) {
        std::istringstream in(XCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
        std::string win;
        // A process can have several visible windows, so each one is asked for its title. xdotool
        // ends the title with a newline, which the comparison has to include.
        while (in >> win)
            if (XCommand("xdotool getwindowname " + win + " 2>/dev/null") == titleUtf8 + "\n") return win;
        // With a bound of 0 the deadline has already come, so one pass is made without sleeping.
        // XWindowGone relies on this.
        if (PlatRealMs() >= end) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool XWindowGone(pid_t pid, const std::string& titleUtf8, u64 boundMs)
{
    u64 end = PlatRealMs() + boundMs;
    while (!XWindowNamed(pid, titleUtf8, 0).empty()) {
        if (PlatRealMs() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool XWindowPixel(const std::string& window, i32 x, i32 y, int rgb[3])
{
    std::string out = XCommand("xwd -id " + window + " -silent 2>/dev/null | convert xwd:- -crop 1x1+" +
                               std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
    // The first line of ImageMagick's text form is a header, so the search for the bracket starts
    // after it. With no output both searches fail and the result is false.
    size_t open = out.find('(', out.find('\n'));
    return open != std::string::npos && std::sscanf(out.c_str() + open, "(%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]) == 3;
}

int XWindowDarkestRed(const std::string& window, i32 x, i32 y, i32 w, i32 h)
{
    std::string out = XCommand("xwd -id " + window + " -silent 2>/dev/null | convert xwd:- -crop " + std::to_string(w) +
                               "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                               " -format '%[fx:int(255*minima.r)]' info: 2>/dev/null");
    // The fx minimum runs from 0 to 1, so a darkest red of 0.5 prints as 127. When nothing is
    // printed, v is not used and -1 is returned.
    int v = -1;
    return std::sscanf(out.c_str(), "%d", &v) == 1 ? v : -1;
}

std::string XWindowStateAtoms(const std::string& window)
{
    std::string out = XCommand("xprop -id " + window + " _NET_WM_STATE 2>/dev/null");
    size_t eq = out.find('=');
    // The text keeps the space after the equals sign and the final newline, so look for an atom in
    // it rather than comparing the whole.
    return eq == std::string::npos ? std::string() : out.substr(eq + 1);
}

u32 XRootShot::At(i32 x, i32 y) const
{
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    // The range test above must come first, as a negative coordinate would wrap in size_t. In a
    // shot 100 wide, (2, 1) starts at byte (100 + 2) * 3 = 306.
    const u8* p = Rgb.data() + (size_t(y) * size_t(Width) + size_t(x)) * 3;
    return u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
}

bool XShootRoot(XRootShot* shot)
{
    std::string info = XCommand("xwininfo -root 2>/dev/null");
    size_t w = info.find("Width:"), h = info.find("Height:");
    if (w == std::string::npos || h == std::string::npos) return false;
    // 6 and 7 are the lengths of the two labels; atoi skips the spaces after them.
    shot->Width = std::atoi(info.c_str() + w + 6);
    shot->Height = std::atoi(info.c_str() + h + 7);
    std::string raw = XCommand("xwd -root -silent | convert xwd:- -depth 8 rgb:- 2>/dev/null");
    // The raw dump has no header, so its length is the only check on it: 800 x 600 needs 1,440,000
    // bytes. On failure the size may already be overwritten while Rgb keeps its old bytes.
    if (shot->Width <= 0 || raw.size() != size_t(shot->Width) * size_t(shot->Height) * 3) return false;
    shot->Rgb.assign(raw.begin(), raw.end());
    return true;
}

std::string XWindowNamedAnywhere(const std::string& name, const std::string& except, u64 boundMs)
{
    // xwininfo lists every window with its name in quotes ("0x400003 "name": ...").
    u64 end = PlatRealMs() + boundMs;
    std::string quoted = " \"" + name + "\":";
    for (;;) {
        std::istringstream in(XCommand("xwininfo -root -tree 2>/dev/null"));
        std::string line;
        while (std::getline(in, line)) {
            size_t at = line.find(quoted);
            if (at == std::string::npos) continue;
            // The tree prints hexadecimal ids, while except and the result are decimal: 0x400003
            // becomes 4194307.
            std::string id = std::to_string(std::strtoul(line.c_str() + line.find("0x"), nullptr, 16));
            if (id != except && line.find("0x") < at) return id;
        }
        if (PlatRealMs() > end) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

EngineProcess StartEngineInRealWindow(const EngineRunOptions& o)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The value is copied before setenv, which may invalidate the pointer from getenv. After that
    // the pointer only tells whether the variable was set.
    std::string before = asan ? asan : "";
    // The child inherits this process's environment, so the option must be in place while
    // StartEngine runs and is taken back afterwards. It goes last so that it overrides an earlier
    // detect_leaks.
    setenv("ASAN_OPTIONS", (before.empty() ? std::string("detect_leaks=0") : before + ":detect_leaks=0").c_str(), 1);
    EngineProcess p = StartEngine(o);
    if (asan) setenv("ASAN_OPTIONS", before.c_str(), 1);
    else unsetenv("ASAN_OPTIONS");
    return p;
}

std::string XDebugGameShowsItsTitle(int directX, const std::vector<std::string>& args, const std::string& titleUtf8)
{
    constexpr u64 kBoundMs = 20000;
    TempDir game;
    std::string sys = MinimalSysDatText("vanu-wm");
    // 16 is the length of the text searched for. If MinimalSysDatText no longer held that line,
    // find would give npos and replace would throw.
    sys.replace(sys.find("GameScreenW = 64"), 16, "GameScreenW = 320");
    sys.replace(sys.find("GameScreenH = 48"), 16, "GameScreenH = 240");
    // directX acts only here: 0 adds a global data file holding a single zero byte, and another
    // value leaves it out.
    if (directX == 0) {
        sys += "GlobalDataName = g.dat\n";
        WriteBytesFile(game / "g.dat", std::vector<u8>{0});
    }
    WriteSystemDat(game.Path, sys);
    // The script loops on Wait, so the run does not end by itself before the window has been found
    // and closed.
    const std::string idle = "SetDisplay 0\n@idle:\nWait 1000\nGOTO @idle\n@end:\nGameEnd 0\nGOTO @end\n";
    WriteScript(game.Path, ".seen 0\n" + idle);
    WriteScript(game.Path, ".seen 1\n" + idle);
    WriteDeveloperFile(game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\n");
    EngineRunOptions o;
    o.Headless = false;
    o.Args = {"--timeout", "60", game.Path};
    o.Args.insert(o.Args.end(), args.begin(), args.end());
    // The start-up question of the software presenter takes its default.
    o.UseAutoplay = true;
    o.KillAfterS = 90;
    EngineProcess p = StartEngineInRealWindow(o);
    if (p.Pid <= 0) return "the engine does not start";
    std::string win = XWindowNamed(p.Pid, titleUtf8, kBoundMs);
    // --sync waits for the focus to arrive before the keys are struck. Without a window this is
    // skipped, but FinishEngine below still has to collect the process.
    if (!win.empty()) XCommand("xdotool windowfocus --sync " + win + " key --clearmodifiers alt+F4 2>/dev/null");
    EngineRun r = FinishEngine(p);
    std::string wrong;
    if (win.empty()) wrong += "no window titled \"" + titleUtf8 + "\"; ";
    if (r.TimedOut || r.Status != 0) wrong += "the run ends with status " + std::to_string(r.Status) + "; ";
    return wrong.empty() ? "" : wrong + r.Stderr;
}

std::string XDebugGamesShowTheirTitlesInBothPresenters()
{
    const struct {
        const char* Name;
        int DirectX;
        std::vector<std::string> Args;
        const char* Title;
    } cases[] = {
        {"software presenter", 0, {}, "vanu-wm  [Seen0000]"},
        {"software presenter, started at script 1", 0, {"Debug/0001"}, "vanu-wm  [Seen0001]"},
        {"accelerated presenter", 1, {}, "vanu-wm  [Seen0000]"},
        {"accelerated presenter, started at script 1", 1, {"Debug/0001"}, "vanu-wm  [Seen0001]"},
    };
    // Failures are gathered rather than returned at once, so one broken case does not hide the
    // others.
    std::string failures;
    for (const auto& c : cases) {
        std::string failed = XDebugGameShowsItsTitle(c.DirectX, c.Args, c.Title);
        if (!failed.empty()) failures += std::string(c.Name) + ": " + failed + "\n";
    }
    return failures;
}
