// The animation-file player.
#include "ani_move.h"

#include <cstring>

#include "../gfx/cg_file.h"
#include "../gfx/compositor.h"
#include "../gfx/transform.h"
#include "../platform/plat_thread.h"
#include "../base/config.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/random.h"
#include "../base/threads.h"
#include "effects.h"
#include "player_run.h"

AniListResolver ResolveAniListEntry = nullptr;

u32 AniRandomIndex(u32 lo, u32 hi)
{
    if (lo >= hi) return lo;
    for (;;) {
        u32 k = DrawRandom() % 16;
        u32 high = DrawRandom();
        u32 low = DrawRandom();
        u32 r = k ? ((high << k) | (low & ((1u << k) - 1))) : high;
        u32 j = lo + r % (hi - lo + 3);
        if (j != lo && j != hi + 2) return j - 1;
    }
}

namespace {

u8 ListCount(const ObjHalf& h)
{
    u8 n = 0;
    while (n < kPlaylistSize && h.Playlist[n][0]) ++n;
    return n;
}

void SwapEntries(ObjHalf& h, u32 a, u32 b)
{
    if (a == b) return;
    char name[kPlaylistNameSize];
    std::memcpy(name, h.Playlist[a], sizeof name);
    std::memcpy(h.Playlist[a], h.Playlist[b], sizeof name);
    std::memcpy(h.Playlist[b], name, sizeof name);
    std::swap(h.PlayRepeats[a], h.PlayRepeats[b]);
}

// A frame step divided by the speed factor, in whole ms. A factor that is
// not above 0 (a negative AniMoveSpeedXX, or a save that holds one) plays
// at 1.0, as a factor of 0 does; a quotient past half the clock's range, the
// longest wait the wrap-safe due test can tell, is held there.
u32 FrameStepMs(i32 step, f64 factor)
{
    constexpr f64 kLongestStep = 2147483647.0;
    f64 q = factor > 0.0 ? f64(step) / factor : f64(step);
    return q < kLongestStep ? u32(q) : u32(kLongestStep);
}

} // namespace

void AniShufflePlaylist(ObjHalf& h)
{
    u8 n = ListCount(h);
    if (n < 2) return;
    u32 last = n - 1u;
    for (u32 i = 1; i <= last; ++i) SwapEntries(h, i, AniRandomIndex(1, last));
}

AniMovePlayer::AniMovePlayer(ObjLayer* layer, AniMoveStart start) : Layer(layer), File(std::move(start)) {}

AniMovePlayer::~AniMovePlayer()
{
    ReleaseCgBuffer(&Prepared);
    ReleaseCgBuffer(&OnScreen);
}

void AniMovePlayer::Start()
{
    CsHold render(RenderLock);
    Bound = HalfHasPicture(Layer->Half[1]) ? 1 : 0;
    ObjHalf& h = Half();
    Gate.Arrive(h);
    if (File.File.empty() || !AnimFileReadIndex(File.File, File.Offset, Index)) {
        // Nothing to play: the half stops, so that a wait on it ends.
        h.AniMoveMode = 0;
        WakeScript();
        return;
    }
    // The entry the half shows and its finished plays; a player started on
    // the file's last frame (a load or a layer change on it) goes on as the
    // end of the file says: the play counts, and a playlist goes on with its
    // next entry. A file of one frame ends the player at once; a looping one
    // reports a loop.
    Entry = h.PlayIndex < kPlaylistSize ? h.PlayIndex : 0;
    Plays = h.PlayCount;
    Next = h.AniMoveFrame + 1;
    bool past = Next >= Index.Count;
    if (past && Index.Count >= 2) EndOfFile();
    else if (past && h.AniMoveMode == 2) h.AniMoveLooped = 1;
    Decode();
}

GateResult AniMovePlayer::TestGate() { return Gate.Test(Half()); }

void AniMovePlayer::LeaveGate()
{
    CsHold render(RenderLock);
    if (Gate.Leave()) ReleaseCgBuffer(&Prepared);
}

bool AniMovePlayer::Enter(u32 now)
{
    CsHold render(RenderLock);
    if (!Gate.Leave()) return false;
    if (!Gate.Current(Half())) {
        ReleaseCgBuffer(&Prepared);
        return false;
    }
    if (Bound == 0 && HalfHasPicture(Layer->Half[1])) Bound = 2;
    Due = Last = now;
    Held = 0;
    Running = true;
    return true;
}

bool AniMovePlayer::Over()
{
    const ObjHalf& h = Half();
    return QuitThreads.load() || h.AniMoveMode == 0 || Index.Count < 2 || !Gate.Current(h);
}

void AniMovePlayer::Decode()
{
    ReleaseCgBuffer(&Prepared);
    if (Next >= Index.Count || File.File.empty()) return;
    const AnimFrameEntry& e = Index.Table[Next];
    LoadCgFile(&Prepared, File.File, Index.DataBase + e.Offset, e.Size);
}

// The frame into the half, whole or through the trans window; the frame
// stays the caller's. Under RenderLock.
void AniMovePlayer::Render(CgBuffer* frame)
{
    ObjHalf& h = Half();
    Rect r;
    GetLayerRedrawRect(&r, &h);
    AddDirtyRect(&r);
    i32 w = i32(CgWidth(*frame)), ht = i32(CgHeight(*frame));
    const TransWindow& t = h.Trans;
    bool whole = t.X == 0 && t.Y == 0 && t.W == w && t.H == ht;
    i64 fromW = CgWidth(h.Cg), fromH = CgHeight(h.Cg);
    if (whole || CgBackingOf(*frame) != CgBacking::GdipCg) {
        ReleaseCgBuffer(&h.Cg);
        CopyCg(&h.Cg, frame);
    } else {
        if (TransTurns(t.Angle)) AttachMaskBitmap(frame);
        u32 ow = 0, oh = 0;
        // The shown picture's pages are drawn into again while its size holds.
        RotateCgGdip(&h.Cg, frame, &ow, &oh, w, ht, t.X, t.Y, t.W, t.H, t.Angle, h.TransSmooth);
    }
    // A turned frame shows whole about the centre the frame had.
    FitRectsToTransPicture(h, fromW, fromH);
    Layer->Dirty = 1;
    MarkFrameDirty();
    h.TransRedraw = 0;
    h.FramePending = 1;
    TheCompositor.AnimFrameRequest = 1;
}

// A frame in its time: rendered, then kept as the frame on screen.
void AniMovePlayer::Draw(CgBuffer* frame)
{
    Render(frame);
    ReleaseCgBuffer(&OnScreen);
    OnScreen = *frame;
    *frame = CgBuffer();
}

bool AniMovePlayer::OpenEntry(u8 index)
{
    ObjHalf& h = Half();
    Entry = index;
    AniMoveStart s;
    if (ResolveAniListEntry) s = ResolveAniListEntry(h.Playlist[index]);
    AnimIndex fresh;
    // An entry whose index cannot be read plays as a stretch of the
    // previous entry's table, nothing drawn.
    if (s.File.empty() || !AnimFileReadIndex(s.File, s.Offset, fresh)) {
        File.File.clear();
        return false;
    }
    File = std::move(s);
    Index = std::move(fresh);
    return true;
}

u8 AniMovePlayer::NextEntry(u8 i, u8 last)
{
    ObjHalf& h = Half();
    switch (h.PlayOrder) {
    case 0: return i < last ? u8(i + 1) : 0;
    case 1: return i < last ? u8(i + 1) : (last ? 1 : 0);
    case 2: {
        u32 k;
        do k = AniRandomIndex(0, last);
        while (last > 0 && k == i);
        return u8(k);
    }
    case 3: {
        u32 k;
        do k = AniRandomIndex(last ? 1 : 0, last);
        while (last > 1 && k == i);
        return u8(k);
    }
    case 4:
        if (i < last) return u8(i + 1);
        for (u32 p = 0; p <= last; ++p)
            SwapEntries(h, p, p == 0 ? AniRandomIndex(0, last ? last - 1 : 0) : AniRandomIndex(1, last));
        return 0;
    case 5:
        if (i < last) return u8(i + 1);
        if (last == 0) return 0;
        for (u32 p = 1; p <= last; ++p)
            SwapEntries(h, p, p == 1 ? AniRandomIndex(1, last > 1 ? last - 1 : 1) : AniRandomIndex(2, last));
        return 1;
    default: return i;
    }
}

void AniMovePlayer::EndOfFile()
{
    ObjHalf& h = Half();
    if (Plays < 0xFFFFFFFFu) ++Plays;
    u8 c = ListCount(h);
    u8 last = c ? u8(c - 1) : 0;
    u8 i = Entry;
    bool replay = i64(Plays) < i64(i32(h.PlayRepeats[i]));
    auto restart = [&] {
        // A loop start past the table (a damaged file) goes on at frame 0.
        Next = Index.LoopStart < Index.Count ? Index.LoopStart : 0;
        h.AniMoveLooped = 1;
    };
    if (h.AniMoveMode == 2) {
        if (c == 0) {
            Plays = 0;
            restart();
        } else if (replay) {
            restart();
        } else {
            Plays = 0;
            OpenEntry(NextEntry(i, last));
            restart();
        }
        return;
    }
    bool ordered = c != 0 && h.PlayOrder != 2 && h.PlayOrder != 3;
    if (ordered) {
        if (replay) {
            restart();
        } else if (i >= last) {
            Plays = 0;
            h.AniMoveMode = 0;
            WakeScript(); // an AniMoveWait on the layer ends
        } else {
            Plays = 0;
            OpenEntry(u8(i + 1));
            restart();
        }
        return;
    }
    if (c != 0 && replay) {
        restart();
        return;
    }
    Plays = 0;
    h.AniMoveMode = 0;
    WakeScript(); // an AniMoveWait on the layer ends
}

bool AniMovePlayer::Step(u32 now)
{
    if (!Running) return false;
    Wait = 1;
    bool decode = false;
    {
        CsHold render(RenderLock);
        // A Half[1] moved into Half[0] by the end of its transition is
        // followed there before anything is read of it.
        if (Bound == 1 && !HalfHasPicture(Layer->Half[1]) && HalfHasPicture(Layer->Half[0])) Bound = 0;
        if (Over()) return false;
        if (ScreenEffectRunning.load() || (Layer->AniSkip == 1 && SkipRequest.load())) {
            // Held: the animation clock stands still. The thread sleeps
            // until the hold may have ended.
            Held += now - Last;
            Last = now;
            HeldPass = true;
            Wait = kMaxPlayerSleepMs;
            return true;
        }
        HeldPass = false;
        i32 addend = Half().AniMoveSpeedAdd;
        f64 factor = Half().AniMoveSpeed;
        bool writable = FrameWritable();
        if (writable) {
            if (!HalfHasPicture(Layer->Half[1])) {
                if (Bound == 2 && !HalfHasPicture(Layer->Half[0])) return false;
                Bound = 0;
            } else if (Bound == 0) {
                Bound = 2;
            }
            ObjHalf& h = Half();
            // The wrap-safe form of due < animation clock.
            auto pastDue = [&] { return u32(now - Held) - Due - 1 < 0x80000000u; };
            while (pastDue() && !Over()) {
                i32 step = SatAddI32(i32(Index.Table[Next].Delay), addend);
                if (step < 1) step = 1;
                u32 q = FrameStepMs(step, factor);
                Due += q ? q : 1;
                if (pastDue()) {
                    // The frame's time is over already (a late pass, or a
                    // frame of 0 ms): it is passed over, its picture unused.
                    ReleaseCgBuffer(&Prepared);
                } else {
                    // The frame whose time it is is drawn, also over one the
                    // paint has not shown yet, whose time is over; after a
                    // frame passed over its picture is decoded now.
                    if (!Prepared.Block) Decode();
                    if (Prepared.Block) Draw(&Prepared);
                }
                // The half shows the entry from its first frame on: a save
                // taken on an entry's last frame holds that entry and its
                // plays before this one (the player has chosen what follows).
                h.PlayIndex = Entry;
                h.PlayCount = Plays;
                if (h.Playlist[Entry][0]) std::strncpy(h.FileName, h.Playlist[Entry], kPlaylistNameSize);
                h.AniMoveFrame = Next;
                ++Next;
                if (Next >= Index.Count) EndOfFile();
            }
        }
        ObjHalf& h = Half();
        if (h.FramePending.load() == 0 && h.TransRedraw != 0) {
            // The frame on screen through the new window; before the first
            // frame is drawn, the one prepared.
            CgBuffer copy;
            if (OnScreen.Block) Render(&OnScreen);
            else if (Prepared.Block && CopyCg(&copy, &Prepared)) Draw(&copy);
        }
        Last = now;
        decode = !Prepared.Block && h.AniMoveMode != 0 && Next < Index.Count;
        // A redraw asked for while the paint had not shown the last frame
        // yet is made at the first pass after it has (1 ms apart, as is a
        // pass that could not write the frame).
        bool redraw = h.TransRedraw != 0 && (OnScreen.Block || Prepared.Block || decode);
        if (writable && !redraw && !Over()) {
            // Not due: the thread sleeps until the animation clock passes the
            // due time. Wakes (AniPlayWake): a script pass (the play mode,
            // speed, skip mark, playlist, pictures, a trans-window redraw,
            // the skip request set by a command), a newer player on the half
            // (PlayerGate::Arrive), the paint (a transition's end moving the
            // second half), a trans-window effect's redraw request, a screen
            // transition's start and end (ScreenEffectRunning), the skip
            // request's changes (the input thread, the skip keys cleared),
            // a game-speed change, QuitThreads.
            Wait = PlayerSleepMs(u64(Due - u32(now - Held)) + 1);
        }
    }
    if (decode) {
        CsHold sound(SoundLock);
        Decode();
    }
    return true;
}

bool AniMovePlayer::StepAfterSleep(u32 now)
{
    // After a hold the thread slept through (its end woke it) the clock
    // stood still up to now; after a running pass it ran up to now, so that
    // a hold seen now (its start woke the thread) starts now.
    if (HeldPass) Held += now - Last;
    Last = now;
    return Step(now);
}

void AniMovePlayer::End()
{
    CsHold render(RenderLock);
    if (!Running) return;
    Running = false;
    ReleaseCgBuffer(&Prepared);
    ReleaseCgBuffer(&OnScreen);
    // A one-frame file played once has ended; a looping one goes on
    // reporting a loop.
    ObjHalf& h = Half();
    if (Index.Count < 2 && Gate.Current(h) && h.AniMoveMode != 2) h.AniMoveMode = 0;
    WakeScript();
    Rect all{0, 0, i32(SysConfig.GameScreenW), i32(SysConfig.GameScreenH)};
    AddDirtyRect(&all);
}

u32 AniMoveThread(ObjLayer* layer, AniMoveStart start)
{
    AniMovePlayer p(layer, std::move(start));
    if (RunAnimationPlayer(p)) p.End();
    return 1;
}
