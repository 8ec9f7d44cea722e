// Shift-JIS (CP932) at the edge of the platform layer. The engine keeps CP932
// bytes everywhere; conversion to UTF-8 happens only here, through iconv
// "CP932" (games use the NEC and IBM extensions that plain Shift-JIS lacks).
#pragma once
#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>

#include "plat_types.h"

// CP932 lead bytes, whatever the locale.
inline bool IsCp932Lead(u8 b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Copies at most dstSize - 1 bytes of src (srcLen bytes, or up to its first
// 0) into dst and terminates it, never splitting a double-byte character.
// Returns the length copied.
size_t CopyCp932(char* dst, size_t dstSize, const char* src, size_t srcLen);
// The length of the longest prefix of text (len bytes) that fits limit bytes
// without splitting a double-byte character.
size_t Cp932FitLength(const char* text, size_t len, size_t limit);
// Appends the formatted text to the text in dst (dstSize bytes in all); what
// does not fit is cut, never inside a double-byte character. Returns the new
// length.
size_t AppendFormatCp932(char* dst, size_t dstSize, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t AppendFormatCp932V(char* dst, size_t dstSize, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Converts; bytes that do not convert become '?' and make the result false.
bool Cp932ToUtf8(std::string_view cp932, std::string& utf8);
bool Utf8ToCp932(std::string_view utf8, std::string& cp932);
std::string Utf8FromCp932(std::string_view cp932);
std::string Cp932FromUtf8(std::string_view utf8);
// The UTF-16 code units of a CP932 string (every CP932 character is one
// unit); characters that do not convert become '?'.
std::u16string Utf16FromCp932(std::string_view cp932);

// ASCII-only case folding of a CP932 string: the second byte of a double-byte
// character is left alone.
std::string FoldCp932(std::string_view cp932);
// ASCII-only case folding of a UTF-8 string.
std::string FoldUtf8(std::string_view utf8);

// A message text of the engine. It stands in the source as UTF-8 and is turned
// into CP932 once, on first use, by the helper above.
struct CpText {
    constexpr explicit CpText(const char* utf8) : Utf8(utf8) {}
    const char* Cp() const;
    const char* Utf8;
    mutable std::once_flag Once;
    mutable std::string Converted;
};
