// The links between layer states and CG buffers.
#include "cg_links.h"

#include "../gfx/compositor.h"
#include "layer_rules.h"
#include "script_error.h"
#include "script_messages.h"

namespace {

// Keeps layer states in step with the CG buffer whose picture record they copy. A picture
// replacement is bracketed: MarkSlotLinks strips the linked states and returns their list, the
// caller changes the slot's picture, and RefreshSlotLinks copies the new record into the listed
// states. DetachSlotLinks resets the linked states instead, and ResyncPictureRecords finds its
// records by pixel block, not by slot number.
bool LinkedTo(const ObjHalf& h, i16 slot) { return h.CgSlotNo == slot || h.UnrotatedSlotNo == slot; }

// Opens the batch and repaints the state's area for a change of its picture.
void MarkForUpdate(ObjLayer& l, const ObjHalf& h)
{
    OpenDrawingBatch();
    l.Dirty = 1;
    RedrawHalf(h);
}

// A slot outside the table visits nothing. Each half is tested as the walk reaches it, so f may
// change the link fields of the half it is given.
template <class F> void ForLinkedHalves(u16 slot, F f)
{
    Compositor& c = TheCompositor;
    if (slot >= c.CgTable.size()) return;
    for (u32 i = 0; i < c.LayerCount; ++i)
        for (u8 k = 0; k < 2; ++k)
            if (LinkedTo(c.LayerArray[i].Half[k], i16(slot))) f(u16(i), k, c.LayerArray[i], c.LayerArray[i].Half[k]);
}

} // namespace

bool CheckCgSlot(ScriptContext& ctx, u16 slot)
{
    if (slot < TheCompositor.CgTable.size()) return true;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgCgbRange, static_cast<int>(slot));
    ScriptErrorBox(&ctx, msg);
    return false;
}

CgSlot& CgSlotAt(u16 slot) { return TheCompositor.CgTable[slot]; }

SlotLinkList MarkSlotLinks(u16 slot)
{
    SlotLinkList links;
    ForLinkedHalves(slot, [&](u16 layer, u8 half, ObjLayer& l, ObjHalf& h) {
        MarkForUpdate(l, h);
        // The rotated copy (owned unless another slot's) and the unrotated
        // picture (the slot's own, or borrowed) go; the state is drawn
        // unrotated from the slot's new picture.
        if (h.CgSlotNo != i16(slot)) {
            if (h.CgSlotNo < 0) ReleaseCgBuffer(&h.Cg);
            h.Cg = CgBuffer();
        }
        if (h.UnrotatedSlotNo < 0) ReleaseCgBuffer(&h.UnrotatedCg);
        h.UnrotatedCg = CgBuffer();
        h.UnrotatedSlotNo = kSlotOwned;
        h.SpinAngle = 0.0;
        h.EFSTarget.Spin = 0.0;
        h.CgSlotNo = i16(slot);
        h.Cg = CgBuffer();
        links.push_back(SlotLink{layer, half});
    });
    return links;
}

void RefreshSlotLinks(const SlotLinkList& links, u16 slot)
{
    Compositor& c = TheCompositor;
    if (slot >= c.CgTable.size()) return;
    for (const SlotLink& k : links) {
        if (k.Layer >= c.LayerCount || k.Half > 1) continue;
        ObjLayer& l = c.LayerArray[k.Layer];
        ObjHalf& h = l.Half[k.Half];
        // A state that no longer links to the slot is passed over, so that its present picture
        // record is not overwritten.
        if (h.CgSlotNo != i16(slot)) continue;
        h.Cg = c.CgTable[slot].Cg;
        l.Dirty = 1;
    }
}

void DetachSlotLinks(u16 slot)
{
    ForLinkedHalves(slot, [](u16, u8, ObjLayer& l, ObjHalf& h) {
        if (l.Shown) {
            MarkForUpdate(l, h);
            l.ShownNext = 0;
        }
        ObjLayerHalfReset(&h);
    });
}

void ResyncPictureRecords(const CgBuffer& cg)
{
    if (!cg.Block) return;
    auto same = [&cg](CgBuffer& r) {
        // The address test skips the record passed in, which may itself be one of those walked.
        if (r.Block == cg.Block && &r != &cg) r = cg;
    };
    Compositor& c = TheCompositor;
    for (CgSlot& slot : c.CgTable) same(slot.Cg);
    for (u32 i = 0; i < c.LayerCount; ++i)
        for (ObjHalf& h : c.LayerArray[i].Half) {
            same(h.Cg);
            same(h.UnrotatedCg);
        }
}

void MarkHalfRendered(ObjHalf& h)
{
    if (h.CgSlotNo >= 0 && HalfHasPicture(h)) {
        CgBuffer copy;
        // The copy is made into a local first, so a failure leaves h.Cg and its link as they were.
        if (!CopyCg(&copy, &h.Cg)) return;
        h.Cg = copy;
        h.CgSlotNo = kSlotOwned;
    }
    // A copy made above has just become kSlotOwned and is marked here too; a linked half without a
    // picture keeps its slot number.
    if (h.CgSlotNo < 0) h.CgSlotNo = kSlotRendered;
}
