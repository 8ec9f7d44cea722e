// The printf formatter of StrPrintf. Written out here rather than handed to
// the C library, so that what the script's operands are, and how long the
// result may grow, is under the engine's control: a conversion whose argument
// is missing or of the other kind is refused instead of reading past the
// argument list, and output stops at the buffer's end however wide a field
// asks to be.
#include "str_format.h"

#include <cstring>

#include "../platform/plat_text.h"

namespace {

constexpr i64 kMaxField = 0x7FFFFFFF; // widths and precisions saturate here

struct Output {
    char* Buf;
    size_t Cap; // bytes before the terminator
    size_t Len = 0;
};

void Put(Output& o, char c)
{
    if (o.Len < o.Cap) o.Buf[o.Len++] = c;
}

void PutRun(Output& o, char c, i64 n)
{
    for (; n > 0 && o.Len < o.Cap; --n) o.Buf[o.Len++] = c;
}

void PutText(Output& o, const char* text, size_t n)
{
    for (size_t i = 0; i < n && o.Len < o.Cap; ++i) o.Buf[o.Len++] = text[i];
}

struct Conversion {
    bool Left = false, Plus = false, Space = false, Alt = false, Zero = false;
    i64 Width = 0;
    i64 Precision = -1; // -1: none
    bool Half = false;  // h
    char Conv = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

i64 ReadDigits(const char*& p)
{
    i64 n = 0;
    while (IsDigit(*p)) {
        n = n * 10 + (*p++ - '0');
        if (n > kMaxField) n = kMaxField;
    }
    return n;
}

// A numeric argument for a * field or an integer conversion.
bool NextValue(FormatArgSource& src, i32* value)
{
    FormatArg a;
    if (!src.Next(src.Self, &a) || a.IsText) return false;
    *value = a.Value;
    return true;
}

// The conversion after a '%' up to its conversion character; false when
// it is not one this formatter knows or a * field has no numeric argument.
bool ParseConversion(const char*& p, FormatArgSource& src, Conversion& s)
{
    for (;; ++p) {
        if (*p == '-') s.Left = true;
        else if (*p == '+') s.Plus = true;
        else if (*p == ' ') s.Space = true;
        else if (*p == '#') s.Alt = true;
        else if (*p == '0') s.Zero = true;
        else break;
    }
    if (*p == '*') {
        ++p;
        i32 w;
        if (!NextValue(src, &w)) return false;
        // A negative width is a left-justified field, as in C.
        if (w < 0) s.Left = true;
        s.Width = w < 0 ? -i64(w) : i64(w);
    } else {
        s.Width = ReadDigits(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++p;
            i32 prec;
            if (!NextValue(src, &prec)) return false;
            s.Precision = prec < 0 ? -1 : prec; // a negative precision is none
        } else {
            s.Precision = ReadDigits(p);
        }
    }
    if (*p == 'h') {
        s.Half = true;
        ++p;
    } else if (*p == 'l') {
        ++p;
    }
    s.Conv = *p;
    if (!s.Conv || !std::strchr("diuoxXcs", s.Conv)) return false;
    ++p;
    return true;
}

// Spaces around a field's content of n bytes.
void PadBefore(Output& o, const Conversion& s, i64 n)
{
    if (!s.Left) PutRun(o, ' ', s.Width - n);
}
void PadAfter(Output& o, const Conversion& s, i64 n)
{
    if (s.Left) PutRun(o, ' ', s.Width - n);
}

void FormatInteger(Output& o, const Conversion& s, i32 arg)
{
    bool isSigned = s.Conv == 'd' || s.Conv == 'i';
    u32 base = s.Conv == 'o' ? 8 : (s.Conv == 'x' || s.Conv == 'X') ? 16 : 10;
    const char* digitSet = s.Conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    bool negative = false;
    u32 magnitude;
    if (isSigned) {
        i32 v = s.Half ? i32(i16(arg)) : arg;
        negative = v < 0;
        magnitude = negative ? 0u - u32(v) : u32(v);
    } else {
        magnitude = s.Half ? u32(u16(arg)) : u32(arg);
    }
    bool zeroValue = magnitude == 0;
    char digits[12];
    size_t n = 0;
    // Precision 0 with the value 0 has no digits.
    if (!zeroValue || s.Precision != 0) {
        char rev[12];
        size_t k = 0;
        do {
            rev[k++] = digitSet[magnitude % base];
            magnitude /= base;
        } while (magnitude);
        while (k) digits[n++] = rev[--k];
    }
    char prefix[2];
    size_t prefixLen = 0;
    if (negative) prefix[prefixLen++] = '-';
    else if (isSigned && s.Plus) prefix[prefixLen++] = '+';
    else if (isSigned && s.Space) prefix[prefixLen++] = ' ';
    i64 zeros = s.Precision > i64(n) ? s.Precision - i64(n) : 0;
    if (s.Alt && base == 8 && zeros == 0 && (n == 0 || digits[0] != '0')) zeros = 1;
    if (s.Alt && base == 16 && !zeroValue) {
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = s.Conv;
    }
    i64 content = i64(prefixLen) + zeros + i64(n);
    // The 0 flag pads with zeros after the sign, unless a precision or the
    // - flag is given.
    if (s.Zero && !s.Left && s.Precision < 0 && s.Width > content) {
        zeros += s.Width - content;
        content = s.Width;
    }
    PadBefore(o, s, content);
    PutText(o, prefix, prefixLen);
    PutRun(o, '0', zeros);
    PutText(o, digits, n);
    PadAfter(o, s, content);
}

void FormatText(Output& o, const Conversion& s, const char* text)
{
    size_t len = std::strlen(text);
    // A precision cuts the text, never inside a double-byte character.
    if (s.Precision >= 0 && u64(s.Precision) < len) len = Cp932FitLength(text, len, size_t(s.Precision));
    PadBefore(o, s, i64(len));
    PutText(o, text, len);
    PadAfter(o, s, i64(len));
}

void FormatChar(Output& o, const Conversion& s, i32 arg)
{
    PadBefore(o, s, 1);
    Put(o, static_cast<char>(static_cast<u8>(arg)));
    PadAfter(o, s, 1);
}

} // namespace

bool FormatArgs(const char* format, FormatArgSource src, char* out, size_t outSize)
{
    Output o{out, outSize - 1};
    bool ok = true;
    for (const char* p = format; *p && ok;) {
        if (*p != '%') {
            Put(o, *p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            Put(o, *p++);
            continue;
        }
        Conversion s;
        FormatArg a;
        ok = ParseConversion(p, src, s) && src.Next(src.Self, &a) && a.IsText == (s.Conv == 's');
        if (!ok) break;
        if (s.Conv == 's') FormatText(o, s, a.Text);
        else if (s.Conv == 'c') FormatChar(o, s, a.Value);
        else FormatInteger(o, s, a.Value);
    }
    out[o.Len] = 0;
    return ok;
}
