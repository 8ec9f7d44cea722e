// The frame tables' shared steps.
#include "frame_table.h"

#include "../effects/ani_play.h"
#include "../gfx/compositor.h"
#include "../gfx/transform.h"
#include "../platform/plat_thread.h"
#include "../base/threads.h"

namespace {

void LaunchOnThread(u16 layer)
{
    if (layer >= TheCompositor.LayerCount) return;
    ObjLayer* l = &TheCompositor.LayerArray[layer];
    PlatStartThread("AniPlayThread", [l]() { AniPlayThread(l); }, &ThreadCount);
}

} // namespace

AniPlayLauncher LaunchAniPlay = LaunchOnThread;

ObjHalf& PatternHalf(ObjLayer& l)
{
    return !HalfHasPicture(l.Half[1]) && HalfHasPicture(l.Half[0]) ? l.Half[0] : l.Half[1];
}

void LinkFrameEntry(ObjHalf& h, u16 entry, bool sizeRects)
{
    if (entry >= kFrameTableSize) return;
    if (h.CgSlotNo < 0) ReleaseCgBuffer(&h.Cg);
    if (h.UnrotatedSlotNo < 0) ReleaseCgBuffer(&h.UnrotatedCg);
    h.Cg = CgBuffer();
    h.UnrotatedCg = CgBuffer();
    h.UnrotatedSlotNo = kSlotOwned;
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
