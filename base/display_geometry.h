// The display-mode record and the window geometry that other threads read:
// the game size and the full-screen state (the DisplayMode object), the
// letterbox of the game screen in the client area, the conversions between
// game and client coordinates, and the work area. The window procedure
// measures and switches them; the input pass, the presenters, the script's
// mouse commands and the debug windows read them.
#pragma once
#include <atomic>
#include <mutex>

#include "../platform/plat_types.h"

// A rectangle as left, top, width and height.
struct LtwhRect {
    i32 Left = 0, Top = 0, Width = 0, Height = 0;
};

// A record written on the UI thread and read on others, taken whole.
template <class T> struct Guarded {
    T Load() const
    {
        std::lock_guard<std::mutex> lock(Lock);
        return Value;
    }
    void Store(const T& v)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Value = v;
    }
    mutable std::mutex Lock;
    T Value{};
};

struct DisplayModeRec {
    DisplayModeRec() = default;
    ~DisplayModeRec(); // puts a changed display mode back
    DisplayModeRec(const DisplayModeRec&) = delete;
    DisplayModeRec& operator=(const DisplayModeRec&) = delete;

    u32 GameW = 0, GameH = 0;
    // 2 never switched, 1 the display mode was changed to full screen, 0 windowed.
    std::atomic<u8> FullScreenState{2};
    std::atomic<u32> FullScreenStyle{0x82080000};
    std::atomic<u32> WindowedStyle{0};
    // 1: full screen takes a standard resolution; 0: the game size. Kept in
    // the global data file.
    std::atomic<u8> StdSizeFullScreen{1};
};
extern DisplayModeRec DisplayMode;

extern Guarded<LtwhRect> GameRect;  // the game screen's letterbox in the client (UI thread)

// Puts back a display mode changed for full screen.
void DisplayModeRestore();

// Game to client and back through a letterbox. An empty letterbox (a
// minimised window) gives 32767 for every point.
Point ScalePointToRect(const LtwhRect& r, u32 gameW, u32 gameH, Point p);
Rect ScaleRectToRect(const LtwhRect& r, u32 gameW, u32 gameH, const Rect& rect);
Point UnscalePointFromRect(const LtwhRect& r, u32 gameW, u32 gameH, Point p);
// Through the current GameRect and game size; any thread.
Point GameToClient(Point p);
Point ClientToGame(Point p);

// The work area of the window's monitor as left, top, width, height, and
// where its task bar sits: 4 bottom, 3 right, 2 top, 1 left, 0 none.
u32 GetWorkArea(LtwhRect* out);
