/*
 * Fonts and pictures are made in a constructor and released in the destructor, so a test can draw
 * into the buffer and then measure what the mask holds. Face names and characters arrive as UTF-8
 * and pass through CP932 on their way to the font calls. The text cutter shares no state with them
 * and works on CP932 bytes alone.
 */
#include "text_fixture.h"

#include <algorithm>

#include "platform/plat_text.h"

TestFont::TestFont(const char* faceUtf8, i32 height, i32 width, i32 weight)
{
    Rec.Height = height;
    Rec.Width = width;
    Rec.Weight = weight;
    Rec.Font = CreateGameFont(height, width, weight, Cp932FromUtf8(faceUtf8).c_str());
}

TestFont::~TestFont() { DeleteGameFont(Font()); }

i32 TestFont::Advance(const char* charUtf8) const
{
    std::u16string u = Utf16FromCp932(Cp932FromUtf8(charUtf8));
    size_t used = 1;
    return u.empty() ? 0 : GlyphAdvance(Font(), CodePointAt(u, 0, &used));
}

TestPicture::TestPicture(u16 w, u16 h)
{
    CreateBlankCg(&Cg, w, h, true);
    Rect all{0, 0, w, h};
    FillCgRect(&Cg, &all, 0);
    FillCgMask(&Cg, 0);
}

TestPicture::~TestPicture() { ReleaseCgBuffer(&Cg); }

u8 TestPicture::Mask(i32 x, i32 y) const { return CgGetMask(&Cg, u32(x), u32(y)); }
const u8* TestPicture::Pixel(i32 x, i32 y) const { return CgPixelPtr(&Cg, u32(x), u32(y)); }

Rect TestPicture::InkBox() const
{
    i32 w = i32(CgWidth(Cg)), h = i32(CgHeight(Cg));
    // The box starts inside out, so the first inked pixel sets all four sides. A lone mark at (3,
    // 2) gives 3, 2, 4, 3, since right and bottom are exclusive.
    Rect r{w, h, 0, 0};
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            if (Mask(x, y)) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    if (r.right <= r.left) r = Rect{};
    return r;
}

u64 TestPicture::MaskSum(const Rect& r) const
{
    u64 s = 0;
    for (i32 y = r.top; y < r.bottom; ++y)
        for (i32 x = r.left; x < r.right; ++x) s += Mask(x, y);
    return s;
}

std::vector<std::string> CutTextUnits(const std::string& s)
{
    std::vector<std::string> units;
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        u8 b = u8(s[i]);
        // This test comes before the backslash test because the second byte of a CP932 character
        // can be 0x5C too; stepping over both bytes keeps it from starting an escape.
        if (IsCp932Lead(b)) {
            n = 2;
        } else if (b == '\\' && i + 1 < s.size()) {
            char c = s[i + 1];
            if (c == 'U' || c == 'u') n = 6;
            else if (c == 'R' || c == 'r' || c == '\\') n = 2;
        }
        // A unit cut off by the end of the text is shortened, so the units always join back to s.
        if (i + n > s.size()) n = s.size() - i;
        units.push_back(s.substr(i, n));
        i += n;
    }
    return units;
}
