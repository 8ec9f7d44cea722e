// Layer property setters: position, size and rectangles of a layer's
// destination and source, its smoothing, opacity and colours, for one layer
// or every layer of the ObjStockRanges a mask selects. A change is made in
// Half[1] (a shown picture in Half[0] is moved there first) and shown by the
// next commit; the effect targets take the value written, and a layer that
// plays an animation file gets its player started again.
#include "../../gfx/compositor.h"
#include "../../base/locks.h"
#include "../ani_start.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "commands.h"

namespace {

enum class RectOp : u8 { Pos, PosOffset, Siz, SizOffset, Set, SetOffset };
enum class Field : u8 { Dest, Src, Both, Smooth, Opacity, Colour };

struct Setter {
    Field Target;
    RectOp Op = RectOp::Pos;
    u8 First = 0, Count = 0; // the colour entries written
};

constexpr size_t kMostValues = kColourParams;

size_t ValueCount(const Setter& s)
{
    switch (s.Target) {
    case Field::Smooth:
    case Field::Opacity: return 1;
    case Field::Colour: return s.Count;
    default: return s.Op == RectOp::Set || s.Op == RectOp::SetOffset ? 4 : 2;
    }
}

// Script arithmetic on 32-bit values wraps.
i32 Plus(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }
i32 Minus(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b)); }

// A new right or bottom edge that is not above 0 becomes 0.
i32 EdgeClamped(i32 edge, i32 d)
{
    i32 e = Plus(edge, d);
    return e > 0 ? e : 0;
}

void ApplyRect(Rect& r, RectOp op, const i32* v)
{
    switch (op) {
    case RectOp::Pos: {
        i32 w = Minus(r.right, r.left), h = Minus(r.bottom, r.top);
        r = Rect{v[0], v[1], Plus(v[0], w), Plus(v[1], h)};
        break;
    }
    case RectOp::PosOffset: r = Rect{Plus(r.left, v[0]), Plus(r.top, v[1]), Plus(r.right, v[0]), Plus(r.bottom, v[1])}; break;
    case RectOp::Siz:
        r.right = Plus(r.left, v[0]);
        r.bottom = Plus(r.top, v[1]);
        break;
    case RectOp::SizOffset:
        r.right = EdgeClamped(r.right, v[0]);
        r.bottom = EdgeClamped(r.bottom, v[1]);
        break;
    case RectOp::Set: r = Rect{v[0], v[1], v[2], v[3]}; break;
    case RectOp::SetOffset:
        r = Rect{Plus(r.left, v[0]), Plus(r.top, v[1]), Plus(r.right, v[2]), Plus(r.bottom, v[3])};
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
        break;
    }
}

// The setter's field of the state and the matching part of its effect
// targets.
void Apply(ObjHalf& h, const Setter& s, const i32* v)
{
    switch (s.Target) {
    case Field::Smooth: h.Smooth = static_cast<u8>(v[0]); return;
    case Field::Opacity: h.EFSTarget.Opacity = h.Opacity = static_cast<u8>(v[0]); return;
    case Field::Colour:
        for (u8 i = 0; i < s.Count; ++i) h.EFSTarget.Colour[s.First + i] = h.Colour[s.First + i] = static_cast<i16>(v[i]);
        return;
    default: break;
    }
    if (s.Target != Field::Src) {
        ApplyRect(h.DestRect, s.Op, v);
        h.EFSTarget.Dest = h.DestRect;
    }
    if (s.Target != Field::Dest) {
        ApplyRect(h.SrcRect, s.Op, v);
        h.EFSTarget.Src = h.SrcRect;
    }
}

// Marks the layer, brings a shown picture into Half[1] and changes it there;
// true with the player's start when the layer plays an animation file.
// Under RenderLock.
bool ChangeLayer(u16 layer, const Setter& s, const i32* v, AniMoveStart* start)
{
    LayerAt(layer).Dirty = 1;
    ObjLayerToBack(layer);
    Apply(LayerAt(layer).Half[1], s, v);
    return LayerPlayerRestart(layer, start);
}

bool ReadValues(ScriptContext& ctx, const Setter& s, i32 (&v)[kMostValues])
{
    for (size_t i = 0; i < ValueCount(s); ++i) v[i] = ReadArgInt(ctx);
    return !ArgsBad(ctx);
}

void RunSetter(ScriptContext& ctx, const Setter& s)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    i32 v[kMostValues] = {};
    if (!ReadValues(ctx, s, v) || !CheckLayer(ctx, layer)) return;
    AniMoveStart start;
    bool restart;
    {
        CsHold render(RenderLock);
        OpenDrawingBatch();
        restart = ChangeLayer(layer, s, v, &start);
    }
    if (restart) LaunchAniPlayer(layer, start);
}

// Every selected layer, picture or not; each player is started with the
// lock let go.
void RunMaskSetter(ScriptContext& ctx, const Setter& s)
{
    u16 mask = static_cast<u16>(ReadArgInt(ctx));
    i32 v[kMostValues] = {};
    if (!ReadValues(ctx, s, v)) return;
    CsLockEnter(RenderLock);
    OpenDrawingBatch();
    for (u32 i = 0; i < TheCompositor.LayerCount; ++i) {
        if (!LayerSelected(mask, i)) continue;
        AniMoveStart start;
        if (!ChangeLayer(static_cast<u16>(i), s, v, &start)) continue;
        CsLockLeave(RenderLock);
        LaunchAniPlayer(static_cast<u16>(i), start);
        CsLockEnter(RenderLock);
    }
    CsLockLeave(RenderLock);
}

constexpr Setter kPosDest{Field::Dest, RectOp::Pos}, kPosDestOffset{Field::Dest, RectOp::PosOffset};
constexpr Setter kPosScr{Field::Src, RectOp::Pos}, kPosScrOffset{Field::Src, RectOp::PosOffset};
constexpr Setter kSizDest{Field::Dest, RectOp::Siz}, kSizDestOffset{Field::Dest, RectOp::SizOffset};
constexpr Setter kSizScr{Field::Src, RectOp::Siz}, kSizScrOffset{Field::Src, RectOp::SizOffset};
constexpr Setter kSiz{Field::Both, RectOp::Siz}, kSizOffset{Field::Both, RectOp::SizOffset};
constexpr Setter kRectDest{Field::Dest, RectOp::Set}, kRectDestOffset{Field::Dest, RectOp::SetOffset};
constexpr Setter kRectScr{Field::Src, RectOp::Set}, kRectScrOffset{Field::Src, RectOp::SetOffset};
constexpr Setter kRect{Field::Both, RectOp::Set}, kRectOffset{Field::Both, RectOp::SetOffset};
constexpr Setter kZoomMode{Field::Smooth}, kAlpha{Field::Opacity};
constexpr Setter kColor{Field::Colour, RectOp::Pos, 0, 9}, kValue{Field::Colour, RectOp::Pos, 3, 3};
constexpr Setter kLight{Field::Colour, RectOp::Pos, 0, 3}, kSai{Field::Colour, RectOp::Pos, 6, 3};

} // namespace

void CmdObjPosDest(ScriptContext& c) { RunSetter(c, kPosDest); }
void CmdObjPosDestOffset(ScriptContext& c) { RunSetter(c, kPosDestOffset); }
void CmdObjPosScr(ScriptContext& c) { RunSetter(c, kPosScr); }
void CmdObjPosScrOffset(ScriptContext& c) { RunSetter(c, kPosScrOffset); }
void CmdObjSizDest(ScriptContext& c) { RunSetter(c, kSizDest); }
void CmdObjSizDestOffset(ScriptContext& c) { RunSetter(c, kSizDestOffset); }
void CmdObjSizScr(ScriptContext& c) { RunSetter(c, kSizScr); }
void CmdObjSizScrOffset(ScriptContext& c) { RunSetter(c, kSizScrOffset); }
void CmdObjSiz(ScriptContext& c) { RunSetter(c, kSiz); }
void CmdObjSizOffset(ScriptContext& c) { RunSetter(c, kSizOffset); }
void CmdObjRectDest(ScriptContext& c) { RunSetter(c, kRectDest); }
void CmdObjRectDestOffset(ScriptContext& c) { RunSetter(c, kRectDestOffset); }
void CmdObjRectScr(ScriptContext& c) { RunSetter(c, kRectScr); }
void CmdObjRectScrOffset(ScriptContext& c) { RunSetter(c, kRectScrOffset); }
void CmdObjRect(ScriptContext& c) { RunSetter(c, kRect); }
void CmdObjRectOffset(ScriptContext& c) { RunSetter(c, kRectOffset); }
void CmdObjZoomMode(ScriptContext& c) { RunSetter(c, kZoomMode); }
void CmdObjAlpha(ScriptContext& c) { RunSetter(c, kAlpha); }
void CmdObjColor(ScriptContext& c) { RunSetter(c, kColor); }
void CmdObjValue(ScriptContext& c) { RunSetter(c, kValue); }
void CmdObjLight(ScriptContext& c) { RunSetter(c, kLight); }
void CmdObjSai(ScriptContext& c) { RunSetter(c, kSai); }

void CmdAllObjPosDestOffset(ScriptContext& c) { RunMaskSetter(c, kPosDestOffset); }
void CmdAllObjPosScrOffset(ScriptContext& c) { RunMaskSetter(c, kPosScrOffset); }
void CmdAllObjSizDestOffset(ScriptContext& c) { RunMaskSetter(c, kSizDestOffset); }
void CmdAllObjSizScrOffset(ScriptContext& c) { RunMaskSetter(c, kSizScrOffset); }
void CmdAllObjSizOffset(ScriptContext& c) { RunMaskSetter(c, kSizOffset); }
void CmdAllObjRectDestOffset(ScriptContext& c) { RunMaskSetter(c, kRectDestOffset); }
void CmdAllObjRectScrOffset(ScriptContext& c) { RunMaskSetter(c, kRectScrOffset); }
void CmdAllObjRectOffset(ScriptContext& c) { RunMaskSetter(c, kRectOffset); }
void CmdAllObjAlpha(ScriptContext& c) { RunMaskSetter(c, kAlpha); }
void CmdAllObjColor(ScriptContext& c) { RunMaskSetter(c, kColor); }
void CmdAllObjValue(ScriptContext& c) { RunMaskSetter(c, kValue); }
void CmdAllObjLight(ScriptContext& c) { RunMaskSetter(c, kLight); }
void CmdAllObjSai(ScriptContext& c) { RunMaskSetter(c, kSai); }
