// The program's entry: the command line, the backend, the autoplay runner,
// then the engine's start-up; at the end every thread is joined before the
// global objects go.
//
//   vanu [--headless] [--autoplay FILE] [--timeout SECONDS] [GAME_FOLDER] [Debug/NNNN]
//   vanu --help | -h | --version
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../gfx/cg_buffer.h"
#include "../gfx/data_pack.h"
#include "../media/sound_manager.h"
#include "../platform/plat_audio.h"
#include "../platform/plat_autoplay.h"
#include "../platform/plat_driver.h"
#include "../platform/plat_thread.h"
#include "../platform/plat_timerqueue.h"
#include "../script/idle_wait.h"
#include "autoplay_hooks.h"
#include "../base/engine_constants.h"
#include "../media/movie_wnd.h"
#include "startup.h"
#include "../base/threads.h"

namespace {

// Parses the command line, picks a video driver, optionally starts the autoplay runner, and runs
// the engine through WinMain. Bad arguments end the program before any driver is opened.
// Afterwards the shutdown goes in a fixed order: raise the quit flag, stop movie, sound, autoplay
// and timers, join the threads, and only then free shared data and the driver. The exit status
// comes from the engine's own record first and WinMain's result second.
constexpr const char* kUsageLine =
    "usage: vanu [--headless] [--autoplay FILE] [--timeout SECONDS] [GAME_FOLDER] [Debug/NNNN]\n";

int Usage(const char* why)
{
    std::fprintf(stderr, "vanu: %s\n%s", why, kUsageLine);
    return kExitUsage;
}

int Help()
{
    // The arguments must follow the order of the conversions: usage line, default timeout, then
    // the four exit statuses as listed.
    std::printf("%s"
                "Runs the game in GAME_FOLDER (default: the current folder), which holds its system.dat.\n"
                "\n"
                "  --headless         run without a window or a sound device; message boxes go to standard error\n"
                "  --autoplay FILE    drive the run from a file of commands, one a line\n"
                "  --timeout SECONDS  end the run after SECONDS seconds (an autoplay run: after %u)\n"
                "  --poll-pacing      let a waiting script poll every millisecond instead of sleeping\n"
                "                     until something changes (to measure what idle passes save)\n"
                "  Debug/NNNN         in debug mode, start at script NNNN\n"
                "  -h, --help         print this help and exit\n"
                "  --version          print the version and exit\n"
                "\n"
                "Exit status:\n"
                "  %d  every other end (the game or the player ended it)\n"
                "  %d  a fatal script error or a failed scenario load\n"
                "  %d  a bad command line\n"
                "  %d  the timeout ran out\n",
                kUsageLine, unsigned(kAutoplayDefaultTimeoutS), kExitNormal, kExitScriptFatal, kExitUsage,
                kExitTimeout);
    return kExitNormal;
}

} // namespace

// Arguments act in the order given, so --help wins only over what follows it; an unknown option
// before it ends in the usage error.
int main(int argc, char** argv)
{
    EngineArgs args;
    bool headless = false;
    bool timeoutGiven = false;
    std::string autoplay;
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            return Help();
        } else if (a == "--version") {
            std::printf("vanu %s\n", VANU_VERSION);
            return kExitNormal;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--poll-pacing") {
            IdlePassesOff = 1;
        } else if (a == "--autoplay" || a == "--timeout") {
            if (i + 1 >= argc) return Usage("an option needs a value");
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with a dash.
            std::string v = argv[++i];
            if (a == "--autoplay") {
                autoplay = v;
            } else {
                char* end = nullptr;
                unsigned long s = std::strtoul(v.c_str(), &end, 10);
                // The whole text has to be consumed: "30" passes and "30s" does not. Empty text
                // needs its own test, because there end already points at the terminator.
                if (!end || *end || v.empty()) return Usage("--timeout needs a number of seconds");
                args.TimeoutS = static_cast<u32>(s);
                timeoutGiven = true;
            }
        } else if (a.compare(0, 6, "Debug/") == 0) {
            args.DebugArg = a;
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else if (!folderGiven) {
            args.GameFolder = a;
            // A flag rather than a test for an empty name, so an empty argument also uses up the
            // one folder allowed.
            folderGiven = true;
        } else {
            return Usage("more than one game folder");
        }
    }

    const PlatVideoDriver* driver = headless ? PlatHeadlessDriver() : PlatSdlDriver();
    if (!driver->Init()) {
        std::fprintf(stderr, "vanu: no display can be opened; running headless\n");
        // Replacing driver here matters later too: the engine is given this one, and its Shutdown
        // is the one called at the end.
        driver = PlatHeadlessDriver();
        driver->Init();
    }
    PlatUseDriver(driver);
    // The hooks are in place before the runner starts, so it finds them from its first command.
    InstallAutoplayHooks();
    if (!autoplay.empty()) {
        PlatAudioEnableCapture();
        if (!AutoplayStart(autoplay.c_str())) return Usage(("cannot read the autoplay file " + autoplay).c_str());
        // Tests the flag, not the value, so an explicit --timeout 0 is not replaced by the
        // default.
        if (!timeoutGiven) args.TimeoutS = kAutoplayDefaultTimeoutS;
    }

    int code = WinMain(args);

    // Whatever way start-up ended, no thread outlives the engine's objects.
    SetQuitThreads();
    // These follow the quit flag and precede the join: loops such as InputThread's end only once
    // they see QuitThreads.
    MovieWndFree();
    SoundManagerShutdown();
    AutoplayEngineEnded();
    AutoplayStop();
    PlatTimerQueueShutdown();
    std::vector<std::string> stuck;
    if (!PlatJoinThreads(kQuitJoinBoundMs, &stuck)) {
        for (const std::string& n : stuck) std::fprintf(stderr, "vanu: thread still running at exit: %s\n", n.c_str());
        std::fflush(stderr);
        // Leaves without running destructors of global objects, since a thread that is still
        // running may be using the locks and timers among them. Hence also the explicit flush
        // before it.
        std::_Exit(EngineExitStatus.load());
    }
    // Freed only after a complete join, when no worker can still be reading them.
    CgIoFree();
    FreeDataFolderIndex();
    if (driver->Shutdown) driver->Shutdown();
    int status = EngineExitStatus.load();
    // A status the engine recorded, such as kExitScriptFatal, outranks WinMain's result, which
    // counts only while the record still says kExitNormal.
    return status != kExitNormal ? status : code;
}
