// CP932 conversion through iconv. Each thread keeps its own pair of
// descriptors, since an iconv descriptor cannot be shared between threads.
#include "plat_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Converts text between CP932 and UTF-8, and folds, measures and cuts CP932 without splitting
// characters. Conversions run through one loop over a descriptor that each thread opens on first
// use and closes when it ends; UTF-16 is decoded from the UTF-8 result. The folding and cutting of
// CP932 walk from the start of the text, because a second byte can look like a lead byte or an
// ASCII letter. The bounded copy and append share one length rule and terminate what they write.
struct IconvPair {
    iconv_t ToUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t ToCp932 = reinterpret_cast<iconv_t>(-1);
    ~IconvPair()
    {
        if (ToUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(ToUtf8);
        if (ToCp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(ToCp932);
    }
};

thread_local IconvPair t_Iconv;

iconv_t Descriptor(bool toUtf8)
{
    // A failed open leaves -1 in the slot, so the next call tries again.
    iconv_t& cd = toUtf8 ? t_Iconv.ToUtf8 : t_Iconv.ToCp932;
    if (cd == reinterpret_cast<iconv_t>(-1))
        cd = toUtf8 ? iconv_open("UTF-8", "CP932") : iconv_open("CP932", "UTF-8");
    return cd;
}

// Runs one conversion; an unconvertible character (or a cut one at the end)
// is replaced by '?' and skipped: one byte of input, or a whole double-byte
// character when the source is CP932.
bool Convert(bool toUtf8, std::string_view in, std::string& out)
{
    out.clear();
    iconv_t cd = Descriptor(toUtf8);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter the bytes pass through unchanged, and only the false result tells.
        out.assign(in.begin(), in.end());
        return false;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool clean = true;
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r != static_cast<size_t>(-1)) continue;
        // The buffer is full, but src and srcLeft have already moved past what was converted, so
        // the next round goes on from there.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: skip the bad character.
        clean = false;
        out.push_back('?');
        size_t skip = 1;
        // Skipping only the lead byte would let its second byte, which may be in the ASCII range,
        // come out as a character of its own.
        if (toUtf8 && srcLeft >= 2 && IsCp932Lead(static_cast<u8>(*src))) skip = 2;
        if (toUtf8 == false) {
            // Skip a whole UTF-8 sequence.
            u8 b = static_cast<u8>(*src);
            if (b >= 0xF0) skip = 4;
            else if (b >= 0xE0) skip = 3;
            else if (b >= 0xC0) skip = 2;
            // A sequence cut at the end, such as E3 81, asks for 3 bytes with 2 left; unclamped,
            // the unsigned srcLeft would wrap around.
            if (skip > srcLeft) skip = srcLeft;
        }
        src += skip;
        srcLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    return clean;
}

} // namespace

bool Cp932ToUtf8(std::string_view cp932, std::string& utf8) { return Convert(true, cp932, utf8); }
bool Utf8ToCp932(std::string_view utf8, std::string& cp932) { return Convert(false, utf8, cp932); }

std::string Utf8FromCp932(std::string_view cp932)
{
    std::string s;
    Cp932ToUtf8(cp932, s);
    return s;
}

std::string Cp932FromUtf8(std::string_view utf8)
{
    std::string s;
    Utf8ToCp932(utf8, s);
    return s;
}

std::u16string Utf16FromCp932(std::string_view cp932)
{
    std::u16string out;
    out.reserve(cp932.size());
    bool ascii = true;
    for (char c : cp932) ascii = ascii && static_cast<u8>(c) < 0x80;
    if (ascii) {
        for (char c : cp932) out.push_back(static_cast<char16_t>(c));
        return out;
    }
    std::string utf8;
    Cp932ToUtf8(cp932, utf8);
    // iconv's output is well formed, and CP932 holds only characters of the
    // basic plane: one, two or three bytes each.
    for (size_t i = 0; i < utf8.size();) {
        u8 b = static_cast<u8>(utf8[i]);
        u32 cp = b;
        size_t n = 1;
        if (b >= 0xE0 && i + 2 < utf8.size()) {
            // For example, CP932 82 A0 arrives as E3 81 82: 3 << 12 | 1 << 6 | 2 gives 0x3042.
            cp = (b & 0x0Fu) << 12 | (static_cast<u8>(utf8[i + 1]) & 0x3Fu) << 6 |
                 (static_cast<u8>(utf8[i + 2]) & 0x3Fu);
            n = 3;
        } else if (b >= 0xC0 && i + 1 < utf8.size()) {
            cp = (b & 0x1Fu) << 6 | (static_cast<u8>(utf8[i + 1]) & 0x3Fu);
            n = 2;
        }
        out.push_back(static_cast<char16_t>(cp));
        i += n;
    }
    return out;
}

std::string FoldCp932(std::string_view cp932)
{
    std::string s(cp932);
    for (size_t i = 0; i < s.size(); ++i) {
        u8 b = static_cast<u8>(s[i]);
        // In 83 41 the second byte equals 'A'; folding it would make a different character.
        if (IsCp932Lead(b) && i + 1 < s.size()) {
            ++i;
            continue;
        }
        if (b >= 'A' && b <= 'Z') s[i] = static_cast<char>(b + 32);
    }
    return s;
}

std::string FoldUtf8(std::string_view utf8)
{
    std::string s(utf8);
    // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so none can be taken for a
    // letter.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

const char* CpText::Cp() const
{
    // Threads that arrive together wait for one conversion; the pointer returned lasts as long as
    // this object.
    std::call_once(Once, [this] { Utf8ToCp932(Utf8, Converted); });
    return Converted.c_str();
}

size_t Cp932FitLength(const char* text, size_t len, size_t limit)
{
    size_t n = 0;
    while (n < len) {
        // With 41 82 A0 and limit 2, the first byte fits, the pair would reach 3, and the result
        // is 1. A lead byte that ends the text counts as one byte.
        size_t w = IsCp932Lead(static_cast<u8>(text[n])) && n + 1 < len ? 2 : 1;
        if (n + w > limit) break;
        n += w;
    }
    return n;
}

size_t AppendFormatCp932(char* dst, size_t dstSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t n = AppendFormatCp932V(dst, dstSize, format, args);
    va_end(args);
    return n;
}

size_t AppendFormatCp932V(char* dst, size_t dstSize, const char* format, va_list args)
{
    if (dstSize == 0) return 0;
    // Stopping at dstSize - 1 leaves room for at least the terminator, even if dst holds none.
    size_t used = strnlen(dst, dstSize - 1);
    size_t room = dstSize - used;
    int want = std::vsnprintf(dst + used, room, format, args);
    if (want < 0) {
        dst[used] = 0;
        return used;
    }
    if (static_cast<size_t>(want) < room) return used + static_cast<size_t>(want);
    // Cut: the text went on past the last byte kept, so a lead byte there has
    // lost its second byte.
    size_t kept = room - 1;
    // The extra byte counted is the terminator, standing in for the lost second byte. With room 4
    // and 41 42 82 kept, the pair at 2 would reach 4, over the limit of 3, so n is 2; a length of
    // 3 would keep the lone 82.
    size_t n = Cp932FitLength(dst + used, kept + 1, kept);
    dst[used + n] = 0;
    return used + n;
}

size_t CopyCp932(char* dst, size_t dstSize, const char* src, size_t srcLen)
{
    if (dstSize == 0) return 0;
    size_t len = 0;
    while (len < srcLen && src[len]) ++len;
    size_t n = Cp932FitLength(src, len, dstSize - 1);
    // The ranges may overlap, so a text can be cut or shifted within its own buffer.
    if (n && dst != src) std::memmove(dst, src, n);
    dst[n] = 0;
    return n;
}
