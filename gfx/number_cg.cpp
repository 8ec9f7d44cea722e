// Number pictures from digit strips.
#include "number_cg.h"

#include <algorithm>

namespace {

constexpr u32 kGlyphMinus = 10, kGlyphPlus = 11;
// 10^19 is the largest power of ten in 64 bits; an i32's magnitude needs at
// most 10 places.
constexpr u8 kMaxPow10 = 19;

u64 Pow10(u8 n)
{
    u64 p = 1;
    for (u8 i = 0; i < n; ++i) p *= 10;
    return p;
}

u32 GlyphsInStrip(u8 kind)
{
    switch (kind) {
    case kNumStripDigits: return 10;
    case kNumStripMinus: return 11;
    case kNumStripSigns: return 12;
    default: return 1;
    }
}

// Copies glyph index of width g from the strip into slot of dest: the
// pixels the strip's mask shows (all of them without a mask), with their
// mask bytes. Reads stay inside the strip.
void CopyGlyph(CgBuffer* dest, const CgBuffer* strip, u32 index, u32 g, u32 slot)
{
    u32 sw = CgWidth(*strip), sh = CgHeight(*strip);
    i64 sx0 = i64(index) * g;
    // A block-backed strip counts its glyph positions from its x origin.
    if (!strip->Gdip) sx0 -= ReadCgHeader(*strip).OriginX;
    for (u32 y = 0; y < sh; ++y) {
        for (u32 c = 0; c < g; ++c) {
            i64 sx = sx0 + c;
            if (sx < 0 || sx >= i64(sw)) continue;
            u8 m = strip->Mask ? *CgMaskPtr(strip, u32(sx), y) : 0xFF;
            if (m == 0) continue;
            u8* d = CgPixelPtr(dest, slot * g + c, y);
            u8* dm = CgMaskPtr(dest, slot * g + c, y);
            if (!d || !dm) continue;
            const u8* s = CgPixelPtr(strip, u32(sx), y);
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            *dm = m;
        }
    }
}

} // namespace

bool DrawNumberCg(CgBuffer* dest, const CgBuffer* strip, u8 kind, u8 leadingZeros, u8 digits, i32 value)
{
    if (!strip->Block) return false;
    // The magnitude in 64 bits, so that INT_MIN has one too; a negative
    // number without room is refused as a positive one is.
    bool negative = value < 0;
    u64 mag = negative ? u64(-i64(value)) : u64(value);
    if (digits < kMaxPow10 && mag >= Pow10(digits)) return false;

    u32 g = CgWidth(*strip) / GlyphsInStrip(kind);
    u32 h = CgHeight(*strip);
    u32 slots = u32(digits) + (kind != kNumStripDigits ? 1 : 0);
    if (u64(slots) * g > 0xFFFF) return false;
    u16 w = u16(slots * g);
    bool made = strip->Gdip ? CreateGdipCg(dest, w, u16(h), true) : CreateBlankCg(dest, w, u16(h), true);
    if (!made) return false;
    FillCgMask(dest, 0);

    bool signSlot = kind == kNumStripMinus || kind == kNumStripSigns;
    bool drawn = false;
    u32 slot = 0;
    for (i32 place = i32(digits) - 1; place >= 0; --place) {
        u32 digit = place >= kMaxPow10 ? 0 : u32(mag / Pow10(u8(place)) % 10);
        if (!drawn && !leadingZeros && place != 0 && digit == 0) {
            ++slot;
            continue;
        }
        if (!drawn && signSlot) {
            if (negative) CopyGlyph(dest, strip, kGlyphMinus, g, slot);
            else if (kind == kNumStripSigns && mag != 0) CopyGlyph(dest, strip, kGlyphPlus, g, slot);
            ++slot;
        }
        drawn = true;
        CopyGlyph(dest, strip, digit, g, slot++);
    }
    return true;
}
