// The effect commands in scripts, with their machines on threads of their
// own and the paint pass on another: start rules and reports, supersession
// at the gate, the counts, DispWait with layer and whole-screen effects,
// the stop, the resets and the save load, the quit and a thread that
// cannot be started. The effect clock moves only when a test advances it.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "effects/effect_thread.h"
#include "effects/layer_transition.h"
#include "gfx/compositor.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "script/local_save.h"
#include "script/processes.h"
#include "script/script_state.h"
#include "script/script_thread.h"
#include "script/variables.h"
#include "base/input.h"
#include "base/locks.h"
#include "base/threads.h"
#include "tests/support/await.h"
#include "tests/support/save_game.h"
#include "tools/picture_tools.h"

namespace {

// Waits (in real time, bounded) for a condition the threads bring about.
i32 DI(u32 i) { return Vars.DI[i]; }

// The save game with the effects it started ended before its screen goes.
struct EffectGame {
    EffectGame()
    {
        // Read in the constructor body, after G has been built, so threads that G itself started
        // belong to the baseline the destructor waits to get back to.
        Threads = ThreadCount.load();
        Registered = PlatRunningThreads();
    }
    // The body runs while G still stands, so effect threads can finish against a live compositor
    // and clock before the members go.
    ~EffectGame()
    {
        {
            // The inner block gives the lock back before the waits below; a thread that needed it
            // to finish could otherwise never end.
            CsHold render(RenderLock);
            // A machine whose generation no longer matches its layer's takes itself as superseded
            // and ends, whatever time its effect has left. The cast wraps 255 to 0, which still
            // differs from the old value.
            for (u32 i = 0; i < TheCompositor.LayerCount; ++i)
                TheCompositor.LayerArray[i].EFGen = u8(TheCompositor.LayerArray[i].EFGen + 1);
            TheCompositor.ScreenEffect.Gen = u8(TheCompositor.ScreenEffect.Gen + 1);
        }
        EXPECT_TRUE(Await([&] { return ThreadCount.load() == Threads; })) << "effect threads left running";
        // Ended threads are joined as the registry is counted.
        EXPECT_TRUE(Await([&] { return PlatRunningThreads() <= Registered; }));
        // Reset after the threads are gone, so that none can still count itself out of a zeroed
        // counter. The counts, the skip flag and AllEFMode are globals that would carry over into
        // the next test.
        ResetEffectCounts();
        SkipActive = 0;
        TheCompositor.AllEFMode = 1;
    }
    // Moves the fake clock and returns at once. The machines notice on their own threads, so a
    // check of what follows from it has to wait with Await.
    void Advance(i64 ms) { G.Scene->Window.Clock.AdvanceMs(ms); }
    // Runs script passes until the main process parks (real-time bound).
    bool PassToPark(u32 boundMs = 5000)
    {
        // The scripts end in a loop on @park, so the main process stands at this address after a
        // pass once the rest of its script is done. Each poll of Await runs one more pass. False
        // means the bound ran out, which some tests expect, as proof that a command still waits.
        u32 park = G.Stepper.Place(0, "park");
        return Await(
            [&] {
                G.Stepper.Pass();
                return G.Stepper.Main().Pc == park;
            },
            boundMs);
    }
    ObjLayer& Layer(u32 n) { return TheCompositor.LayerArray[n]; }
    // Takes the lock because tests call it while a script pass may be committing layers on the
    // Passes thread.
    u8 Shown(u32 n)
    {
        CsHold render(RenderLock);
        return Layer(n).Shown;
    }
    // Passes on a thread of their own, for scripts whose open batch keeps
    // a pass running until an effect ends or QuitThreads is set.
    void PassesAsync() { Passes = std::thread([this] { Parked = PassToPark(10000); }); }
    // Call it once after PassesAsync: joining a thread that was never started throws, and
    // destroying one that was never joined ends the program. The join also makes Parked final, so
    // the result tells whether the script reached @park in time.
    bool JoinPasses()
    {
        Passes.join();
        return Parked;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    SaveGame G;
    std::thread Passes;
    std::atomic<bool> Parked{false};
    u32 Threads = 0;
    size_t Registered = 0;
};

// Leaves red committed on layer 0 and blue loaded in the open batch, so a transition appended to
// it has an old picture and a new one. The final newline lets a command follow directly.
const char* const kRedThenBlue = "LoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\nLoadOBJ 0, \"blue.cg\"\n";

TEST(EffectCommands, ASecondTransitionOnALayerEndsTheFirstAtTheGate)
{
    EffectGame e;
    // Both transitions are started in one open batch, so they wait at the gate together until the
    // last Disp commits it.
    e.G.Stepper.Add(std::string(".seen 0\n") + kRedThenBlue +
                    "EFObjAlpha 0, 100\nEFObjAlpha 0, 100\nDisp\nIsEffect DI[0]\nIsEffectALL DI[1]\n"
                    "@park:\nGOTO @park\n");
    e.G.Stepper.Load();
    ASSERT_TRUE(e.PassToPark());
    // Two commands leave a count of 1, not 2: the first machine gave up at the gate. The clock has
    // not moved yet, so the 100 ms of the second cannot have run out before these checks.
    EXPECT_EQ(DI(0), 1);
    EXPECT_EQ(DI(1), 1);
    EXPECT_EQ(e.Layer(0).EFCount, 1u);
    EXPECT_EQ(EffectGateWaiters.load(), 0u);
    e.Advance(120);
    EXPECT_TRUE(Await([] { return EffectCountAll.load() == 0; }));
    EXPECT_EQ(e.Layer(0).EFMode, kEfNone);
    EXPECT_TRUE(Await([&] { return e.G.Scene->At(3, 3) == kSaveBlue; })) << "the new picture";
}

// One command with what it must report and leave running. Line may hold several script lines.
struct RuleCase {
    const char* Name;
    std::string Line;    // the command
    u16 Proc = 0;        // run in the main process or a sub-process
    bool Skip = false;   // skip mode
    // The whole list in order; an empty one means that any report fails the case.
    std::vector<std::string> Messages;
    u32 Started = 0;     // machines running afterwards
    // Runs before the game is torn down, while the started effects are still going, so it can look
    // at their live state.
    std::function<void(EffectGame&)> Check = nullptr;
};

// The commands run in a game with red.cg in layer 2 and blue.cg in layer 4
// (both changed in the open batch and to be shown), and the mask file
// wipe.msk when given.
void RunRuleCase(const RuleCase& c, const std::vector<u8>* mask = nullptr)
{
    EffectGame e;
    if (mask) WriteBytesFile(e.G.File("wipe.msk"), *mask);
    SkipActive = c.Skip ? 1 : 0;
    // DispWait commits what the command started and waits while it runs.
    // Both shown: a whole-screen effect over nothing drawn would be done at
    // its first frame.
    e.G.Stepper.Add(".seen 0\nLoadOBJ 2, \"red.cg\"\nLoadOBJ 4, \"blue.cg\"\nShowOBJ 2, 1\nShowOBJ 4, 1\n" +
                    (c.Proc == 0 ? c.Line : std::string()) + "\nDispWait\n@park:\nGOTO @park\n");
    // Loaded in every case but run only when Proc is not 0. The main script then has an empty line
    // in place of the command and still commits its two layers.
    e.G.Stepper.Add(".seen 1\n" + c.Line + "\n@sub:\nGOTO @sub\n");
    e.G.Stepper.Load();
    if (c.Proc) StartSubProcess(e.G.Ctx(), c.Proc, 1, nullptr);
    // A fixed number of passes instead of PassToPark: the clock stands, so DispWait never lets the
    // main process reach @park while an effect runs.
    e.G.Stepper.Run(30);
    EXPECT_EQ(e.G.Stepper.TakeMessages(), c.Messages) << c.Name;
    EXPECT_EQ(EffectCountAll.load(), c.Started) << c.Name;
    EXPECT_EQ(EffectGateWaiters.load(), 0u) << c.Name;
    if (c.Check) c.Check(e);
}

TEST(EffectCommands, StartRulesChecksAndReports)
{
    // Arguments are checked before the rules that start nothing in skip mode or a sub-process, so
    // a bad number is reported there too. With two bad arguments, only the first one checked is
    // reported.
    const std::string layer99 = "指定レイヤー番号「99」が範囲外です";
    const std::string mask9 = "指定エフェクトマスク番号『9』が範囲外です";
    RuleCase cases[] = {
        {"a transition of the main process", "EFObjAlpha 2, 100", 0, false, {}, 1,
         [](EffectGame& e) { EXPECT_EQ(e.Layer(2).EFMode, kEfFade); }},
        {"a sub-process starts none", "EFObjAlpha 2, 100", 1, false, {}, 0},
        {"skip mode starts none", "EFObjAlpha 2, 100", 0, true, {}, 0},
        {"a bad layer is reported in a sub-process", "EFObjAlpha 99, 100", 1, false, {layer99}, 0},
        {"a bad layer is reported in skip mode", "EFObjAlpha 99, 100", 0, true, {layer99}, 0},
        {"the layer before the mask", "EFObjAlphaMsk 99, 9, 100, 0, 0, 0", 0, false, {layer99}, 0},
        {"a bad mask", "EFObjAlphaMskMove 2, 9, 100, 0, 0, 5, 5, 0, 0", 0, false, {mask9}, 0},
        {"a group's last layer", "EFGObjAlpha 2, 99, 100", 0, false, {layer99}, 0},
        {"a whole-screen mask in skip mode", "EFAllAlphaMsk 9, 100, 0, 0, 0", 0, true, {mask9}, 0},
        {"a group given high to low is led by the lower layer", "EFGObjAlpha 5, 3, 100", 0, false, {}, 1,
         [](EffectGame& e) {
             // The range 5 to 3 is turned round to 3 to 5. Layer 3 owns the one machine and its
             // count; 4 and 5 are marked as joined to it.
             EXPECT_EQ(e.Layer(3).Joined, 0);
             EXPECT_EQ(e.Layer(4).Joined, 1);
             EXPECT_EQ(e.Layer(5).Joined, 1);
             EXPECT_EQ(e.Layer(3).EFCount, 1u);
         }},
        {"every changed layer", "EFAObjAlpha 100", 0, false, {}, 2},
        {"a plain whole-screen effect", "EFAllAlpha 100", 0, false, {}, 1,
         [](EffectGame&) { EXPECT_EQ(TheCompositor.ScreenEffectOn.load(), kScreenEffectPlain); }},
        {"its B form", "EFAllBAlphaC 100, 1, 2, 3, 4, 5, 6, 7, 8, 9", 0, false, {}, 1,
         [](EffectGame&) {
             EXPECT_EQ(TheCompositor.ScreenEffectOn.load(), kScreenEffectB);
             // The nine values after the time fill ColorTarget in order, so index 8 holds the last
             // one, 9.
             EXPECT_EQ(TheCompositor.ScreenEffect.ColorTarget[8], 9);
         }},
        {"a whole-screen effect of a sub-process", "EFAllColor 100, 1, 2, 3, 4, 5, 6, 7, 8, 9", 1, false, {}, 0,
         [](EffectGame& e) {
             EXPECT_EQ(e.G.Ctx().ScreenEffectPending, 0);
             EXPECT_EQ(TheCompositor.ScreenEffectOn.load(), 0);
         }},
    };
    for (const RuleCase& c : cases) RunRuleCase(c);
}

TEST(EffectCommands, ControlsAndMaskSlots)
{
    std::vector<u8> levels(16 * 8, 128), msk;
    BuildMsk(16, 8, levels.data(), msk);
    RuleCase cases[] = {
        {"AllEFMode 256 is 0", "AllEFMode 256", 0, false, {}, 0,
         [](EffectGame&) { EXPECT_EQ(TheCompositor.AllEFMode, 0); }},
        {"AllEFMode 3 is 1", "AllEFMode 0\nAllEFMode 3", 0, false, {}, 0,
         [](EffectGame&) { EXPECT_EQ(TheCompositor.AllEFMode, 1); }},
        {"speed and pause of both states", "EFSObjXspeed 2, 2000\nEFSObjPouse 2, 257\nStopEffectLS 2", 0, false, {},
         0,
         [](EffectGame& e) {
             // Both halves take the controls, so the setting holds whichever of them is shown. The
             // speed is given in thousandths, 2000 becoming 2.0, and the pause value 257 ends as
             // 1.
             for (const ObjHalf& h : e.Layer(2).Half) {
                 EXPECT_EQ(h.Xspeed, 2.0);
                 EXPECT_EQ(h.Pouse, 1);
             }
             EXPECT_EQ(e.Layer(2).EFStop, 1);
         }},
        {"the controls check the layer", "EFSObjXspeed 99, 1\nEFSObjPouse 99, 1\nStopEffectLS 99", 1, true,
         {"指定レイヤー番号「99」が範囲外です", "指定レイヤー番号「99」が範囲外です",
          "指定レイヤー番号「99」が範囲外です"},
         0},
        {"EffectEnd sets every stop flag", "EffectEnd", 0, false, {}, 0,
         [](EffectGame&) {
             EXPECT_EQ(EffectStopFlags[0].load(), 1);
             EXPECT_EQ(EffectStopFlags[255].load(), 1);
         }},
        {"a mask is loaded into its slot", "LoadMSK 1, \"wipe.msk\"", 0, false, {}, 0,
         [](EffectGame&) {
             // The slot keeps the name as the script gave it, not the path of the file; a load of
             // a save finds the mask again by that name.
             EXPECT_NE(TheCompositor.MskTable[1].Msk.Block, nullptr);
             EXPECT_STREQ(TheCompositor.MskTable[1].Name, "wipe.msk");
         }},
        {"a slot out of range", "LoadMSK 2, \"wipe.msk\"\nReleaseMSK 65535", 0, false,
         {"LoadMSK：　指定エフェクトマスク番号『2』が範囲外です",
          "ReleaseMSK：　指定エフェクトマスク番号『65535』が範囲外です"},
         0},
        {"a missing file, once: the slot keeps its name", "LoadMSK 0, \"none.msk\"\nLoadMSK 0, \"none.msk\"", 0, false,
         {"マスクファイルが読み込めません　『none.msk』"}, 0,
         [](EffectGame&) { EXPECT_STREQ(TheCompositor.MskTable[0].Name, "none.msk"); }},
        {"a released slot is empty", "LoadMSK 1, \"wipe.msk\"\nReleaseMSK 1\nLoadMSK 1, \"wipe.msk\"\nReleaseMSK 1", 0,
         false, {}, 0,
         [](EffectGame&) {
             EXPECT_EQ(TheCompositor.MskTable[1].Msk.Block, nullptr);
             EXPECT_STREQ(TheCompositor.MskTable[1].Name, "");
         }},
        {"a name too long for a file", "LoadMSK 1, \"wipe.msk\"\nLoadMSK 1, \"" + std::string(300, 'a') + "\"", 0,
         false, {"マスクファイルが読み込めません　『" + std::string(300, 'a') + "』"}, 0,
         [](EffectGame&) {
             // The failed load also drops wipe.msk, which the slot held before, and leaves no
             // name, unlike the missing file above, whose name is kept.
             EXPECT_EQ(TheCompositor.MskTable[1].Msk.Block, nullptr);
             EXPECT_STREQ(TheCompositor.MskTable[1].Name, "");
         }},
    };
    for (const RuleCase& c : cases) RunRuleCase(c, &msk);
}

TEST(EffectCommands, DispWaitWaitsForItsProcessesTransition)
{
    EffectGame e;
    e.G.Stepper.Add(std::string(".seen 0\n") + kRedThenBlue +
                    "EFObjAlphaMsk 0, 1, 300, 0, 0, 10\nDispWait\n[] = Num DI[1], 1\n@park:\nGOTO @park\n");
    e.G.Stepper.Load();
    // The clock stands, so the 300 ms cannot pass and running into the short real-time bound is
    // the expected outcome. DI[1] is set by the line after DispWait and so shows whether the
    // script got past it.
    EXPECT_FALSE(e.PassToPark(200)) << "DispWait waits while the transition runs";
    EXPECT_EQ(DI(1), 0);
    EXPECT_EQ(e.Layer(0).EFMode, kEfRule);
    e.Advance(350);
    EXPECT_TRUE(e.PassToPark());
    EXPECT_EQ(DI(1), 1);
    EXPECT_EQ(e.Layer(0).EFMode, kEfNone);
    EXPECT_EQ(DispWaitActive.load(), 0);
}

TEST(EffectCommands, DispWaitInAllEFMode1WaitsForAShownWholeScreenEffectBeforeItCommits)
{
    for (int mode : {1, 0}) {
        EffectGame e;
        e.G.Stepper.Add(".seen 0\nAllEFMode " + std::to_string(mode) +
                        "\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nEFAllAlpha 300\nDisp\n"
                        "LoadOBJ 1, \"blue.cg\"\nShowOBJ 1, 1\nDispWait\n[] = Num DI[1], 1\n@park:\nGOTO @park\n");
        e.G.Stepper.Load();
        e.PassesAsync();
        // The two modes differ only once the effect is being shown, so the checks must not start
        // earlier.
        EXPECT_TRUE(Await([] { return ScreenEffectRunning.load() == 1; }));
        if (mode == 1) {
            // Await is used the other way round here: for 200 ms of real time it looks for a
            // commit that must not come.
            EXPECT_FALSE(Await([&] { return e.Shown(1) != 0; }, 200)) << "not committed while the effect is shown";
        } else {
            EXPECT_TRUE(Await([&] { return e.Shown(1) != 0; })) << "committed at once";
            EXPECT_EQ(EffectCountAll.load(), 1u) << "while the effect runs";
        }
        // 320 ms takes the effect past its 300 ms, which lets DispWait return and the passes reach
        // @park in both modes.
        e.Advance(320);
        EXPECT_TRUE(e.JoinPasses()) << mode;
        EXPECT_EQ(e.Shown(1), 1) << mode;
        EXPECT_EQ(DI(1), 1) << mode;
    }
}

TEST(EffectCommands, AResetMidEffectLeavesNothingForDispWaitToWaitFor)
{
    EffectGame e;
    // Both effects last 100000 ms on a clock that never moves, so the script can get past DispWait
    // only if SystemReset ended them.
    e.G.Stepper.Add(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nEFAllAlphaMsk 1, 100000, 0, 0, 0\nDisp\n"
                    "LoadOBJ 1, \"blue.cg\"\nEFObjAlpha 1, 100000\nDisp\n"
                    "SystemReset\nDispWait\n[] = Num DI[1], 1\n@park:\nGOTO @park\n");
    e.G.Stepper.Load();
    EXPECT_TRUE(e.PassToPark());
    EXPECT_EQ(DI(1), 1);
    EXPECT_EQ(EffectCountAll.load(), 0u);
    EXPECT_EQ(TheCompositor.ScreenEffectOn.load(), 0);
    EXPECT_EQ(TheCompositor.ScreenEffect.Alpha, 255);
    EXPECT_EQ(ScreenEffectRunning.load(), 0);
}

TEST(EffectCommands, ALoadDuringALongWholeScreenEffectDoesNotWaitItOut)
{
    EffectGame e;
    // A save is taken inside a call, as a save screen does.
    e.G.Stepper.Add(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\nCall @s\n@out:\nGOTO @out\n@s:\n"
                    "LocalSaveCreate 16, 12\nLocalSave \"slot1.sav\"\nEFAllAlpha 100000\nDisp\n@park:\nGOTO @park\n");
    e.G.Stepper.Load();
    ASSERT_TRUE(e.PassToPark());
    // Without a running effect the load would have nothing to wait for and the test would prove
    // nothing.
    ASSERT_EQ(EffectCountAll.load(), 1u);
    EXPECT_EQ(LoadLocalData(e.G.Ctx(), e.G.File("slot1.sav")), 1);
    // Checked without Await: the effect must be gone by the time the load returns, not some time
    // later.
    EXPECT_EQ(EffectCountAll.load(), 0u);
    EXPECT_EQ(TheCompositor.ScreenEffectOn.load(), 0);
    EXPECT_EQ(ScreenEffectRunning.load(), 0);
}

TEST(EffectCommands, ASavedMaskSlotComesBackByItsName)
{
    EffectGame e;
    std::vector<u8> levels(16 * 8, 200), msk;
    BuildMsk(16, 8, levels.data(), msk);
    WriteBytesFile(e.G.File("wipe.msk"), msk);
    // The slot is released after the save was written, so a mask found in it afterwards can only
    // come from the load.
    e.G.Stepper.Add(".seen 0\nLoadMSK 1, \"wipe.msk\"\nCall @s\n@out:\nGOTO @out\n@s:\n"
                    "LocalSaveCreate 16, 12\nLocalSave \"slot1.sav\"\nReleaseMSK 1\n@park:\nGOTO @park\n");
    e.G.Stepper.Load();
    ASSERT_TRUE(e.PassToPark());
    EXPECT_EQ(LoadLocalData(e.G.Ctx(), e.G.File("slot1.sav")), 1);
    EXPECT_TRUE(e.G.Stepper.TakeMessages().empty());
    const MskSlot& slot = TheCompositor.MskTable[1];
    EXPECT_STREQ(slot.Name, "wipe.msk");
    ASSERT_NE(slot.Msk.Block, nullptr);
    // 200 is the level written into the file, so the pixels were read again and not just the name
    // restored.
    EXPECT_EQ(slot.Msk.Pixels[0], 200);
}

TEST(EffectCommands, EffectEndThenANewEffectOfTheSameProcessEndsTheOlderOne)
{
    EffectGame e;
    e.G.Stepper.Add(std::string(".seen 0\n") + kRedThenBlue +
                    "EFObjAlpha 0, 100000\nDisp\nEffectEnd\nLoadOBJ 1, \"blue.cg\"\nShowOBJ 1, 1\n"
                    "EFObjAlpha 1, 100000\nDisp\n@park:\nGOTO @park\n");
    e.G.Stepper.Load();
    ASSERT_TRUE(e.PassToPark());
    EXPECT_TRUE(Await([&] { return e.Layer(0).EFMode == kEfNone; })) << "the older transition ended";
    // Full alpha shows that the stopped transition was brought to its end state, not frozen part
    // way.
    EXPECT_EQ(e.Layer(0).EFAlpha, 255);
    EXPECT_EQ(EffectCountAll.load(), 1u) << "the newer one runs";
    EXPECT_EQ(e.Layer(1).EFMode, kEfFade);
}

TEST(EffectCommands, QuitEndsMachinesAtTheGateAndRunning)
{
    EffectGame e;
    // The first transition is committed by Disp and runs; the second has no commit after it and
    // stays at the gate. The quit thus meets a machine in both places.
    e.G.Stepper.Add(std::string(".seen 0\n") + kRedThenBlue +
                    "EFObjAlpha 0, 100000\nDisp\nLoadOBJ 1, \"blue.cg\"\nEFObjAlpha 1, 100000\n"
                    "@park:\nGOTO @park\n");
    e.G.Stepper.Load();
    e.PassesAsync();
    EXPECT_TRUE(Await([] { return EffectCountAll.load() == 1 && EffectGateWaiters.load() == 1; }));
    QuitThreads = 1;
    // The result is left unchecked, since a quit may end the passes before @park is reached.
    e.JoinPasses();
    EXPECT_TRUE(Await([&] { return ThreadCount.load() == e.Threads; }));
    EXPECT_EQ(EffectGateWaiters.load(), 0u);
    EXPECT_EQ(EffectCountAll.load(), 0u);
    {
        CsHold render(RenderLock);
        // A quit does not finish the transition as EffectEnd does: the mode stays kEfFade.
        EXPECT_EQ(e.Layer(0).EFMode, kEfFade) << "left where it stood";
    }
    // EffectGame does not reset this flag, and left set it would end the machines of later tests.
    QuitThreads = 0;
}

TEST(EffectCommands, AThreadThatCannotStartLeavesNoEffectAndNoWait)
{
    struct Case {
        const char* Name;
        const char* Thread;
        const char* Command;
    } cases[] = {
        {"a layer transition", "EFObjAlphaThread", "EFObjAlpha 0, 100000"},
        {"a whole-screen transition", "EFAllAlphaThread", "EFAllAlpha 100000"},
    };
    for (const Case& c : cases) {
        EffectGame e;
        e.G.Stepper.Add(std::string(".seen 0\n") + kRedThenBlue + c.Command +
                        "\nDispWait\n[] = Num DI[1], 1\n@park:\nGOTO @park\n");
        e.G.Stepper.Load();
        // Set after the script is loaded and cleared once it has parked, so that the failure hits
        // just the thread named in the case.
        PlatFailThreadStart(c.Thread);
        EXPECT_TRUE(e.PassToPark()) << c.Name;
        PlatFailThreadStart(nullptr);
        // The clock never moves, so DispWait came back because nothing was counted as running, not
        // because 100000 ms passed.
        EXPECT_EQ(DI(1), 1) << c.Name;
        EXPECT_EQ(EffectGateWaiters.load(), 0u) << c.Name;
        EXPECT_EQ(TheCompositor.ScreenEffectOn.load(), 0) << c.Name;
        EXPECT_EQ(e.Layer(0).EFMode, kEfNone) << c.Name;
        // With no machine to blend it in, the new picture is shown straight away.
        EXPECT_TRUE(Await([&] { return e.G.Scene->At(3, 3) == kSaveBlue; })) << c.Name;
    }
}

TEST(EffectCommands, ACommitThenAnImmediateStartLetsTheWaitingMachinePass)
{
    EffectGame e;
    e.G.Stepper.Add(std::string(".seen 0\n") + kRedThenBlue + "Disp\n@park:\nGOTO @park\n");
    e.G.Stepper.Load();
    ASSERT_TRUE(e.PassToPark());
    {
        // The test does the script's part by hand, to open and close the gate with nothing in
        // between. Proc 3 makes the machine count itself in EffectCount[3].
        CsHold render(RenderLock);
        EffectParams.Time = 100000;
        EffectParams.Mode = kEfFade;
        EffectParams.Proc = 3;
        EffectGate = 0;
        ASSERT_TRUE(StartLayerTransition(LayerTransitionKind::Fade, 0));
        // A message commit (which does not wait for its frame), then at once
        // another start closes the gate before the thread looked.
        OpenEffectGate();
        // A machine that looked only at whether the gate is open now would find it closed and wait
        // on; it has to notice that the gate was opened since it began to wait.
        EffectGate = 0;
    }
    EXPECT_TRUE(Await([] { return EffectCount[3].load() == 1; }));
    EXPECT_EQ(EffectGateWaiters.load(), 0u) << "painting may go on";
}

} // namespace
