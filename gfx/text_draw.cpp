// TextDraw: set-up and cursor, character drawing with the line-start rules,
// the shadow and mask rules of a drawn glyph, and the glyph fade-in.
#include "text_draw.h"

#include <algorithm>
#include <cstring>

#include "../platform/plat_text.h"
#include "../base/alloc.h"
#include "text_rules.h"

namespace {

// The em of the line-start rules is the width of "。".
constexpr u32 kIdeographicFullStop = 0x3002;
constexpr char16_t kBackslash = u'\\';
// The largest text area: the largest picture side.
constexpr u32 kMaxTextSide = 0xFFFF;
// Fade levels at the left edge of a glyph on its first and second step.
constexpr i32 kFadeFirstLevel = 128, kFadeSecondLevel = 255;
constexpr i32 kFadeRamp = 128;

bool RectEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Cursor arithmetic wraps at 32 bits, whatever positions a script sets.
i32 Wrap32(i64 v) { return i32(u32(u64(v))); }

// A mask of the target or the glyph plane: base at the bottom row, rows
// Pitch apart, pixels Step apart.
struct MaskRows {
    u8* Base = nullptr;
    size_t Pitch = 0, Step = 1;
    i32 W = 0, H = 0;
    u8* Row(i32 y) const { return Base + size_t(H - 1 - y) * Pitch; }
};

MaskRows TargetMask(const CgBuffer* cg)
{
    MaskRows m;
    CgMaskView v = CgMaskLayout(*cg);
    if (!v.Base) return m;
    m.Base = v.Base;
    m.Pitch = v.Pitch;
    m.Step = v.Step;
    m.W = i32(CgWidth(*cg));
    m.H = i32(CgHeight(*cg));
    return m;
}

MaskRows PlaneMask(const MskBuffer& plane)
{
    MaskRows m;
    if (!plane.Block) return m;
    m.Base = plane.Pixels;
    m.W = i32(MskWidth(plane));
    m.H = i32(MskHeight(plane));
    m.Pitch = size_t(m.W);
    return m;
}

void FillOut(const TextDraw* td, Rect* out)
{
    if (out) *out = Rect{td->X, td->Y, td->LastRight, td->LastBottom};
}

bool HasPictureAndMask(const CgBuffer* target) { return target && target->Block && target->Mask; }

// One fade step over a rectangle: a negative start level copies the plane,
// any other level falls by 128 div width per column from the left edge.
void FadeRect(TextDraw* td, CgBuffer* target, const Rect& r, i32 startLevel)
{
    if (RectEmpty(r) || !target || !target->Block) return;
    MaskRows tm = TargetMask(target);
    MaskRows pm = PlaneMask(td->GlyphPlane);
    if (!tm.Base || !pm.Base) return;
    i32 step = i32(kFadeRamp / (i64(r.right) - r.left));
    i32 l = std::max(r.left, 0), t = std::max(r.top, 0);
    i32 rr = std::min({r.right, tm.W, pm.W}), b = std::min({r.bottom, tm.H, pm.H});
    // The level at the first column drawn (the rectangle may begin left of
    // the target); step * (columns from the left edge) stays below 128.
    const i32 base = i32(startLevel - i64(step) * (i64(l) - r.left));
    for (i32 y = t; y < b; ++y) {
        u8* trow = tm.Row(y);
        const u8* prow = pm.Row(y);
        if (startLevel < 0) {
            for (i32 x = l; x < rr; ++x) trow[size_t(x) * tm.Step] = prow[x];
        } else if (tm.Step == 1) {
            // The 8-bit mask of a block-backed target: a plain loop.
            for (i32 x = l; x < rr; ++x) trow[x] = u8((((base - step * (x - l)) & 0xFF) * prow[x]) >> 8);
        } else {
            for (i32 x = l; x < rr; ++x)
                trow[size_t(x) * tm.Step] = u8((((base - step * (x - l)) & 0xFF) * prow[x]) >> 8);
        }
    }
}

// The cursor moves, breaking the line when the glyph does not fit; chCp932
// is the character for the line-start rules (null for a UTF-16 character,
// which breaks as soon as it passes one em before the right limit).
bool BreaksLine(TextDraw* td, GameFont* font, const char* chCp932, u8 lineRules)
{
    if (!lineRules) return td->LastRight > td->RightLimit;
    i64 em = GlyphAdvance(font, kIdeographicFullStop);
    if (!chCp932) return td->LastRight > td->RightLimit - em;
    if (td->LastRight <= td->RightLimit - 2 * em) return false;
    u8 weight = LineStartWeight(chCp932);
    td->LineStartCount = weight ? u8(td->LineStartCount + weight) : 0;
    u8 n = td->LineStartCount;
    if ((n == 3 || n == 4) && IsClosingBracket(chCp932)) return false;
    if (IsAlwaysHanging(chCp932)) return false;
    if (n == 1 || n == 2) return false;
    return true;
}

// The part of a glyph's coverage inside its cell (cx x cy from the pen at
// the cell top) and the drawer's canvas, as a box from the cell's top-left.
struct CellBox {
    CoverageBox Box;
    i32 Dx = 0, Dy = 0;
};

CellBox CellCoverage(const TextDraw* td, const CachedGlyph* g, i32 cx, i32 cy)
{
    CellBox cb;
    i32 w = std::min(cx, i32(td->CanvasW)), h = std::min(cy, i32(td->CanvasH));
    i32 c0 = std::max(0, -g->Left), r0 = std::max(0, -g->Top);
    i32 c1 = std::min(i32(g->Width), w - g->Left), r1 = std::min(i32(g->Height), h - g->Top);
    if (c0 >= c1 || r0 >= r1) return cb;
    cb.Box.Data = g->Coverage.data() + size_t(r0) * g->Width + size_t(c0);
    cb.Box.Pitch = g->Width;
    cb.Box.W = c1 - c0;
    cb.Box.H = r1 - r0;
    cb.Dx = g->Left + c0;
    cb.Dy = g->Top + r0;
    return cb;
}

int DrawGlyph(TextDraw* td, CgBuffer* target, const GameFontRec* font, const u8 colour[3], u8 allowOverflow,
              u32 codePoint, const char* chCp932, Rect* out, u8 lineRules)
{
    GameFont* gf = GameFontOf(font);
    const CachedGlyph* g = GlyphFor(gf, codePoint);
    if (!g || !g->Drawable) { // nothing to draw, and the cursor stays
        FillOut(td, out);
        return kTextDrawn;
    }
    i32 cx = g->Advance, cy = FontCellHeight(gf);
    // Glyphs follow each other one column closer than their advance: the
    // last column of one is the first of the next.
    td->LastRight = Wrap32(i64(td->X) + cx - 1);
    td->LastBottom = Wrap32(i64(td->Y) + cy);
    if (BreaksLine(td, gf, chCp932, lineRules)) {
        td->X = td->LeftLimit;
        if (lineRules) {
            td->X = Wrap32(i64(td->X) + td->HangW);
            td->LineStartCount = 0;
        }
        td->LastRight = Wrap32(i64(td->X) + cx);
        td->Y = Wrap32(i64(td->Y) + td->LineAdvance);
        td->LastBottom = Wrap32(i64(td->LastBottom) + td->LineAdvance);
    }
    int result = td->LineAdvance < cy ? kTextTallerThanLine : kTextDrawn;
    if (!allowOverflow && (td->LastBottom > td->Clip.bottom || td->LastRight > td->Clip.right)) {
        result = kTextOverflow;
    } else {
        // Bottom-aligned in the line.
        i32 top = Wrap32(i64(td->Y) + td->LineAdvance - cy);
        CellBox cb = CellCoverage(td, GlyphFor(gf, codePoint), cx, cy);
        PutGlyphCoverage(td, target, font, colour, cb.Box, Wrap32(i64(td->X) + cb.Dx), Wrap32(i64(top) + cb.Dy));
        if (td->FadeOn) {
            td->FadeRects[kFadeNewest] =
                Rect{td->X, top, Wrap32(i64(td->X) + cx), Wrap32(i64(td->Y) + td->LineAdvance)};
            UpdateTextFadeMask(td, target);
        }
    }
    td->X = td->LastRight;
    ++td->GlyphCount;
    FillOut(td, out);
    return result;
}

} // namespace

i32 HexDigitValue(u32 c)
{
    if (c >= '0' && c <= '9') return i32(c - '0');
    if (c >= 'a' && c <= 'f') return i32(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return i32(c - 'A' + 10);
    return -1;
}

TextDraw::~TextDraw() { TextDrawRelease(this); }

void TextDrawSetup(TextDraw* td, u32 w, u32 h, i32 advance, bool setAdvance)
{
    TextDrawRelease(td);
    w = std::min(w, kMaxTextSide);
    h = std::min(h, kMaxTextSide);
    td->Clip = Rect{0, 0, i32(w), i32(h)};
    if (AllocTable(td->GlyphCanvas, size_t(w) * h)) {
        td->CanvasW = w;
        td->CanvasH = h;
    }
    if (td->FadeOn) CreateMaskPlane(&td->GlyphPlane, u16(w), u16(h));
    if (setAdvance) td->LineAdvance = advance;
    TextDrawClear(td, nullptr);
}

void TextDrawRelease(TextDraw* td)
{
    std::vector<u8>().swap(td->GlyphCanvas);
    td->CanvasW = td->CanvasH = 0;
    ReleaseMsk(&td->GlyphPlane);
}

void TextDrawClear(TextDraw* td, CgBuffer* target)
{
    td->RightLimit = td->Clip.right;
    td->LeftLimit = td->X = td->Y = 0;
    td->GlyphCount = 0;
    td->HangW = td->HangH = 0;
    td->LineStartCount = 0;
    // Pending fades belong to the glyphs just cleared.
    for (Rect& r : td->FadeRects) r = Rect{};
    if (target) FillCgMask(target, 0);
    FillMsk(&td->GlyphPlane, 0);
}

namespace {

// The first character of a CP932 string as a UTF-16 unit (0 for none); a
// lead byte cut by the end of the string converts to '?'.
u32 FirstUnit(const char* ch)
{
    size_t n = IsCp932Lead(u8(ch[0])) && ch[1] != 0 ? 2 : 1;
    std::u16string units = Utf16FromCp932(std::string_view(ch, n));
    return units.empty() ? 0 : units[0];
}

// A text that opens with a bracket hangs its later lines under it.
void HangUnder(TextDraw* td, GameFont* gf, u32 cp)
{
    td->HangW = GlyphAdvance(gf, cp);
    td->HangH = FontCellHeight(gf);
}

} // namespace

void TextDrawNewText(TextDraw* td)
{
    td->GlyphCount = 0;
    td->HangW = td->HangH = 0;
    td->LineStartCount = 0;
}

void TextDrawResumeText(TextDraw* td, const GameFontRec* font, const char* drawn)
{
    td->GlyphCount = 0;
    td->HangW = td->HangH = 0;
    if (!drawn || !drawn[0]) return;
    for (const char* p = drawn; *p; ++td->GlyphCount) p += IsCp932Lead(u8(p[0])) && p[1] ? 2 : 1;
    if (IsOpeningBracket(drawn)) HangUnder(td, GameFontOf(font), FirstUnit(drawn));
}

void TextDrawNextLine(TextDraw* td)
{
    td->X = Wrap32(i64(td->HangW) + td->LeftLimit);
    td->Y = Wrap32(i64(td->Y) + td->LineAdvance);
}

void TextDrawSetKaigyou(TextDraw* td, i32 advance) { td->LineAdvance = advance; }

void TextDrawSetLimitLR(TextDraw* td, i32 left, i32 right)
{
    td->LeftLimit = left;
    td->RightLimit = right;
}

void TextDrawSetPosX(TextDraw* td, i32 x) { td->X = x; }
void TextDrawSetPosY(TextDraw* td, i32 y) { td->Y = y; }

void TextDrawGetPos(const TextDraw* td, i32* x, i32* y)
{
    *x = td->X;
    *y = td->Y;
}

void TextDrawSetShadow(TextDraw* td, u8 on) { td->ShadowOn = on; }

void TextDrawSetSubBuffer(TextDraw* td, u8 on)
{
    u8 want = on ? 1 : 0;
    if (want == td->FadeOn) return;
    td->FadeOn = want;
    for (Rect& r : td->FadeRects) r = Rect{};
    if (want) {
        if (CreateMaskPlane(&td->GlyphPlane, u16(td->Clip.right), u16(td->Clip.bottom))) FillMsk(&td->GlyphPlane, 0);
    } else {
        ReleaseMsk(&td->GlyphPlane);
    }
}

bool HasTextFadeRects(const TextDraw* td)
{
    if (!td->FadeOn) return false;
    for (const Rect& r : td->FadeRects)
        if (!RectEmpty(r)) return true;
    return false;
}

int DrawTextChar(TextDraw* td, CgBuffer* target, const GameFontRec* font, const u8 colour[3], u8 allowOverflow,
                 const char* ch, Rect* out, u8 lineRules)
{
    if (!ch) ch = "";
    if (ch[0] == '\\') {
        char next = ch[1];
        if (next == 'U' || next == 'u') {
            // Every hexadecimal digit given counts; the unit is the low 16 bits.
            u32 v = 0;
            for (const char* p = ch + 2; HexDigitValue(u8(*p)) >= 0; ++p)
                v = (v << 4 | u32(HexDigitValue(u8(*p)))) & 0xFFFF;
            return DrawTextCharW(td, target, font, colour, allowOverflow, char16_t(v), out, lineRules);
        }
        if (next == 'R' || next == 'r') {
            TextDrawNextLine(td);
            FillOut(td, out);
            return kTextDrawn;
        }
        if (next == '\\') return DrawTextCharW(td, target, font, colour, allowOverflow, kBackslash, out, lineRules);
    }
    if (!HasPictureAndMask(target)) return kTextNoTarget;

    u32 cp = FirstUnit(ch);
    if (lineRules && td->GlyphCount == 0 && IsOpeningBracket(ch)) HangUnder(td, GameFontOf(font), cp);
    return DrawGlyph(td, target, font, colour, allowOverflow, cp, ch, out, lineRules);
}

int DrawTextCharW(TextDraw* td, CgBuffer* target, const GameFontRec* font, const u8 colour[3], u8 allowOverflow,
                  char16_t ch, Rect* out, u8 lineRules)
{
    if (!HasPictureAndMask(target)) return kTextNoTarget;
    return DrawGlyph(td, target, font, colour, allowOverflow, ch, nullptr, out, lineRules);
}

bool UpdateTextFadeMask(TextDraw* td, CgBuffer* target)
{
    if (!td->FadeOn) return false;
    Rect* fr = td->FadeRects;
    bool pending = !RectEmpty(fr[kFadeMiddle]) || !RectEmpty(fr[kFadeNewest]);
    FadeRect(td, target, fr[kFadeOldest], -1);
    FadeRect(td, target, fr[kFadeMiddle], kFadeSecondLevel);
    FadeRect(td, target, fr[kFadeNewest], kFadeFirstLevel);
    fr[kFadeOldest] = fr[kFadeMiddle];
    fr[kFadeMiddle] = fr[kFadeNewest];
    fr[kFadeNewest] = Rect{};
    return pending;
}

namespace {

// One row of a shadow: n coverage bytes onto n pixels and mask bytes.
void ShadowRow(const u8* cov, i32 n, u8* px, u8* mask, size_t step, const u8 shadow[3], u32 strength)
{
    const u8 b = shadow[0], g = shadow[1], r = shadow[2];
    for (i32 c = 0; c < n; ++c, px += 3, mask += step) {
        u32 a = cov[c];
        if (a == 0) continue;
        px[0] = b;
        px[1] = g;
        px[2] = r;
        // A strength over 100 percent gives a full mask byte.
        u32 v = strength * a / 100;
        *mask = u8(v > 255 ? 255 : v);
    }
}

// One row of a glyph: the text colour where the coverage is at least the
// mask, a tint toward it by the coverage where the mask is stronger.
void GlyphRow(const u8* cov, i32 n, u8* px, u8* mask, size_t step, const u8 colour[3])
{
    const i32 b = colour[0], g = colour[1], r = colour[2];
    for (i32 c = 0; c < n; ++c, px += 3, mask += step) {
        i32 a = cov[c];
        if (a == 0) continue;
        i32 m = *mask;
        if (m > a && a != 255) {
            px[0] = u8(px[0] + (((b - px[0]) * a) >> 8));
            px[1] = u8(px[1] + (((g - px[1]) * a) >> 8));
            px[2] = u8(px[2] + (((r - px[2]) * a) >> 8));
        } else {
            px[0] = u8(b);
            px[1] = u8(g);
            px[2] = u8(r);
            *mask = u8(a);
        }
    }
}

} // namespace

void PutGlyphCoverage(TextDraw* td, CgBuffer* target, const GameFontRec* font, const u8 colour[3],
                      const CoverageBox& box, i32 x, i32 y)
{
    if (!HasPictureAndMask(target) || !box.Data) return;
    const i32 w = box.W, h = box.H;
    MaskRows m = td->FadeOn ? PlaneMask(td->GlyphPlane) : TargetMask(target);
    if (!m.Base || w <= 0 || h <= 0) return;
    const i32 tw = i32(CgWidth(*target)), th = i32(CgHeight(*target));
    const size_t stride = CgRowBytes(u32(tw));
    // Pixels must lie inside the target and the mask they write.
    const i32 cw = std::min(tw, m.W), ch = std::min(th, m.H);

    // Draws every row of the box at offset (dx, dy) through one row routine.
    auto rows = [&](i32 dx, i32 dy, auto&& row) {
        i64 left = i64(x) + dx;
        i64 c0 = std::max<i64>(0, -left), c1 = std::min<i64>(w, cw - left);
        if (c0 >= c1) return;
        for (i32 r = 0; r < h; ++r) {
            i64 ty = i64(y) + dy + r;
            if (ty < 0 || ty >= ch) continue;
            u8* px = target->Pixels + size_t(th - 1 - ty) * stride + 3 * size_t(left + c0);
            u8* mask = m.Row(i32(ty)) + m.Step * size_t(left + c0);
            row(box.Data + size_t(r) * box.Pitch + c0, i32(c1 - c0), px, mask);
        }
    };
    if (td->ShadowOn && font && font->ShadowAlpha != 0 && (font->ShadowX != 0 || font->ShadowY != 0)) {
        // All of the shadow first, so that no glyph pixel is covered by its
        // own shadow whichever way the offset points.
        const u8 shadow[3] = {font->ShadowColor[0], font->ShadowColor[1], font->ShadowColor[2]};
        const u32 strength = font->ShadowAlpha;
        rows(font->ShadowX, font->ShadowY, [&](const u8* cov, i32 n, u8* px, u8* mask) {
            ShadowRow(cov, n, px, mask, m.Step, shadow, strength);
        });
    }
    const u8 text[3] = {colour[0], colour[1], colour[2]};
    rows(0, 0, [&](const u8* cov, i32 n, u8* px, u8* mask) { GlyphRow(cov, n, px, mask, m.Step, text); });
}
