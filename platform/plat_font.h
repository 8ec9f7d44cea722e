// Fonts at the platform's edge: the face a game names is found through one
// substitution table among the installed faces, sized as the Windows font
// mapper sizes a requested font, and its glyphs are rendered as anti-aliased
// coverage without grid fitting. Face names come in CP932, characters as
// Unicode code points.
#pragma once
#include <string>
#include <vector>

#include "plat_types.h"

struct PlatFont;

// The text metrics of a sized font, in pixels.
struct PlatFontMetrics {
    i32 Height = 0;          // cell height: Ascent + Descent
    i32 Ascent = 0;          // baseline below the cell top
    i32 Descent = 0;
    i32 InternalLeading = 0; // cell height minus the em
    i32 AveCharWidth = 0;
    bool Bold = false;          // a bold style was asked for (weight 600 and above)
    bool SyntheticBold = false; // and the face has none
    u32 FaceId = 0;          // the installed face the request resolved to
    std::string Family;      // its family name (UTF-8)
};

// One glyph's coverage (0..255, rows top-down) and where it sits: Left from
// the pen position, Top from the cell top.
struct PlatGlyph {
    i32 Advance = 0;
    i32 Left = 0, Top = 0;
    u32 Width = 0, Height = 0;
    std::vector<u8> Coverage;
    bool Fallback = false; // drawn from the fallback face
};

// Opens the face a game names (CP932; "" or a name that matches nothing
// gives the default Japanese face) at a requested size: height above 0 is
// the cell height, below 0 the character height (em), 0 the font mapper's
// default; width 0 keeps the face's proportions, any other value is the
// average character width (its magnitude); weight 600 and above asks for a
// bold style, emboldened synthetically when the face has none. Null only
// when no usable face is installed at all.
PlatFont* PlatFontCreate(const char* faceCp932, i32 height, i32 width, i32 weight);
void PlatFontRelease(PlatFont* font);
const PlatFontMetrics& PlatFontGetMetrics(const PlatFont* font);

// Renders one character. A character the face lacks comes from the fallback
// face at the same em, in the same cell; one that no face has is the
// face's missing-glyph box. False only when nothing could be rendered.
bool PlatFontRenderGlyph(PlatFont* font, u32 codePoint, PlatGlyph* out);


// The faces a font list offers: installed scalable Japanese faces of fixed
// or dual spacing, not for vertical writing, under their Japanese family
// name (CP932), sorted by bytes, each once.
std::vector<std::string> PlatFontListFaces();
