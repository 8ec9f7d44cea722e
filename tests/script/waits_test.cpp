// Wait and counter commands stepped on the test's thread over a fake clock
// that moves 10 ms after each pass: what ends each wait and when, the
// counters paused, sped up and moved to their marks, the effect waits' stop
// flags, and the counter forms that name a process that does not exist.
#include <gtest/gtest.h>

#include <functional>

#include "effects/effects.h"
#include "script/auto_mode.h"
#include "script/processes.h"
#include "script/script_state.h"
#include "script/script_thread.h"
#include "script/variables.h"
#include "base/input.h"
#include "base/window_state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/script_stepper.h"

namespace {

constexpr u32 kPassMs = 10;
constexpr u32 kNever = 0xFFFFFFFF;

// The main script: setup, the command under test at %w, then the park.
std::string MainScript(const std::string& setup, const std::string& command)
{
    return ".seen 0\n" + setup + "\n%w:\n" + command + "\n@park:\nGOTO @park\n";
}

// Runs setup passes until the main process stands on %w, then passes of
// the command; the clock moves 10 ms after each pass. Returns the
// milliseconds from the command's first run to the pass that left it, or
// kNever after limitMs. at runs before each pass of the command with the
// time so far.
u32 WaitedMs(ScriptStepper& s, FakeClock& clock, u32 limitMs, const std::function<void(u32)>& at = nullptr)
{
    u32 w = s.Place(0, "w");
    for (u32 i = 0; i < 100 && s.Main().Pc != w && !s.Ctx->EngineEnd; ++i) {
        s.Pass();
        clock.AdvanceMs(kPassMs);
    }
    EXPECT_EQ(s.Main().Pc, w);
    for (u32 ms = 0;; ms += kPassMs) {
        if (at) at(ms);
        s.Pass();
        if (s.Main().Pc != w || s.Ctx->EngineEnd) return ms;
        if (ms >= limitMs) return kNever;
        clock.AdvanceMs(kPassMs);
    }
}

struct WaitCase {
    const char* Name;
    std::string Setup, Command;
    u32 Expected; // ms, or kNever
    std::function<void(u32)> At;
    i32 Di0 = 0; // DI[0] afterwards (GetCountTime)
};

void ClearSignals()
{
    SkipActive = 0;
    ClickSignal = 0;
    AutoEnterMode = 0;
    AutoModeState.Running = 0;
    AutoModeState.State = kAutoOff;
}

TEST(Waits, WhatEndsEachWaitAndWhen)
{
    auto skipAt = [](u32 when) { return [when](u32 ms) { SkipActive = ms >= when ? 1 : 0; }; };
    // A click seen for one pass, as the input bookkeeping leaves it.
    auto clickAt = [](u32 when) { return [when](u32 ms) { ClickSignal = ms == when ? 1 : ClickSignal.load(); }; };
    const WaitCase cases[] = {
        {"Wait 0 ends on its first run", "", "Wait 0", 0, nullptr},
        {"Wait 100", "", "Wait 100", 100, nullptr},
        {"a negative Wait waits until skip", "", "Wait -1", 3000, skipAt(3000)},
        {"Wait ends on skip", "", "Wait 5000", 50, skipAt(50)},
        {"WaitNotSkip ignores skip", "", "WaitNotSkip 200", 200, skipAt(0)},
        {"Wait ignores a click", "", "Wait 200", 200, clickAt(50)},
        {"WaitInput ends on a click", "", "WaitInput 5000", 50, clickAt(50)},
        {"WaitInput ends on the debug advance with effect skip", "", "WaitInput 5000", 30,
         [](u32 ms) { AutoEnterMode = ms >= 30 ? 3 : 0; }},
        {"WaitInput does not end on the plain debug advance", "", "WaitInput 300", 300,
         [](u32) { AutoEnterMode = 1; }},
        {"WaitInputNotSkip ignores skip", "", "WaitInputNotSkip 200", 200, skipAt(0)},
        {"StopInput ends on a click", "", "StopInput", 70, clickAt(70)},
        {"StopInput ends on skip", "", "StopInput", 40, skipAt(40)},
        {"StopInput ends on any debug advance", "", "StopInput", 20, [](u32 ms) { AutoEnterMode = ms >= 20 ? 1 : 0; }},
        {"StopInputNotSkip ignores skip", "", "StopInputNotSkip", kNever, skipAt(0)},
        {"StopInputNotSkip ends on any debug advance", "", "StopInputNotSkip", 20,
         [](u32 ms) { AutoEnterMode = ms >= 20 ? 2 : 0; }},
        {"StopInput ends on auto mode's click", "", "StopInput", 60,
         [](u32 ms) { AutoModeState.State = ms >= 60 ? kAutoClicked : AutoModeState.State.load(); }},
        {"Loop never ends, not even on skip or a click", "", "Loop", kNever,
         [](u32) {
             SkipActive = 1;
             ClickSignal = 1;
         }},
        {"WaitEffect ends with the effects", "", "WaitEffect", 80,
         [](u32 ms) {
             EffectCount[0] = ms >= 80 ? 0 : 1;
             ClickSignal = 1;
         }},
        {"D_WaitEffectInput ends on a click", "", "D_WaitEffectInput", 40,
         [](u32 ms) {
             EffectCount[0] = 1;
             ClickSignal = ms >= 40 ? 1 : 0;
         }},
        {"D_WaitEffectInput ends on the debug advance with effect skip", "", "D_WaitEffectInput", 30,
         [](u32 ms) {
             EffectCount[0] = 1;
             AutoEnterMode = ms >= 30 ? 3 : 0;
         }},
        {"D_WaitEffectInput waits out its effects under the plain debug advance", "", "D_WaitEffectInput", 200,
         [](u32 ms) {
             EffectCount[0] = ms >= 200 ? 0 : 1;
             AutoEnterMode = 1;
         }},
        {"D_WaitEffectInputNotSkip ignores skip", "", "D_WaitEffectInputNotSkip", kNever,
         [](u32) {
             EffectCount[0] = 1;
             SkipActive = 1;
         }},
        {"Count on a counter never started does not wait", "", "Count 5000\nGetCountTime DI[0]", 0, nullptr, 5000},
        {"CountNotSkip on a counter never started leaves it", "", "CountNotSkip 5000\nGetCountTime DI[0]", 0, nullptr,
         0},
        {"Count on a paused counter jumps to the mark", "CountStart\nCountPouse 1",
         "Count 1000\nGetCountTime DI[0]", 0, nullptr, 1000},
        {"Count 1000", "CountStart", "Count 1000\nGetCountTime DI[0]", 1000, nullptr, 1000},
        {"CountXspeed 500 doubles Count 1000", "CountStart\nCountXspeed 500", "Count 1000", 2000, nullptr},
        {"CountXspeed 2000 halves it", "CountStart\nCountXspeed 2000", "Count 1000", 500, nullptr},
        {"Count 5000 under skip ends at once on the mark", "CountStart", "Count 5000\nGetCountTime DI[0]", 0,
         skipAt(0), 5000},
        {"CountNotSkip ignores skip", "CountStart", "CountNotSkip 300", 300, skipAt(0)},
        {"CountInput ends on a click and moves to the mark", "CountStart", "CountInput 5000\nGetCountTime DI[0]", 50,
         clickAt(50), 5000},
        {"a negative Count mark waits until skip", "CountStart", "Count -1", 400, skipAt(400)},
        {"CountInput ends on the debug advance with effect skip", "CountStart",
         "CountInput 5000\nGetCountTime DI[0]", 30, [](u32 ms) { AutoEnterMode = ms >= 30 ? 3 : 0; }, 5000},
        {"CountInputNotSkip ends on the debug advance with effect skip", "CountStart", "CountInputNotSkip 5000", 30,
         [](u32 ms) { AutoEnterMode = ms >= 30 ? 3 : 0; }},
        {"CountInput does not end on the plain debug advance", "CountStart", "CountInput 300", 300,
         [](u32) { AutoEnterMode = 2; }},
        // 100 ms of Wait and a pass on each side of it.
        {"a stopped counter keeps its value", "CountStart\nWait 100\nCountStop", "Wait 200\nGetCountTime DI[0]", 200,
         nullptr, 120},
    };
    for (const WaitCase& c : cases) {
        FakeClock clock;
        ScriptStepper s;
        s.Add(MainScript(c.Setup, c.Command));
        s.Load();
        ClearSignals();
        u32 got = WaitedMs(s, clock, c.Expected == kNever ? 2000 : c.Expected + 500, c.At);
        if (c.Expected == kNever) EXPECT_EQ(got, kNever) << c.Name;
        // A counter started in the setup has run for its passes.
        else EXPECT_NEAR(double(got), double(c.Expected), double(3 * kPassMs)) << c.Name;
        if (c.Expected != kNever) {
            EXPECT_EQ(MainProcWaiting.load(), 0) << c.Name;
            EXPECT_EQ(s.Main().Waiting, 0) << c.Name;
        }
        // GetCountTime runs after the wait, in the next pass.
        s.Pass();
        EXPECT_EQ(Vars.DI[0], c.Di0) << c.Name;
        EXPECT_TRUE(s.TakeMessages().empty()) << c.Name;
        ClearSignals();
        EffectCount[0] = 0;
    }
}

TEST(Waits, WaitInputEndsOnAClickOfAnotherProcessNotOnOneBefore)
{
    for (bool before : {false, true}) {
        FakeClock clock;
        ScriptStepper s;
        s.Add(MainScript("", "WaitInput 1000"));
        // The sub-process clicks once 50 ms in, or at once, before the
        // main process's wait has begun.
        s.Add(before ? ".seen 1\nClick\n@idle:\nGOTO @idle\n" : ".seen 1\nWait 50\nClick\n@idle:\nGOTO @idle\n");
        s.Load();
        ClearSignals();
        if (before) {
            s.Ctx->ScriptClickPending = 1;
        } else {
            StartSubProcess(*s.Ctx, 2, 1, nullptr);
        }
        u32 got = WaitedMs(s, clock, 1500);
        if (before) EXPECT_EQ(got, 1000u);
        else EXPECT_NEAR(double(got), 60.0, double(kPassMs));
        EXPECT_EQ(s.Ctx->ScriptClickPending, 0);
    }
}

TEST(Waits, EffectWaitsWithInputStopEveryEffectEvenWithoutOne)
{
    for (const char* command : {"D_WaitEffectInput", "D_WaitEffectInputNotSkip", "WaitEffect"}) {
        FakeClock clock;
        ScriptStepper s;
        s.Add(MainScript("", command));
        s.Load();
        ClearSignals();
        for (auto& f : EffectStopFlags) f = 0;
        EXPECT_EQ(WaitedMs(s, clock, 100), 0u) << command;
        bool stopAll = std::string(command) != "WaitEffect";
        for (u32 p = 0; p < kProcessCount; ++p) ASSERT_EQ(EffectStopFlags[p].load(), stopAll ? 1 : 0) << command << p;
        for (auto& f : EffectStopFlags) f = 0;
    }
}

TEST(Counters, ProcessFormsAndTheSharedCounter)
{
    FakeClock clock;
    ScriptStepper s;
    // Process 2 runs its counter at half speed; the main process reads and
    // sets it by number, and the forms naming process 300 or a process that
    // does not run leave their variable and every counter alone.
    s.Add(".seen 0\n"
          "AllCountStart\n"
          "Wait 100\n"
          "GetCountTimeEx 2, DI[0]\n"
          "SetCountTimeEx 2, 5000\n"
          "CountPouseEx 2, 1\n"
          "GetCountTimeEx 300, DI[1]\n"
          "GetCountTimeEx 3, DI[2]\n"
          "SetCountTimeEx 300, 9\n"
          "CountPouseEx -1, 1\n"
          "CountXspeedEx 300, 1\n"
          "Wait 100\n"
          "GetCountTimeEx 2, DI[3]\n"
          "GetAllCountTime DI[4]\n"
          "AllCountPouse 1\n"
          "Wait 100\n"
          "GetAllCountTime DI[5]\n"
          "SetAllCountTime -7\n"
          "GetAllCountTime DI[6]\n"
          "@park:\nGOTO @park\n");
    s.Add(".seen 1\nCountStart\nCountXspeed 500\n@idle:\nGOTO @idle\n");
    s.Load();
    StartSubProcess(*s.Ctx, 2, 1, nullptr);
    Vars.DI[1] = 11;
    Vars.DI[2] = 12;
    for (int i = 0; i < 200 && !(s.Main().Pc == s.Place(0, "park")); ++i) {
        s.Pass();
        clock.AdvanceMs(kPassMs);
    }
    EXPECT_NEAR(Vars.DI[0], 50, 10);
    EXPECT_EQ(Vars.DI[1], 11);
    EXPECT_EQ(Vars.DI[2], 12);
    EXPECT_EQ(Vars.DI[3], 5005) << "paused by number one pass at half speed after it was set";
    EXPECT_NEAR(Vars.DI[4], 300, 40) << "the shared counter runs apart from the process's";
    EXPECT_EQ(Vars.DI[5], Vars.DI[4] + 10) << "paused";
    EXPECT_EQ(Vars.DI[6], -7);
    EXPECT_EQ(s.Ctx->ProcSlots[2].Rec->CountState, 2);
    EXPECT_EQ(s.Ctx->AllCountState, 2);
    EXPECT_EQ(s.Main().CountState, 0) << "the main process's own counter never started";
}

TEST(Waits, WaitForInputReportedOnlyForThePlayersWaits)
{
    struct Case {
        const char* Command;
        bool Waits;
    } cases[] = {
        {"StopInput", true}, {"StopInputNotSkip", true}, {"WaitInput 5000", true}, {"WaitInputNotSkip 5000", true},
        {"CountInput 5000", true}, {"GetMouseInputDT DI[0], DI[1], DI[2]", true}, {"Loop", true},
        {"Wait 5000", false}, {"WaitNotSkip 5000", false}, {"CountNotSkip 5000", false},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        ScriptStepper s;
        s.Add(MainScript("CountStart", c.Command));
        s.Load();
        ClearSignals();
        for (int i = 0; i < 5; ++i) {
            s.Pass();
            clock.AdvanceMs(kPassMs);
        }
        EXPECT_EQ(s.Main().Pc, s.Place(0, "w")) << c.Command;
        ActiveScript = s.Ctx.get();
        EXPECT_EQ(MainProcessWaitsForPlayer(), c.Waits) << c.Command;
        ActiveScript = nullptr;
    }
}

} // namespace

// The counters count every millisecond they run, though nothing reads them
// for longer than a second: the script waits (its wait clock read on every
// pass) and reads a counter only afterwards. A counter holds at least the
// time waited, at most the time since its start (at its rate).
TEST(Counters, CountEveryMillisecondWhileNobodyReadsThem)
{
    struct Case {
        const char* Name;
        std::string Script; // before the park
        u32 PassMs;
        i32 Min0, Min1; // DI[0], DI[1] at least
        f64 Rate;
    } cases[] = {
        {"a counter read after Wait 3000", "CountStart\nWait 3000\nGetCountTime DI[0]", 500, 3000, 0, 1.0},
        {"the shared counter read after Wait 3000", "AllCountStart\nWait 3000\nGetAllCountTime DI[0]", 500, 3000, 0,
         1.0},
        {"a counter polled every 1.2 s",
         "CountStart\nWait 1200\nGetCountTime DI[1]\nWait 1200\nGetCountTime DI[0]", 400, 2400, 1200, 1.0},
        {"a counter at half speed", "CountStart\nCountXspeed 500\nWait 3000\nGetCountTime DI[0]", 500, 1500, 0, 0.5},
        {"the time after a pause is counted",
         "CountStart\nCountPouse 1\nWait 3000\nCountPouse 0\nWait 2000\nGetCountTime DI[0]", 200, 2000, 0, 1.0},
        {"a counter read by number from another process", "Wait 3000\nGetCountTimeEx 2, DI[0]", 500, 3000, 0, 1.0},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        ScriptStepper s;
        s.Add(".seen 0\n" + c.Script + "\n@park:\nGOTO @park\n");
        s.Add(".seen 1\nCountStart\n@idle:\nGOTO @idle\n");
        s.Load();
        ClearSignals();
        if (c.Script.find("CountTimeEx 2") != std::string::npos) StartSubProcess(*s.Ctx, 2, 1, nullptr);
        u32 elapsed = 0;
        for (int i = 0; i < 100 && s.Main().Pc != s.Place(0, "park"); ++i) {
            s.Pass();
            if (s.Main().Pc == s.Place(0, "park")) break;
            clock.AdvanceMs(c.PassMs);
            elapsed += c.PassMs;
        }
        EXPECT_EQ(s.Main().Pc, s.Place(0, "park")) << c.Name;
        EXPECT_GE(Vars.DI[0], c.Min0) << c.Name;
        EXPECT_LE(Vars.DI[0], i32(elapsed * c.Rate)) << c.Name;
        EXPECT_GE(Vars.DI[1], c.Min1) << c.Name;
        if (c.Min1) {
            EXPECT_GE(Vars.DI[0] - Vars.DI[1], 1200) << c.Name;
        }
    }
}
