// The system.dat writer.
#include "sysdat_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/plat_text.h"
#include "base/engine_constants.h"

namespace {

// Fills the system.dat records from text lines by field name, then builds the binary image. For
// each line ParseSysDatText makes a TextSetter and passes it through the Xfer functions, which
// offer it the fields in turn; the one whose FullName equals the line's name takes the value.
// BuildSysDat scrambles the key code and produces the bytes.
std::string FullName(const FieldName& n)
{
    std::string s = n.Base;
    if (n.Index >= 0) s += "[" + std::to_string(n.Index) + "]";
    if (n.Member) s += std::string(".") + n.Member;
    return s;
}

// Dropping '\r' as well lets files with CRLF line ends parse the same way.
std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool ParseInt(const std::string& v, long long& out)
{
    // strtoll would turn an empty text into 0 with end at the terminator, which the last test
    // would accept.
    if (v.empty()) return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the C prefixes: 0x1F is 31 and 010 is 8. Trailing characters, as in 12x, or an
    // overflow make the parse fail.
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
        // Once a field has matched, later ones are ignored, so a line sets at most one field.
        if (Found || FullName(n) != Name) return false;
        Found = true;
        return true;
    }
    template <class T> void Field(const FieldName& n, T& v)
    {
        if (!Matches(n)) return;
        long long x;
        // The upper bound is compared unsigned and only for positive values, because the maximum
        // of a 64-bit unsigned type does not fit in long long. For a u8, both 300 and -1 are
        // refused.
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
        // One pair of outer quotes is removed, which lets a value keep blanks at its ends. Escapes
        // are not interpreted.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        std::string cp;
        if (!Utf8ToCp932(v, cp)) {
            Error = "text not representable in CP932 for " + Name;
            return;
        }
        // Equal length is refused too, to leave room for the terminating zero: an 8-byte field
        // takes at most 7 bytes of CP932.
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
        // The final %c catches anything after the third number and makes the count 4. "255, 0, 16"
        // gives 3 and is stored in reverse order as 16, 0, 255.
        if (std::sscanf(Value.c_str(), "%d , %d , %d %c", &r, &g, &b, &extra) != 3 || r < 0 || r > 255 || g < 0 ||
            g > 255 || b < 0 || b > 255) {
            Error = "colour for " + Name + " must be \"red, green, blue\"";
            return;
        }
        bgr[0] = static_cast<u8>(b);
        bgr[1] = static_cast<u8>(g);
        bgr[2] = static_cast<u8>(r);
    }
    // Does not call Matches, so naming such a field in the text ends as an unknown field.
    void Raw(const FieldName&, void*, size_t) {}
    void Pad(size_t) {}
};

} // namespace

bool ParseSysDatText(const std::string& text, SysDatText& out, std::string& error)
{
    out = SysDatText{};
    size_t lineNo = 0;
    size_t pos = 0;
    // A last line without a newline is still read; pos then becomes size + 1, which ends the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        std::string t = Trim(line);
        // '#' counts only at the start of a line; further on it belongs to the value.
        if (t.empty() || t[0] == '#') continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(lineNo) + ": expected FieldName = value";
            return false;
        }
        TextSetter setter;
        setter.Name = Trim(t.substr(0, eq));
        setter.Value = Trim(t.substr(eq + 1));
        XferSysConfig(setter, out.Config);
        // The window records are tried only while nothing has matched. A field given on two lines
        // keeps the later value, since each line has a new setter.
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
    // Works on a copy, so the caller's key code stays readable. The scrambling also depends on the
    // length of GameIdText.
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

// Each key byte depends on the character, its position and the total length, so the plain key code
// has to be passed whole.
std::string DeveloperKeyFor(const char* keyCode)
{
    size_t n = std::strlen(keyCode);
    std::string key;
    for (size_t i = 0; i < n; ++i) key.push_back(DebugKeyByte(static_cast<u8>(keyCode[i]), i, n));
    return key;
}
