// Game fonts and glyphs: the font handles the game font table and the text
// commands hold, the glyph cache they draw from, and text measuring as the
// layout rules expect it (a character's advance, the font's cell height).
#pragma once
#include <string_view>
#include <vector>

#include "../platform/plat_font.h"
#include "../base/config.h"

// The run-time font handle of a GameFontRec (its Font field).
struct GameFont {
    PlatFont* Face = nullptr;
    i32 Height = 0, Width = 0, Weight = 0; // the request, sizes clamped
    PlatFontMetrics Metrics;
};

// A glyph's coverage as the cache keeps it: rows top-down, Left from the pen
// position, Top from the cell top. A glyph stays valid until the next lookup
// on the same thread.
struct CachedGlyph {
    i32 Advance = 0;
    i32 Left = 0, Top = 0;
    u32 Width = 0, Height = 0;
    bool Drawable = true; // false: a control character or a lone surrogate, no glyph and no width
    std::vector<u8> Coverage;
};

struct TextExtent {
    i32 cx = 0, cy = 0;
};

// Makes a font of the face (CP932) for a request: height above 0 the cell
// height, below 0 the character height, 0 the default size; width 0 the
// face's proportions, else the average character width; weight 600 and up
// bold. The quality the font would be made with for small heights changes
// nothing in the drawn coverage. Null only when no face is installed.
GameFont* CreateGameFont(i32 height, i32 width, i32 weight, const char* face);
void DeleteGameFont(GameFont* font);
// Deletes the font in the slot and makes a new one there.
void RecreateGameFont(void** slot, i32 height, i32 width, i32 weight, const char* face);

// The handle of a font record; a record without one draws in the default
// face at the default size, as a device context keeps its stock font.
GameFont* GameFontOf(const GameFontRec* rec);

// The cached glyph of a code point (UTF-16 units and surrogate pairs
// combined by the caller); null only without a font.
const CachedGlyph* GlyphFor(GameFont* font, u32 codePoint);
i32 GlyphAdvance(GameFont* font, u32 codePoint);
i32 FontCellHeight(const GameFont* font);

// The code point that starts at units[i] and how many units it takes: a
// surrogate pair is one code point, a lone surrogate stands for itself.
u32 CodePointAt(std::u16string_view units, size_t i, size_t* used);

// Drops every cached glyph of the calling thread.
void ClearGlyphCache();
// Bytes of coverage the calling thread's cache holds.
size_t GlyphCacheBytes();
