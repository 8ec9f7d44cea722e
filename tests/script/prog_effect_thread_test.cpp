// The program effect commands in scripts, with the paint pass on a thread
// of its own and the timed changes on theirs: the group leader takes the
// settings, the holds are raised once per effect and given back to the
// process that took them, saving is refused until the effect ends, the
// layer's clock counts from the first commit, and a return to the title
// ends every effect.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "effects/effects.h"
#include "gfx/compositor.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "script/script_state.h"
#include "script/script_thread.h"
#include "script/variables.h"
#include "base/input.h"
#include "base/locks.h"
#include "base/threads.h"
#include "base/timer.h"
#include "tests/support/await.h"
#include "tests/support/save_game.h"

namespace {

// Each test loads a script into a ProgGame, runs it one pass at a time, and compares the layers,
// the hold counters and the script's variables with what the effect commands should leave. A
// script stops itself in a @hold loop that watches a DI variable; the test looks at the state
// there, then sets the variable to let it go on. The holds, effect counts and skip flag are
// globals shared by the whole test program, so ProgGame clears them before and after each game.
// Script time is moved by hand with Advance, which makes the millisecond checks exact.
void ResetHolds()
{
    SaveLockDepth = 0;
    JumpLockDepth = 0;
    SkipReleaseLockDepth = 0;
    ResetEffectCounts();
    SkipActive = 0;
}

struct ProgGame {
    // G is declared ahead of the two counts, so it is built first whatever the order written here,
    // and any thread it started is already part of the baseline the destructor waits for.
    ProgGame() : Threads(ThreadCount.load()), Registered(PlatRunningThreads()) { ResetHolds(); }
    ~ProgGame()
    {
        {
            // The block drops RenderLock before the waits below, so a timed change that needs the
            // lock in order to end can still take it.
            CsHold render(RenderLock);
            for (u32 i = 0; i < TheCompositor.LayerCount; ++i) {
                ObjLayer& l = TheCompositor.LayerArray[i];
                // Moving both generations on is what makes a fade or mask move still running give
                // up; a 100000 ms fade would otherwise outlast the wait below. The cast wraps 255
                // to 0, so a change shows at every value.
                l.ProgEFAlphaGen = u8(l.ProgEFAlphaGen + 1);
                l.ProgEFMskGen = u8(l.ProgEFMskGen + 1);
            }
        }
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which a destructor
        // does not allow, and the reset below has to run in any case.
        EXPECT_TRUE(Await([&] { return ThreadCount.load() == Threads; })) << "program-effect threads left running";
        // Ended threads are joined as the registry is counted.
        EXPECT_TRUE(Await([&] { return PlatRunningThreads() <= Registered; }));
        // Comes after the waits, so that nothing a thread does while it ends can follow the reset.
        // The next test starts from zero.
        ResetHolds();
    }
    // The script ends with a Disp: a batch left open would run the parking
    // loop on within one pass.
    void Load(const std::string& text, const std::string& more = "")
    {
        // The text has to end with a newline, since Disp is joined straight to it. A script with
        // subroutines at its end jumps to @park itself and so passes over this Disp. The second
        // text, if there is one, is script 1.
        G.Stepper.Add(".seen 0\n" + text + "Disp\n@park:\nGOTO @park\n");
        if (!more.empty()) G.Stepper.Add(more);
        G.Stepper.Load();
    }
    bool PassUntil(const std::function<bool()>& cond)
    {
        // Each try runs one pass before it asks, so at least one pass is made even when the
        // condition already holds. The condition is read between passes, never in the middle of a
        // command.
        return Await([&] {
            G.Stepper.Pass();
            return cond();
        });
    }
    bool PassToPark()
    {
        // The main process is parked once its Pc stands at the label, so every command before it
        // has returned, waits included. A command that never returns shows up as false here.
        u32 park = G.Stepper.Place(0, "park");
        return PassUntil([&] { return G.Stepper.Main().Pc == park; });
    }
    // This is the live layer, not a copy. The tests hold RenderLock while they read it, because
    // the paint pass runs on another thread.
    ObjLayer& Layer(u32 n) { return TheCompositor.LayerArray[n]; }
    void Advance(u32 ms) { G.Scene->Window.Clock.AdvanceMs(ms); }

    SaveGame G;
    u32 Threads = 0;
    size_t Registered = 0;
};

TEST(ProgEffects, TheMessagesOfEveryCheck)
{
    struct Case {
        const char* Lines;
        std::vector<std::string> Messages;
    };
    // The rows also fix the order of the checks. Mask 2 is reported as out of range even without
    // an effect on the layer, while -3 passes the range check and fails on the missing effect.
    // Layer -1 is reported as 65535, its value in 16 unsigned bits. The wait, count and timed
    // commands ask for a Disp first, but on a layer without an effect the missing effect is
    // reported instead.
    const Case cases[] = {
        {"ProgEFON 8\n", {"指定レイヤー番号「8」が範囲外です"}},
        {"ProgEFGroupON 9, 10\n", {"指定レイヤー番号「9」が範囲外です"}},
        {"ProgEFGroupON 1, -1\n", {"指定レイヤー番号「65535」が範囲外です"}},
        {"ProgEFOFF 8\n", {"指定レイヤー番号「8」が範囲外です"}},
        {"ProgEFSetAlpha 2, 5\n", {"「ProgSetMsk」 オブジェクト番号「2」はプログラムエフェクトに設定されていません "}},
        {"ProgEFGroupON 1, 3\nProgEFOFF 1\nProgEFSetAlpha 3, 5\n",
         {"「ProgSetMsk」 オブジェクト番号「3」はプログラムエフェクトに設定されていません "}},
        {"ProgEFGroupON 1, 3\nProgEFSetMskPos 3, 4, 4\nProgEFSetAlpha 2, 4\n", {}},
        {"ProgEFON 1\nProgEFSetMsk 1, 2, 0\n", {"ProgEFSetMsk：　指定エフェクトマスク番号『2』が範囲外です"}},
        {"ProgEFSetMsk 1, 2, 0\n", {"ProgEFSetMsk：　指定エフェクトマスク番号『2』が範囲外です"}},
        {"ProgEFSetMsk 1, -3, 0\n", {"「ProgSetMsk」 オブジェクト番号「1」はプログラムエフェクトに設定されていません "}},
        {"ProgEFON 1\nProgEFSetMsk 1, -1, 0\nProgEFSetMsk 1, 1, 0\n", {}},
        {"ProgEFON 1\nProgEFSetMskMove 1, 0, 5, 5, 0\n", {"「ProgEFSetMskMove」の前に「Disp」が必要です"}},
        {"ProgEFON 1\nProgEFSetAlphaFade 1, 0, 5\n", {"「ProgEFSetAlphaFade」の前に「Disp」が必要です"}},
        {"ProgEFON 1\nProgEFWait 1\n", {"「ProgEFCount」の前に「Disp」が必要です"}},
        {"ProgEFON 1\nProgEFCount 1, 0\n", {"「ProgEFCount」の前に「Disp」が必要です"}},
        {"ProgEFON 1\nDisp\nProgEFWait 1\nProgEFCount 1, 0\nProgEFSetAlphaFade 1, 0, 5\n", {}},
        {"ProgEFSetMskMove 2, 0, 5, 5, 0\nProgEFCount 2, 0\nProgEFWait 2\n",
         {"「ProgSetMsk」 オブジェクト番号「2」はプログラムエフェクトに設定されていません ",
          "「ProgSetMsk」 オブジェクト番号「2」はプログラムエフェクトに設定されていません ",
          "「ProgSetMsk」 オブジェクト番号「2」はプログラムエフェクトに設定されていません "}},
    };
    for (const Case& c : cases) {
        ProgGame g;
        g.Load(c.Lines);
        // Reaching the parking loop is part of the check: a refused wait or count reports its
        // message and lets the script go on.
        ASSERT_TRUE(g.PassToPark()) << c.Lines;
        EXPECT_EQ(g.G.Stepper.TakeMessages(), c.Messages) << c.Lines;
    }
}

TEST(ProgEffects, TheMaskNumberRule)
{
    struct Case {
        i32 Mask;
        u16 Stored;
    } cases[] = {{-1, 0xFFFF}, {-2, 0xFFFE}, {-65537, 0xFFFF}, {0, 0}, {1, 1}};
    // The number is kept as its low 16 bits: -65537 is 0xFFFEFFFF, which is stored as 0xFFFF, the
    // same as -1.
    for (const Case& c : cases) {
        ProgGame g;
        g.Load("ProgEFON 1\nProgEFSetMsk 1, " + std::to_string(c.Mask) + ", 33\n");
        ASSERT_TRUE(g.PassToPark()) << c.Mask;
        // Declared after g, so it is released before g's destructor, which takes the lock itself
        // and then waits for threads.
        CsHold render(RenderLock);
        EXPECT_EQ(g.Layer(1).EFMskNo, c.Stored) << c.Mask;
        EXPECT_EQ(g.Layer(1).EFMskParm, 33u) << c.Mask;
    }
}

TEST(ProgEffects, AGroupTakesItsSettingsOnTheLeaderAndEndsWhole)
{
    ProgGame g;
    // The ends are given high to low, yet layer 3, the lowest, becomes the leader. The settings
    // name layers 5, 6 and 4 in turn, none of them the leader; alpha 128 is overwritten by 64.
    g.Load("ProgEFGroupON 6, 3\nProgEFSetAlpha 5, 128\nIsEffect DI[1]\nDisp\nProgEFSetAlpha 6, 64\n"
           "ProgEFSetMskPos 4, 11, 12\n[] = Num DI[2], 1\n@hold:\nif{ DI[3] == 0\nGOTO @hold\n}\nProgEFOFF 3\n");
    // DI[2] is set after the last setting, so once it reads 1 all of them have been made and the
    // script is held before the OFF.
    ASSERT_TRUE(g.PassUntil([&] { return Vars.DI[2] == 1; }));
    {
        CsHold render(RenderLock);
        EXPECT_EQ(g.Layer(3).EFAlpha.load(), 64) << "every setting lands on the leader";
        EXPECT_EQ(g.Layer(3).EFMskX, 11);
        EXPECT_EQ(g.Layer(3).EFMskY, 12);
        EXPECT_EQ(g.Layer(3).EFMode, kEfRuleHeld);
        EXPECT_EQ(g.Layer(3).Joined, 0);
        for (u32 i = 4; i <= 6; ++i) {
            EXPECT_EQ(g.Layer(i).Joined, 1) << i;
            // The members keep the full 255, which shows that a setting addressed to them did not
            // land on them as well.
            EXPECT_EQ(g.Layer(i).EFAlpha.load(), 255) << i;
        }
        EXPECT_EQ(g.Layer(2).Joined, 0);
        EXPECT_EQ(g.Layer(7).Joined, 0);
    }
    EXPECT_EQ(Vars.DI[1], 1) << "one running effect of the process";
    EXPECT_EQ(g.G.Stepper.TakeMessages(), std::vector<std::string>{});
    // Lets the script leave @hold and run ProgEFOFF 3. The lock was given up at the end of the
    // block above, before the passes go on.
    Vars.DI[3] = 1;
    ASSERT_TRUE(g.PassToPark());
    CsHold render(RenderLock);
    for (u32 i = 3; i <= 6; ++i) {
        EXPECT_EQ(g.Layer(i).EFMode, kEfNone) << i;
        EXPECT_EQ(g.Layer(i).EFAlpha.load(), 255) << i;
        EXPECT_EQ(g.Layer(i).Joined, 0) << i;
    }
    EXPECT_FALSE(FrameFlag(kFrameCommit)) << "OFF waited for its frame";
    EXPECT_EQ(EffectCount[0].load(), 0u);
}

// The counters of the holds after each script: SaveLockDepth, JumpLockDepth,
// SkipReleaseLockDepth, EffectCount[0], layer 1's EFCount.
TEST(ProgEffects, TheHoldsAreRaisedOncePerEffectAndNeverGoBelowZero)
{
    struct Case {
        const char* Lines;
        // Holds is the value expected of all three lock depths alike. LayerCount looks at layer 1
        // only, which is why ON 1 with ON 2 expects two holds but a layer count of 1. In the row
        // where a group takes over layer 1, a single OFF has to bring everything to 0, so the
        // takeover may not leave a second hold behind.
        u32 Holds, Effects, LayerCount;
    } cases[] = {
        {"ProgEFON 1\n", 1, 1, 1},
        {"ProgEFON 1\nDisp\nProgEFON 1\n", 1, 1, 1},
        {"ProgEFON 1\nProgEFGroupON 1, 3\nProgEFOFF 1\n", 0, 0, 0},
        {"ProgEFON 1\nProgEFON 2\n", 2, 2, 1},
        {"ProgEFON 1\nProgEFON 2\nProgEFOFF 2\n", 1, 1, 1},
        {"ProgEFOFF 1\n", 0, 0, 0},
        {"ProgEFON 1\nProgEFOFF 1\nProgEFOFF 1\n", 0, 0, 0},
        {"ProgEFGroupON 3, 1\nProgEFOFF 1\n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        ProgGame g;
        g.Load(c.Lines);
        ASSERT_TRUE(g.PassToPark()) << c.Lines;
        EXPECT_EQ(SaveLockDepth.load(), c.Holds) << c.Lines;
        EXPECT_EQ(JumpLockDepth.load(), c.Holds) << c.Lines;
        EXPECT_EQ(SkipReleaseLockDepth.load(), c.Holds) << c.Lines;
        EXPECT_EQ(EffectCount[0].load(), c.Effects) << c.Lines;
        CsHold render(RenderLock);
        EXPECT_EQ(g.Layer(1).EFCount, c.LayerCount) << c.Lines;
    }
    // OFF on a layer without a program effect leaves the holds of others.
    ProgGame g;
    g.Load("ProgEFOFF 2\n");
    // Set after the constructor's reset and before the first pass, to stand for a hold that no
    // program effect took. The OFF must not lower it.
    SaveLockDepth = 1;
    ASSERT_TRUE(g.PassToPark());
    EXPECT_EQ(SaveLockDepth.load(), 1u) << "a text box's hold";
}

// OFF on any layer of a group ends the group's effect: the leader is drawn
// plain, its fade ends, and every hold is given back, so IsEffect reads 0,
// SkipStop returns and saving works again.
TEST(ProgEffects, OffOnAnyMemberEndsTheGroupsEffect)
{
    for (u32 member : {4u, 5u, 6u, 7u}) {
        ProgGame g;
        // The fade is given 100000 ms and the clock is not advanced, so it cannot finish by
        // itself; only the OFF can end it. The script jumps to @park past the added Disp, so the
        // layers are read with no further Disp after the OFF.
        g.Load("ProgEFGroupON 7, 4\nDisp\nProgEFSetAlphaFade 4, 100000, 200\nProgEFOFF " + std::to_string(member) +
               "\nIsEffect DI[1]\nSkipStop\nCall @s\nGOTO @park\n"
               "@s:\nLocalSaveCreate 16, 12\nLocalSave \"a.sav\"\nreturn\n");
        ASSERT_TRUE(g.PassToPark()) << "SkipStop returned, OFF " << member;
        EXPECT_EQ(Vars.DI[1], 0) << "OFF " << member;
        EXPECT_TRUE(std::filesystem::exists(g.G.File("a.sav"))) << "OFF " << member;
        EXPECT_EQ(SaveLockDepth.load(), 0u) << "OFF " << member;
        EXPECT_EQ(JumpLockDepth.load(), 0u) << "OFF " << member;
        EXPECT_EQ(SkipReleaseLockDepth.load(), 0u) << "OFF " << member;
        EXPECT_EQ(EffectCount[0].load(), 0u) << "OFF " << member;
        // The fade ends on its own thread, some time after the script has parked, so its count is
        // polled. The lock is taken anew for each try, which leaves the thread room to take it in
        // between.
        EXPECT_TRUE(Await([&] {
            CsHold render(RenderLock);
            return g.Layer(4).ProgEFCount == 0;
        })) << "the leader's fade ended, OFF " << member;
        CsHold render(RenderLock);
        for (u32 i = 4; i <= 7; ++i) {
            EXPECT_EQ(g.Layer(i).EFMode, kEfNone) << i << ", OFF " << member;
            EXPECT_EQ(g.Layer(i).EFAlpha.load(), 255) << i << ", OFF " << member;
            EXPECT_EQ(g.Layer(i).Joined, 0) << i << ", OFF " << member;
            EXPECT_EQ(g.Layer(i).ProgEFOwner, kNoProgEFOwner) << i << ", OFF " << member;
            EXPECT_EQ(g.Layer(i).EFCount, 0u) << i << ", OFF " << member;
        }
    }
}

TEST(ProgEffects, SavingIsRefusedUntilTheEffectEnds)
{
    ProgGame g;
    // Both saves are made inside a call, and under different names, so that the second one's file
    // cannot hide a failure of the first to be refused.
    g.Load("ProgEFON 1\nDisp\nCall @a\nProgEFOFF 1\nCall @b\nGOTO @park\n"
           "@a:\nLocalSaveCreate 16, 12\nLocalSave \"a.sav\"\nreturn\n"
           "@b:\nLocalSaveCreate 16, 12\nLocalSave \"b.sav\"\nreturn\n");
    ASSERT_TRUE(g.PassToPark());
    EXPECT_FALSE(std::filesystem::exists(g.G.File("a.sav"))) << "saved under a program effect";
    EXPECT_TRUE(std::filesystem::exists(g.G.File("b.sav"))) << "refused after the effect ended";
    EXPECT_EQ(SaveLockDepth.load(), 0u);
}

// The effect count goes back to the process that switched the effect on,
// whichever process ends it: process 1's WaitEffect returns.
TEST(ProgEffects, OnInOneProcessOffInAnotherFreesTheFirstsWait)
{
    ProgGame g;
    // The main process holds until DI[3] is set, and then ends an effect that it did not start.
    // Script 1 can reach DI[4] only when its WaitEffect returns.
    g.Load("SubProc 1, 1\n@hold:\nif{ DI[3] == 0\nGOTO @hold\n}\nProgEFOFF 2\n[] = Num DI[5], 1\n",
           ".seen 1\nProgEFON 2\nWaitEffect\n[] = Num DI[4], 1\n@loop:\nGOTO @loop\n");
    ASSERT_TRUE(g.PassUntil([&] { return EffectCount[1].load() == 1; }));
    // The effect is already counted for process 1, so these passes give WaitEffect time to return
    // wrongly.
    for (int i = 0; i < 20; ++i) g.G.Stepper.Pass();
    EXPECT_EQ(Vars.DI[4], 0) << "WaitEffect waits for the program effect";
    EXPECT_EQ(EffectCount[0].load(), 0u);
    EXPECT_EQ(SkipReleaseLockDepth.load(), 0u) << "only the main process holds skip";
    EXPECT_EQ(SaveLockDepth.load(), 1u);
    Vars.DI[3] = 1;
    // DI[5] shows that the main process got past its OFF, DI[4] that process 1 was released by it.
    ASSERT_TRUE(g.PassUntil([&] { return Vars.DI[4] == 1 && Vars.DI[5] == 1; }));
    EXPECT_EQ(EffectCount[1].load(), 0u);
    EXPECT_EQ(SaveLockDepth.load(), 0u);
    EXPECT_EQ(JumpLockDepth.load(), 0u);
}

TEST(ProgEffects, TheClockCountsFromTheFirstCommit)
{
    ProgGame g;
    // The first hold keeps the script between ON and its first Disp, so the clock can be read
    // before any commit.
    g.Load("ProgEFON 1\n[] = Num DI[2], 1\n@hold:\nif{ DI[3] == 0\nGOTO @hold\n}\nDisp\nProgEFCount 1, 300\n"
           "[] = Num DI[4], 1\n");
    ASSERT_TRUE(g.PassUntil([&] { return Vars.DI[2] == 1; }));
    g.Advance(1000);
    {
        CsHold render(RenderLock);
        EXPECT_EQ(TimerGetMs(g.Layer(1).LayerTimer), 1000u) << "the clock runs from ON";
        EXPECT_EQ(g.Layer(1).TimerReset, 1);
    }
    Vars.DI[3] = 1;
    // The flag goes up when ProgEFCount starts to wait, which is after the Disp. No time is added
    // between the commit and the check below, so the clock must read exactly 0 and not 1000.
    ASSERT_TRUE(g.PassUntil([&] { return MainProcWaiting.load() == 1; }));
    {
        CsHold render(RenderLock);
        EXPECT_EQ(g.Layer(1).TimerReset, 0);
        EXPECT_EQ(TimerGetMs(g.Layer(1).LayerTimer), 0u) << "the commit set it back to 0";
    }
    // 299 ms is one short of the count and 299 + 1 = 300 meets it, so the wait has to end at the
    // count itself, not one later.
    g.Advance(299);
    for (int i = 0; i < 20; ++i) g.G.Stepper.Pass();
    EXPECT_EQ(Vars.DI[4], 0) << "299 ms counted";
    g.Advance(1);
    ASSERT_TRUE(g.PassToPark());
    EXPECT_EQ(Vars.DI[4], 1);
    EXPECT_EQ(MainProcWaiting.load(), 0);
}

// DispWait commits without touching the clocks: an effect switched on in
// another process still waits for its first Disp.
TEST(ProgEffects, DispWaitLeavesTheClockWaiting)
{
    ProgGame g;
    g.Load("SubProc 1, 1\n@hold:\nif{ DI[3] == 0\nGOTO @hold\n}\nDispWait\n[] = Num DI[5], 1\n"
           "@hold2:\nif{ DI[6] == 0\nGOTO @hold2\n}\n",
           ".seen 1\nProgEFON 2\n@loop:\nGOTO @loop\n");
    // The effect must be on before DispWait runs, or its pending clock would not be put to the
    // test.
    ASSERT_TRUE(g.PassUntil([&] { return EffectCount[1].load() == 1; }));
    Vars.DI[3] = 1;
    ASSERT_TRUE(g.PassUntil([&] { return Vars.DI[5] == 1; })) << "DispWait of process 0 does not wait for process 1";
    {
        CsHold render(RenderLock);
        EXPECT_EQ(g.Layer(2).TimerReset, 1);
    }
    // Releases the second hold, so the Disp added by Load runs. It belongs to process 0, yet it
    // also starts the clock of the effect that process 1 switched on.
    Vars.DI[6] = 1;
    ASSERT_TRUE(g.PassToPark());
    CsHold render(RenderLock);
    EXPECT_EQ(g.Layer(2).TimerReset, 0) << "the Disp";
}

TEST(ProgEffects, TheCountWaitsOnlyInTheMainProcessOutsideSkip)
{
    struct Case {
        const char* Name;
        bool Skip;
        bool Sub;
    } cases[] = {{"skip: the clock set to the count", true, false}, {"a sub-process goes on", false, true}};
    for (const Case& c : cases) {
        ProgGame g;
        if (c.Sub)
            g.Load("ProgEFON 1\nDisp\nSubProc 1, 1\n", ".seen 1\nProgEFCount 1, 300\n[] = Num DI[4], 1\n@l:\nGOTO @l\n");
        else
            g.Load("ProgEFON 1\nDisp\nProgEFCount 1, 300\n[] = Num DI[4], 1\n");
        // The clock is not advanced in either case. Under skip it can read 300 only because the
        // command set it; in the sub-process it stays below 300 although the script has gone on.
        SkipActive = c.Skip ? 1 : 0;
        ASSERT_TRUE(g.PassUntil([&] { return Vars.DI[4] == 1; })) << c.Name;
        CsHold render(RenderLock);
        u32 clock = TimerGetMs(g.Layer(1).LayerTimer);
        if (c.Skip) {
            EXPECT_EQ(clock, 300u) << c.Name;
        } else {
            EXPECT_LT(clock, 300u) << c.Name;
        }
    }
}

TEST(ProgEffects, AFadeAndAMaskMoveRunTogetherAndTheWaitEndsWithThem)
{
    ProgGame g;
    g.Load("ProgEFON 1\nDisp\nProgEFSetAlphaFade 1, 100, 200\nProgEFSetMskMove 1, 100, 40, -20, 0\n"
           "[] = Num DI[2], 1\nProgEFWait 1\n[] = Num DI[4], 1\n");
    ASSERT_TRUE(g.PassUntil([&] { return Vars.DI[2] == 1; }));
    g.Advance(50);
    // After 50 of 100 ms, alpha is 100, half the way from 0 to 200, and the mask is at (20, -10),
    // half the way to (40, -20). The changes are written by their own threads, so the values are
    // polled.
    EXPECT_TRUE(Await([&] {
        CsHold render(RenderLock);
        return g.Layer(1).EFAlpha.load() == 100 && g.Layer(1).EFMskX == 20 && g.Layer(1).EFMskY == -10;
    })) << "halfway at 50 ms";
    for (int i = 0; i < 20; ++i) g.G.Stepper.Pass();
    EXPECT_EQ(Vars.DI[4], 0) << "ProgEFWait waits for the changes";
    // Brings the clock to 100 ms, the end of both changes. Only then does ProgEFWait let the
    // script reach @park.
    g.Advance(50);
    ASSERT_TRUE(g.PassToPark());
    CsHold render(RenderLock);
    EXPECT_EQ(g.Layer(1).EFAlpha.load(), 200);
    EXPECT_EQ(g.Layer(1).EFMskX, 40);
    EXPECT_EQ(g.Layer(1).EFMskY, -20);
    EXPECT_EQ(g.Layer(1).ProgEFCount, 0u);
}

TEST(ProgEffects, ADirectSettingEndsTheRunningChangeOfItsKind)
{
    ProgGame g;
    g.Load("ProgEFON 1\nDisp\nProgEFSetAlphaFade 1, 1000, 250\nProgEFSetMskMove 1, 1000, 100, 0, 0\n"
           "ProgEFSetAlpha 1, 7\nProgEFSetMskPos 1, -5, -6\nProgEFWait 1\n");
    // Parks without the clock having moved, so ProgEFWait no longer counts the two 1000 ms changes
    // that the direct settings replaced.
    ASSERT_TRUE(g.PassToPark());
    g.Advance(500);
    // A change that was still alive would now be halfway and would overwrite 7 and -5. There is no
    // event to poll for when nothing should happen, so real time is given to the threads instead.
    for (int i = 0; i < 20; ++i) PlatSleepMs(1);
    CsHold render(RenderLock);
    EXPECT_EQ(g.Layer(1).EFAlpha.load(), 7);
    EXPECT_EQ(g.Layer(1).EFMskX, -5);
    EXPECT_EQ(g.Layer(1).EFMskY, -6);
}

TEST(ProgEffects, AReturnToTheTitleEndsEveryProgramEffect)
{
    ProgGame g;
    // The group and layer 1 are two separate effects, so each lock depth has to come down from 2
    // to 0. The fade is far too long to end by itself.
    g.Load("ProgEFGroupON 3, 5\nProgEFON 1\nDisp\nProgEFSetAlphaFade 1, 100000, 200\nSystemReset\nDispWait\n"
           "IsEffect DI[1]\nCall @s\nGOTO @park\n@s:\nLocalSaveCreate 16, 12\nLocalSave \"a.sav\"\nreturn\n");
    ASSERT_TRUE(g.PassToPark()) << "DispWait returned";
    EXPECT_EQ(Vars.DI[1], 0);
    EXPECT_TRUE(std::filesystem::exists(g.G.File("a.sav"))) << "saving is allowed again";
    EXPECT_EQ(SaveLockDepth.load(), 0u);
    EXPECT_EQ(JumpLockDepth.load(), 0u);
    EXPECT_EQ(SkipReleaseLockDepth.load(), 0u);
    EXPECT_TRUE(Await([&] {
        CsHold render(RenderLock);
        return g.Layer(1).ProgEFCount == 0;
    })) << "the fade ended";
    CsHold render(RenderLock);
    // Layer 2 belongs to neither effect and has to be plain as well.
    for (u32 i = 1; i <= 5; ++i) {
        EXPECT_EQ(g.Layer(i).EFMode, kEfNone) << i;
        EXPECT_EQ(g.Layer(i).Joined, 0) << i;
        EXPECT_EQ(g.Layer(i).ProgEFOwner, kNoProgEFOwner) << i;
    }
}

} // namespace
