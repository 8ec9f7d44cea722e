// Display modes and window geometry: the DisplayMode object (window styles,
// the full-screen display mode and its resolution), the letterbox rectangle
// of the game screen in the client area and the conversions between game and
// client coordinates, the work area, the stretched screen, the window-size
// reset, and the compositor's background colour and brush.
#pragma once
#include <atomic>
#include <mutex>

#include "../platform/plat_display.h"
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

// The standard full-screen resolutions, in groups by aspect (each group
// starts with a 0 x 0 entry); the codes only name the group.
struct ResolutionEntry {
    u32 Aspect, Long, Short;
};
constexpr size_t kResolutionCount = 39;
extern const ResolutionEntry kResolutionTable[kResolutionCount];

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

extern Guarded<Rect> ClientRect;    // the client rectangle as last measured (UI thread)
extern Guarded<LtwhRect> GameRect;  // the game screen's letterbox in the client (UI thread)
extern std::atomic<u32> WindowStyle; // the windowed style in use

void DisplayModeSetWindow(u32 gameW, u32 gameH, u32 windowedStyle, u32 fullScreenStyle);
void DisplayModeUpdateStyles(u32 windowedStyle, u32 fullScreenStyle);
void DisplayModeRestore();

// The full-screen size for a game on a screen of that size (long and short
// sides are found in the table whatever the screen's orientation).
void PickFullScreenSizeFor(u32 screenW, u32 screenH, u32 gameW, u32 gameH, u32* w, u32* h);
// The same for the desktop mode as configured.
void PickFullScreenSize(u32 gameW, u32 gameH, u32* w, u32* h);
void SetFullScreen(bool on);
void SetFullScreenKeepSize(bool on);

// The letterbox of a game screen in a client rectangle: accelerated it
// scales up and down, software never above 1:1. True when the bars are above
// and below.
bool CalcLetterboxRectFor(bool accelerated, u32 gameW, u32 gameH, const Rect& client, LtwhRect* out);
// The same for the presenter in use and the game size.
bool CalcLetterboxRect(const Rect& client, LtwhRect* out);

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

// Measures ClientRect and GameRect again (UI thread).
void MeasureClientAndGameRect();
// Places the window at the outer size for a client of the game size in the
// windowed style, limited to the work area and centred in it; then, when the
// letterbox in it is offset, shrinks it to the letterbox, centred again.
// Measures ClientRect and GameRect (UI thread).
void FitWindowToGame();

// The accelerated presenter's stretched screen: full screen without a
// display-mode change. Acts only when the stretch flag differs from on. (The
// show-first order of the design follows tablet mode, which is never on.)
void SetStretchScreen(bool on);

// The compositor's background colour (red, green, blue in; kept as blue,
// green, red) and the window's background: the colour, or the back buffer
// as a pattern behind child windows.
void SetBgColor(u8 r, u8 g, u8 b);
void SetWindowBgBrush(bool pattern);
void ClearDirtyRect();
