// Layer copy, move and exchange: whole layer records copied (with their own
// copies of the pictures), moved or exchanged between layer numbers, and a
// layer's on-screen state copied into its waiting state. Each running clock
// of a layer keeps a timer of its own.
#include <memory>
#include <utility>

#include "../../gfx/compositor.h"
#include "../../base/locks.h"
#include "../ani_start.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "commands.h"

namespace {

// The generation bytes a record keeps when another record is copied into
// it: threads that worked on the old content must not take the new one.
struct Gens {
    Polled<u8> Half[2][kGenCount];
    Polled<u8> EF, ProgAlpha, ProgMsk;
};

Gens GensOf(const ObjLayer& l)
{
    Gens g;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kGenCount; ++i) g.Half[k][i] = l.Half[k].Gen[i];
    g.EF = l.EFGen;
    g.ProgAlpha = l.ProgEFAlphaGen;
    g.ProgMsk = l.ProgEFMskGen;
    return g;
}

// A generation byte unlike both the one the record's own threads remember
// and the one that came with the copied record: neither set of threads
// takes the new content.
u8 FreshGen(u8 own, u8 copied)
{
    u8 g = u8(own + 1);
    while (g == own || g == copied) ++g;
    return g;
}

void PutFreshGens(Polled<u8>* dest, const Polled<u8>* own, const Polled<u8>* copied, size_t n)
{
    for (size_t i = 0; i < n; ++i) dest[i] = FreshGen(own[i], copied[i]);
}

void PutFreshGens(ObjLayer& l, const Gens& own, const Gens& copied)
{
    for (int k = 0; k < 2; ++k) PutFreshGens(l.Half[k].Gen, own.Half[k], copied.Half[k], kGenCount);
    PutFreshGens(&l.EFGen, &own.EF, &copied.EF, 1);
    PutFreshGens(&l.ProgEFAlphaGen, &own.ProgAlpha, &copied.ProgAlpha, 1);
    PutFreshGens(&l.ProgEFMskGen, &own.ProgMsk, &copied.ProgMsk, 1);
}

// The counts of the threads running on a layer number. They stay with the
// number: the threads lower them there when they end.
struct Counts {
    u32 EF = 0, ProgEF = 0;
    u8 EFS[2] = {};
    i16 Kind[2][kTweenKinds] = {};
};

Counts CountsOf(const ObjLayer& l)
{
    Counts c;
    c.EF = l.EFCount;
    c.ProgEF = l.ProgEFCount;
    for (int k = 0; k < 2; ++k) {
        c.EFS[k] = l.Half[k].EFSCount;
        for (size_t i = 0; i < kTweenKinds; ++i) c.Kind[k][i] = l.Half[k].KindCount[i];
    }
    return c;
}

void PutCounts(ObjLayer& l, const Counts& c)
{
    l.EFCount = c.EF;
    l.ProgEFCount = c.ProgEF;
    for (int k = 0; k < 2; ++k) {
        l.Half[k].EFSCount = c.EFS[k];
        for (size_t i = 0; i < kTweenKinds; ++i) l.Half[k].KindCount[i] = c.Kind[k][i];
    }
}

void DropHalfCounts(ObjHalf& h)
{
    h.EFSCount = 0;
    for (i16& k : h.KindCount) k = 0;
}

// Every field of the record but its clock, whose timer cannot be shared.
void CopyLayerFields(ObjLayer& d, const ObjLayer& s)
{
    d.Dirty = s.Dirty;
    d.Shown = s.Shown;
    d.ShownNext = s.ShownNext;
    d.ShownBefore = s.ShownBefore;
    d.Held = s.Held;
    d.Joined = s.Joined;
    d.AniSkip = s.AniSkip;
    d.Half[0] = s.Half[0];
    d.Half[1] = s.Half[1];
    d.EFMode = s.EFMode;
    d.EFAlpha = s.EFAlpha;
    d.EFMskNo = s.EFMskNo;
    d.EFMskX = s.EFMskX;
    d.EFMskY = s.EFMskY;
    d.EFMskParm = s.EFMskParm;
    d.EFCount = s.EFCount;
    d.EFGen = s.EFGen;
    d.EFStop = s.EFStop;
    d.ProgEFCount = s.ProgEFCount;
    d.ProgEFAlphaGen = s.ProgEFAlphaGen;
    d.ProgEFMskGen = s.ProgEFMskGen;
    d.TimerReset = s.TimerReset;
    d.DrawnThisFrame = s.DrawnThisFrame;
    for (size_t i = 0; i < 4; ++i) d.ClipRects[i] = s.ClipRects[i];
}

// The copy of one picture: owned by the state it is in, so a copy of a CG
// buffer's picture is an engine-made picture, not a link.
void OwnCopy(CgBuffer& d, i16& dSlot, const CgBuffer& s)
{
    d = CgBuffer();
    bool copied = s.Block && CopyCg(&d, &s);
    if (dSlot >= 0) dSlot = copied ? kSlotRendered : kSlotOwned;
}

// Deep copies of a state's two pictures into the state d, which holds the
// copied records. A rotated picture that could not be copied leaves the
// unrotated one shown unrotated.
void OwnPictures(ObjHalf& d, const ObjHalf& s)
{
    OwnCopy(d.Cg, d.CgSlotNo, s.Cg);
    OwnCopy(d.UnrotatedCg, d.UnrotatedSlotNo, s.UnrotatedCg);
    if (!HalfHasPicture(d) && d.UnrotatedCg.Block) {
        d.Cg = d.UnrotatedCg;
        d.CgSlotNo = d.UnrotatedSlotNo;
        d.UnrotatedCg = CgBuffer();
        d.UnrotatedSlotNo = kSlotOwned;
        d.SpinAngle = 0.0;
    }
}

// Opens the batch and empties dest, repainting its area. Under RenderLock.
void ClearTarget(ObjLayer& d)
{
    OpenDrawingBatch();
    RedrawHalf(d.Half[0]);
    RedrawHalf(d.Half[1]);
    ObjLayerHalfReset(&d.Half[0]);
    ObjLayerHalfReset(&d.Half[1]);
}

// dest emptied and given every field of src, its clock included, with
// fresh generations and no running threads counted (those of both records
// work on their own layer numbers). The program effect's holds stay with
// the layer that took them. Under RenderLock.
void TakeRecord(ObjLayer& d, ObjLayer& s)
{
    Gens own = GensOf(d);
    ClearTarget(d);
    CopyLayerFields(d, s);
    PutFreshGens(d, own, GensOf(s));
    PutCounts(d, Counts());
    TimerCopyState(d.LayerTimer, s.LayerTimer);
    d.Dirty = 1;
}

bool ReadTwoLayers(ScriptContext& ctx, u16* a, u16* b)
{
    *a = LayerOperand(ReadArgInt(ctx));
    *b = LayerOperand(ReadArgInt(ctx));
    return !ArgsBad(ctx) && CheckLayer(ctx, *a) && CheckLayer(ctx, *b) && *a != *b;
}

// Half[1] := a copy of Half[0] with its own pictures; false when Half[0]
// holds no picture or only-if-empty finds one in Half[1]. Under RenderLock.
bool BakToBack(ObjLayer& l, u8 onlyIfEmpty)
{
    if (!HalfHasPicture(l.Half[0]) || (onlyIfEmpty && HalfHasPicture(l.Half[1]))) return false;
    OpenDrawingBatch();
    l.Dirty = 1;
    Polled<u8> own[kGenCount];
    for (int i = 0; i < kGenCount; ++i) own[i] = l.Half[1].Gen[i];
    ObjLayerHalfReset(&l.Half[1]);
    l.Half[1] = l.Half[0];
    PutFreshGens(l.Half[1].Gen, own, l.Half[0].Gen, kGenCount);
    DropHalfCounts(l.Half[1]);
    OwnPictures(l.Half[1], l.Half[0]);
    return true;
}

} // namespace

void CmdCopyOBJ(ScriptContext& ctx)
{
    u16 dest, src;
    if (!ReadTwoLayers(ctx, &dest, &src)) return;
    {
        CsHold render(RenderLock);
        ObjLayer& d = LayerAt(dest);
        ObjLayer& s = LayerAt(src);
        TakeRecord(d, s);
        OwnPictures(d.Half[0], s.Half[0]);
        OwnPictures(d.Half[1], s.Half[1]);
        d.EFMode = kEfNone;
    }
    RestartLayerPlayer(dest);
}

void CmdMoveOBJ(ScriptContext& ctx)
{
    u16 dest, src;
    if (!ReadTwoLayers(ctx, &dest, &src)) return;
    {
        CsHold render(RenderLock);
        ObjLayer& s = LayerAt(src);
        TakeRecord(LayerAt(dest), s);
        // The pictures went to dest; src keeps no reference to them, and
        // without pictures it links to no CG buffer.
        for (ObjHalf& h : s.Half) {
            h.Cg = h.UnrotatedCg = CgBuffer();
            h.CgSlotNo = h.UnrotatedSlotNo = kSlotOwned;
            h.FileName[0] = 0;
        }
        s.Shown = s.ShownBefore = s.Held = s.ShownNext = 0;
    }
    RestartLayerPlayer(dest);
}

void CmdChengeOBJ(ScriptContext& ctx)
{
    u16 a, b;
    if (!ReadTwoLayers(ctx, &a, &b)) return;
    {
        CsHold render(RenderLock);
        OpenDrawingBatch();
        ObjLayer& la = LayerAt(a);
        ObjLayer& lb = LayerAt(b);
        // The records change places, pictures included by reference. The
        // threads of both layers end (their generations move past both
        // records'), and the counts stay for them to lower.
        Gens ga = GensOf(la), gb = GensOf(lb);
        Counts ca = CountsOf(la), cb = CountsOf(lb);
        auto held = std::make_unique<ObjLayer>();
        CopyLayerFields(*held, la);
        TimerCopyState(held->LayerTimer, la.LayerTimer);
        CopyLayerFields(la, lb);
        TimerCopyState(la.LayerTimer, lb.LayerTimer);
        CopyLayerFields(lb, *held);
        TimerCopyState(lb.LayerTimer, held->LayerTimer);
        for (ObjHalf& h : held->Half) h.Cg = h.UnrotatedCg = CgBuffer();
        PutFreshGens(la, ga, gb);
        PutFreshGens(lb, gb, ga);
        PutCounts(la, ca);
        PutCounts(lb, cb);
        la.Dirty = lb.Dirty = 1;
    }
    RestartLayerPlayer(a);
    RestartLayerPlayer(b);
}

void CmdBakToOBJ(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u8 onlyIfEmpty = static_cast<u8>(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    bool copied;
    {
        CsHold render(RenderLock);
        copied = BakToBack(LayerAt(layer), onlyIfEmpty);
    }
    if (copied) RestartLayerPlayer(layer);
}

void CmdAllBakToOBJ(ScriptContext& ctx)
{
    u16 mask = static_cast<u16>(ReadArgInt(ctx));
    u8 onlyIfEmpty = static_cast<u8>(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    CsHold render(RenderLock);
    OpenDrawingBatch();
    for (u32 i = 0; i < TheCompositor.LayerCount; ++i)
        if (LayerSelected(mask, i)) BakToBack(TheCompositor.LayerArray[i], onlyIfEmpty);
}
