// The auto-mode thread and its pass.
#include "auto_mode.h"

#include "../media/sound_manager.h"
#include "../base/config.h"
#include "../base/input.h"
#include "../base/threads.h"
#include "global_data.h"

AutoModeStateRec AutoModeState;
std::atomic<u8> AutoModeThreadActive{0};
std::atomic<u16> MainOpcode{0};

namespace {

constexpr u16 kOpR = 0x0E04, kOpPause = 0x0E06, kOpStopInput = 0x0A4E, kOpStopInputNotSkip = 0x0A4F;
constexpr u32 kAutoModePassMs = 10;

bool WindowShown()
{
    u8 hide = MsgWndHideState.load();
    return hide == 0 || hide == 2;
}

void AutoModeThread()
{
    {
        AutoModeTiming timing;
        TimerStart(timing.Clock, 1);
        // Ends on StopAutoMode, a new StartAutoMode or QuitThreads.
        while (AutoModeState.Running.load() && !QuitThreads.load()) {
            AutoModePass(timing, IsChannelPlaying(SysConfig.KoeChannelNo));
            WorkerSleep(kAutoModePassMs);
        }
        TimerStop(timing.Clock);
    }
    AutoModeState.State = kAutoOff;
    AutoModeState.Running = 0;
    // Last: whoever waits for the thread's end may go on.
    AutoModeThreadActive = 0;
    WakeScript();
}

} // namespace

bool AutoModeClicksAt(u16 op)
{
    return op == kOpR || op == kOpPause || op == kOpStopInput || op == kOpStopInputNotSkip;
}

void AutoModePass(AutoModeTiming& t, bool voicePlaying)
{
    AutoModeStateRec& a = AutoModeState;
    // A hidden window restarts the clock on each pass, so the full delay runs again once it is
    // shown.
    bool restart = !WindowShown();
    if (!restart) {
        u8 state = a.State.load();
        if (state == kAutoStarted) {
            // A failed exchange means another thread has changed the state since the load, and its
            // value stands.
            a.State.compare_exchange_strong(state, kAutoTiming);
            restart = true;
        } else if (state == kAutoTiming) {
            u32 now = TimerGetMs(t.Clock);
            bool due = now > a.Delay.load() && AutoModeClicksAt(MainOpcode.load());
            if (AutoVoiceWait.load()) {
                if (voicePlaying) t.VoiceHeardAt = now;
                // Widened to 64 bits so the sum cannot wrap. With the voice last heard at 3000 and
                // an extra of 500, the click is due from 3501, if Delay has passed too; with no
                // voice heard the extra counts from 0, the start of the wait.
                due = due && u64(now) > u64(t.VoiceHeardAt) + a.VoiceExtra.load();
            }
            // Only an exchange that succeeds wakes the script; in state 3 later passes signal no
            // second click until a new wait sets 1.
            if (due && a.State.compare_exchange_strong(state, kAutoClicked)) WakeScript();
        }
    }
    if (restart) {
        TimerSetMs(t.Clock, 0);
        t.VoiceHeardAt = 0;
    }
}

bool StartAutoModeThread()
{
    // Set before the start: set afterwards, it could overwrite the 0 of a thread that had already
    // ended.
    AutoModeThreadActive = 1;
    if (StartWorker("AutoModeThread", AutoModeThread, true)) return true;
    AutoModeThreadActive = 0;
    AutoModeState.Running = 0;
    AutoModeState.State = kAutoOff;
    return false;
}
