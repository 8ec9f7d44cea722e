// Each source that ends a wait wakes an idle script thread: in a headless
// run the main process stands on the wait that source ends, the script
// thread makes (almost) no passes while it stands there, and the wait ends
// soon after the source's moment. The script times itself with the
// shared counter: the autoplay runner makes its source 700 ms after it saw
// the wait, and the state file it writes just before it makes it holds the
// counter at that moment; a source the game times itself comes 900 ms after
// the counter started (a sub-process's Wait; an effect's, a sound's, an
// animation file's, a program fade's or a movie's length, a layer's count; a
// wait the runner cannot see begins with a click on a StopInput before it). A read of the counter more than a second after
// the one before drops that gap: the runner's waits read it every quarter
// second (a state file), so that only a stall of most of a second drops one.
// The state files show the drops, and a run whose counter dropped one
// measured nothing and is made again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <algorithm>
#include <map>
#include <thread>
#include <unistd.h>

#include "platform/plat_movie.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"
#include "tools/tone_tools.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRunnerSourceMs = 700;
constexpr int kGameSourceMs = 900;
// A missed signal leaves the wait to the idle thread's twice-a-second pass
// (up to 500 ms late); a woken one ends within a pass or two. A case that is
// later than this is run again with the millisecond pacing, which must not
// be faster by more than this either.
constexpr int kWakeBoundMs = 20;
// Voluntary switches of the script thread in the sampled stretch of the
// wait (400 ms): the millisecond pacing makes about 400, an idle thread a
// handful.
constexpr long kIdleSwitchesMax = 20;
// Processor time of the script thread in that stretch, in clock ticks
// (1/100 s): a thread that runs its wait again without a pause takes most
// of the 40 (and makes no voluntary switch), an idle one next to none.
constexpr long kIdleCpuTicksMax = 10;
// Runs made for one measurement while the counter keeps dropping a gap.
constexpr int kWholeCountTries = 5;
// The longest the runner waits without reading the counter.
constexpr int kCounterReadMs = 250;

// What the engine's thread of that name has done so far: its voluntary
// context switches and the processor time it used (clock ticks); -1 when
// there is no such thread.
struct ThreadUse {
    long Switches = -1;
    long CpuTicks = -1;
};

ThreadUse ThreadUseOf(pid_t pid, const std::string& name)
{
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    ThreadUse use;
    DIR* d = ::opendir(tasks.c_str());
    if (!d) return use;
    while (dirent* e = ::readdir(d)) {
        std::string dir = tasks + "/" + e->d_name;
        if (ReadProcFile(dir + "/comm") != name + "\n") continue;
        std::string status = ReadProcFile(dir + "/status");
        size_t at = status.find("voluntary_ctxt_switches:");
        if (at != std::string::npos && (at == 0 || status[at - 1] == '\n'))
            use.Switches = std::strtol(status.c_str() + at + 24, nullptr, 10);
        // utime and stime are the 12th and 13th fields after the name.
        std::string stat = ReadProcFile(dir + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        const char* p = stat.c_str() + close + 1;
        char* end = nullptr;
        long fields[13] = {};
        for (int i = 0; i < 13; ++i) {
            while (*p == ' ') ++p;
            if (i == 0) { // the state letter
                ++p;
                continue;
            }
            fields[i] = std::strtol(p, &end, 10);
            p = end;
        }
        use.CpuTicks = fields[11] + fields[12];
    }
    ::closedir(d);
    return use;
}

struct WakeCase {
    const char* Name;
    std::string SysDat; // lines after the minimal system.dat
    bool SyncClick;     // the runner clicks a StopInput that leads to the wait
    std::string Setup;  // before the counter starts
    std::string Start;  // after the counter started, before the wait
    std::string Wait;   // the wait the source ends
    std::string Labels; // more of the script
    std::string Source; // autoplay lines at the source's moment ("" : the game times it)
};

const std::string kGameAt = std::to_string(kGameSourceMs);

// The game is saved inside a Call without the priority; the main process
// then takes the priority and loads it: LoadToReturn goes on after the Call
// in the restored game, which runs the case.
const std::string kSaveThenLoad = "Call @save\n";
const std::string kSaveLabels = "@save:\nLocalSaveCreate 32, 24\nLocalSave \"s1\"\nProcPriorityON\n"
                                "LocalLoad \"s1\"\nLoadToReturn\n";

// The main process: setup, the counter, the wait, then DI[1] = the
// counter and DI[0] = 1 (or a label the source runs does that itself);
// the game ends half a second later, after the runner's state file.
std::string ScriptOf(const WakeCase& c)
{
    return ".seen 0\nSetDisplay 0\n" + c.Setup + (c.SyncClick ? "StopInput\n" : "") + "AllCountStart\n" + c.Start + c.Wait +
           "\nGetAllCountTime DI[1]\n[] = Num DI[0], 1\n"
           "@done:\nWait 500\nGameEnd 0\nGOTO @done\n"
           "@end:\nGetAllCountTime DI[1]\n[] = Num DI[0], 1\nGOTO @done\n" +
           c.Labels;
}

std::vector<u8> PlainPicture(u32 bgr)
{
    std::vector<u8> file;
    BuildCg00(MakeImage(64, 48, [bgr](u32, u32) { return bgr; }), nullptr, 0, 0, file);
    return file;
}

void WriteGreenPicture(const std::string& path) { WriteBytesFile(path, PlainPicture(0x00FF00u)); }

// Three frames: frame 1 follows the play's frame 0 at once and stands its
// delay, the game's source time; played once, the file ends as frame 2 is
// shown, at the source's moment.
void WriteAnimation(const std::string& path)
{
    std::vector<AnimFrameIn> frames(3);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].Picture = PlainPicture(0x00FF00u >> (8 * i));
        frames[i].Delay = kGameSourceMs;
    }
    std::vector<u8> file;
    BuildAnim(frames, 0, file);
    WriteBytesFile(path, file);
}

struct WakeRun {
    bool CountWhole = false;  // the counter dropped no gap: LateMs is a measurement
    bool Ended = false;
    int LateMs = 0;           // from the source's moment to the wait's end
    long SwitchesInWait = -1; // the script thread's, in the sampled stretch
    long CpuTicksInWait = -1; // the script thread's processor time there (clock ticks)
    long HoverSwitchesInWait = -1; // the button hover thread's, there
};

// Autoplay lines that wait ms and read the counter on the way (a wait the
// script thread sleeps through would otherwise leave it unread).
std::string WaitReadingTheCounter(int ms)
{
    std::string lines;
    for (; ms > kCounterReadMs; ms -= kCounterReadMs)
        lines += "wait " + std::to_string(kCounterReadMs) + "\nsave-state tick.txt\n";
    return lines + "wait " + std::to_string(ms) + "\n";
}

// before: autoplay lines before the runner waits for the game's wait.
WakeRun RunWakeCaseOnce(const WakeCase& c, bool pollPacing, const std::string& before)
{
    WakeRun w;
    TempDir game, work;
    WriteSystemDat(game.Path, MinimalSysDatText("Idle Wake") + "DIKazu = 4\n" + c.SysDat);
    WriteGreenPicture(game / "green.cg");
    fs::create_directories(game / "ani");
    WriteAnimation(game / "ani/ball.ani");
    fs::create_directories(game / "se");
    ToneSpec tone;
    tone.Seconds = kGameSourceMs / 1000.0f;
    EXPECT_TRUE(WriteTone(tone, game / "se/tone.wav"));
    // A silent movie runs on the platform clock: it ends at the source's moment.
    PlatMovieSpec movie;
    movie.Width = 32;
    movie.Height = 24;
    movie.Seconds = kGameSourceMs / 1000.0;
    movie.ToneHz = 0;
    fs::create_directories(game / "mov");
    EXPECT_TRUE(PlatWriteTestMovie(game / "mov/m.avi", movie));
    WriteScript(game.Path, ScriptOf(c));
    // ready.txt marks the start of the wait.
    bool runner = !c.Source.empty();
    int sourceAt = runner ? kRunnerSourceMs : kGameSourceMs;
    std::string reach = c.SyncClick ? "wait-input\nclick\n" : "wait-input\n";
    std::string source = runner ? WaitReadingTheCounter(kRunnerSourceMs) + "save-state source.txt\n" + c.Source
                                : WaitReadingTheCounter(kGameSourceMs);
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    if (pollPacing) o.Args.insert(o.Args.begin(), "--poll-pacing");
    o.WorkDir = work.Path;
    o.Autoplay = before + reach + "save-state ready.txt\n" + source + "wait 100\nsave-state s.txt\n";
    EngineProcess p = StartEngine(o);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(work / "ready.txt") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A stretch inside the wait: time itself is what is measured here.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ThreadUse scriptBefore = ThreadUseOf(p.Pid, "ScriptThread");
    long hoverBefore = ThreadUseOf(p.Pid, "ButtonHoverThre").Switches; // names are cut to 15 bytes
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ThreadUse scriptAfter = ThreadUseOf(p.Pid, "ScriptThread");
    long hoverAfter = ThreadUseOf(p.Pid, "ButtonHoverThre").Switches;
    EngineRun r = FinishEngine(p);
    EXPECT_FALSE(r.TimedOut) << r.Stderr;
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;
    if (scriptBefore.Switches >= 0 && scriptAfter.Switches >= 0)
        w.SwitchesInWait = scriptAfter.Switches - scriptBefore.Switches;
    if (scriptBefore.CpuTicks >= 0 && scriptAfter.CpuTicks >= 0)
        w.CpuTicksInWait = scriptAfter.CpuTicks - scriptBefore.CpuTicks;
    if (hoverBefore >= 0 && hoverAfter >= 0) w.HoverSwitchesInWait = hoverAfter - hoverBefore;
    std::map<std::string, std::string> s = StateLines(ReadTextFile(work / "s.txt"));
    w.Ended = s["DI[0]"] == "1";
    // The runner's source is made right after source.txt; the count only
    // grows, so a drop before s.txt shows there.
    if (runner) {
        std::map<std::string, std::string> at = StateLines(ReadTextFile(work / "source.txt"));
        EXPECT_TRUE(at.count("AllCountTime")) << "no counter when the source was made";
        sourceAt = std::atoi(at["AllCountTime"].c_str());
    }
    w.CountWhole = s.count("AllCountTime") && !s.count("AllCountDroppedGaps");
    w.LateMs = std::atoi(s["DI[1]"].c_str()) - sourceAt;
    return w;
}

// A run whose counter measured the whole of it.
WakeRun RunWakeCase(const WakeCase& c, bool pollPacing, const std::string& before = "")
{
    WakeRun w;
    for (int attempt = 0; attempt < kWholeCountTries && !w.CountWhole; ++attempt) {
        w = RunWakeCaseOnce(c, pollPacing, before);
        if (!w.CountWhole) std::printf("%s: the counter dropped a gap, run again\n", c.Name);
    }
    EXPECT_TRUE(w.CountWhole) << "the counter dropped a gap in every run";
    return w;
}

// The wait ended within kWakeBoundMs of its source. A slow machine (a
// sanitizer build) can be late by itself: then the millisecond pacing is as
// late. A missed signal is late nearly every time (the idle pass comes at
// any point of its half second), so a late case gets three tries against
// the old pacing.
void ExpectEndedSoonAfterItsSource(const WakeCase& c, WakeRun idle, const std::string& before = "")
{
    EXPECT_GE(idle.LateMs, 0);
    std::printf("%s: the wait ended %d ms after its source\n", c.Name, idle.LateMs);
    int polledMs = 0;
    for (int attempt = 0; idle.LateMs > kWakeBoundMs && idle.LateMs > polledMs + kWakeBoundMs && attempt < 3;
         ++attempt) {
        polledMs = RunWakeCase(c, true, before).LateMs;
        std::printf("%s: with the millisecond pacing %d ms\n", c.Name, polledMs);
        if (idle.LateMs > polledMs + kWakeBoundMs) idle = RunWakeCase(c, false, before);
    }
    EXPECT_TRUE(idle.LateMs <= kWakeBoundMs || idle.LateMs <= polledMs + kWakeBoundMs)
        << "woken " << idle.LateMs << " ms after the source (the old pacing: " << polledMs << " ms)";
}

TEST(IdleWakeRun, EachSourceEndsItsWaitWithinABoundOfItsMoment)
{
    const std::string sound = "SoundChannelKazu = 2\nSeFolder = se\n";
    const WakeCase cases[] = {
        {"click", "", false, "", "", "StopInput", "", "click\n"},
        {"key with the click role", "", false, "", "", "StopInput", "", "key Return\n"},
        {"key call", "", false, "SetKeyInputCallLabel 77, 0, \"menu\"\n", "", "StopInput",
         "@menu:\nGetAllCountTime DI[1]\n[] = Num DI[0], 1\nreturn\n", "key M\n"},
        {"Click from another process", "", false, "", "SubProcLabel 1, 0, \"clicker\"\n", "StopInput",
         "@clicker:\nWait " + kGameAt + "\nClick\nReleaseProc\n", ""},
        {"button hover", "", false, "SetButtonRect 1, 11, 0, 16, 16, 24, 0, 0, \"chosen\", 0, \"hover\", 0, \"leave\", 1\n",
         "", "StopInput",
         "@chosen:\nGameEnd 0\nGOTO @chosen\n@hover:\nGetAllCountTime DI[1]\n[] = Num DI[0], 1\nReleaseProc\n"
         "@leave:\nReleaseProc\n",
         "move 8 20\n"},
        {"process request", "", true, "", "SubProcLabel 1, 0, \"asker\"\n", "Loop",
         "@asker:\nWait " + kGameAt + "\nInProcJumpLabel 0, 0, \"asked\"\nReleaseProc\n"
         "@asked:\nGetAllCountTime DI[1]\n[] = Num DI[0], 1\nGOTO @done\n",
         ""},
        {"effect end", "ObjKazu = 4\n", true, "LoadOBJ 0, \"green.cg\"\nShowOBJ 0, 1\nDisp\n", "",
         "EFSObjAlpha 0, " + kGameAt + ", 0\nDisp\nWaitEffect", "", ""},
        {"sound end", sound, true, "", "", "AudioPlay 1, 1, 0, \"tone.wav\"\nAudioWaitNotSkip 1", "", ""},
        {"animation end", "ObjKazu = 4\nAniFolder = ani\n", true, "", "",
         "AniMovePlay 1, \"ball.ani\", 1\nShowOBJ 1, 1\nDisp\nAniMoveWaitNotSkip 1", "", ""},
        {"program effect end", "ObjKazu = 4\n", true, "LoadOBJ 0, \"green.cg\"\nShowOBJ 0, 1\nDisp\nProgEFON 0\nDisp\n", "",
         "ProgEFSetAlphaFade 0, " + kGameAt + ", 255\nProgEFWait 0", "", ""},
        {"program effect count", "ObjKazu = 4\n", true, "LoadOBJ 0, \"green.cg\"\nShowOBJ 0, 1\nDisp\n",
         "ProgEFON 0\nDisp\n", "ProgEFCount 0, " + kGameAt, "", ""},
        {"movie end", "VideoFolder = mov\n", true, "", "", "PlayVideo \"m.avi\"\nVideoWaitNotSkip", "", ""},
        {"window request (close)", "", false, "", "", "StopInput", "", "quit\n"},
        // Waits entered with the waiting process's own drawing batch open:
        // effects and players run only once it is committed.
        {"effect end, in the waiting process's own open batch", "ObjKazu = 4\n", true,
         "LoadOBJ 0, \"green.cg\"\nShowOBJ 0, 1\nDisp\n", "",
         "EFSObjAlpha 0, " + kGameAt + ", 0\nDisp\nLoadOBJ 3, \"green.cg\"\nWaitEffect", "", ""},
        {"animation end, in the waiting process's own open batch", "ObjKazu = 4\nAniFolder = ani\n", true, "", "",
         "AniMovePlay 1, \"ball.ani\", 1\nShowOBJ 1, 1\nAniMoveWait 1", "", ""},
        // The second request waits for the first, which the target (locked
        // until a sub-process unlocks it) takes; the requester's batch is
        // open meanwhile.
        {"an earlier request taken, in the requester's own open batch", "ObjKazu = 4\n", true,
         "SubProcLabel 2, 0, \"target\"\nLockProc 2, 1\n", "SubProcLabel 1, 0, \"unlocker\"\n",
         "InProcCallLabel 2, 0, \"called\"\nLoadOBJ 1, \"green.cg\"\nShowOBJ 1, 1\nInProcCallLabel 2, 0, \"called\"",
         "@unlocker:\nWait " + kGameAt + "\nLockProc 2, 0\nReleaseProc\n@target:\nLoop\n@called:\nreturn\n", ""},
        // A wait of a process holding the priority ends at its time.
        {"a timed wait with the priority held", "", true, "", "", "ProcPriorityON\nWait " + kGameAt, "", ""},
        // A sub-process's page stopped after its first character is put
        // whole by a click while the main process stands in Loop.
        {"a sub-process's typing page", WindowGameLines(), false, "MsgWndShow 2\nDisp\nSetTextSpeed 100\n",
         "SubProcLabel 1, 0, \"typer\"\n", "Loop",
         "@typer:\nMSGWNDTEXT 1, \"abcdef\"\nGetAllCountTime DI[1]\n[] = Num DI[0], 1\n"
         "InProcJumpLabel 0, 0, \"done\"\nReleaseProc\n",
         "click\n"},
        // The game restored by a load that the main process ran holding the
        // priority: a sub-process started after it runs its wait.
        {"a sub-process's wait after a load under the priority", "", true,
         kSaveThenLoad, "SubProcLabel 1, 0, \"sub\"\n", "Loop",
         "@sub:\nWait " + kGameAt + "\nGetAllCountTime DI[1]\n[] = Num DI[0], 1\nInProcJumpLabel 0, 0, \"done\"\n"
         "ReleaseProc\n" + kSaveLabels,
         ""},
    };
    for (const WakeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WakeRun idle = RunWakeCase(c, false);
        ASSERT_TRUE(idle.Ended) << "the wait did not end";
        EXPECT_GE(idle.SwitchesInWait, 0);
        EXPECT_LE(idle.SwitchesInWait, kIdleSwitchesMax) << "the script thread kept polling";
        EXPECT_GE(idle.CpuTicksInWait, 0);
        EXPECT_LE(idle.CpuTicksInWait, kIdleCpuTicksMax) << "the script thread kept running";
        ExpectEndedSoonAfterItsSource(c, idle);
    }
}

// A drawing batch left open (a message window shown, no Disp yet): the
// process keeps the turn until its frame is committed, and its wait in the
// batch sleeps until its time instead of running again without a pause.
// The run is not driven (the runner's presses wait for whole passes, which
// a batch does not end), so the game ends by itself after the wait.
TEST(IdleWakeRun, AWaitInAnOpenDrawingBatchSleepsUntilItsTime)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Idle Wake"));
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\nMsgWndShow 1\nWait 3000\nGameEnd 0\n@end:\nGameEnd 0\nGOTO @end\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    EngineProcess p = StartEngine(o);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ThreadUseOf(p.Pid, "ScriptThread").CpuTicks < 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Past the start and the scenario's load, well inside the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ThreadUse before = ThreadUseOf(p.Pid, "ScriptThread");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ThreadUse after = ThreadUseOf(p.Pid, "ScriptThread");
    EngineRun r = FinishEngine(p);
    EXPECT_FALSE(r.TimedOut) << "the wait did not end: " << r.Stderr;
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    ASSERT_GE(before.CpuTicks, 0);
    EXPECT_LE(after.CpuTicks - before.CpuTicks, kIdleCpuTicksMax) << "the script thread kept running its wait";
}

// A choice waiting for the player: SEL, and extended choices offered inside
// the drawing batch SelectSelWnd opened, where the process keeps the turn.
// Neither keeps the script thread running while no input comes. The game is
// not driven; its own timeout ends it.
TEST(IdleWakeRun, AChoiceWaitingForThePlayerSleeps)
{
    struct Case {
        const char* Name;
        const char* Choice;
    } cases[] = {
        {"SEL", "SEL 0, DI[0], \"a\", \"b\"\n"},
        {"SelEXLoop in an open batch", "SelectSelWnd 0\nSelEXSet 0, \"a\", \"b\"\nSelEXLoop DI[0]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir game;
        WriteSystemDat(game.Path, "GameTitle = Idle Wake\nDIKazu = 4\nSIKazu = 4\n" + WindowGameLines() +
                                      "SelWndTable[0].TextW = 100\nSelWndTable[0].TextH = 20\n"
                                      "SelWndTable[0].RowBoxW = 40\nSelWndTable[0].RowBoxH = 24\n"
                                      "SelWndTable[0].RowLayerW = 200\nSelWndTable[0].AnchorX = 160\n"
                                      "SelWndTable[0].AnchorY = 80\n");
        WriteScript(game.Path, std::string(".seen 0\nSetDisplay 0\nMsgWndShow 2\nDisp\n") + c.Choice +
                                   "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n");
        EngineRunOptions o;
        o.Args = {"--timeout", "3", game.Path};
        EngineProcess p = StartEngine(o);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ThreadUseOf(p.Pid, "ScriptThread").CpuTicks < 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Past the start and the scenario's load, well inside the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        ThreadUse before = ThreadUseOf(p.Pid, "ScriptThread");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ThreadUse after = ThreadUseOf(p.Pid, "ScriptThread");
        EngineRun r = FinishEngine(p);
        EXPECT_FALSE(r.TimedOut) << r.Stderr;
        EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;
        ASSERT_GE(before.CpuTicks, 0);
        EXPECT_LE(after.CpuTicks - before.CpuTicks, kIdleCpuTicksMax) << "the script thread kept running its wait";
        EXPECT_LE(after.Switches - before.Switches, kIdleSwitchesMax) << "the script thread kept polling";
    }
}

// What the button hover thread reads changes while the pointer rests where
// a button is (or comes): the thread, asleep before, shows the button's
// hover (its label runs in process 11 and times itself) soon after the
// change, which a sub-process makes 900 ms after the counter started. The
// pointer is moved there first (the move waits until the window is shown),
// and the setup waits out the thread's millisecond passes after that motion
// before the wait begins.
TEST(IdleWakeRun, TheSleepingHoverThreadSeesEachChangeOfWhatItReads)
{
    const std::string pointer = "move 8 20\n";
    const std::string hovered = "SetButtonRect 1, 11, 0, 16, 16, 24, 0, 0, \"chosen\", 0, \"hover\", 0, \"leave\", 1\n";
    // The hover's label ends the main process's wait through a request.
    const std::string labels = "@chosen:\nGameEnd 0\nGOTO @chosen\n"
                               "@hover:\nGetAllCountTime DI[1]\n[] = Num DI[0], 1\nInProcJumpLabel 0, 0, \"done\"\n"
                               "ReleaseProc\n@leave:\nReleaseProc\n";
    const WakeCase cases[] = {
        // Another button is active and not under the pointer, so the thread
        // rests in its quiet state (not the no-button one).
        {"a button made under the pointer", "", false,
         "SetButtonRect 2, 11, 40, 32, 56, 44, 0, 0, \"chosen\", 0, \"hover\", 0, \"leave\", 2\nWait 2500\n",
         "SubProcLabel 1, 0, \"maker\"\n", "StopInput", "@maker:\nWait " + kGameAt + "\n" + hovered + "ReleaseProc\n" + labels,
         ""},
        {"StopButton lifted", "", false, "StopButton 1\n" + hovered + "Wait 2500\n", "SubProcLabel 1, 0, \"lifter\"\n",
         "StopInput", "@lifter:\nWait " + kGameAt + "\nStopButton 0\nReleaseProc\n" + labels, ""},
    };
    for (const WakeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WakeRun idle = RunWakeCase(c, false, pointer);
        ASSERT_TRUE(idle.Ended) << "the hover was not shown";
        EXPECT_GE(idle.HoverSwitchesInWait, 0);
        EXPECT_LE(idle.HoverSwitchesInWait, kIdleSwitchesMax) << "the hover thread kept polling";
        ExpectEndedSoonAfterItsSource(c, idle, pointer);
    }
}


// Every kind of wait, in four columns: entered as it stands; with a
// drawing batch of the waiting process open (a picture loaded and shown, no
// Disp yet); with the waiting process holding the priority; and in a game
// restored by a load that the main process ran holding the priority. "{at}"
// marks where the waiting process opens its batch or takes the priority,
// before the wait when the case has no mark. Layer 0 shows a picture before
// the wait begins; DI[9] is set once the wait ends, which no case's wait
// does by itself within the run.
struct WaitCase {
    const char* Name;
    std::string SysDat; // lines after the game's own
    std::string Setup;  // before the wait
    std::string Wait;
    std::string Labels; // more of the script (sub-processes)
    bool Ask = true;    // GameEndAsk 1: the exit question; 0: the game-end handler
};

const std::string kLongMs = "60000";
const std::string kBatchOpen = "LoadOBJ 1, \"green.cg\"\nShowOBJ 1, 1\n";

enum class WaitColumn { AsItStands, OwnBatchOpen, PriorityHeld, LoadedUnderPriority };

const char* ColumnName(WaitColumn col)
{
    switch (col) {
    case WaitColumn::AsItStands: return "";
    case WaitColumn::OwnBatchOpen: return ", in an open drawing batch";
    case WaitColumn::PriorityHeld: return ", with the priority held";
    case WaitColumn::LoadedUnderPriority: return ", after a load under the priority";
    }
    return "";
}

// The target of the request rows: a sub-process locked by the main process,
// so that no request to it is ever taken.
const std::string kLockedTarget = "SubProcLabel 2, 0, \"target\"\nLockProc 2, 1\n";
const std::string kTargetLabels = "@target:\nLoop\n@called:\nreturn\n";

std::vector<WaitCase> EveryWait()
{
    const std::string page = "MsgWndShow 2\nDisp\nSetTextSpeed 0\n";
    return {
        {"Wait", "", "", "Wait " + kLongMs, ""},
        {"Wait (game-end handler)", "", "", "Wait " + kLongMs, "", false},
        {"PAUSE", "", page + "MSGWNDTEXT 1, \"a\"\n", "PAUSE", ""},
        {"R", "", page, "MSGWNDTEXT 1, \"a\"\nR", ""},
        {"R (game-end handler)", "", page, "MSGWNDTEXT 1, \"a\"\nR", "", false},
        {"StopInput", "", "", "StopInput", ""},
        // Between two glyphs of a slow page, a move running meanwhile.
        {"a page typing", "",
         "MsgWndShow 2\nDisp\nSetTextSpeed " + kLongMs + "\nEFSObjPosDest 0, " + kLongMs + ", 100, 100, 0\nDisp\n",
         "MSGWNDTEXT 1, \"ab\"", ""},
        {"WaitEffect", "", "EFSObjAlpha 0, " + kLongMs + ", 0\nDisp\n", "WaitEffect", ""},
        {"D_WaitEffectInput", "", "EFSObjAlpha 0, " + kLongMs + ", 0\nDisp\n", "D_WaitEffectInput", ""},
        // The frame commit's wait for its process's effects, and its wait for
        // a whole-screen fade (layer 0 hidden under it: a fade between equal
        // pictures ends at its first frame) before it commits.
        {"DispWait", "", "EFSObjAlpha 0, " + kLongMs + ", 0\nDisp\n", "DispWait", ""},
        {"DispWait (game-end handler)", "", "EFSObjAlpha 0, " + kLongMs + ", 0\nDisp\n", "DispWait", "", false},
        {"DispWait behind a whole-screen fade (game-end handler)", "",
         "ShowOBJ 0, 0\nEFAllAlpha " + kLongMs + "\nDisp\n", "DispWait", "", false},
        {"SEL", "", "", "SEL 0, DI[0], \"a\", \"b\"", ""},
        {"SelEXLoop", "", "", "{at}SelectSelWnd 0\nSelEXSet 0, \"a\", \"b\"\nSelEXLoop DI[0]", ""},
        // The main process locked by a sub-process that waits.
        {"LockProc", "", "SubProcLabel 1, 0, \"locker\"\n", "Wait " + kLongMs,
         "@locker:\n{at}LockProc 0, 1\n@lk:\nWait " + kLongMs + "\nGOTO @lk\n"},
        {"ProgEFWait", "", "ProgEFON 0\nDisp\n", "{at}ProgEFSetAlphaFade 0, " + kLongMs + ", 255\nProgEFWait 0", ""},
        {"movie", "VideoFolder = mov\n", "", "PlayVideo \"m.avi\"\n{at}VideoWait", ""},
        {"voice", "SoundChannelKazu = 3\nKoeChannelNo = 2\nKoeVolumeKazu = 4\nKoeFolder = se\n", "", "KoePlay 1, \"long.wav\"\n{at}AudioWaitInput 2",
         ""},
        {"a sub-process's wait", "", "SubProcLabel 1, 0, \"sub\"\n", "Wait " + kLongMs,
         "@sub:\n{at}Wait " + kLongMs + "\nReleaseProc\n"},
        {"WaitInput", "", "", "WaitInput " + kLongMs, ""},
        {"Count", "", "CountStart\n", "Count " + kLongMs, ""},
        {"GetMouseInputDT", "", "", "GetMouseInputDT DI[0], DI[1], DI[2]", ""},
        {"Loop", "", "", "Loop", ""},
        {"AudioWait", "SoundChannelKazu = 2\nSeFolder = se\n", "AudioPlay 1, 1, 0, \"long.wav\"\n", "AudioWait 1", ""},
        // A looping animation file (the batch of the next column is on layer 1).
        {"AniMoveWait", "AniFolder = ani\n", "AniMovePlay 3, \"ball.ani\", 2\nShowOBJ 3, 1\nDisp\n", "AniMoveWait 3", ""},
        // A sub-process's page stopped after its first character (its
        // typing clock never runs) while the main process stands in Loop.
        {"a sub-process's typing page", "", "MsgWndShow 2\nDisp\nSetTextSpeed 100\nSubProcLabel 1, 0, \"typer\"\n",
         "Loop",
         "@typer:\n{at}MSGWNDTEXT 1, \"abcdef\"\nR\nReleaseProc\n"},
        // Request commands waiting for an earlier request that is never taken.
        {"InProcCall behind an earlier request", "", kLockedTarget + "InProcCall 2, 0\n", "InProcCall 2, 0",
         kTargetLabels},
        {"SetKeyInputJump behind an earlier request", "", kLockedTarget + "InProcCallLabel 2, 0, \"called\"\n",
         "SetKeyInputJump@0A78 2, 0", kTargetLabels},
        {"a sub-process's InProcCallLabel behind an earlier request", "",
         kLockedTarget + "SubProcLabel 1, 0, \"asker\"\n", "Wait " + kLongMs,
         "@asker:\nInProcJumpLabel 2, 0, \"called\"\n{at}InProcCallLabel 2, 0, \"called\"\nReleaseProc\n" +
             kTargetLabels},
        // The main process takes no request while the interrupt-call lock
        // is held.
        {"a sub-process's InProcJumpLabel to a main process that takes none", "",
         "LoadInsCallLock\nSubProcLabel 1, 0, \"asker\"\n", "Wait " + kLongMs,
         "@asker:\nInProcJumpLabel 0, 0, \"park\"\n{at}InProcJumpLabel 0, 0, \"park\"\nReleaseProc\n"},
    };
}

std::string Placed(std::string text, const std::string& at)
{
    size_t mark = text.find("{at}");
    if (mark != std::string::npos) text.replace(mark, 4, at);
    return text;
}

std::string WaitScriptOf(const WaitCase& c, WaitColumn col)
{
    std::string at = col == WaitColumn::OwnBatchOpen ? kBatchOpen : col == WaitColumn::PriorityHeld ? "ProcPriorityON\n" : "";
    bool loaded = col == WaitColumn::LoadedUnderPriority;
    bool marked = (c.Wait + c.Labels).find("{at}") != std::string::npos;
    return ".seen 0\nSetDisplay 0\nLoadOBJ 0, \"green.cg\"\nShowOBJ 0, 1\nDisp\n" + (loaded ? kSaveThenLoad : "") +
           c.Setup + (marked ? "" : at) + Placed(c.Wait, at) +
           "\n[] = Num DI[9], 1\n@park:\nLoop\n@end:\nGameEnd 0\nGOTO @end\n" + Placed(c.Labels, at) +
           (loaded ? kSaveLabels : "");
}

// What a run of a waiting case showed: the processor time over a second
// inside the wait, whether the wait still stood then, the time from the
// player's close to the end, and how the run ended.
struct WaitRun {
    double CoreShare = -1;
    bool StillWaiting = false;
    double CloseSeconds = -1;
    EngineRun Run;
};

// The autoplay lines: into the wait, a mark, a second, a mark, the close.
WaitRun RunWaitCase(const WaitCase& c, WaitColumn col)
{
    TempDir game, work;
    WriteSystemDat(game.Path, "GameTitle = Waits\nDIKazu = 10\nSIKazu = 4\n" + WindowGameLines() +
                                  "GameEndAsk = " + (c.Ask ? "1" : "0") + "\n"
                                  "SelWndTable[0].TextW = 100\nSelWndTable[0].TextH = 20\n"
                                  "SelWndTable[0].RowBoxW = 40\nSelWndTable[0].RowBoxH = 24\n"
                                  "SelWndTable[0].RowLayerW = 200\nSelWndTable[0].AnchorX = 160\n"
                                  "SelWndTable[0].AnchorY = 80\n" + c.SysDat);
    WriteGreenPicture(game / "green.cg");
    fs::create_directories(game / "se");
    ToneSpec tone;
    tone.Seconds = 10;
    tone.Rate = 8000;
    tone.Channels = 1;
    EXPECT_TRUE(WriteTone(tone, game / "se/long.wav"));
    fs::create_directories(game / "ani");
    WriteAnimation(game / "ani/ball.ani");
    PlatMovieSpec movie;
    movie.Width = 32;
    movie.Height = 24;
    movie.Seconds = 10;
    movie.ToneHz = 0;
    fs::create_directories(game / "mov");
    EXPECT_TRUE(PlatWriteTestMovie(game / "mov/m.avi", movie));
    WriteScript(game.Path, WaitScriptOf(c, col));
    EngineRunOptions o;
    o.Args = {"--timeout", "40", game.Path};
    o.WorkDir = work.Path;
    o.KillAfterS = 90;
    // Into the wait, a key held down (already seen by the time the engine
    // is sampled, it must keep no wait from sleeping), in.txt, the second
    // the test samples, the key let go and the close.
    o.Autoplay = "wait 1500\nkeydown Left Shift\nwait 1000\nsave-state in.txt\nwait 1200\nkeyup Left Shift\nquit\n";
    EngineProcess p = StartEngine(o);
    WaitRun w;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(work / "in.txt") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto sampled = std::chrono::steady_clock::now();
    w.CoreShare = ProcessCoreShare(p.Pid, 1000);
    std::map<std::string, std::string> in = StateLines(ReadTextFile(work / "in.txt"));
    w.StillWaiting = fs::exists(work / "in.txt") && in["DI[9]"].empty();
    // The close comes 1.2 s after in.txt (the runner's own time).
    w.Run = FinishEngine(p);
    auto ended = std::chrono::steady_clock::now();
    w.CloseSeconds = std::chrono::duration<double>(ended - sampled).count() - 1.2;
    return w;
}

// Runs each case in every column, a few runs at a time (the runs mostly
// wait), and checks each with check(name, run).
template <class Check> void ForEveryWait(Check check)
{
    struct Job {
        std::string Name;
        WaitCase Case;
        WaitColumn Col;
        WaitRun Result;
    };
    std::vector<Job> jobs;
    for (const WaitCase& c : EveryWait())
        for (WaitColumn col : {WaitColumn::AsItStands, WaitColumn::OwnBatchOpen, WaitColumn::PriorityHeld,
                               WaitColumn::LoadedUnderPriority})
            jobs.push_back({std::string(c.Name) + ColumnName(col), c, col, {}});
    constexpr size_t kAtOnce = 6;
    for (size_t first = 0; first < jobs.size(); first += kAtOnce) {
        std::vector<std::thread> runs;
        for (size_t i = first; i < jobs.size() && i < first + kAtOnce; ++i)
            runs.emplace_back([&job = jobs[i]] { job.Result = RunWaitCase(job.Case, job.Col); });
        for (std::thread& t : runs) t.join();
    }
    for (const Job& j : jobs) {
        SCOPED_TRACE(j.Name);
        std::printf("%s: %.3f of a core; ended %.1f s after the close\n", j.Name.c_str(), j.Result.CoreShare,
                    j.Result.CloseSeconds);
        EXPECT_TRUE(j.Result.StillWaiting) << "the wait did not stand\n" << j.Result.Run.Stderr;
        check(j.Case, j.Result);
    }
}

// A bound the engine keeps with room on a heavily loaded machine: the
// close is answered within 2 s; the runs end by the close long before the
// waits (a minute) or the run's timeout would end them.
constexpr double kCloseAnsweredMaxS = 12.0;

TEST(IdleWakeRun, ThePlayersCloseIsAnsweredFromEveryWait)
{
    ForEveryWait([](const WaitCase& c, const WaitRun& w) {
        EXPECT_FALSE(w.Run.TimedOut);
        EXPECT_EQ(w.Run.Status, 0) << "the close did not end the engine\n" << w.Run.Stderr;
        EXPECT_LE(w.CloseSeconds, kCloseAnsweredMaxS) << w.Run.Stderr;
        std::vector<std::string> m = MessageLines(w.Run.Stderr);
        bool asked = std::find(m.begin(), m.end(), "Waits を終了しますか？") != m.end();
        EXPECT_EQ(asked, c.Ask) << w.Run.Stderr;
    });
}

// The player's close during a DispWait calls the game-end handler; one that
// returns (the player chose to stay) leaves the DispWait waiting for its
// effect, and the game goes on past it once the effect has ended.
TEST(IdleWakeRun, AGameEndHandlerThatReturnsLeavesDispWaitWaitingForItsEffect)
{
    TempDir game, work;
    WriteSystemDat(game.Path, "GameTitle = Waits\nDIKazu = 10\nSIKazu = 4\n" + WindowGameLines() + "GameEndAsk = 0\n");
    WriteGreenPicture(game / "green.cg");
    // The effect lasts long past the close and the state read after it.
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\nLoadOBJ 0, \"green.cg\"\nShowOBJ 0, 1\nDisp\n"
                           "EFSObjAlpha 0, 8000, 0\nDisp\nDispWait\n[] = Num DI[9], 1\nGameEnd 0\n@park:\nGOTO @park\n"
                           "@end:\n[] = Num DI[2], 1\nreturn\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "40", game.Path};
    o.WorkDir = work.Path;
    o.Autoplay = "wait 1000\nquit\nwait 500\nsave-state s.txt\n";
    EngineRun r = RunEngine(o);
    EXPECT_FALSE(r.TimedOut) << "the DispWait did not end after the handler returned\n" << r.Stderr;
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;
    std::map<std::string, std::string> s = StateLines(ReadTextFile(work / "s.txt"));
    EXPECT_EQ(s["DI[2]"], "1") << "the handler was not called";
    EXPECT_EQ(s["DI[9]"], "") << "the DispWait ended before its effect";
}

// Well under a tenth of a core: a wait that runs itself again without a
// pause takes a whole core (most of one on a loaded machine), one kept at
// the millisecond pacing more than a tenth. Under a sanitizer the effect,
// sound and movie threads' own millisecond steps cost about a tenth
// already: a spin still shows far above the wider bound.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr double kWaitCoreShareMax = 0.3;
#else
constexpr double kWaitCoreShareMax = 0.1;
#endif

TEST(IdleWakeRun, NoWaitSpins)
{
    ForEveryWait([](const WaitCase&, const WaitRun& w) {
        EXPECT_GE(w.CoreShare, 0.0);
        EXPECT_LE(w.CoreShare, kWaitCoreShareMax) << "the engine kept running while it waited";
    });
}

} // namespace
