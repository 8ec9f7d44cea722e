// Fonts on FreeType and fontconfig: the substitution table from the faces
// games name (the Windows Japanese faces) to installed faces of matching
// metrics, the sizing rules of the Windows font mapper, and glyph coverage
// rendered in grey levels without hinting, as anti-aliased text without grid
// fitting looks. One lock guards FreeType, whose faces are not thread-safe.
#include "platform/plat_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/plat_text.h"

namespace {

// Where a game names a face of the Windows Japanese set, the installed face
// of the same widths; names are compared folded (see FoldFaceName). The
// named faces of the MS set have a cell of exactly one em (ascent 220 and
// descent 36 of 256 units), where the IPA faces' cell is taller: a game's
// positive height is sized by the named face's cell, so that its lines hold
// the characters they hold on Windows. Entries without a cell use the
// installed face's own.
struct FaceSubstitute {
    const char* Name;
    const char* Family;
    i32 CellAscent = 0; // of kCellUnits per em; 0: the installed face's
    i32 CellDescent = 0;
};
constexpr i32 kCellUnits = 256;
constexpr i32 kMsAscent = 220, kMsDescent = 36;
const FaceSubstitute kFaceSubstitutes[] = {
    {"ＭＳ ゴシック", "IPAGothic", kMsAscent, kMsDescent},
    {"MS Gothic", "IPAGothic", kMsAscent, kMsDescent},
    {"ＭＳ 明朝", "IPAMincho", kMsAscent, kMsDescent},
    {"MS Mincho", "IPAMincho", kMsAscent, kMsDescent},
    {"ＭＳ Ｐゴシック", "IPAPGothic", kMsAscent, kMsDescent},
    {"MS PGothic", "IPAPGothic", kMsAscent, kMsDescent},
    {"ＭＳ Ｐ明朝", "IPAPMincho", kMsAscent, kMsDescent},
    {"MS PMincho", "IPAPMincho", kMsAscent, kMsDescent},
    {"MS UI Gothic", "IPAPGothic", kMsAscent, kMsDescent},
    {"Osaka", "IPAGothic"},
    // Meiryo and the Yu faces have a tall cell (about 1.5 em), as Noto has.
    {"メイリオ", "Noto Sans CJK JP"},       {"Meiryo", "Noto Sans CJK JP"},
    {"Meiryo UI", "Noto Sans CJK JP"},      {"游ゴシック", "Noto Sans CJK JP"},
    {"Yu Gothic", "Noto Sans CJK JP"},      {"游明朝", "Noto Serif CJK JP"},
    {"Yu Mincho", "Noto Serif CJK JP"},
};
constexpr const char* kDefaultFamily = "IPAGothic";
constexpr const char* kFallbackFamily = "Noto Sans CJK JP";

// The font mapper's size for a request of height 0.
constexpr i32 kDefaultCellHeight = 16;
constexpr i32 kBoldWeight = 600;
// Synthetic bold thickens stems by the em / 24 (at least one pixel), the
// strength FreeType's own emboldening uses, and widens the advance by it.
constexpr i32 kEmboldenDivisor = 24;

struct FaceRec {
    FT_Face Face = nullptr;
    u32 Id = 0;
    std::string Family;
    bool IsBold = false;
    i32 Upem = 0, WinAscent = 0, WinDescent = 0, AvgWidth = 0;
};

// A face at the size of one font, with its own FreeType size object.
struct SizedFace {
    FaceRec* Rec = nullptr;
    FT_Size Size = nullptr;
    bool Embolden = false;
};

struct FontState {
    std::mutex Lock;
    bool Tried = false;
    FT_Library Library = nullptr;
    std::vector<std::unique_ptr<FaceRec>> Faces;
    std::map<std::string, FaceRec*> ByFile;     // "path#index"
    std::map<std::string, FaceRec*> ByRequest;  // folded family + bold flag; null: not installed
};
// Never destroyed: fonts may still be released while the program ends.
FontState& Fonts()
{
    static FontState* state = new FontState;
    return *state;
}

} // namespace

struct PlatFont {
    SizedFace Main;
    SizedFace Fallback;
    PlatFontMetrics Metrics;
};

namespace {

// Face names compare without case and spaces, with full-width letters,
// digits and signs read as their ASCII forms and a leading '@' (the vertical
// variant of a face) dropped: "ＭＳ ゴシック", "MS ゴシック" and
// "@ms　ゴシック" are one name.
std::string FoldFaceName(std::string_view utf8)
{
    std::string out;
    size_t i = !utf8.empty() && utf8[0] == '@' ? 1 : 0;
    auto byteAt = [&](size_t k) { return k < utf8.size() ? u8(utf8[k]) : u8(0); };
    while (i < utf8.size()) {
        u8 b = byteAt(i);
        if (b == 0xE3 && byteAt(i + 1) == 0x80 && byteAt(i + 2) == 0x80) { // U+3000
            i += 3;
            continue;
        }
        if (b == 0xEF && (byteAt(i + 1) == 0xBC || byteAt(i + 1) == 0xBD) && byteAt(i + 2) >= 0x80) {
            u32 cp = 0xF000 | u32(byteAt(i + 1) & 0x3F) << 6 | (byteAt(i + 2) & 0x3F);
            if (cp >= 0xFF01 && cp <= 0xFF5E) { // full-width ASCII
                b = u8(cp - 0xFEE0);
                i += 2;
            }
        }
        ++i;
        if (b == ' ') continue;
        if (b >= 'A' && b <= 'Z') b = u8(b + 32);
        out.push_back(char(b));
    }
    return out;
}

bool InitLocked()
{
    if (Fonts().Tried) return Fonts().Library != nullptr;
    Fonts().Tried = true;
    if (!FcInit()) return false;
    if (FT_Init_FreeType(&Fonts().Library) != 0) Fonts().Library = nullptr;
    return Fonts().Library != nullptr;
}

FaceRec* OpenFaceLocked(const std::string& file, int index)
{
    std::string key = file + "#" + std::to_string(index);
    auto it = Fonts().ByFile.find(key);
    if (it != Fonts().ByFile.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(Fonts().Library, file.c_str(), index, &face) != 0) return Fonts().ByFile[key] = nullptr;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return Fonts().ByFile[key] = nullptr;
    }
    auto rec = std::make_unique<FaceRec>();
    rec->Face = face;
    rec->Id = u32(Fonts().Faces.size() + 1);
    rec->Family = face->family_name ? face->family_name : "";
    rec->IsBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    rec->Upem = face->units_per_EM;
    // The font mapper measures the cell from the Windows ascent and descent
    // and the average width from the OS/2 table; faces without one use the
    // horizontal header.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        rec->WinAscent = os2->usWinAscent;
        rec->WinDescent = os2->usWinDescent;
        rec->AvgWidth = os2->xAvgCharWidth;
    } else {
        rec->WinAscent = face->ascender;
        rec->WinDescent = -face->descender;
    }
    if (rec->WinAscent + rec->WinDescent <= 0) {
        rec->WinAscent = face->units_per_EM * 7 / 8;
        rec->WinDescent = face->units_per_EM - rec->WinAscent;
    }
    if (rec->AvgWidth <= 0) rec->AvgWidth = face->units_per_EM / 2;
    FaceRec* raw = rec.get();
    Fonts().Faces.push_back(std::move(rec));
    return Fonts().ByFile[key] = raw;
}

// The installed face of exactly this family (any of its names), in a bold
// style when asked and one exists; null when the family is not installed.
FaceRec* FindFamilyLocked(const std::string& familyUtf8, bool bold)
{
    std::string folded = FoldFaceName(familyUtf8);
    if (folded.empty()) return nullptr;
    std::string key = folded + (bold ? "#b" : "#r");
    auto it = Fonts().ByRequest.find(key);
    if (it != Fonts().ByRequest.end()) return it->second;

    FaceRec* found = nullptr;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        bool sameFamily = false;
        FcChar8* fam = nullptr;
        for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &fam) == FcResultMatch; ++n)
            if (FoldFaceName(reinterpret_cast<const char*>(fam)) == folded) sameFamily = true;
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            found = OpenFaceLocked(reinterpret_cast<const char*>(file), index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return Fonts().ByRequest[key] = found;
}

// Any scalable face for Japanese text, when even the default is missing.
FaceRec* AnyJapaneseFaceLocked()
{
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja:scalable=true"));
    if (!pat) return nullptr;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FaceRec* found = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = OpenFaceLocked(reinterpret_cast<const char*>(file), index);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return found;
}

FaceRec* ResolveFaceLocked(const char* faceCp932, bool bold, const FaceSubstitute** substitute)
{
    std::string name = Utf8FromCp932(faceCp932 ? faceCp932 : "");
    std::string folded = FoldFaceName(name);
    std::string family = name;
    *substitute = nullptr;
    for (const FaceSubstitute& s : kFaceSubstitutes)
        if (FoldFaceName(s.Name) == folded) {
            family = s.Family;
            *substitute = &s;
        }
    if (FaceRec* f = FindFamilyLocked(family, bold)) return f;
    if (FaceRec* f = FindFamilyLocked(kDefaultFamily, bold)) return f;
    return AnyJapaneseFaceLocked();
}

i32 RoundDiv(i64 num, i64 den) { return den ? i32((2 * num + den) / (2 * den)) : 0; }

bool SizeFaceLocked(SizedFace& sf, FaceRec* rec, u32 ppemX, u32 ppemY, bool bold)
{
    sf.Rec = rec;
    sf.Embolden = bold && !rec->IsBold;
    if (FT_New_Size(rec->Face, &sf.Size) != 0) {
        sf = SizedFace();
        return false;
    }
    FT_Activate_Size(sf.Size);
    if (FT_Set_Pixel_Sizes(rec->Face, ppemX, ppemY) != 0) {
        FT_Done_Size(sf.Size);
        sf = SizedFace();
        return false;
    }
    return true;
}

} // namespace

PlatFont* PlatFontCreate(const char* faceCp932, i32 height, i32 width, i32 weight)
{
    std::lock_guard<std::mutex> lock(Fonts().Lock);
    if (!InitLocked()) return nullptr;
    bool bold = weight >= kBoldWeight;
    const FaceSubstitute* substitute = nullptr;
    FaceRec* main = ResolveFaceLocked(faceCp932, bold, &substitute);
    if (!main) return nullptr;
    // The cell's ascent and descent, in units of cellUpem per em.
    i64 cellUpem = main->Upem, cellAscent = main->WinAscent, cellDescent = main->WinDescent;
    if (substitute && substitute->CellAscent + substitute->CellDescent > 0 && main->Family == substitute->Family) {
        cellUpem = kCellUnits;
        cellAscent = substitute->CellAscent;
        cellDescent = substitute->CellDescent;
    }

    // The cell: a positive height is the cell itself, the em scaled so that
    // the Windows ascent and descent fill it; a negative one is the em, the
    // cell growing by the face's leading.
    i64 h = height == 0 ? kDefaultCellHeight : height;
    i64 winSum = cellAscent + cellDescent;
    auto font = std::make_unique<PlatFont>();
    PlatFontMetrics& m = font->Metrics;
    i32 ppemY;
    if (h > 0) {
        ppemY = RoundDiv(h * cellUpem, winSum);
        m.Height = i32(h);
        m.Ascent = RoundDiv(h * cellAscent, winSum);
        m.Descent = m.Height - m.Ascent;
    } else {
        ppemY = i32(-h);
        m.Ascent = RoundDiv(-h * cellAscent, cellUpem);
        m.Descent = RoundDiv(-h * cellDescent, cellUpem);
        m.Height = m.Ascent + m.Descent;
    }
    if (ppemY < 1) ppemY = 1;
    m.InternalLeading = m.Height - ppemY;
    // A requested width is the average character width: the glyphs are
    // scaled horizontally against the face's own average at this em.
    i64 w = width < 0 ? -i64(width) : i64(width);
    i32 ppemX = w ? RoundDiv(w * main->Upem, main->AvgWidth) : ppemY;
    if (ppemX < 1) ppemX = 1;
    m.AveCharWidth = w ? i32(w) : RoundDiv(i64(main->AvgWidth) * ppemY, main->Upem);
    m.FaceId = main->Id;
    m.Family = main->Family;

    if (!SizeFaceLocked(font->Main, main, u32(ppemX), u32(ppemY), bold)) return nullptr;
    m.Bold = bold;
    m.SyntheticBold = font->Main.Embolden;
    FaceRec* fallback = FindFamilyLocked(kFallbackFamily, bold);
    if (fallback && fallback != main) SizeFaceLocked(font->Fallback, fallback, u32(ppemX), u32(ppemY), bold);
    return font.release();
}

void PlatFontRelease(PlatFont* font)
{
    if (!font) return;
    std::lock_guard<std::mutex> lock(Fonts().Lock);
    if (font->Main.Size) FT_Done_Size(font->Main.Size);
    if (font->Fallback.Size) FT_Done_Size(font->Fallback.Size);
    delete font;
}

const PlatFontMetrics& PlatFontGetMetrics(const PlatFont* font) { return font->Metrics; }

bool PlatFontRenderGlyph(PlatFont* font, u32 codePoint, PlatGlyph* out)
{
    *out = PlatGlyph();
    if (!font) return false;
    std::lock_guard<std::mutex> lock(Fonts().Lock);
    SizedFace* sf = &font->Main;
    FT_UInt index = FT_Get_Char_Index(sf->Rec->Face, codePoint);
    if (index == 0 && font->Fallback.Size) {
        FT_UInt alt = FT_Get_Char_Index(font->Fallback.Rec->Face, codePoint);
        if (alt != 0) {
            sf = &font->Fallback;
            index = alt;
            out->Fallback = true;
        }
    }
    FT_Face face = sf->Rec->Face;
    FT_Activate_Size(sf->Size);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    i32 extra = 0;
    if (sf->Embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / kEmboldenDivisor;
        if (strength < 64) strength = 64;
        FT_Outline_EmboldenXY(&slot->outline, strength, 0);
        extra = i32((strength + 32) >> 6);
    }
    out->Advance = i32((slot->linearHoriAdvance + 0x8000) >> 16) + extra;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    out->Left = slot->bitmap_left;
    out->Top = font->Metrics.Ascent - slot->bitmap_top;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return true;
    out->Width = bm.width;
    out->Height = bm.rows;
    out->Coverage.resize(size_t(bm.width) * bm.rows);
    for (u32 r = 0; r < bm.rows; ++r) {
        const u8* src = bm.buffer + (bm.pitch >= 0 ? i64(r) * bm.pitch : i64(bm.rows - 1 - r) * -bm.pitch);
        std::memcpy(&out->Coverage[size_t(r) * bm.width], src, bm.width);
    }
    return true;
}
