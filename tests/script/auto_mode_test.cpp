// Auto mode's pass stepped with the script on the test's thread over a fake
// clock, 10 ms a pass, the voice channel's state given by the case: when the
// click comes to a StopInput wait with and without the voice wait, after the
// window was hidden, and that a reset mid-wait is never overwritten.
#include <gtest/gtest.h>

#include <functional>

#include "script/auto_mode.h"
#include "script/global_data.h"
#include "base/input.h"
#include "tests/support/fake_clock.h"
#include "tests/support/script_stepper.h"

namespace {

constexpr u32 kPassMs = 10;

struct AutoCase {
    const char* Name;
    u32 Delay, Extra;
    u8 VoiceWait;
    std::function<bool(u32)> Voice;  // playing at that time of the wait
    std::function<void(u32)> Window; // sets MsgWndHideState
    u32 Expected;                    // ms from the wait's start to its end
};

// Runs the wait at %w with auto mode on; returns the ms until it ended.
u32 AutoClickMs(const AutoCase& c)
{
    FakeClock clock;
    ScriptStepper s;
    s.Add(".seen 0\n%w:\nStopInput\n@park:\nGOTO @park\n");
    s.Load();
    AutoVoiceWait = c.VoiceWait;
    AutoModeState.Delay = c.Delay;
    AutoModeState.VoiceExtra = c.Extra;
    AutoModeState.Running = 1;
    AutoModeState.State = kAutoStarted;
    MsgWndHideState = 2;
    AutoModeTiming timing;
    TimerStart(timing.Clock, 1);
    u32 w = s.Place(0, "w");
    u32 ms = 0;
    for (; ms < 20000; ms += kPassMs) {
        if (c.Window) c.Window(ms);
        s.Pass();
        if (s.Main().Pc != w) break;
        AutoModePass(timing, c.Voice ? c.Voice(ms) : false);
        clock.AdvanceMs(kPassMs);
    }
    AutoModeState.Running = 0;
    AutoModeState.State = kAutoOff;
    MsgWndHideState = 0;
    AutoVoiceWait = 1;
    return ms;
}

TEST(AutoMode, TheClickComesAfterTheDelayAndTheVoice)
{
    auto voiceUntil = [](u32 end) { return [end](u32 ms) { return ms < end; }; };
    const AutoCase cases[] = {
        {"the delay alone", 2000, 0, 0, nullptr, nullptr, 2000},
        {"a voice is not waited for without the voice wait", 2000, 500, 0, voiceUntil(5000), nullptr, 2000},
        {"a 5 s voice and 500 ms more", 2000, 500, 1, voiceUntil(5000), nullptr, 5500},
        {"a short voice: the delay", 2000, 500, 1, voiceUntil(1000), nullptr, 2000},
        {"no voice: the delay", 2000, 500, 1, nullptr, nullptr, 2000},
        {"hiding the window restarts the timing", 2000, 0, 0, nullptr,
         [](u32 ms) { MsgWndHideState = ms >= 1500 && ms < 2500 ? 1 : 2; }, 4500},
    };
    for (const AutoCase& c : cases) {
        u32 got = AutoClickMs(c);
        // Within two passes of the thread after the due time.
        EXPECT_GE(got, c.Expected) << c.Name;
        EXPECT_LE(got, c.Expected + 2 * kPassMs) << c.Name;
    }
}

TEST(AutoMode, AResetMidWaitIsNeverOverwritten)
{
    FakeClock clock;
    AutoModeState.Delay = 0;
    AutoVoiceWait = 0;
    AutoModeState.Running = 1;
    MainOpcode = 0x0A4E; // StopInput
    AutoModeTiming timing;
    TimerStart(timing.Clock, 1);
    // A reset by R or PAUSE (state 0) between the thread's passes stays 0.
    AutoModeState.State = kAutoOff;
    clock.AdvanceMs(50);
    AutoModePass(timing, false);
    EXPECT_EQ(AutoModeState.State.load(), kAutoOff);
    AutoModeState.State = kAutoStarted;
    AutoModePass(timing, false);
    EXPECT_EQ(AutoModeState.State.load(), kAutoTiming);
    clock.AdvanceMs(10);
    AutoModePass(timing, false);
    EXPECT_EQ(AutoModeState.State.load(), kAutoClicked);
    // Not at another command.
    AutoModeState.State = kAutoTiming;
    MainOpcode = 0x0A4A; // Wait
    clock.AdvanceMs(10);
    AutoModePass(timing, false);
    EXPECT_EQ(AutoModeState.State.load(), kAutoTiming);
    AutoModeState.Running = 0;
    AutoModeState.State = kAutoOff;
    AutoVoiceWait = 1;
    MainOpcode = 0;
}

} // namespace
