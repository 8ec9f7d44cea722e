// The faces of the font list, from fontconfig.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

#include "../plat_font.h"
#include "../plat_text.h"

namespace {

// The family name the face carries for Japanese, or "".
std::string JapaneseFamily(FcPattern* face)
{
    FcChar8* family = nullptr;
    // The two properties are parallel lists: entry n of the language list tells the language of
    // family name n.
    for (int n = 0; FcPatternGetString(face, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        FcChar8* lang = nullptr;
        if (FcPatternGetString(face, FC_FAMILYLANG, n, &lang) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0)
            return reinterpret_cast<const char*>(family);
    }
    return "";
}

bool HasNonAscii(const std::string& s)
{
    // Where char is signed, bytes from 0x80 up are negative and would fail the comparison without
    // the cast.
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

std::vector<std::string> PlatFontListFaces()
{
    std::vector<std::string> faces;
    if (!FcInit()) return faces;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja:scalable=true"));
    // A listed pattern carries only the properties named here; without the spacing, every face
    // would keep the proportional default below and be skipped.
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_VERTICAL_LAYOUT, nullptr);
    FcFontSet* set = pat && os ? FcFontList(nullptr, pat, os) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* face = set->fonts[i];
        // A face that states no spacing leaves this value untouched and so counts as proportional.
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(face, FC_SPACING, 0, &spacing);
        if (spacing != FC_MONO && spacing != FC_DUAL) continue;
        FcBool vertical = FcFalse;
        if (FcPatternGetBool(face, FC_VERTICAL_LAYOUT, 0, &vertical) == FcResultMatch && vertical) continue;
        std::string family = JapaneseFamily(face);
        // A face with a Japanese name; one for vertical writing begins with "@".
        if (family.empty() || family[0] == '@' || !HasNonAscii(family)) continue;
        std::string cp932;
        if (!Utf8ToCp932(family, cp932)) continue;
        faces.push_back(cp932);
    }
    // The set owns the face patterns; the names were copied into strings, so they outlive it.
    if (set) FcFontSetDestroy(set);
    if (os) FcObjectSetDestroy(os);
    if (pat) FcPatternDestroy(pat);
    // Styles of one family can repeat its name, and unique drops only neighbours, so the sort must
    // come first. The order is that of the CP932 bytes.
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}
