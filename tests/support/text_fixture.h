// Text drawing fixtures: fonts made from UTF-8 face names, pictures to draw
// into, text cut into the units the text commands hand to DrawTextChar, and
// readers of the drawn mask.
#pragma once
#include <string>
#include <vector>

#include "gfx/cg_buffer.h"
#include "gfx/text_font.h"

// A game font record with its font made (released when the fixture goes).
struct TestFont {
    TestFont(const char* faceUtf8, i32 height, i32 width = 0, i32 weight = 400);
    ~TestFont();
    TestFont(const TestFont&) = delete;
    TestFont& operator=(const TestFont&) = delete;
    GameFont* Font() const { return static_cast<GameFont*>(Rec.Font); }
    i32 Advance(const char* charUtf8) const;
    GameFontRec Rec;
};

// A block-backed picture with a cleared mask and black pixels.
struct TestPicture {
    TestPicture(u16 w, u16 h);
    ~TestPicture();
    TestPicture(const TestPicture&) = delete;
    TestPicture& operator=(const TestPicture&) = delete;
    u8 Mask(i32 x, i32 y) const;
    const u8* Pixel(i32 x, i32 y) const;
    // The smallest rectangle holding every non-zero mask byte (empty when none).
    Rect InkBox() const;
    // Sum of the mask bytes inside r.
    u64 MaskSum(const Rect& r) const;
    CgBuffer Cg;
};

// CP932 units as the text commands cut a text: a double-byte character, a
// "\U"/"\u" escape with four more bytes, "\R", "\r" or "\\", else one byte.
std::vector<std::string> CutTextUnits(const std::string& cp932);
