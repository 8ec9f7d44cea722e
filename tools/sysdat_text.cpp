// The system.dat writer.
#include "sysdat_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include "platform/plat_text.h"
#include "shell/engine_constants.h"

namespace {

std::string FullName(const FieldName& n)
{
    std::string s = n.Base;
    if (n.Index >= 0) s += "[" + std::to_string(n.Index) + "]";
    if (n.Member) s += std::string(".") + n.Member;
    return s;
}

std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool ParseInt(const std::string& v, long long& out)
{
    if (v.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(v.c_str(), &end, 0);
    return errno == 0 && end && *end == 0;
}

// Sets the one field whose name matches.
struct TextSetter {
    std::string Name;
    std::string Value;
    bool Found = false;
    std::string Error;

    bool Matches(const FieldName& n)
    {
        if (Found || FullName(n) != Name) return false;
        Found = true;
        return true;
    }
    template <class T> void Field(const FieldName& n, T& v)
    {
        if (!Matches(n)) return;
        long long x;
        if (!ParseInt(Value, x) || x < static_cast<long long>(std::numeric_limits<T>::min()) ||
            (x > 0 && static_cast<unsigned long long>(x) > std::numeric_limits<T>::max())) {
            Error = "not a number for " + Name + ": " + Value;
            return;
        }
        v = static_cast<T>(x);
    }
    template <size_t N> void Text(const FieldName& n, char (&s)[N])
    {
        if (!Matches(n)) return;
        std::string v = Value;
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        std::string cp;
        if (!Utf8ToCp932(v, cp)) {
            Error = "text not representable in CP932 for " + Name;
            return;
        }
        if (cp.size() >= N) {
            Error = Name + " is longer than its field";
            return;
        }
        std::memset(s, 0, N);
        std::memcpy(s, cp.data(), cp.size());
    }
    void Colour(const FieldName& n, u8 (&bgr)[3])
    {
        if (!Matches(n)) return;
        int r, g, b;
        char extra;
        if (std::sscanf(Value.c_str(), "%d , %d , %d %c", &r, &g, &b, &extra) != 3 || r < 0 || r > 255 || g < 0 ||
            g > 255 || b < 0 || b > 255) {
            Error = "colour for " + Name + " must be \"red, green, blue\"";
            return;
        }
        bgr[0] = static_cast<u8>(b);
        bgr[1] = static_cast<u8>(g);
        bgr[2] = static_cast<u8>(r);
    }
    void Raw(const FieldName&, void*, size_t) {}
    void Pad(size_t) {}
};

// The fields of the two style records the demo and the tests set, at their
// stored offsets: MsgWndTable[K].Name and SelWndTable[K].Name.
enum class StyleKind { U8, I16, U16, Colour, Text };
struct StyleField {
    const char* Name;
    size_t Offset;
    StyleKind Kind;
};

constexpr StyleField kMsgWndFields[] = {
    {"BgOn", 0x000, StyleKind::U8},           {"FrameX", 0x002, StyleKind::I16},
    {"FrameY", 0x004, StyleKind::I16},        {"TextX", 0x006, StyleKind::I16},
    {"TextY", 0x008, StyleKind::I16},         {"TextW", 0x00A, StyleKind::U16},
    {"TextH", 0x00C, StyleKind::U16},         {"BgX", 0x00E, StyleKind::I16},
    {"BgY", 0x010, StyleKind::I16},           {"BgW", 0x012, StyleKind::U16},
    {"BgH", 0x014, StyleKind::U16},           {"FrameFile", 0x016, StyleKind::Text},
    {"NameFontNo", 0x11A, StyleKind::U16},    {"NameBgOn", 0x11C, StyleKind::U8},
    {"NameFrameX", 0x11E, StyleKind::I16},    {"NameFrameY", 0x120, StyleKind::I16},
    {"NameTextX", 0x122, StyleKind::I16},     {"NameTextY", 0x124, StyleKind::I16},
    {"NameTextW", 0x126, StyleKind::U16},     {"NameTextH", 0x128, StyleKind::U16},
    {"NameBgX", 0x12A, StyleKind::I16},       {"NameBgY", 0x12C, StyleKind::I16},
    {"NameBoxW", 0x12E, StyleKind::U16},      {"NameBoxH", 0x130, StyleKind::U16},
    {"NameLayerW", 0x132, StyleKind::U16},    {"NameStretchCol", 0x134, StyleKind::U16},
    {"NameFixedW", 0x136, StyleKind::U8},     {"NameFrameFile", 0x137, StyleKind::Text},
};

constexpr StyleField kSelWndFields[] = {
    {"LayoutMode", 0x000, StyleKind::U8},     {"FontNo", 0x002, StyleKind::U16},
    {"TextColor", 0x004, StyleKind::Colour},  {"BgOn", 0x007, StyleKind::U8},
    {"TextOffsetX", 0x008, StyleKind::I16},   {"TextOffsetY", 0x00A, StyleKind::I16},
    {"TextW", 0x00C, StyleKind::U16},         {"TextH", 0x00E, StyleKind::U16},
    {"BgOffsetX", 0x010, StyleKind::I16},     {"BgOffsetY", 0x012, StyleKind::I16},
    {"RowBoxW", 0x014, StyleKind::U16},       {"RowBoxH", 0x016, StyleKind::U16},
    {"RowLayerW", 0x018, StyleKind::U16},     {"StretchCol", 0x01A, StyleKind::U16},
    {"RowGap", 0x01C, StyleKind::I16},        {"AnchorX", 0x01E, StyleKind::I16},
    {"AnchorY", 0x020, StyleKind::I16},       {"FrameFile", 0x022, StyleKind::Text},
    {"SelFrameFile", 0x126, StyleKind::Text}, {"FrameFileRead", 0x22A, StyleKind::Text},
    {"SelFrameFileRead", 0x32E, StyleKind::Text},
};

// Writes one style field into its record; false with the error when the
// name is a style field whose value does not fit, or not a style field
// (error left empty).
bool SetStyleField(const std::string& name, const std::string& value, SysDatText& out, std::string& error)
{
    for (int table = 0; table < 2; ++table) {
        std::string prefix = table == 0 ? "MsgWndTable[" : "SelWndTable[";
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        size_t close = name.find("].", prefix.size());
        long long k;
        if (close == std::string::npos || !ParseInt(name.substr(prefix.size(), close - prefix.size()), k) || k < 0 ||
            k >= static_cast<long long>(kStyleCount)) {
            error = "bad style number in " + name;
            return false;
        }
        std::string field = name.substr(close + 2);
        const StyleField* fields = table == 0 ? kMsgWndFields : kSelWndFields;
        size_t count = table == 0 ? std::size(kMsgWndFields) : std::size(kSelWndFields);
        u8* rec = table == 0 ? out.MsgWnd[k].Stored : out.SelWnd[k].Stored;
        for (size_t i = 0; i < count; ++i) {
            if (field != fields[i].Name) continue;
            TextSetter setter;
            setter.Name = name;
            setter.Value = value;
            setter.Found = false;
            u8* at = rec + fields[i].Offset;
            auto put = [&](auto v) {
                setter.Field(FieldName(name.c_str()), v);
                for (size_t b = 0; b < sizeof v; ++b) at[b] = static_cast<u8>(static_cast<u64>(v) >> (8 * b));
            };
            switch (fields[i].Kind) {
            case StyleKind::U8: put(u8(0)); break;
            case StyleKind::I16: put(i16(0)); break;
            case StyleKind::U16: put(u16(0)); break;
            case StyleKind::Colour: {
                u8 bgr[3] = {};
                setter.Colour(FieldName(name.c_str()), bgr);
                std::memcpy(at, bgr, 3);
                break;
            }
            case StyleKind::Text: {
                char text[kNameField] = {};
                setter.Text(FieldName(name.c_str()), text);
                std::memcpy(at, text, kNameField);
                break;
            }
            }
            error = setter.Error;
            return error.empty();
        }
        error = "unknown style field " + name;
        return false;
    }
    return false;
}

} // namespace

bool ParseSysDatText(const std::string& text, SysDatText& out, std::string& error)
{
    out = SysDatText{};
    size_t lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(lineNo) + ": expected FieldName = value";
            return false;
        }
        TextSetter setter;
        setter.Name = Trim(t.substr(0, eq));
        setter.Value = Trim(t.substr(eq + 1));
        std::string styleError;
        if (SetStyleField(setter.Name, setter.Value, out, styleError)) continue;
        if (!styleError.empty()) {
            error = "line " + std::to_string(lineNo) + ": " + styleError;
            return false;
        }
        XferSysConfig(setter, out.Config);
        for (i32 k = 0; k < i32(kStyleCount) && !setter.Found; ++k) XferMsgWndRec(setter, out.MsgWnd[k], k);
        for (i32 k = 0; k < i32(kStyleCount) && !setter.Found; ++k) XferSelWndRec(setter, out.SelWnd[k], k);
        if (!setter.Found) setter.Error = "unknown field " + setter.Name;
        if (!setter.Error.empty()) {
            error = "line " + std::to_string(lineNo) + ": " + setter.Error;
            return false;
        }
    }
    for (const char* p = out.Config.KeyCode; *p; ++p)
        if (static_cast<u8>(*p) < 0x21 || static_cast<u8>(*p) > 0x7E) {
            error = "KeyCode must be printable ASCII without blanks";
            return false;
        }
    return true;
}

void BuildSysDat(const SysDatText& in, std::vector<u8>& out)
{
    SysConfigRec c = in.Config;
    ScrambleSysKeyCode(c.KeyCode, sizeof c.KeyCode, strnlen(c.GameIdText, sizeof c.GameIdText));
    BuildSystemDat(c, in.MsgWnd, in.SelWnd, out);
}

bool SysDatFromText(const std::string& text, std::vector<u8>& out, std::string& error)
{
    SysDatText parsed;
    if (!ParseSysDatText(text, parsed, error)) return false;
    BuildSysDat(parsed, out);
    return true;
}

std::string DeveloperKeyFor(const char* keyCode)
{
    size_t n = std::strlen(keyCode);
    std::string key;
    for (size_t i = 0; i < n; ++i) key.push_back(DebugKeyByte(static_cast<u8>(keyCode[i]), i, n));
    return key;
}
