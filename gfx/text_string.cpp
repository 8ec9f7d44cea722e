// Whole-string text drawing: the string's glyphs composed into the glyph
// canvas one by one, then put into the target as one box.
#include "text_string.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "../platform/plat_text.h"

namespace {

// The text is drawn from at most this many UTF-16 units.
constexpr size_t kMaxTextUnits = 1000;
constexpr size_t kEscapeUnits = 6; // backslash, U, four hexadecimal digits

// The UTF-16 text with its "\Uxxxx" escapes turned into their units.
std::u16string TextUnits(const char* text)
{
    std::u16string in = Utf16FromCp932(text ? text : "");
    if (in.size() > kMaxTextUnits) in.resize(kMaxTextUnits);
    std::u16string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'\\' && i + kEscapeUnits <= in.size() && (in[i + 1] == u'U' || in[i + 1] == u'u')) {
            u32 v = 0;
            bool hex = true;
            for (size_t k = 2; k < kEscapeUnits; ++k) {
                i32 d = HexDigitValue(in[i + k]);
                hex = hex && d >= 0;
                v = v << 4 | u32(d < 0 ? 0 : d);
            }
            if (hex) {
                out.push_back(char16_t(v));
                i += kEscapeUnits - 1;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return out;
}

void ClearGlyphCanvas(TextDraw* td, i32 w, i32 h)
{
    for (i32 r = 0; r < h; ++r) std::memset(&td->GlyphCanvas[size_t(r) * td->CanvasW], 0, size_t(w));
}

// Composes the glyph into the canvas box (w x h from its top-left) with
// its pen at penX, white over what the box holds as on a black canvas.
void RenderGlyphToCanvas(TextDraw* td, const CachedGlyph* glyph, i32 penX, i32 w, i32 h)
{
    const i32 gw = i32(glyph->Width), x0 = penX + glyph->Left;
    const i32 c0 = std::max(0, -x0), c1 = std::min(gw, w - x0);
    if (c0 >= c1) return;
    for (u32 gr = 0; gr < glyph->Height; ++gr) {
        i32 y = glyph->Top + i32(gr);
        if (y < 0 || y >= h) continue;
        const u8* src = glyph->Coverage.data() + size_t(gr) * size_t(gw) + c0;
        u8* dst = td->GlyphCanvas.data() + size_t(y) * td->CanvasW + size_t(x0 + c0);
        for (i32 c = 0; c < c1 - c0; ++c) {
            u32 a = src[c], d = dst[c];
            dst[c] = u8(d + ((255 - d) * a + 127) / 255);
        }
    }
}

} // namespace

int DrawTextGdip(TextDraw* td, CgBuffer* target, const GameFontRec* font, u32 colour, const char* text,
                 TextExtent* out)
{
    if (out) *out = TextExtent{};
    if (!target || !target->Block || !target->Mask) return kTextNoTarget;
    GameFont* gf = GameFontOf(font);
    std::u16string units = TextUnits(text);

    i32 w = 0;
    for (size_t i = 0, used = 1; i < units.size(); i += used) w += GlyphAdvance(gf, CodePointAt(units, i, &used));
    i32 h = FontCellHeight(gf);
    td->LastRight = i32(u32(td->X) + u32(w));
    td->LastBottom = i32(u32(td->Y) + u32(h));
    if (td->LastRight > td->Clip.right || td->LastBottom > td->Clip.bottom) return kTextOverflow;

    // The glyphs composed in the canvas, each on its advance, the pen one
    // column short of it; only the part of the box inside the canvas is
    // drawn.
    i32 bw = std::min(w, i32(td->CanvasW)), bh = std::min(h, i32(td->CanvasH));
    ClearGlyphCanvas(td, bw, bh);
    i32 pen = 0;
    for (size_t i = 0, used = 1; i < units.size(); i += used) {
        const CachedGlyph* g = GlyphFor(gf, CodePointAt(units, i, &used));
        if (!g || !g->Drawable) continue;
        RenderGlyphToCanvas(td, g, pen, bw, bh);
        pen += g->Advance - 1;
    }
    u8 bgr[3] = {u8(colour), u8(colour >> 8), u8(colour >> 16)};
    PutGlyphCoverage(td, target, font, bgr, CoverageBox{td->GlyphCanvas.data(), td->CanvasW, bw, bh}, td->X, td->Y);
    if (out) *out = TextExtent{w, h};
    return kTextDrawn;
}
