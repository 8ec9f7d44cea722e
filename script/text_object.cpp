// Text drawn into a layer as a fresh picture.
#include "text_object.h"

#include <cstring>

#include "../gfx/compositor.h"
#include "../gfx/text_draw.h"
#include "../platform/plat_text.h"
#include "../base/locks.h"
#include "layer_rules.h"

namespace {

constexpr size_t kUnicodeEscapeLength = 6; // "\U" and four digits

} // namespace

ObjHalf& TextObjectHalf(ObjLayer& l)
{
    if (l.Shown != l.ShownBefore && !HalfHasPicture(l.Half[1]) && HalfHasPicture(l.Half[0])) return l.Half[0];
    return l.Half[1];
}

size_t TextUnitLength(const char* t)
{
    u8 c = u8(t[0]);
    if (c == 0) return 0;
    // A lead byte right before the terminator falls through and counts as one byte, so a caller
    // stepping by the result never passes the end.
    if (IsCp932Lead(c) && t[1] != 0) return 2;
    if (c != '\\') return 1;
    char n = t[1];
    // The digits are not checked, only bounded: strnlen stops at the terminator, so a text ending
    // in "\U12" gives 4 instead of 6.
    if (n == 'U' || n == 'u') return strnlen(t, kUnicodeEscapeLength);
    if (n == 'R' || n == 'r' || n == '\\') return 2;
    return 1;
}

ObjHalf& TakeDrawnPictureHalf(u16 layer)
{
    OpenDrawingBatch();
    ObjLayer& l = LayerAt(layer);
    l.Dirty = 1;
    l.AniSkip = 0;
    // The half is chosen before the reset, because the choice depends on which halves hold a
    // picture.
    ObjHalf& half = TextObjectHalf(l);
    RedrawHalf(half);
    ObjLayerHalfReset(&half);
    half.SourceIsAnim = 0;
    return half;
}

void FinishDrawnPicture(ObjHalf& half)
{
    SetFreshPictureState(half);
    half.CgSlotNo = kSlotRendered;
    half.EFSCount = 0;
}

bool DrawTextObject(u16 layer, u16 w, u16 h, u8 rules, const u8 colour[3], const GameFontRec& style, const char* text)
{
    // Held until return, so the drawing into the new picture happens under the lock too.
    CsHold render(RenderLock);
    ObjHalf& half = TakeDrawnPictureHalf(layer);
    if (!CreateBlankCg(&half.Cg, w, h, true)) return false;
    FillCgMask(&half.Cg, 0);
    FinishDrawnPicture(half);

    return DrawTextUnits(&half.Cg, w, h, rules, colour, style, text);
}

bool DrawTextUnits(CgBuffer* target, u16 w, u16 h, u8 rules, const u8 colour[3], const GameFontRec& style,
                   const char* text)
{
    TextDraw td;
    // Going through u16 keeps the line advance within 0 to 65535, never negative.
    TextDrawSetup(&td, w, h, i32(u16(style.Height)), true);
    bool cut = false;
    char unit[kUnicodeEscapeLength + 1];
    // Each pass advances, since TextUnitLength gives at least 1 for a nonzero byte.
    for (const char* p = text; *p;) {
        size_t n = TextUnitLength(p);
        std::memcpy(unit, p, n);
        unit[n] = 0;
        p += n;
        // A text longer than its picture (an old or edited save's comment
        // among them) is cut at the first unit that does not fit.
        if (DrawTextChar(&td, target, &style, colour, 0, unit, nullptr, rules) == kTextOverflow) {
            cut = true;
            // Leaves the loop rather than the function, so the drawer is still released.
            break;
        }
    }
    TextDrawRelease(&td);
    return cut;
}
