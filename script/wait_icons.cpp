// Showing and hiding the click-wait icon and the voice-repeat button.
#include "wait_icons.h"

#include "../gfx/compositor.h"
#include "../gfx/wait_icon.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "frame_table.h"
#include "layer_rules.h"
#include "msg_window.h"
#include "script_context.h"

namespace {

constexpr u8 kIconHide = 0, kIconShow = 1, kIconReset = 2;

ObjLayer* IconLayer(i64 n) { return n >= 0 && n < i64(TheCompositor.LayerCount) ? &LayerAt(u16(n)) : nullptr; }

// Entry 0 linked into the state and the player's mode set to loop; false
// for an empty table, which only stops the player. Under RenderLock.
bool LinkFirstEntry(ObjHalf& h)
{
    if (h.FrameCount == 0) {
        h.AniPlayMode = 0;
        return false;
    }
    h.AniPlayMode = 2;
    h.AniFrame = 0;
    h.AniWrapped = 0;
    LinkFrameEntry(h, 0, false);
    return true;
}

// The layer shown or hidden at once, as a commit would. Under RenderLock.
void SetShownNow(ObjLayer& l, u16 n, bool on)
{
    l.ShownNext = on ? 1 : 0;
    l.ShownBefore = l.Shown;
    l.Shown = on ? 1 : 0;
    if (on && i32(TheCompositor.TopLayer) < i32(n)) TheCompositor.TopLayer = n;
    l.Dirty = 1;
}

void Hide(ObjLayer& l, u16 n)
{
    {
        CsHold render(RenderLock);
        PatternHalf(l).AniPlayMode = 0;
        SetShownNow(l, n, false);
        RequestPageFrame();
    }
    WaitFrameCommit();
}

} // namespace

void ShowTextWaitIcon(ScriptContext& ctx, u8 mode)
{
    u16 n = ClickObjLayer.load();
    ObjLayer* l = IconLayer(n);
    if (mode == kIconReset) {
        ClickObjShown = 0;
        if (ClickObjMode.load() == 0 || !l) return;
        CsHold render(RenderLock);
        PatternHalf(*l).AniPlayMode = 0;
        l->ShownNext = 0;
        OpenDrawingBatch();
        l->Dirty = 1;
        return;
    }
    if (FrameFlag(kFrameOpen) || ClickObjMode.load() == 0) return;
    if (mode == kIconHide) {
        if (ClickObjShown.load() != 1) return;
        ClickObjShown = 0;
        if (l) Hide(*l, n);
        return;
    }
    if (mode != kIconShow || ClickObjShown.load() != 0 || MsgWndHideState.load() != kWndShown) return;
    ClickObjShown = 1;
    if (!l) return;
    {
        CsHold render(RenderLock);
        ObjHalf& h = PatternHalf(*l);
        if (LinkFirstEntry(h)) {
            // Placed before the player starts: at the icon's own place, or
            // its left edge X right of the last glyph and its bottom Y above
            // the glyph's bottom.
            Rect& d = h.DestRect;
            i32 w = d.right - d.left, ht = d.bottom - d.top;
            i32 x = ClickObjX.load(), y = ClickObjY.load();
            if (ClickObjMode.load() != 1) {
                x += ctx.GlyphEndRect.right;
                y = ctx.GlyphEndRect.bottom - ht - y;
            }
            d = Rect{x, y, x + w, y + ht};
            LaunchAniPlay(n);
        }
        SetShownNow(*l, n, true);
        RequestPageFrame();
    }
    WaitFrameCommit();
}

void ShowKoeRepeatObj(u8 mode)
{
    if (mode == kIconReset) KoeRepeatShown = 0;
    i32 n = KoeRepeatObj.load();
    if (n == -1 || KoeRepeatBtn.load() == -1) return;
    bool hide = mode == kIconReset || (mode == kIconHide && KoeRepeatShown.load() == 1 && !FrameFlag(kFrameOpen));
    bool show = mode == kIconShow && !FrameFlag(kFrameOpen) && KoeRepeatShown.load() == 0 &&
                MsgWndHideState.load() == kWndShown;
    if (!hide && !show) return;
    KoeRepeatShown = show ? 1 : 0;
    if (ObjLayer* l = IconLayer(n)) {
        if (hide) {
            Hide(*l, u16(n));
        } else {
            {
                CsHold render(RenderLock);
                if (LinkFirstEntry(PatternHalf(*l))) LaunchAniPlay(u16(n));
                SetShownNow(*l, u16(n), true);
                RequestPageFrame();
            }
            WaitFrameCommit();
        }
    }
    // The hover thread tests the cursor again.
    HoverTestPos[0] = kNoPosition;
    HoverTestPos[1] = kNoPosition;
}
