// The backend interface: one driver for a real SDL window, one for headless
// runs. Only the platform layer and the program's entry see it.
#pragma once
#include "plat_msgbox.h"
#include "plat_window.h"

struct PlatVideoDriver {
    const char* Name;
    bool (*Init)();
    bool (*CreateWindow)(const char* titleUtf8, i32 x, i32 y, i32 width, i32 height);
    void (*DestroyWindow)();
    void (*ShowWindow)(PlatShow how);
    void (*SetTitle)(const char* titleUtf8);
    // Main thread: moves device events into the platform's event queue.
    void (*PumpEvents)();
    // Main thread: blocks until a device event, a Wake or timeoutMs; null
    // means the platform's own queue wait (no device events to wait for).
    void (*WaitEvents)(u32 timeoutMs);
    // Any thread: ends a WaitEvents early.
    void (*Wake)();
    // Main thread: a real modal box.
    int (*MessageBox)(const char* textUtf8, const char* captionUtf8, PlatBoxKind kind, int defaultAnswer);
    void (*Shutdown)();
    // Main thread: puts text on the system clipboard; null keeps it in the
    // platform's memory only.
    void (*SetClipboard)(const char* textUtf8);
};

// Chooses the backend (before anything else of the platform is used).
void PlatUseDriver(const PlatVideoDriver* driver);
const PlatVideoDriver* PlatCurrentDriver();
const PlatVideoDriver* PlatHeadlessDriver();
// In the SDL backend library.
const PlatVideoDriver* PlatSdlDriver();
