// Game font handles and the glyph cache. The cache is kept per thread (the
// script thread draws every text), keyed by the installed face, the size
// request and the weight, so that fonts made and deleted by each text
// command still draw from glyphs rendered once.
#include "text_font.h"

#include <new>
#include <unordered_map>

#include "../base/engine_constants.h"

namespace {

// When a thread's cache passes this much coverage it starts again empty.
constexpr size_t kGlyphCacheMaxBytes = size_t(32) << 20;
constexpr i32 kMaxFontWeight = 1000;

// Bold is taken from the metrics, not from the requested weight, so two weights that yield the
// same Bold share one glyph set.
struct GlyphSetKey {
    u32 FaceId;
    i32 Height, Width;
    bool Bold;
    bool operator==(const GlyphSetKey&) const = default;
};

struct GlyphSetKeyHash {
    size_t operator()(const GlyphSetKey& k) const
    {
        u64 h = u64(k.FaceId) * 0x9E3779B97F4A7C15ull;
        h ^= u64(u32(k.Height)) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= u64(u32(k.Width)) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return size_t(h ^ (k.Bold ? 0x27D4EB2Full : 0));
    }
};

using GlyphSet = std::unordered_map<u32, CachedGlyph>;

// Bytes counts coverage only, not the map entries. LastSet points into Sets; an unordered_map
// keeps its elements in place when it grows, so the pointer holds until Sets is cleared.
struct GlyphCache {
    std::unordered_map<GlyphSetKey, GlyphSet, GlyphSetKeyHash> Sets;
    size_t Bytes = 0;
    // The set the last lookup used: consecutive glyphs of one text share it.
    GlyphSetKey LastKey{};
    GlyphSet* LastSet = nullptr;
};

thread_local GlyphCache t_Glyphs;

// Clamps the magnitude and keeps the sign, because a negative height asks for a different measure
// than a positive one.
i32 ClampSize(i32 v)
{
    if (v > kMaxFontPixels) return kMaxFontPixels;
    if (v < -kMaxFontPixels) return -kMaxFontPixels;
    return v;
}

bool IsSurrogate(u32 cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
// Control characters have neither a glyph nor a width.
bool HasNoGlyph(u32 cp) { return cp < 0x20 || cp == 0x7F || IsSurrogate(cp); }

// Compares the whole key rather than the font pointer, so a font deleted and made again with the
// same request finds its old glyphs. An unknown key gets an empty set.
GlyphSet& SetFor(const GameFont* font)
{
    GlyphSetKey key{font->Metrics.FaceId, font->Height, font->Width, font->Metrics.Bold};
    GlyphCache& c = t_Glyphs;
    if (c.LastSet && c.LastKey == key) return *c.LastSet;
    c.LastKey = key;
    c.LastSet = &c.Sets[key];
    return *c.LastSet;
}

} // namespace

// The clamped values go both to the platform and into the handle, so requests beyond the limit end
// up with the same sizes in the glyph key.
GameFont* CreateGameFont(i32 height, i32 width, i32 weight, const char* face)
{
    height = ClampSize(height);
    width = ClampSize(width);
    weight = weight < 0 ? 0 : (weight > kMaxFontWeight ? kMaxFontWeight : weight);
    PlatFont* pf = PlatFontCreate(face ? face : "", height, width, weight);
    if (!pf) return nullptr;
    auto* font = new (std::nothrow) GameFont;
    if (!font) {
        // No handle owns the platform font yet, so it has to be released here.
        PlatFontRelease(pf);
        return nullptr;
    }
    font->Face = pf;
    font->Height = height;
    font->Width = width;
    font->Weight = weight;
    font->Metrics = PlatFontGetMetrics(pf);
    return font;
}

void DeleteGameFont(GameFont* font)
{
    if (!font) return;
    PlatFontRelease(font->Face);
    delete font;
}

// The slot must hold null or a GameFont. If the new font can't be made the slot becomes null, and
// GameFontOf then falls back to the stock font.
void RecreateGameFont(void** slot, i32 height, i32 width, i32 weight, const char* face)
{
    DeleteGameFont(static_cast<GameFont*>(*slot));
    *slot = CreateGameFont(height, width, weight, face);
}

GameFont* GameFontOf(const GameFontRec* rec)
{
    if (rec && rec->Font) return static_cast<GameFont*>(rec->Font);
    // Made once on first use and shared by every record without a font, so callers must not delete
    // it.
    static GameFont* const stock = CreateGameFont(0, 0, 0, "");
    return stock;
}

const CachedGlyph* GlyphFor(GameFont* font, u32 codePoint)
{
    if (!font) return nullptr;
    GlyphSet& set = SetFor(font);
    auto it = set.find(codePoint);
    if (it != set.end()) return &it->second;

    CachedGlyph g;
    // Cached like other glyphs, but with zero advance and no coverage, so the platform is not
    // asked to render it.
    if (HasNoGlyph(codePoint)) {
        g.Drawable = false;
    } else {
        PlatGlyph pg;
        PlatFontRenderGlyph(font->Face, codePoint, &pg);
        g.Advance = pg.Advance;
        g.Left = pg.Left;
        g.Top = pg.Top;
        g.Width = pg.Width;
        g.Height = pg.Height;
        g.Coverage = std::move(pg.Coverage);
    }
    GlyphCache& c = t_Glyphs;
    // Clearing destroys the set that the local reference names, so the lookup starts over and
    // renders the glyph again. The test for Bytes above 0 ends the recursion: after the clear it
    // is 0, and even a glyph larger than the limit is then stored.
    if (c.Bytes > 0 && c.Bytes + g.Coverage.size() > kGlyphCacheMaxBytes) {
        ClearGlyphCache();
        return GlyphFor(font, codePoint);
    }
    c.Bytes += g.Coverage.size();
    return &set.emplace(codePoint, std::move(g)).first->second;
}

i32 GlyphAdvance(GameFont* font, u32 codePoint)
{
    const CachedGlyph* g = GlyphFor(font, codePoint);
    return g ? g->Advance : 0;
}

i32 FontCellHeight(const GameFont* font) { return font ? font->Metrics.Height : 0; }

// The index must be below units.size(). For example, D83D DE00 gives 10000 + F400 + 200 = 1F600
// (hexadecimal) and uses two units.
u32 CodePointAt(std::u16string_view units, size_t i, size_t* used)
{
    u32 u = units[i];
    *used = 1;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
        u32 lo = units[i + 1];
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
            *used = 2;
            return 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        }
    }
    return u;
}

void ClearGlyphCache()
{
    t_Glyphs.Sets.clear();
    t_Glyphs.Bytes = 0;
    // Must be reset together with Sets, or the next lookup with the same key would return a
    // destroyed set.
    t_Glyphs.LastSet = nullptr;
}

size_t GlyphCacheBytes() { return t_Glyphs.Bytes; }
