// The one little-endian reader and writer of the engine's stored layouts. A
// stored record is described once, as a transfer function over its fields in
// stored order (template <class S> void Xfer...(S& s, Rec& r)), which the
// reader, the writer, the size counter and the tools all run.
#pragma once
#include <cstring>
#include <vector>

#include "../platform/plat_types.h"

// The name of a stored field, for the tools that write records from text:
// "Base", or "Base[Index]" and ".Member" when given. Readers ignore it.
struct FieldName {
    const char* Base;
    i32 Index = -1;
    const char* Member = nullptr;
    constexpr FieldName(const char* base) : Base(base) {}
    constexpr FieldName(const char* base, i32 index, const char* member = nullptr)
        : Base(base), Index(index), Member(member)
    {
    }
};

// Reads within bounds: a read past the end yields zeros and clears Ok.
struct LeReader {
    const u8* Data = nullptr;
    size_t Size = 0;
    size_t Pos = 0;
    bool Ok = true;
    bool Unterminated = false; // a text field held no terminator (and was cut)

    LeReader(const void* data, size_t size) : Data(static_cast<const u8*>(data)), Size(size) {}

    size_t Left() const { return Pos <= Size ? Size - Pos : 0; }
    bool Has(size_t n) const { return n <= Left(); }

    void Bytes(void* dst, size_t n)
    {
        size_t have = Left() < n ? Left() : n;
        if (have) std::memcpy(dst, Data + Pos, have);
        if (have < n) {
            std::memset(static_cast<u8*>(dst) + have, 0, n - have);
            Ok = false;
        }
        Pos += have;
    }
    void Skip(size_t n)
    {
        if (!Has(n)) {
            Ok = false;
            Pos = Size;
            return;
        }
        Pos += n;
    }
    template <class T> T Uint(size_t n)
    {
        u8 b[8] = {};
        Bytes(b, n);
        u64 v = 0;
        for (size_t i = n; i-- > 0;) v = (v << 8) | b[i];
        return static_cast<T>(v);
    }
    u8 U8() { return Uint<u8>(1); }
    u16 U16() { return Uint<u16>(2); }
    u32 U32() { return Uint<u32>(4); }
    u64 U64() { return Uint<u64>(8); }
    i16 I16() { return static_cast<i16>(U16()); }
    i32 I32() { return static_cast<i32>(U32()); }
    i64 I64() { return static_cast<i64>(U64()); }
    f64 F64()
    {
        u64 v = U64();
        f64 d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }
    f32 F32()
    {
        u32 v = U32();
        f32 d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }

    // Transfer interface.
    void Field(const FieldName&, u8& v) { v = U8(); }
    void Field(const FieldName&, i8& v) { v = static_cast<i8>(U8()); }
    void Field(const FieldName&, u16& v) { v = U16(); }
    void Field(const FieldName&, i16& v) { v = I16(); }
    void Field(const FieldName&, u32& v) { v = U32(); }
    void Field(const FieldName&, i32& v) { v = I32(); }
    void Field(const FieldName&, u64& v) { v = U64(); }
    void Field(const FieldName&, i64& v) { v = I64(); }
    void Field(const FieldName&, f64& v) { v = F64(); }
    void Field(const FieldName&, f32& v) { v = F32(); }
    // A stored text field; one without a terminator is cut at N-1 bytes and
    // marked in Unterminated.
    template <size_t N> void Text(const FieldName&, char (&s)[N])
    {
        Bytes(s, N);
        if (!std::memchr(s, 0, N)) Unterminated = true;
        s[N - 1] = 0;
    }
    void Raw(const FieldName&, void* p, size_t n) { Bytes(p, n); }
    void Colour(const FieldName&, u8 (&bgr)[3]) { Bytes(bgr, 3); }
    void Pad(size_t n) { Skip(n); }
};

// Appends to a byte vector.
struct LeWriter {
    std::vector<u8> Out;

    void Bytes(const void* p, size_t n)
    {
        const u8* b = static_cast<const u8*>(p);
        Out.insert(Out.end(), b, b + n);
    }
    void Uint(u64 v, size_t n)
    {
        for (size_t i = 0; i < n; ++i) Out.push_back(static_cast<u8>(v >> (8 * i)));
    }
    void U8(u8 v) { Uint(v, 1); }
    void U16(u16 v) { Uint(v, 2); }
    void U32(u32 v) { Uint(v, 4); }
    void U64(u64 v) { Uint(v, 8); }
    void F64(f64 d)
    {
        u64 v;
        std::memcpy(&v, &d, sizeof v);
        U64(v);
    }
    void F32(f32 d)
    {
        u32 v;
        std::memcpy(&v, &d, sizeof v);
        U32(v);
    }

    void Field(const FieldName&, u8 v) { U8(v); }
    void Field(const FieldName&, i8 v) { U8(static_cast<u8>(v)); }
    void Field(const FieldName&, u16 v) { U16(v); }
    void Field(const FieldName&, i16 v) { U16(static_cast<u16>(v)); }
    void Field(const FieldName&, u32 v) { U32(v); }
    void Field(const FieldName&, i32 v) { U32(static_cast<u32>(v)); }
    void Field(const FieldName&, u64 v) { U64(v); }
    void Field(const FieldName&, i64 v) { U64(static_cast<u64>(v)); }
    void Field(const FieldName&, f64 v) { F64(v); }
    void Field(const FieldName&, f32 v) { F32(v); }
    template <size_t N> void Text(const FieldName&, const char (&s)[N]) { Bytes(s, N); }
    void Raw(const FieldName&, const void* p, size_t n) { Bytes(p, n); }
    void Colour(const FieldName&, const u8 (&bgr)[3]) { Bytes(bgr, 3); }
    void Pad(size_t n) { Out.insert(Out.end(), n, 0); }
};

// Counts stored bytes at compile time, for the static_asserts on record sizes.
struct LeSizer {
    size_t Size = 0;
    template <class T> constexpr void Field(const FieldName&, T&) { Size += sizeof(T); }
    template <size_t N> constexpr void Text(const FieldName&, char (&)[N]) { Size += N; }
    constexpr void Raw(const FieldName&, void*, size_t n) { Size += n; }
    constexpr void Colour(const FieldName&, u8 (&)[3]) { Size += 3; }
    constexpr void Pad(size_t n) { Size += n; }
};
