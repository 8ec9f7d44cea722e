// TextDraw: lays out Shift-JIS text one character at a time and draws it
// into the pixels and mask of a CgBuffer, with a text cursor, left and right
// limits, a line advance, a hanging indent, the Japanese line-start rules
// that let closing punctuation hang into the last two character widths, an
// optional drop shadow and a glyph fade-in over three drawing steps.
//
// A TextDraw is used only by the script thread, inside RenderLock when its
// target is a layer picture.
#pragma once
#include <vector>

#include "cg_buffer.h"
#include "text_font.h"

// The fade rectangles, in target coordinates.
constexpr int kFadeNewest = 0, kFadeMiddle = 1, kFadeOldest = 2;
constexpr int kFadeRectCount = 3;

// Built with every field 0 but ShadowOn; destroyed with TextDrawRelease.
struct TextDraw {
    TextDraw() = default;
    ~TextDraw();
    TextDraw(const TextDraw&) = delete;
    TextDraw& operator=(const TextDraw&) = delete;

    // Coverage of the glyphs being drawn (white on black as one byte), rows
    // top-down, the size of the text area.
    std::vector<u8> GlyphCanvas;
    u32 CanvasW = 0, CanvasH = 0;
    Rect Clip;               // (0, 0, w, h)
    i32 X = 0, Y = 0;        // left of the next glyph, top of the current line
    i32 LastRight = 0, LastBottom = 0;
    i32 LineAdvance = 0;
    i32 LeftLimit = 0, RightLimit = 0;
    u32 GlyphCount = 0;      // glyphs since the text started
    i32 HangW = 0, HangH = 0; // the opening bracket that began the text
    u8 LineStartCount = 0;   // weight of the run of line-start-forbidden characters at the line end
    u8 FadeOn = 0;           // glyphs go into the glyph plane and fade in
    MskBuffer GlyphPlane;    // only while FadeOn
    Rect FadeRects[kFadeRectCount];
    u8 ShadowOn = 1;
};

// Results of DrawTextChar (and DrawTextGdip: 0, 2, 3).
constexpr int kTextDrawn = 0;
constexpr int kTextTallerThanLine = 1; // drawn, but the glyph is taller than the line advance
constexpr int kTextNoTarget = 2;       // the target has no picture or no mask
constexpr int kTextOverflow = 3;       // past the clip with overflow not allowed: not drawn

void TextDrawSetup(TextDraw* td, u32 w, u32 h, i32 advance, bool setAdvance);
void TextDrawRelease(TextDraw* td);
void TextDrawClear(TextDraw* td, CgBuffer* target);
void TextDrawNewText(TextDraw* td);
// The drawer goes on with a text whose start (drawn, CP932 as typed) is
// already on its picture, as if it had drawn it with line rules: the glyphs
// counted, and the hanging indent of an opening bracket that began it.
void TextDrawResumeText(TextDraw* td, const GameFontRec* font, const char* drawn);
void TextDrawNextLine(TextDraw* td);
void TextDrawSetKaigyou(TextDraw* td, i32 advance);
void TextDrawSetLimitLR(TextDraw* td, i32 left, i32 right);
void TextDrawSetPosX(TextDraw* td, i32 x);
void TextDrawSetPosY(TextDraw* td, i32 y);
void TextDrawGetPos(const TextDraw* td, i32* x, i32* y);
void TextDrawSetShadow(TextDraw* td, u8 on);
void TextDrawSetSubBuffer(TextDraw* td, u8 on);
bool HasTextFadeRects(const TextDraw* td);

// Draws one character (CP932) or one escape: "\U"/"\u" and hexadecimal
// digits draw that UTF-16 unit, "\R"/"\r" starts a new line, "\\" draws a
// backslash. colour is B, G, R. out (may be null) receives the cursor, last
// right and last bottom after the glyph.
int DrawTextChar(TextDraw* td, CgBuffer* target, const GameFontRec* font, const u8 colour[3], u8 allowOverflow,
                 const char* ch, Rect* out, u8 lineRules);
int DrawTextCharW(TextDraw* td, CgBuffer* target, const GameFontRec* font, const u8 colour[3], u8 allowOverflow,
                  char16_t ch, Rect* out, u8 lineRules);
// One step of the glyph fade-in; true while the middle or newest rectangle
// was still pending.
bool UpdateTextFadeMask(TextDraw* td, CgBuffer* target);

// The value of a hexadecimal digit of a "\U" escape, -1 for any other
// character.
i32 HexDigitValue(u32 c);

// Coverage bytes to put into a target: W x H, rows Pitch apart, top-down.
struct CoverageBox {
    const u8* Data = nullptr;
    size_t Pitch = 0;
    i32 W = 0, H = 0;
};

// Puts the coverage with its top-left at (x, y) of the target: the shadow
// first, when the drawer and the font have one, then the glyph with the
// mask-maximum rule, into the glyph plane while fading.
void PutGlyphCoverage(TextDraw* td, CgBuffer* target, const GameFontRec* font, const u8 colour[3],
                      const CoverageBox& box, i32 x, i32 y);
