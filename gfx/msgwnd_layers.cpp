// The hide key's pass over the message-window layers (the second layer
// range): hiding clears the three shown flags of every layer marked to be
// shown; showing sets them again, except for choice rows not in use, the
// name layers without a name, the icon layers not shown now and each
// choice row's selected frame.
#include "msgwnd_layers.h"

#include "../base/config.h"
#include "../base/input.h"
#include "compositor.h"
#include "wait_icon.h"
#include "../base/threads.h"

namespace {

constexpr u32 kChoiceRowLayers = 4;
constexpr u32 kChoiceSelectedFrame = 3; // the fourth layer of a row

bool IsNameLayer(u32 rel)
{
    return rel == SysConfig.NameBgLayer || rel == SysConfig.NameFrameLayer || rel == SysConfig.NameTextLayer;
}

bool IsChoiceLayer(u32 rel) { return rel >= SysConfig.SelLayerFirst && rel < SysConfig.SelLayerEnd; }

// The window does not show this layer now.
bool Excluded(u32 rel)
{
    if (IsChoiceLayer(rel)) return rel - SysConfig.SelLayerFirst >= SelLayerCount.load();
    if (IsNameLayer(rel)) return !MsgWndObjShown.load() || !NameFrameShown.load();
    return !MsgWndObjShown.load();
}

// Layers the hide key never shows itself: the icons are shown by their own
// code, a choice row's selected frame by the choice.
bool KeptHidden(u32 n, u32 rel)
{
    if (n == ClickObjLayer.load() && (ClickObjMode.load() == 0 || ClickObjShown.load() != 1)) return true;
    if (i64(n) == KoeRepeatObj.load() && KoeRepeatShown.load() == 0) return true;
    return IsChoiceLayer(rel) && (rel - SysConfig.SelLayerFirst) % kChoiceRowLayers == kChoiceSelectedFrame;
}

void SetShown(ObjLayer& l, u8 v)
{
    l.Shown = l.ShownNext = l.ShownBefore = v;
    l.Dirty = 1;
}

} // namespace

i32 MsgWndRangeLayer(u32 rel)
{
    const Compositor& c = TheCompositor;
    u64 end = c.ObjStockRanges[3] < c.LayerCount ? c.ObjStockRanges[3] : c.LayerCount;
    u64 n = u64(c.ObjStockRanges[2]) + rel;
    return n < end ? i32(n) : -1;
}

void MsgWndToggleLayerFlags(u8 hideState)
{
    Compositor& c = TheCompositor;
    u32 start = c.ObjStockRanges[2];
    u32 end = c.ObjStockRanges[3] < c.LayerCount ? c.ObjStockRanges[3] : c.LayerCount;
    for (u32 n = start; n < end; ++n) {
        ObjLayer& l = c.LayerArray[n];
        if (!HalfHasPicture(l.Half[0]) && !HalfHasPicture(l.Half[1])) continue;
        u32 rel = n - start;
        if (hideState == 1 || Excluded(rel)) {
            if (l.ShownNext) SetShown(l, 0);
        } else if (!l.ShownNext && !KeptHidden(n, rel)) {
            SetShown(l, 1);
            if (n > c.TopLayer) c.TopLayer = n;
        }
    }
    WakeAniPlayers(); // a player held by a hidden layer, or one just hidden
}

void MsgWndToggleLayers(u8 hideState)
{
    {
        CsHold render(RenderLock);
        MsgWndToggleLayerFlags(hideState);
        UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
    }
    WaitFrameCommit();
}
