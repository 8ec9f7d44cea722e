// The main window's geometry as Windows keeps it (style, outer rectangle,
// show state and placement), the messages a change sends, and the display:
// the desktop, the monitor, its work area and the full-screen mode. The
// headless backend's virtual display lives here too.
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include "plat_clock.h"
#include "plat_display.h"
#include "plat_thread.h"
#include "plat_driver.h"
#include "plat_window.h"

namespace {

// Frame metrics of the window styles, as the system draws them.
constexpr i32 kCaptionHeight = 23;
constexpr i32 kFixedBorder = 3;
constexpr i32 kSizingBorder = 8;
// A minimised window's rectangle.
constexpr i32 kIconicPos = -32000, kIconicW = 160, kIconicH = 28;
constexpr u32 kDisplayBitsPerPixel = 24;

struct Geom {
    u32 Style = 0;
    Rect Outer;
    u32 ShowCmd = SW_SHOWNORMAL;
    Rect Normal;
    bool Visible = false;
    bool Topmost = false;
    bool RestoreMaximized = false; // minimised from maximised: a restore maximises again
};

std::mutex g_GeomLock; // the main thread writes, any thread reads
Geom g_Geom;
bool g_SizeNoticePending = false; // main thread: WM_SIZE due after WM_WINDOWPOSCHANGED
bool g_Dragging = false; // main thread: the player drags the frame
Rect g_DragFrom;         // main thread: the window's rectangle before the drag
// Main thread: the window system has minimised, maximised or restored the
// window and its system command is on its way; until it is handled the
// window system's own moves and sizes of that state are not the player's.
bool g_SystemShowPending = false;
u32 g_SystemShow = SW_SHOWNORMAL;
// Main thread: the client size the window system gave while its state change
// was pending (0 x 0: none); the changed window takes it, since the
// platform's own guess of a maximised frame is not the window system's.
i32 g_PendingDeviceW = 0, g_PendingDeviceH = 0;
// Main thread: the client size the window system keeps the maximised window
// at (0 x 0: not told), and the style it was told for; a placement of the
// maximised window in that style keeps it. A maximised window of another
// style (full screen over the monitor) has no frame of the window system's.
i32 g_MaxDeviceW = 0, g_MaxDeviceH = 0;
u32 g_MaxDeviceStyle = 0;

struct VirtualDisplay {
    PlatDisplayModeSize Desktop{1920, 1080};
    Rect WorkArea{0, 0, 1920, 1040};
    std::vector<PlatDisplayModeSize> Modes{{640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 768},
                                           {1280, 800},  {1280, 1024}, {1366, 768},  {1600, 900},  {1920, 1080}};
};
std::mutex g_DisplayLock;
VirtualDisplay g_Virtual;
PlatDisplayModeSize g_Mode; // the changed mode (0 x 0: none)

const PlatVideoDriver* Drv() { return PlatCurrentDriver(); }

i32 W(const Rect& r) { return r.right - r.left; }
i32 H(const Rect& r) { return r.bottom - r.top; }

Geom Snapshot()
{
    std::lock_guard<std::mutex> lock(g_GeomLock);
    return g_Geom;
}

Rect ClientScreenRect(const Geom& g)
{
    if (g.ShowCmd == SW_SHOWMINIMIZED) return Rect{g.Outer.left, g.Outer.top, g.Outer.left, g.Outer.top};
    Rect in = PlatFrameInsets(g.Style);
    Rect c{g.Outer.left + in.left, g.Outer.top + in.top, g.Outer.right - in.right, g.Outer.bottom - in.bottom};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

Rect DesktopRect()
{
    PlatAssertWindowThread("the monitor's rectangle");
    if (Drv() && Drv()->MonitorRect) return Drv()->MonitorRect();
    std::lock_guard<std::mutex> lock(g_DisplayLock);
    return Rect{0, 0, g_Virtual.Desktop.Width, g_Virtual.Desktop.Height};
}

Rect DesktopWorkArea()
{
    PlatAssertWindowThread("the work area");
    if (Drv() && Drv()->WorkArea) return Drv()->WorkArea();
    std::lock_guard<std::mutex> lock(g_DisplayLock);
    return g_Virtual.WorkArea;
}

bool CoversMonitor(const Geom& g)
{
    if (g.Style & WS_CAPTION) return false;
    Rect m = PlatGetMonitorRect();
    return g.ShowCmd == SW_SHOWMAXIMIZED ||
           (g.Outer.left <= m.left && g.Outer.top <= m.top && g.Outer.right >= m.right && g.Outer.bottom >= m.bottom);
}

// The device follows the window's state on the main thread, which owns it;
// a change made on another thread (a box's show) is applied there, from the
// state as it is then, so that a stale state never reaches the device.
void Apply()
{
    if (PlatMainWindowExists() && !PlatOnMainThread()) {
        PlatPostApplyWindow();
        return;
    }
    bool device = PlatMainWindowExists() && Drv() && Drv()->ApplyWindow;
    if (device) Drv()->ApplyWindow(PlatCurrentWindowState());
}

// A change of the window asked for on another thread is made on the main
// thread, which owns the window and sends the procedure its messages; the
// caller waits for it. True when the change was made there.
bool ChangedOnMainThread(const std::function<void()>& change)
{
    if (!PlatMainWindowExists() || PlatOnMainThread()) return false;
    PlatRunOnMainThread(change);
    return true;
}

uintptr_t SizeKind(u32 showCmd)
{
    if (showCmd == SW_SHOWMINIMIZED) return SIZE_MINIMIZED;
    if (showCmd == SW_SHOWMAXIMIZED) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

intptr_t Send(u32 message, uintptr_t w, intptr_t l)
{
    PlatWndProc proc = PlatMainProc();
    return proc ? proc(message, w, l) : PlatDefWindowProc(message, w, l);
}

void FollowPendingDeviceSize();

// One change of the window, with the messages Windows sends for it: the
// procedure sees the change pending and may alter it, then sees it made; the
// default processing of the second message sends WM_SIZE. A change the
// window system has made (device: the rectangle it has the window at) goes
// back to the device only when the procedure altered it: the device has it,
// and a stale copy sent back would undo a later change of the window
// system's, or place the window by a frame that is no longer its own.
void ChangeWindow(Rect outer, u32 showCmd, u32 flags, bool sizeNotice, const Rect* device = nullptr)
{
    Geom before = Snapshot();
    PlatWindowPos wp{outer.left, outer.top, W(outer), H(outer), flags};
    {
        // The placement shows the new state while the change is pending.
        std::lock_guard<std::mutex> lock(g_GeomLock);
        g_Geom.ShowCmd = showCmd;
    }
    if (PlatMainProc()) Send(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&wp));
    {
        std::lock_guard<std::mutex> lock(g_GeomLock);
        if (!(wp.Flags & SWP_NOMOVE)) {
            i32 w = W(g_Geom.Outer), h = H(g_Geom.Outer);
            g_Geom.Outer = Rect{wp.x, wp.y, wp.x + w, wp.y + h};
        }
        if (!(wp.Flags & SWP_NOSIZE)) {
            g_Geom.Outer.right = g_Geom.Outer.left + std::max(0, wp.cx);
            g_Geom.Outer.bottom = g_Geom.Outer.top + std::max(0, wp.cy);
        }
        if (wp.Flags & SWP_SHOWWINDOW) g_Geom.Visible = true;
        g_Geom.ShowCmd = showCmd;
        if (showCmd != SW_SHOWMAXIMIZED || g_Geom.Style != g_MaxDeviceStyle) {
            g_MaxDeviceW = g_MaxDeviceH = 0;
        } else if (g_MaxDeviceW > 0 && g_MaxDeviceH > 0) {
            Rect in = PlatFrameInsets(g_Geom.Style);
            g_Geom.Outer.right = g_Geom.Outer.left + g_MaxDeviceW + in.left + in.right;
            g_Geom.Outer.bottom = g_Geom.Outer.top + g_MaxDeviceH + in.top + in.bottom;
        }
        if (showCmd == SW_SHOWNORMAL) g_Geom.Normal = g_Geom.Outer;
    }
    bool systemShowDone = g_SystemShowPending && g_SystemShow == showCmd;
    if (g_SystemShow == showCmd) g_SystemShowPending = false;
    Geom after = Snapshot();
    Rect cb = ClientScreenRect(before), ca = ClientScreenRect(after);
    g_SizeNoticePending = sizeNotice || (wp.Flags & SWP_FRAMECHANGED) || W(cb) != W(ca) || H(cb) != H(ca) ||
                          before.ShowCmd != after.ShowCmd;
    bool deviceHasIt = device && device->left == after.Outer.left && device->top == after.Outer.top &&
                       device->right == after.Outer.right && device->bottom == after.Outer.bottom;
    if (!deviceHasIt) Apply();
    if (PlatMainProc()) Send(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<intptr_t>(&wp));
    else PlatGeomDefPosChanged();
    if (systemShowDone) FollowPendingDeviceSize();
}

// The window where the window system has put it, while it is still moving
// it (the player's drag) or keeps it maximised: nothing goes back to the
// device, and only the new client size is told.
void FollowDevice(Rect outer)
{
    Geom before = Snapshot();
    {
        std::lock_guard<std::mutex> lock(g_GeomLock);
        g_Geom.Outer = outer;
        if (g_Geom.ShowCmd == SW_SHOWMAXIMIZED) {
            Rect c = ClientScreenRect(g_Geom);
            g_MaxDeviceW = W(c);
            g_MaxDeviceH = H(c);
            g_MaxDeviceStyle = g_Geom.Style;
        }
    }
    Geom after = Snapshot();
    Rect cb = ClientScreenRect(before), ca = ClientScreenRect(after);
    if (W(cb) != W(ca) || H(cb) != H(ca)) Send(WM_SIZE, SizeKind(after.ShowCmd), MakeLParam(W(ca), H(ca)));
}

// The size the window system gave while its change was pending, now that the
// change is made: a maximised window's size as it is, a restored window's as
// any size the window system sets.
void FollowPendingDeviceSize()
{
    i32 w = g_PendingDeviceW, h = g_PendingDeviceH;
    g_PendingDeviceW = g_PendingDeviceH = 0;
    Geom g = Snapshot();
    if (w <= 0 || h <= 0) return;
    if (g.ShowCmd == SW_SHOWNORMAL) {
        PlatGeomUserResize(w, h, false);
        return;
    }
    if (g.ShowCmd != SW_SHOWMAXIMIZED) return;
    Rect in = PlatFrameInsets(g.Style);
    FollowDevice(Rect{g.Outer.left, g.Outer.top, g.Outer.left + w + in.left + in.right,
                      g.Outer.top + h + in.top + in.bottom});
}

Rect MaximizedRect(u32 style)
{
    if (!(style & WS_CAPTION)) return PlatGetMonitorRect();
    // The frame lies outside the work area; the caption stays inside.
    Rect in = PlatFrameInsets(style);
    Rect w = PlatGetWorkArea();
    return Rect{w.left - in.left, w.top - in.left, w.right + in.right, w.bottom + in.bottom};
}

} // namespace

void PlatGeomApplyNow() { Apply(); }

Rect PlatFrameInsets(u32 style)
{
    if (!(style & WS_CAPTION)) return Rect{};
    i32 b = (style & WS_THICKFRAME) ? kSizingBorder : kFixedBorder;
    return Rect{b, b + kCaptionHeight, b, b};
}

Rect PlatAdjustWindowRect(Rect client, u32 style)
{
    Rect in = PlatFrameInsets(style);
    return Rect{client.left - in.left, client.top - in.top, client.right + in.right, client.bottom + in.bottom};
}

void PlatGeomCreate(u32 style, Rect outer)
{
    g_Dragging = false;
    g_SystemShowPending = false;
    g_PendingDeviceW = g_PendingDeviceH = 0;
    g_MaxDeviceW = g_MaxDeviceH = 0;
    g_MaxDeviceStyle = 0;
    std::lock_guard<std::mutex> lock(g_GeomLock);
    g_Geom = Geom{};
    g_Geom.Style = style;
    g_Geom.Outer = outer;
    g_Geom.Normal = outer;
}

PlatWindowState PlatCurrentWindowState()
{
    Geom g = Snapshot();
    PlatWindowState s;
    s.Visible = g.Visible;
    s.ShowCmd = g.ShowCmd;
    s.Style = g.Style;
    s.Client = ClientScreenRect(g);
    s.Topmost = g.Topmost;
    s.CoversMonitor = CoversMonitor(g);
    std::lock_guard<std::mutex> lock(g_DisplayLock);
    s.Mode = g_Mode;
    return s;
}

PlatPresentFrame PlatCurrentPresentFrame()
{
    PlatWindowState s = PlatCurrentWindowState();
    PlatPresentFrame f;
    if (s.Mode.Width > 0) {
        // The device window covers the desktop and shows the mode's screen.
        Rect m = PlatGetMonitorRect();
        f.Client = Rect{s.Client.left - m.left, s.Client.top - m.top, s.Client.right - m.left, s.Client.bottom - m.top};
        f.ScreenW = s.Mode.Width;
        f.ScreenH = s.Mode.Height;
    } else {
        f.Client = Rect{0, 0, W(s.Client), H(s.Client)};
    }
    return f;
}

bool PlatMainWindowVisible() { return PlatMainWindowExists() && Snapshot().Visible; }
bool PlatMainWindowMinimized() { return PlatMainWindowExists() && Snapshot().ShowCmd == SW_SHOWMINIMIZED; }

void PlatShowMainWindow(PlatShow how)
{
    if (!PlatMainWindowExists()) return;
    // Showing and hiding only mark the state (the device follows on the main
    // thread); every other change sends messages.
    if (how != PlatShow::Show && how != PlatShow::Hide && ChangedOnMainThread([how] { PlatShowMainWindow(how); }))
        return;
    Geom g = Snapshot();
    switch (how) {
    case PlatShow::Hide:
    case PlatShow::Show: {
        {
            std::lock_guard<std::mutex> lock(g_GeomLock);
            g_Geom.Visible = how == PlatShow::Show;
        }
        Apply();
        return;
    }
    case PlatShow::Minimize:
        if (g.ShowCmd == SW_SHOWMINIMIZED) break;
        {
            std::lock_guard<std::mutex> lock(g_GeomLock);
            g_Geom.RestoreMaximized = g.ShowCmd == SW_SHOWMAXIMIZED;
        }
        ChangeWindow(Rect{kIconicPos, kIconicPos, kIconicPos + kIconicW, kIconicPos + kIconicH}, SW_SHOWMINIMIZED,
                     SWP_NOZORDER | SWP_SHOWWINDOW, true);
        break;
    case PlatShow::Maximize:
        if (g.ShowCmd == SW_SHOWMAXIMIZED) {
            PlatShowMainWindow(PlatShow::Show);
            break;
        }
        ChangeWindow(MaximizedRect(g.Style), SW_SHOWMAXIMIZED, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED, true);
        break;
    case PlatShow::ShowNormal:
    case PlatShow::Restore:
        if (how == PlatShow::Restore && g.ShowCmd == SW_SHOWMINIMIZED && g.RestoreMaximized) {
            // Back to the maximised window it was (the stretched screen is one).
            ChangeWindow(MaximizedRect(g.Style), SW_SHOWMAXIMIZED, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED,
                         true);
            break;
        }
        if (g.ShowCmd == SW_SHOWNORMAL) {
            PlatShowMainWindow(PlatShow::Show);
            break;
        }
        ChangeWindow(g.Normal, SW_SHOWNORMAL, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED, true);
        break;
    }
}

u32 PlatGetWindowStyle() { return Snapshot().Style; }

void PlatSetWindowStyle(u32 style)
{
    std::lock_guard<std::mutex> lock(g_GeomLock);
    g_Geom.Style = style;
}

Rect PlatGetWindowRect() { return Snapshot().Outer; }

Rect PlatGetClientRect()
{
    Rect c = ClientScreenRect(Snapshot());
    return Rect{0, 0, W(c), H(c)};
}

Point PlatClientOrigin()
{
    Rect c = ClientScreenRect(Snapshot());
    return Point{c.left, c.top};
}

void PlatClientSize(i32* width, i32* height)
{
    Rect c = PlatGetClientRect();
    *width = c.right;
    *height = c.bottom;
}

void PlatSetWindowPos(i32 x, i32 y, i32 cx, i32 cy, u32 flags)
{
    if (ChangedOnMainThread([=] { PlatSetWindowPos(x, y, cx, cy, flags); })) return;
    ChangeWindow(Rect{x, y, x + cx, y + cy}, Snapshot().ShowCmd, flags, false);
}

PlatPlacement PlatGetWindowPlacement()
{
    Geom g = Snapshot();
    return PlatPlacement{g.ShowCmd, g.Normal};
}

void PlatSetWindowPlacement(const PlatPlacement& p)
{
    if (ChangedOnMainThread([p] { PlatSetWindowPlacement(p); })) return;
    Geom g = Snapshot();
    {
        std::lock_guard<std::mutex> lock(g_GeomLock);
        g_Geom.Normal = p.Normal;
    }
    if (p.ShowCmd == SW_SHOWMAXIMIZED) {
        ChangeWindow(MaximizedRect(g.Style), SW_SHOWMAXIMIZED, SWP_NOZORDER, g.ShowCmd != SW_SHOWMAXIMIZED);
    } else if (p.ShowCmd == SW_SHOWMINIMIZED) {
        PlatShowMainWindow(PlatShow::Minimize);
    } else {
        ChangeWindow(p.Normal, SW_SHOWNORMAL, SWP_NOZORDER, g.ShowCmd != SW_SHOWNORMAL);
    }
}

void PlatSetTopmost(bool topmost)
{
    {
        std::lock_guard<std::mutex> lock(g_GeomLock);
        if (g_Geom.Topmost == topmost) return;
        g_Geom.Topmost = topmost;
    }
    Apply();
}


void PlatGeomDefPosChanged()
{
    if (!g_SizeNoticePending) return;
    g_SizeNoticePending = false;
    Geom g = Snapshot();
    Rect c = ClientScreenRect(g);
    Send(WM_SIZE, SizeKind(g.ShowCmd), MakeLParam(W(c), H(c)));
}

void PlatGeomUserResize(i32 clientW, i32 clientH, bool dragging)
{
    Geom g = Snapshot();
    Rect c = ClientScreenRect(g);
    Rect in = PlatFrameInsets(g.Style);
    Rect proposed{g.Outer.left, g.Outer.top, g.Outer.left + clientW + in.left + in.right,
                  g.Outer.top + clientH + in.top + in.bottom};
    bool sameSize = W(c) == clientW && H(c) == clientH;
    if (g_SystemShowPending) {
        // The size of the state the window system has changed to: told once
        // that change is made (a restored window's size told to the still
        // maximised window would be taken as its maximised size).
        g_PendingDeviceW = clientW;
        g_PendingDeviceH = clientH;
        return;
    }
    if (g.ShowCmd == SW_SHOWMAXIMIZED) {
        // The window system sizes a maximised window.
        if (!sameSize) FollowDevice(proposed);
        return;
    }
    if (g.ShowCmd != SW_SHOWNORMAL) return;
    if (dragging) {
        // The sizing rules run once, when the player lets go.
        if (!g_Dragging) g_DragFrom = g.Outer;
        g_Dragging = true;
        if (!sameSize) FollowDevice(proposed);
        return;
    }
    bool dragged = g_Dragging;
    g_Dragging = false;
    // A drag is measured from where it began.
    Rect from = dragged ? g_DragFrom : g.Outer;
    i32 fromW = W(from) - in.left - in.right, fromH = H(from) - in.top - in.bottom;
    if (sameSize && fromW == clientW && fromH == clientH) return;
    // The sizing rules are the player's drag's. Any other size the window
    // system reports (another program's, a tiling manager's, whenever it
    // comes) is the window's size as it is.
    Rect device = proposed;
    if (dragged) {
        uintptr_t edge = WMSZ_BOTTOMRIGHT;
        if (fromW == clientW) edge = WMSZ_BOTTOM;
        else if (fromH == clientH) edge = WMSZ_RIGHT;
        Send(WM_SIZING, edge, reinterpret_cast<intptr_t>(&proposed));
    }
    ChangeWindow(proposed, SW_SHOWNORMAL, SWP_NOZORDER, false, &device);
}

void PlatGeomUserMoved(i32 clientX, i32 clientY)
{
    Geom g = Snapshot();
    Rect c = ClientScreenRect(g);
    if (g_SystemShowPending && g_SystemShow != SW_SHOWNORMAL) return;
    if (g.ShowCmd != SW_SHOWNORMAL || (c.left == clientX && c.top == clientY)) return;
    i32 dx = clientX - c.left, dy = clientY - c.top;
    Rect moved{g.Outer.left + dx, g.Outer.top + dy, g.Outer.right + dx, g.Outer.bottom + dy};
    if (g_Dragging) {
        // A drag of the left or top edge moves the window too.
        FollowDevice(moved);
        return;
    }
    ChangeWindow(moved, SW_SHOWNORMAL, SWP_NOSIZE | SWP_NOZORDER, false, &moved);
}

void PlatGeomSystemShow(u32 showCmd)
{
    if (Snapshot().ShowCmd == showCmd) {
        g_SystemShowPending = false;
        return;
    }
    g_SystemShowPending = true;
    g_SystemShow = showCmd;
    g_PendingDeviceW = g_PendingDeviceH = 0;
    u32 sc = showCmd == SW_SHOWMINIMIZED ? SC_MINIMIZE : showCmd == SW_SHOWMAXIMIZED ? SC_MAXIMIZE : SC_RESTORE;
    PlatPostMessage(WM_SYSCOMMAND, sc, 0);
}

void PlatGeomDisplayChanged()
{
    Rect m = PlatGetMonitorRect();
    PlatPostMessage(WM_DISPLAYCHANGE, kDisplayBitsPerPixel, MakeLParam(W(m), H(m)));
}

PlatDisplayModeSize PlatGetDesktopMode()
{
    PlatAssertWindowThread("the desktop's mode");
    if (Drv() && Drv()->DesktopMode) return Drv()->DesktopMode();
    std::lock_guard<std::mutex> lock(g_DisplayLock);
    return g_Virtual.Desktop;
}

std::vector<PlatDisplayModeSize> PlatGetDisplayModes()
{
    PlatAssertWindowThread("the display modes");
    if (Drv() && Drv()->DisplayModes) return Drv()->DisplayModes();
    std::lock_guard<std::mutex> lock(g_DisplayLock);
    return g_Virtual.Modes;
}

Rect PlatGetMonitorRect()
{
    Rect d = DesktopRect();
    std::lock_guard<std::mutex> lock(g_DisplayLock);
    if (g_Mode.Width > 0) return Rect{d.left, d.top, d.left + g_Mode.Width, d.top + g_Mode.Height};
    return d;
}

Rect PlatGetWorkArea()
{
    Rect d = DesktopRect();
    Rect w = DesktopWorkArea();
    Rect m = PlatGetMonitorRect();
    // The task bar keeps its edges in a changed mode.
    return Rect{m.left + (w.left - d.left), m.top + (w.top - d.top), m.right - (d.right - w.right),
                m.bottom - (d.bottom - w.bottom)};
}

bool PlatChangeDisplayMode(i32 width, i32 height)
{
    if (width <= 0 || height <= 0) return false;
    bool changed = false;
    if (ChangedOnMainThread([&] { changed = PlatChangeDisplayMode(width, height); })) return changed;
    if (!(Drv() && Drv()->DesktopMode)) {
        // The virtual display offers only its modes.
        std::lock_guard<std::mutex> lock(g_DisplayLock);
        bool offered = false;
        for (const PlatDisplayModeSize& m : g_Virtual.Modes)
            offered = offered || (m.Width == width && m.Height == height);
        if (!offered) return false;
    }
    {
        std::lock_guard<std::mutex> lock(g_DisplayLock);
        g_Mode = PlatDisplayModeSize{width, height};
    }
    Apply();
    PlatGeomDisplayChanged();
    return true;
}

void PlatRestoreDisplayMode()
{
    if (ChangedOnMainThread(PlatRestoreDisplayMode)) return;
    {
        std::lock_guard<std::mutex> lock(g_DisplayLock);
        if (g_Mode.Width == 0) return;
        g_Mode = PlatDisplayModeSize{};
    }
    Apply();
    PlatGeomDisplayChanged();
}

bool PlatDisplayModeChanged()
{
    std::lock_guard<std::mutex> lock(g_DisplayLock);
    return g_Mode.Width > 0;
}

void PlatHeadlessSetDisplay(i32 width, i32 height, Rect workArea, const std::vector<PlatDisplayModeSize>& modes)
{
    bool changed;
    {
        std::lock_guard<std::mutex> lock(g_DisplayLock);
        changed = g_Virtual.Desktop.Width != width || g_Virtual.Desktop.Height != height;
        g_Virtual.Desktop = PlatDisplayModeSize{width, height};
        g_Virtual.WorkArea = workArea;
        if (!modes.empty()) g_Virtual.Modes = modes;
    }
    if (changed && PlatMainWindowExists()) PlatGeomDisplayChanged();
}
