// Worker threads and the quit protocol. Every worker tests QuitThreads once
// per pass and leaves its loop when it is set; the counted ones are in
// ThreadCount while they run. On the final close the UI thread sets
// QuitThreads, waits for the count, then joins every thread the engine
// started before anything is freed (app/workers.h starts the workers and
// runs that close).
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "../platform/plat_types.h"

extern std::atomic<u8> QuitThreads;   // UI sets it once; every worker polls it
extern std::atomic<u32> ThreadCount;  // counted workers still running
extern std::atomic<u8> ExitStage;     // 0 none, 1 ended by the script, 3 forced
extern std::atomic<u8> AppAlive;      // cleared when a worker cannot be started
extern std::atomic<int> EngineExitStatus; // the program's exit status

// Starts a worker through the platform's registry; counted workers raise
// ThreadCount before they run and lower it as their last act.
bool StartWorker(const char* name, void (*body)(), bool counted);

// Sleeps up to ms, returning early once QuitThreads is set.
void WorkerSleep(u32 ms);

// Lets a worker with nothing to do wait for work instead of waking every
// period: WorkerWait returns when the event was signalled since the
// generation the worker last saw, when QuitThreads is set, or after
// timeoutMs (0: no bound).
struct WorkerEvent {
    std::mutex Lock;
    std::condition_variable Cv;
    u64 Generation = 0;
};
void WorkerSignal(WorkerEvent& event);
void WorkerWait(WorkerEvent& event, u64& seen, u32 timeoutMs);
// The event's generation now: a wait from it returns on any signal given
// after this call.
u64 WorkerGeneration(WorkerEvent& event);

// The script threads' wake event. Every writer of something a waiting
// command reads (input, hover, effect and sound ends, auto mode, window
// requests, process hand-overs) signals it, so that an idle script thread
// can sleep until something changed. Never destroyed: the sound manager's
// global objects may still signal it while the program ends.
extern WorkerEvent& ScriptWake;
void WakeScript();

// The animation players' wake event. A frame-sequence player sleeps until
// its entry on screen is due; every writer of what its pass reads outside
// its own thread signals this: each script pass (show flags, frame tables,
// play modes, pictures, clocks), a player's start (the state's player
// generation), the paint (ShownBefore, a transition's end moving the second
// state), a screen transition's start and end (ScreenEffectRunning), a
// game-speed change. QuitThreads reaches it like every registered event.
extern WorkerEvent& AniPlayWake;
void WakeAniPlayers();

// The button hover thread's wake event. The thread sleeps on it while no
// button is active and while nothing it reads moves; every value its pass
// reads from other threads is a HoverInput (base/hover_input.h), whose
// stores that change it signal this, and the window procedure signals it
// for an arrow key's press. QuitThreads reaches it like every registered
// event.
extern WorkerEvent& HoverWake;
void WakeHoverThread();

// Waits until done() holds, tested again at every signal of the event (the
// writer of what done() reads signals it after the write); boundMs (0: none)
// bounds the whole wait. Returns done(). QuitThreads wakes it too: done()
// decides whether that ends the wait.
bool WorkerAwait(WorkerEvent& event, bool (*done)(), u32 boundMs);

// The loop of a worker whose passes have nothing to do yet: it waits for
// QuitThreads without waking every period.
void WorkerIdleLoop();

// Sets QuitThreads and wakes every worker that sleeps.
void SetQuitThreads();
