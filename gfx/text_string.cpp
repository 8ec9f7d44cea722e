// Whole-string text drawing: the string's glyphs composed into the glyph
// canvas one by one, then put into the target as one box.
#include "text_string.h"

#include <algorithm>
#include <string>

#include "../platform/plat_text.h"

namespace {

// The text is drawn from at most this many UTF-16 units.
constexpr size_t kMaxTextUnits = 1000;
constexpr size_t kEscapeUnits = 6; // backslash, U, four hexadecimal digits

i32 HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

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
                i32 d = HexValue(in[i + k]);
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
    td->LastRight = td->X + w;
    td->LastBottom = td->Y + h;
    if (td->LastRight > td->Clip.right || td->LastBottom > td->Clip.bottom) return kTextOverflow;

    // Each glyph centred on its advance, the pen one column short of it.
    ClearGlyphCanvas(td, w, h);
    i32 pen = 0;
    for (size_t i = 0, used = 1; i < units.size(); i += used) {
        const CachedGlyph* g = GlyphFor(gf, CodePointAt(units, i, &used));
        if (!g || !g->Drawable) continue;
        RenderGlyphToCanvas(td, g, pen, w, h);
        pen += g->Advance - 1;
    }
    u8 bgr[3] = {u8(colour), u8(colour >> 8), u8(colour >> 16)};
    PutGlyphCoverage(td, target, font, bgr, w, h, td->X, td->Y);
    if (out) *out = TextExtent{w, h};
    return kTextDrawn;
}
