// The compositor: the screen. It owns the layer array, the CG buffer and
// mask tables, the screen-size pictures, the pending update rectangle, the
// four frame bytes and the record of the running whole-screen effect.
//
// Tables, layers and pictures are touched under RenderLock (the paint pass
// holds RenderLock and then PaintLock for a whole frame); the atomics below
// are polled by other threads without it.
//
// The effect and animation code also knows some fields by other names:
// ScreenEffectComposed = LayersComposedForEffect, ComposedRect = FrameDrawn,
// AniFrameDrawn = AnimFrameRequest, ScreenSize = ScreenW and ScreenH.
#pragma once
#include <atomic>
#include <memory>
#include <vector>

#include "../base/threads.h"
#include "../base/timer.h"
#include "cg_buffer.h"
#include "layer.h"

// The running whole-screen effect, written by its thread under RenderLock,
// read by the paint pass.
struct ScreenEffectRec {
    u8 Mode = 0; // 0 cut, 1 fade, 2 rule wipe, 3 rule wipe with colours, 4 zoom new, 5 zoom old
    Rect ZoomRect;
    Polled<u8> Alpha{255}; // progress; the threads test it without RenderLock
    i16 Color[kColourParams] = {0, 0, 0, 0, 0, 0, 100, 100, 100};
    u16 MskNo = 0;
    i32 MskX = 0, MskY = 0;
    u32 MskParm = 0;
    i16 ColorTarget[kColourParams] = {};
    u32 Threads = 0;
    Polled<u8> Gen;
    Polled<u8> ShakeGen;
};

// Whole-screen effect modes.
constexpr u8 kScreenCut = 0, kScreenFade = 1, kScreenRule = 2, kScreenRuleColour = 3, kScreenZoomNew = 4,
             kScreenZoomOld = 5;
// ScreenEffectOn: 1 a plain effect (the old screen restored every frame), 2
// the B form (each frame blends onto the last).
constexpr u8 kScreenEffectPlain = 1, kScreenEffectB = 2;

// The four frame bytes, one word so that a combined update never tears:
// FrameOpen (a drawing batch is open or a frame was requested), FrameTick
// (the frame clock requested the pending frame), FrameCommit (a paint is
// wanted; WaitFrameCommit waits for it to clear), FrameDirty (an effect or
// player changed something; the frame clock turns it into a request).
constexpr u32 kFrameOpen = 1u << 0, kFrameTick = 1u << 8, kFrameCommit = 1u << 16, kFrameDirty = 1u << 24;

struct Compositor {
    Compositor();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // The paint pass's working state for the frame being composed.
    u8 GroupComposed = 0;
    Rect FrameDrawn;   // union of what was drawn this frame
    Rect GroupNewArea; // the group's on-screen states drawn into the back buffer
    Rect GroupArea;    // the group composed in the work buffer
    u8 BlitStatus = 0;
    Rect PendingDirtyRect; // what to repaint since the last frame
    // The window asks for the whole screen without RenderLock; the paint
    // pass adds it to the update rectangle.
    std::atomic<u8> WholeScreenDirty{0};
    Rect PresentRect;      // presented while a blend runs
    u8 BlendPresent = 0;
    // Set after every composed frame that asks the window for a present; the
    // window procedure, the paint thread and the watcher take it with an
    // exchange.
    std::atomic<u8> FrameComposed{0};
    // Frames composed since set-up; the headless shot waits for the first.
    std::atomic<u32> FramesComposed{0};

    // The screen pictures: the composed screen the presenters show (read
    // under PaintLock), the work buffer, the zoom target, and the old screen
    // a whole-screen effect starts from. The first and third change roles in
    // the zoom of the old screen.
    CgBuffer* BackBufferCg = nullptr;
    CgBuffer* WorkCg = nullptr;
    CgBuffer* SpareScreenCg = nullptr;
    CgBuffer ScreenSnapshotCg;
    CgBuffer ScreenBuffers[3];
    u32 ScreenW = 0, ScreenH = 0;
    // Whole-screen shake offset in game pixels (the shake thread).
    std::atomic<i32> ScreenShakeOffset[2] = {};

    u32 LayerCount = 0, MskCount = 0, CgCount = 0;
    u32 TopLayer = 0; // highest layer shown or shown before; the paint pass walks 0..TopLayer
    std::atomic<u32> FrameBytes{0};
    std::atomic<u8> ScreenEffectOn{0};
    ScreenEffectRec ScreenEffect;
    Polled<u8> AllEFMode{1}; // DispWait reads it without RenderLock
    u8 LayersComposedForEffect = 0; // the layers are in the work buffer since the effect began
    std::atomic<u32> DispFrameMs{16};
    Timer PaintTimer; // ms since the last painted frame
    u8 DispDone = 0;
    // The script's DISPLock: committed frames are taken but not composed
    // while it is set; the first pass after it composes the frame owed.
    std::atomic<u8> DispLockFlag{0};
    std::atomic<u8> FrameOwed{0};
    // The window's own short pauses (size reset, presenter switch), nested;
    // the paint pass does nothing while one is open.
    std::atomic<u32> PaintPauseDepth{0};

    std::vector<CgSlot> CgTable;
    std::unique_ptr<ObjLayer[]> LayerArray;
    std::vector<MskSlot> MskTable;
    CgBuffer MsgWndCg[2]; // message-window text and name canvases

    // Background colour of empty screen areas, blue, green, red, and whether
    // the window's background is the back buffer as a pattern (UI thread and
    // the script's SetColorBG, under RenderLock).
    std::atomic<u32> BgColor{0};
    std::atomic<u8> BgBrushPattern{0};
    u32 ObjStockRanges[6] = {};

    u32 LastPaintMs = 0;
    std::atomic<u32> FrameTimeAvg{0};
    // The pending frame was asked for by an animation player (left out of
    // the timing statistics).
    std::atomic<u8> AnimFrameRequest{0};
    // The paint pass's running window of frame times.
    u32 TimingSum = 0, TimingCount = 0;
};

extern Compositor TheCompositor;

// Signalled by every change of the frame bytes, of DispLockFlag and of the
// window's paint pauses: the paint thread, the frame clock and
// WaitFrameCommit wait on it.
extern WorkerEvent FrameEvent;

inline u32 FrameBytesNow() { return TheCompositor.FrameBytes.load(); }
inline bool FrameFlag(u32 flag) { return (FrameBytesNow() & flag) != 0; }
// The background colour of empty screen areas (red, green, blue in; kept
// as blue, green, red) and the window's background: the colour, or the back
// buffer as a pattern behind child windows.
void SetBgColor(u8 r, u8 g, u8 b);
void SetWindowBgBrush(bool pattern);
void ClearDirtyRect();
// Sets and clears frame bytes in one step (set wins over clear).
void UpdateFrameBytes(u32 set, u32 clear);
// Replaces the four bytes when they hold expected; true when they did.
bool ReplaceFrameBytes(u32 expected, u32 desired);

// Sets up the screen for the game size and the tables from SysConfig (any
// earlier set-up is freed first) and runs one paint pass; false when
// something cannot be allocated.
bool CompositorSetup(u32 width, u32 height);
void CompositorFree();

// Unions a rectangle that meets the screen into the pending update
// rectangle, unclipped. Under RenderLock.
void AddDirtyRect(const Rect* r);
// Any thread, no lock: the next frame repaints the whole screen.
inline void MarkScreenDirty() { TheCompositor.WholeScreenDirty = 1; }
inline Rect ScreenRect() { return Rect{0, 0, i32(TheCompositor.ScreenW), i32(TheCompositor.ScreenH)}; }

// Stores the three layer ranges of the "All" layer commands when
// 0 <= a <= b < c <= d < e <= f < LayerCount; false otherwise.
bool SetObjStock(i32 a, i32 b, i32 c, i32 d, i32 e, i32 f);

// Waits until the paint pass has taken the pending frame (FrameCommit 0) or
// QuitThreads is set.
void WaitFrameCommit();
// Called on the thread that is about to wait in WaitFrameCommit, before it
// waits: the script side closes there what would hold RenderLock, which the
// paint pass needs (a backlog page).
void SetFrameWaitHook(void (*hook)());
// The next paint pass comes without waiting out the frame interval.
void ExpirePaintClock();
// The script's DISPLock.
void SetDispLock(bool on);
// The window's short paint pauses.
void PaintPauseBegin();
void PaintPauseEnd();

// BgColor's blue, green and red bytes.
inline void BgColorBytes(u8 out[3])
{
    u32 c = TheCompositor.BgColor.load();
    out[0] = static_cast<u8>(c);
    out[1] = static_cast<u8>(c >> 8);
    out[2] = static_cast<u8>(c >> 16);
}
