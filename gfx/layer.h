// The layer array's records: ObjLayer, one element per layer number, and its
// two picture states ObjHalf (Half[0] on screen, Half[1] the changed state
// waiting for its transition), with the small operations on them.
//
// Every field is read and written under RenderLock, except the values other
// threads poll without it (Polled below: the generation bytes, the stop
// request, the two "not shown yet" marks of the players, the tweens' speed
// and pause, which the script writes without it, and the transition
// progress the effect threads test at the top of a step).
//
// The effect and animation code also knows some fields by other names:
// CgbLink = CgSlotNo, SpinSource = UnrotatedCg, SpinSourceLink =
// UnrotatedSlotNo, Spin = SpinAngle, Color = Colour, TransQuality =
// TransSmooth, AniRedraw = TransRedraw, AniName = FileName, AniSource =
// SourceIsAnim, AniLoop = AniMoveMode, its AniFrame = AniMoveFrame, PatMode /
// PatFrame / PatWrapped = AniPlayMode / AniFrame / AniWrapped, SpinFresh =
// SpinPending, AniFresh = FramePending; on the layer GroupJoined = Joined,
// EFMsk = EFMskNo with EFMskX, EFMskY, EFMskParm, ProgEFClock = LayerTimer,
// ProgEFNeedDisp = TimerReset.
#pragma once
#include <atomic>

#include "../base/timer.h"
#include "cg_buffer.h"
#include "pixel_ops.h"

// A value other threads poll without RenderLock; it is copied with the
// record that holds it (which happens under RenderLock).
template <class T> struct Polled {
    std::atomic<T> V{};
    Polled() = default;
    Polled(T v) : V(v) {}
    Polled(const Polled& o) : V(o.V.load()) {}
    Polled& operator=(const Polled& o)
    {
        V.store(o.V.load());
        return *this;
    }
    Polled& operator=(T v)
    {
        V.store(v);
        return *this;
    }
    operator T() const { return V.load(); }
    T load() const { return V.load(); }
    void store(T v) { V.store(v); }
};

constexpr size_t kFrameTableSize = 1000;
constexpr size_t kPlaylistSize = 10;
constexpr size_t kPlaylistNameSize = 100;
constexpr i16 kSlotOwned = -1;     // a picture the state owns and can reload from FileName
constexpr i16 kSlotRendered = -2;  // a picture the engine made (rotation, trans rendering, text)
constexpr u8 kDefaultTransSmooth = 2;

// The generation bytes of a state, one per kind of thread working on it.
enum HalfGen : u8 {
    kGenOpacity,
    kGenSrcRect,
    kGenDestRect,
    kGenColour,
    kGenAniPlayers,
    kGenResetOnly,
    kGenSpin,
    kGenTrans,
    kGenCount
};
constexpr size_t kTweenKinds = 6; // destination, source, opacity, colour, spin, trans window
// KindCount's entries.
enum TweenKind : u8 { kTweenDest, kTweenSrc, kTweenOpacity, kTweenColour, kTweenSpin, kTweenTrans };

struct AniFrameEntry {
    u32 Duration = 0; // ms
    u16 CgSlotNo = 0;
    u8 SkipAfterWrap = 0;
    u8 Spare = 0;
};

// The part of the source picture rendered scaled and rotated into Cg.
struct TransWindow {
    i32 X = 0, Y = 0, W = 0, H = 0;
    f64 Angle = 0.0;
};

// The final values the object-effect threads store at their start.
struct EfsTargetRec {
    Rect Dest, Src;
    u8 Opacity = 0;
    i16 Colour[kColourParams] = {};
    f64 Spin = 0.0;
    TransWindow Trans;
};

constexpr i16 kNeutralColour[kColourParams] = {0, 0, 0, 0, 0, 0, 100, 100, 100};

struct ObjHalf {
    u8 AniPlayMode = 0; // frame-table animation: 0 off, 1 once, else loop
    u16 AniFrame = 0;
    AniFrameEntry FrameTable[kFrameTableSize];
    u16 FrameCount = 0;
    u8 AniWrapped = 0;
    u8 AniMoveMode = 0; // animation-file player: 0 stopped, 1 once, 2 loop
    u32 AniMoveFrame = 0;
    u8 AniMoveLooped = 0;
    i32 AniMoveSpeedAdd = 0;
    f64 AniMoveSpeed = 1.0;
    TransWindow Trans;
    u8 TransSmooth = kDefaultTransSmooth;
    u16 TransRedraw = 0;
    Polled<u8> FramePending; // a player's frame no paint pass has shown yet
    u32 PlayRepeats[kPlaylistSize] = {};
    char Playlist[kPlaylistSize][kPlaylistNameSize] = {};
    u8 PlayIndex = 0;
    u8 PlayOrder = 0;
    u32 PlayCount = 0; // plays of the playing entry finished so far (its repeats count them)
    char FileName[kNameField] = {};
    u8 SourceIsAnim = 0;
    CgBuffer UnrotatedCg;
    CgBuffer Cg;
    i16 CgSlotNo = kSlotOwned; // >= 0: Cg is that CgSlot's picture, borrowed
    i16 UnrotatedSlotNo = kSlotOwned;
    Rect DestRect;
    Rect SrcRect;
    u8 Smooth = 0;
    u8 Opacity = 255;
    f64 SpinAngle = 0.0;
    i16 Colour[kColourParams] = {0, 0, 0, 0, 0, 0, 100, 100, 100};
    i16 KindCount[kTweenKinds] = {};
    EfsTargetRec EFSTarget;
    u8 EFSCount = 0;
    Polled<u8> Gen[kGenCount];
    Polled<f64> Xspeed{1.0};
    Polled<u8> Pouse;
    Rect EffDest, EffSrc; // recomputed by every paint pass
    Polled<u8> SpinPending; // the spin thread's picture no paint pass has shown yet
    // The layer shakes of this half (effects/shake.cpp, under RenderLock):
    // the serial of the newest shake started on it, and while a shake's
    // shift stands, its rest rectangle and the rectangle it put in force.
    // A newer shake takes the rest over; a newer destination tween puts the
    // picture back at rest before it starts.
    u32 ShakeOwner = 0;
    u8 ShakeHeld = 0;
    Rect ShakeRest, ShakeShifted;
};

// ClipRects of a layer, per frame: source and destination clip of Half[1],
// then of Half[0].
constexpr size_t kClipSrc1 = 0, kClipDest1 = 1, kClipSrc0 = 2, kClipDest0 = 3;
inline size_t ClipSrcOf(int half) { return half ? kClipSrc1 : kClipSrc0; }
inline size_t ClipDestOf(int half) { return half ? kClipDest1 : kClipDest0; }

// Layer transition modes.
constexpr u8 kEfNone = 0, kEfFade = 1, kEfRule = 2, kEfRuleHeld = 10;
constexpr i16 kNoProgEFOwner = -1;

struct ObjLayer {
    u8 Dirty = 0;
    u8 Shown = 0;
    u8 ShownNext = 0;
    u8 ShownBefore = 0;
    u8 Held = 0;
    u8 Joined = 0;
    u8 AniSkip = 0;
    ObjHalf Half[2];
    u8 EFMode = kEfNone;
    Polled<u8> EFAlpha{255};
    u16 EFMskNo = 0;
    i32 EFMskX = 0, EFMskY = 0;
    u32 EFMskParm = 0;
    u32 EFCount = 0;
    Polled<u8> EFGen;
    Polled<u8> EFStop;
    u32 ProgEFCount = 0;
    Polled<u8> ProgEFAlphaGen, ProgEFMskGen;
    Timer LayerTimer;
    u8 TimerReset = 0;
    // The process whose program effect the layer carries (kNoProgEFOwner:
    // none); its holds and effect count go back to it at the end.
    i16 ProgEFOwner = kNoProgEFOwner;
    u8 DrawnThisFrame = 0;
    Rect ClipRects[4];
};

inline bool HalfHasPicture(const ObjHalf& h) { return h.Cg.Block != nullptr; }

// The state is drawn scaled: its source and destination sizes differ, or it
// is turned.
bool HalfScaled(const ObjHalf& h);

// How far a state turned in software (its unturned picture kept in
// UnrotatedCg) reaches past its rectangles: the destination grows by the
// turned picture's margins scaled as the state is (Left, Top, Right,
// Bottom), the source by the unscaled growth of the picture (SrcRight,
// SrcBottom), so that the turned picture is shown zoomed about the same
// centre as the unturned one. False for a state that is not turned so.
struct SpinReach {
    i64 Left = 0, Top = 0, Right = 0, Bottom = 0;
    i64 SrcRight = 0, SrcBottom = 0;
};
bool HalfSpinReach(const ObjHalf& h, SpinReach* out);

// A trans render turned (or turned back) a state's picture from a
// fromW x fromH picture to a toW x toH one: the source rectangle grows on its
// right and bottom by the picture's growth, the destination by that growth
// scaled as the state is, about its own centre, so that the new picture
// shows whole and turns about the centre the old one had. Growing back by
// the opposite sizes undoes it.
void GrowTransRects(Rect* src, Rect* dest, i64 fromW, i64 fromH, i64 toW, i64 toH);
// The same for a state whose picture a trans render has just replaced; the
// picture it had was fromW x fromH. Under RenderLock.
void FitRectsToTransPicture(ObjHalf& h, i64 fromW, i64 fromH);
// The destination the state had before its rectangles grew from its trans
// window's size to its picture: the corner the resize forms keep.
Rect TransUnturnedDest(const ObjHalf& h);

// The screen area the state covers, grown by the picture's rotation margins
// and one pixel. Returns 1 when that is the destination rectangle (a scaled
// or turned state), 0 otherwise, also for a state without picture (out
// empty).
u32 GetLayerRedrawRect(Rect* out, const ObjHalf* h);

// Releases the state's pictures (a borrowed one is only forgotten), bumps
// its generations and clears its animation, playlist and trans window.
void ObjLayerHalfReset(ObjHalf* h);
// The same for a new picture from the frame-table player: the animation
// players' generation and the frame table and playlist stay.
void ObjLayerHalfResetImage(ObjHalf* h);
// As ObjLayerHalfReset but frees nothing: the pictures were moved elsewhere.
void ObjLayerHalfDetach(ObjHalf* h);

// Moves a shown Half[0] into an empty Half[1] so that a change is made
// there; adds the old place to the update area. Under RenderLock.
void ObjLayerToBack(u16 layer);

// Ends a layer's transition: Half[0] is released and Half[1] moved into it
// with its clip rectangles, generations and counts (the tweens bound to
// Half[1] follow it); Half[1] is left empty, its generations unraised.
void ObjLayerEndTransition(ObjLayer& layer);
