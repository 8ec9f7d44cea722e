// A game window in the test's own process on the headless backend: the
// window steps of start-up with the engine's window procedure, fitted to the
// game size and shown as the script's first SetDisplay does, the input
// defaults and the clocks on a fake clock. Input goes in as device events
// and is dispatched at once; the input thread's passes are made by the test.
#pragma once
#include <string>
#include <vector>

#include "platform/plat_window.h"
#include "tests/support/fake_clock.h"

struct PlatVideoDriver;

struct TestWindow {
    // The headless backend unless another driver is given (and initialised).
    explicit TestWindow(u32 gameW = 320, u32 gameH = 240, u8 directXMode = 1, const PlatVideoDriver* driver = nullptr);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Dispatches every pending message.
    void Pump();
    // Device input, then Pump. Keys by their SDL names; points in client
    // coordinates.
    void Key(const std::string& name, bool down);
    void Mouse(PlatEventKind kind, u8 button, i32 x, i32 y, u8 clicks = 1);
    void Click(u8 button, i32 x, i32 y); // press and release
    void Resize(i32 clientW, i32 clientH);
    // Makes input-thread passes.
    void Passes(int n);
    // The client point of a game point.
    Point Client(i32 gameX, i32 gameY);

    FakeClock Clock;
};

// Ends the worker threads a test started: QuitThreads, the timer queue and
// the joins; false when one of them did not end.
bool EndWorkerThreads();
