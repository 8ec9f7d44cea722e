// The frame-sequence player.
#include "ani_play.h"

#include "../gfx/compositor.h"
#include "../gfx/transform.h"
#include "../base/locks.h"
#include "../base/threads.h"
#include "effects.h"
#include "player_run.h"

namespace {

// The entry is left out: it has the mark and the sequence has wrapped.
bool LeftOut(const ObjHalf& h, u16 entry) { return h.AniWrapped && h.FrameTable[entry].SkipAfterWrap; }

u16 EntryCount(const ObjHalf& h) { return h.FrameCount < kFrameTableSize ? h.FrameCount : u16(kFrameTableSize); }

} // namespace

void LinkFrameEntry(ObjHalf& h, u16 entry, bool sizeRects)
{
    if (entry >= kFrameTableSize) return;
    if (h.CgSlotNo < 0) ReleaseCgBuffer(&h.Cg);
    if (h.UnrotatedSlotNo < 0) ReleaseCgBuffer(&h.UnrotatedCg);
    h.Cg = CgBuffer();
    h.UnrotatedCg = CgBuffer();
    h.UnrotatedSlotNo = kSlotOwned;
    // The name was the picture's, which is given up.
    h.FileName[0] = 0;
    // The angle stays: the player turns every entry it shows by it.
    h.CgSlotNo = kSlotOwned;
    u16 slot = h.FrameTable[entry].CgSlotNo;
    Compositor& c = TheCompositor;
    if (slot >= c.CgTable.size()) return;
    // Linked also when the slot is empty, so that a picture loaded there
    // later is shown.
    h.CgSlotNo = i16(slot);
    h.Cg = c.CgTable[slot].Cg;
    if (sizeRects && HalfHasPicture(h)) {
        i32 w = i32(CgWidth(h.Cg)), ht = i32(CgHeight(h.Cg));
        h.SrcRect = h.DestRect = Rect{0, 0, w, ht};
    }
    // A turned state shows the entry turned, as the player shows the next.
    if (h.SpinAngle != 0.0) ShowHalfSpun(h, h.SpinAngle);
}

void AniPlayPlayer::Start()
{
    CsHold render(RenderLock);
    Bound = HalfHasPicture(Layer->Half[1]) ? 1 : 0;
    Gate.Arrive(Half());
}

GateResult AniPlayPlayer::TestGate() { return Gate.Test(Half()); }

void AniPlayPlayer::LeaveGate()
{
    CsHold render(RenderLock);
    Gate.Leave();
}

bool AniPlayPlayer::Enter(u32 now)
{
    CsHold render(RenderLock);
    if (!Gate.Leave() || !Gate.Current(Half())) return false;
    if (Bound == 0 && HalfHasPicture(Layer->Half[1])) Bound = 2;
    T0 = now;
    Running = true;
    return true;
}

bool AniPlayPlayer::Over()
{
    const ObjHalf& h = Half();
    return QuitThreads.load() || h.AniPlayMode == 0 || h.FrameCount == 0 || !Gate.Current(h);
}

// The state follows its picture: a second state whose picture went into the
// first (the transition ended) is followed there; a first state that was
// shown behind a second one is gone once the second has moved into it.
bool AniPlayPlayer::FollowHalf()
{
    if (HalfHasPicture(Layer->Half[1])) {
        if (Bound == 0) Bound = 2;
        return true;
    }
    if (Bound == 2) return false;
    // A second state left without a picture by an entry whose CG buffer was
    // emptied stays the player's own.
    if (Bound == 1 && HalfHasPicture(Layer->Half[0])) Bound = 0;
    return true;
}

void AniPlayPlayer::Show(u16 entry)
{
    ObjHalf& h = Half();
    Rect r;
    GetLayerRedrawRect(&r, &h);
    AddDirtyRect(&r);
    // A frame change replaces the picture only: the tweens on the state go
    // on to their targets over the entries.
    LinkFrameEntry(h, entry, false);
    Layer->Dirty = 1;
    // The paint is asked for at once instead of marking the frame dirty.
    UpdateFrameBytes(kFrameOpen | kFrameCommit, kFrameDirty);
}

bool AniPlayPlayer::Step(u32 now)
{
    if (!Running) return false;
    Wait = 1;
    CsHold render(RenderLock);
    if (!FollowHalf()) return Running = false;
    ObjHalf& h = Half();
    if (Over()) {
        // A player started on an empty table stops the state, so that a
        // later start after the table is filled is not taken for a change
        // of a running player's mode.
        if (h.FrameCount == 0 && Gate.Current(h)) h.AniPlayMode = 0;
        return Running = false;
    }
    const ObjLayer& l = *Layer;
    if ((!l.Shown && !l.ShownNext && !l.ShownBefore) || ScreenEffectRunning.load()) {
        // Held: the entry on screen starts its full time again afterwards.
        // The thread sleeps until the hold may have ended.
        T0 = now;
        Held = true;
        Wait = kMaxPlayerSleepMs;
        return true;
    }
    Held = false;
    u16 count = EntryCount(h);
    if (h.AniFrame < count && u32(now - T0) <= h.FrameTable[h.AniFrame].Duration) {
        // Not due: the thread sleeps until it is. Wakes (AniPlayWake): a
        // script pass (show flags, the frame table, the play mode, the
        // pictures, a newer player, the clocks), the paint (ShownBefore, the
        // second state moved into the first), a screen transition's start
        // and end (ScreenEffectRunning), a game-speed change, QuitThreads.
        Wait = PlayerSleepMs(u64(h.FrameTable[h.AniFrame].Duration) - u32(now - T0) + 1);
        return true;
    }
    if (!FrameWritable()) return true;
    for (u32 k = 0; k <= count; ++k) {
        // The entry left behind takes its time; a left-out one takes none.
        u16 f = h.AniFrame;
        if (f < count && (k == 0 || !LeftOut(h, f)) && h.FrameTable[f].Duration < u32(now - T0))
            T0 += h.FrameTable[f].Duration;
        if (++h.AniFrame >= count) {
            if (h.AniPlayMode == 1) {
                // Played once: the last entry stays on screen (drawn now
                // when a late pass went over it).
                bool passedOver = k > 0 && !LeftOut(h, u16(count - 1));
                h.AniWrapped = 0;
                h.AniPlayMode = 0;
                if (passedOver) Show(u16(count - 1));
                return Running = false;
            }
            h.AniWrapped = 1;
            h.AniFrame = 0;
        }
        u16 n = h.AniFrame;
        if (!LeftOut(h, n) && h.FrameTable[n].Duration >= u32(now - T0)) break;
    }
    Show(h.AniFrame);
    return true;
}

bool AniPlayPlayer::StepAfterSleep(u32 now)
{
    // The thread slept through the hold (its end woke it): the last held
    // pass is now.
    if (Held) T0 = now;
    return Step(now);
}

u32 AniPlayThread(ObjLayer* layer)
{
    AniPlayPlayer p(layer);
    RunAnimationPlayer(p);
    return 1;
}
