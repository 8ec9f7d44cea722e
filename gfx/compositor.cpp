// The compositor record: set-up and release, the pending update rectangle,
// the frame bytes and the waits on them, the layer ranges, the locks on
// painting.
#include "compositor.h"

#include <new>

#include "../base/alloc.h"
#include "../base/config.h"
#include "blit_clip.h"
#include "paint.h"

// Its destructor frees the tables under RenderLock, which is never destroyed
// (base/locks.cpp); its PaintTimer stops a queue timer of the platform's
// queue, which is never destroyed either.
Compositor TheCompositor;
WorkerEvent FrameEvent;

namespace {

// WaitFrameCommit's bound on one wait: every writer of the frame bytes
// signals FrameEvent, so this only bounds a lost wake-up.
constexpr u32 kFrameWaitBoundMs = 50;
constexpr u32 kPaintClockExpiredMs = 1000;

// Frees everything the compositor holds; RenderLock held.
void FreeLocked()
{
    Compositor& c = TheCompositor;
    // The halves are reset while the array and LayerCount still stand; the count is zeroed further
    // down. Set-up calls this after a partial failure too, so the array may be null.
    if (c.LayerArray)
        for (u32 i = 0; i < c.LayerCount; ++i)
            for (ObjHalf& h : c.LayerArray[i].Half) ObjLayerHalfReset(&h);
    c.LayerArray.reset();
    for (CgSlot& s : c.CgTable) ReleaseCgBuffer(&s.Cg);
    c.CgTable.clear();
    for (MskSlot& s : c.MskTable) ReleaseMsk(&s.Msk);
    c.MskTable.clear();
    for (CgBuffer& b : c.ScreenBuffers) ReleaseCgBuffer(&b);
    ReleaseCgBuffer(&c.ScreenSnapshotCg);
    for (CgBuffer& b : c.MsgWndCg) ReleaseCgBuffer(&b);
    // These point into ScreenBuffers, whose pictures were released above, so they are only
    // cleared.
    c.BackBufferCg = c.WorkCg = c.SpareScreenCg = nullptr;
    c.LayerCount = c.MskCount = c.CgCount = 0;
    c.TopLayer = 0;
    c.PendingDirtyRect = c.PresentRect = c.FrameDrawn = c.GroupArea = c.GroupNewArea = Rect();
    c.ScreenW = c.ScreenH = 0;
}

bool AllocLayers(u32 count)
{
    Compositor& c = TheCompositor;
    // Dividing the limit avoids a count * size product that could overflow.
    if (count > kMaxTableBytes / sizeof(ObjLayer)) return false;
    // A count of 0 still allocates one layer, so a null pointer can only mean failure.
    c.LayerArray.reset(new (std::nothrow) ObjLayer[count ? count : 1]);
    return c.LayerArray != nullptr;
}

bool SetUpLocked(u32 width, u32 height)
{
    Compositor& c = TheCompositor;
    const SysConfigRec& cfg = SysConfig;
    if (!AllocTable(c.CgTable, cfg.CgbKazu) || !AllocTable(c.MskTable, cfg.MskKazu) || !AllocLayers(cfg.ObjKazu))
        return false;
    // The counts are stored only once all three tables exist, so a failed set-up leaves them at
    // the 0 FreeLocked gave them.
    c.LayerCount = cfg.ObjKazu;
    c.CgCount = cfg.CgbKazu;
    c.MskCount = cfg.MskKazu;
    u32 ranges[6] = {0, cfg.ObjStockB, cfg.ObjStockB, cfg.ObjStockC, cfg.ObjStockC, cfg.ObjKazu};
    for (int i = 0; i < 6; ++i) c.ObjStockRanges[i] = ranges[i];
    c.ScreenEffect = ScreenEffectRec();
    c.ScreenEffectOn = 0;
    c.ScreenW = width;
    c.ScreenH = height;
    c.ScreenShakeOffset[0] = c.ScreenShakeOffset[1] = 0;
    for (CgBuffer& b : c.ScreenBuffers)
        if (!CreateDibCg(&b, u16(width), u16(height))) return false;
    if (!CreateDibCg(&c.ScreenSnapshotCg, u16(width), u16(height))) return false;
    c.BackBufferCg = &c.ScreenBuffers[0];
    c.WorkCg = &c.ScreenBuffers[1];
    c.SpareScreenCg = &c.ScreenBuffers[2];
    // ScreenRect reads ScreenW and ScreenH, which must therefore be set before this.
    Rect screen = ScreenRect();
    for (CgBuffer& b : c.ScreenBuffers) FillCgRect(&b, &screen, c.BgColor.load());
    u8 bg[3];
    BgColorBytes(bg);
    // The bytes come out blue first, hence the reversed order. The colour stays the same; what
    // changes is BgBrushPattern, which goes back to 0.
    SetBgColor(bg[2], bg[1], bg[0]);
    c.AllEFMode = 1;
    c.LayersComposedForEffect = 0;
    c.DispFrameMs = 16;
    c.DispDone = 0;
    c.FrameOwed = 0;
    c.FramesComposed = 0;
    c.TimingSum = c.TimingCount = 0;
    TimerStart(c.PaintTimer, 1);
    // Clears all bits and then sets one, leaving the word at 0x00010000: a paint is wanted and
    // nothing else is pending.
    UpdateFrameBytes(kFrameCommit, ~0u);
    return true;
}

} // namespace

Compositor::Compositor() = default;
Compositor::~Compositor() { CompositorFree(); }

void SetBgColor(u8 r, u8 g, u8 b)
{
    // Red 0x11, green 0x22 and blue 0x33 give 0x00112233, with blue in the lowest byte as
    // BgColorBytes expects.
    TheCompositor.BgColor = static_cast<u32>(b) | (static_cast<u32>(g) << 8) | (static_cast<u32>(r) << 16);
    TheCompositor.BgBrushPattern = 0;
}

void SetWindowBgBrush(bool pattern) { TheCompositor.BgBrushPattern = pattern ? 1 : 0; }

void ClearDirtyRect() { TheCompositor.PendingDirtyRect = Rect{}; }

void UpdateFrameBytes(u32 set, u32 clear)
{
    u32 old = TheCompositor.FrameBytes.load();
    u32 next;
    do {
        // A failed exchange reloads old, so next is worked out again from the current word and no
        // other thread's change is lost. From 0x00010001, setting kFrameDirty and clearing
        // kFrameOpen gives 0x01010000.
        next = (old & ~clear) | set;
    } while (!TheCompositor.FrameBytes.compare_exchange_weak(old, next));
    if (next != old) WorkerSignal(FrameEvent);
}

bool ReplaceFrameBytes(u32 expected, u32 desired)
{
    if (!TheCompositor.FrameBytes.compare_exchange_strong(expected, desired)) return false;
    // The exchange alters expected only when it fails, so this still compares with the caller's
    // value. Replacing a word with itself succeeds without waking anyone.
    if (expected != desired) WorkerSignal(FrameEvent);
    return true;
}

bool CompositorSetup(u32 width, u32 height)
{
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return false;
    {
        CsHold render(RenderLock);
        FreeLocked();
        if (!SetUpLocked(width, height)) {
            // Set-up can stop halfway with some tables and pictures made; this returns the record
            // to the empty state.
            FreeLocked();
            return false;
        }
    }
    // The inner block has ended the hold on RenderLock, which the paint pass takes for itself.
    PaintFrame();
    return true;
}

void CompositorFree()
{
    CsHold render(RenderLock);
    FreeLocked();
}

void AddDirtyRect(const Rect* r)
{
    // Empty and off-screen rectangles are dropped so that they cannot stretch the union.
    if (!r || RectIsEmpty(*r) || RectIsEmpty(Intersect(*r, ScreenRect()))) return;
    TheCompositor.PendingDirtyRect = RectUnion(TheCompositor.PendingDirtyRect, *r);
}

bool SetObjStock(i32 a, i32 b, i32 c, i32 d, i32 e, i32 f)
{
    // A negative start would wrap round into a range past the layers.
    if (!(0 <= a && a <= b && b < c && c <= d && d < e && e <= f && i64(f) < i64(TheCompositor.LayerCount)))
        return false;
    // The smallest ranges that pass are 0, 0, 1, 1, 2, 2, which need at least 3 layers. With no
    // layers every call fails.
    i32 v[6] = {a, b, c, d, e, f};
    for (int i = 0; i < 6; ++i) TheCompositor.ObjStockRanges[i] = u32(v[i]);
    return true;
}

namespace {
std::atomic<void (*)()> FrameWaitHook{nullptr};
} // namespace

void SetFrameWaitHook(void (*hook)()) { FrameWaitHook = hook; }

void WaitFrameCommit()
{
    // The pointer is loaded once, so clearing the hook from another thread between test and call
    // cannot lead to a null call.
    if (void (*hook)() = FrameWaitHook.load()) hook();
    u64 seen = 0;
    while (FrameFlag(kFrameCommit) && !QuitThreads.load()) WorkerWait(FrameEvent, seen, kFrameWaitBoundMs);
}

void ExpirePaintClock() { TimerSetMs(TheCompositor.PaintTimer, kPaintClockExpiredMs); }

void SetDispLock(bool on)
{
    // The flag is stored before the signal, so a thread woken by it finds the new value.
    TheCompositor.DispLockFlag = on ? 1 : 0;
    WorkerSignal(FrameEvent);
}

void PaintPauseBegin() { TheCompositor.PaintPauseDepth.fetch_add(1); }

void PaintPauseEnd()
{
    u32 d = TheCompositor.PaintPauseDepth.load();
    // The test for d > 0 keeps an unmatched end from wrapping the depth to 0xFFFFFFFF, which would
    // read as an open pause. A failed exchange reloads d before the next try.
    while (d > 0 && !TheCompositor.PaintPauseDepth.compare_exchange_weak(d, d - 1)) {}
    WorkerSignal(FrameEvent);
}
