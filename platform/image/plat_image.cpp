// The image decoder and encoder on SDL2_image, with PNG read by libpng
// directly (plat_png.cpp). Only the six formats the engine reads are tried;
// the size in each format's header is checked before the decoder allocates
// anything for the pixels.
#include "platform/plat_image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/image/plat_png.h"
#include "platform/plat_file.h"
#include "platform/plat_thread.h"

namespace {

u32 Be16(const u8* p) { return u32(p[0]) << 8 | p[1]; }
u32 Be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }
u32 Le16(const u8* p) { return u32(p[0]) | u32(p[1]) << 8; }
u32 Le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

enum class Kind { None, Png, Jpeg, Bmp, Gif, Tiff, Webp };

Kind Sniff(const u8* d, size_t n)
{
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return Kind::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Kind::Jpeg;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Kind::Bmp;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return Kind::Gif;
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) return Kind::Tiff;
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) return Kind::Webp;
    return Kind::None;
}

// The size the header declares; false when it cannot be found.
bool JpegSize(const u8* d, size_t n, u32& w, u32& h)
{
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF) return false;
        u8 m = d[i + 1];
        if (m == 0xFF) {
            ++i;
            continue;
        }
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i += 2;
            continue;
        }
        u32 len = Be16(d + i + 2);
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            if (i + 9 > n) return false;
            h = Be16(d + i + 5);
            w = Be16(d + i + 7);
            return true;
        }
        if (len < 2) return false;
        i += 2 + len;
    }
    return false;
}

// a * b, or cap + 1 once it passes cap (cap well below 2^63).
u64 MulCapped(u64 a, u64 b, u64 cap)
{
    if (a > cap) a = cap + 1;
    if (b > cap) b = cap + 1;
    return a && b > cap / a ? cap + 1 : a * b;
}

// The cap products of sizes are taken to: the byte limit, or 2^56 beyond it.
u64 ByteCap(u64 maxBytes) { return maxBytes < (u64(1) << 56) ? maxBytes : u64(1) << 56; }

// Whether a picture of w x h is within the side and byte limits.
bool SizeWithin(u64 w, u64 h, u32 maxSide, u64 maxBytes)
{
    u64 cap = ByteCap(maxBytes);
    return w <= maxSide && h <= maxSide && MulCapped(MulCapped(w, h, cap), 4, cap) <= maxBytes;
}

// A TIFF stream: the header, then a chain of directories of 12-byte entries
// (tag, type, count, value or offset of the values), each ending with the
// offset of the next (0: the last).
constexpr size_t kTiffHeader = 8, kTiffEntry = 12;
constexpr u32 kMaxTiffDirectories = 64;

enum TiffTag : u32 {
    kTiffImageWidth = 256,
    kTiffImageLength = 257,
    kTiffBitsPerSample = 258,
    kTiffSamplesPerPixel = 277,
    kTiffRowsPerStrip = 278,
    kTiffPlanarConfig = 284,
    kTiffTileWidth = 322,
    kTiffTileLength = 323,
    kTiffImageDepth = 32997,
    kTiffTileDepth = 32998,
};
constexpr u64 kTiffPlanarSeparate = 2;
// Each strip or tile has an offset and a byte count, 8 bytes each in the
// decoder's tables.
constexpr u64 kTiffTableBytesPerPiece = 16;
// The least samples a pixel the decoder's strip and tile buffers are
// reckoned with: a picture in separate planes reads up to four planes at once.
constexpr u64 kTiffBufferSamples = 4;

enum TiffType : u32 {
    kTiffByte = 1,
    kTiffShort = 3,
    kTiffLong = 4,
    kTiffSByte = 6,
    kTiffSShort = 8,
    kTiffSLong = 9,
    kTiffIfd = 13,
    kTiffLong8 = 16,
    kTiffSLong8 = 17,
    kTiffIfd8 = 18,
};

// One directory: the fields that set what the decoder allocates (0: not
// given) and the offset of the next directory.
struct TiffDir {
    u64 Width = 0, Height = 0, Bits = 0, Samples = 0, RowsPerStrip = 0, Planar = 0;
    u64 TileWidth = 0, TileLength = 0, TileDepth = 0, Depth = 0;
    u64 Next = 0;
};

// Reads TIFF data in its byte order ("II" little-endian, "MM" big-endian).
struct TiffData {
    const u8* D;
    size_t N;
    bool Le;
    u32 U16(u64 o) const { return Le ? Le16(D + o) : Be16(D + o); }
    u32 U32(u64 o) const { return Le ? Le32(D + o) : Be32(D + o); }
    u64 U64(u64 o) const { return Le ? u64(U32(o + 4)) << 32 | U32(o) : u64(U32(o)) << 32 | U32(o + 4); }
};

// The first value of the integer entry at e; false when the entry has
// another type or no value, or its value lies past the end. Signed values
// are taken as unsigned: a negative size reads as a huge one.
bool TiffEntryValue(const TiffData& t, u64 e, u64& v)
{
    u64 count = t.U32(e + 4);
    u32 size = 0;
    switch (t.U16(e + 2)) {
    case kTiffByte:
    case kTiffSByte: size = 1; break;
    case kTiffShort:
    case kTiffSShort: size = 2; break;
    case kTiffLong:
    case kTiffSLong:
    case kTiffIfd: size = 4; break;
    case kTiffLong8:
    case kTiffSLong8:
    case kTiffIfd8: size = 8; break;
    default: return false;
    }
    if (count == 0) return false;
    // Values of up to four bytes stand in the entry itself.
    u64 at = count * size <= 4 ? e + 8 : t.U32(e + 8);
    if (at + size > t.N) return false;
    switch (size) {
    case 1: v = t.D[at]; break;
    case 2: v = t.U16(at); break;
    case 4: v = t.U32(at); break;
    default: v = t.U64(at); break;
    }
    return true;
}

// The directory at `at`; false when its entries or the next-directory
// offset run past the end, or a size field is unreadable. A field given
// twice counts with its larger value.
bool ReadTiffDir(const TiffData& t, u64 at, TiffDir& d)
{
    d = TiffDir();
    if (at + 2 > t.N) return false;
    u64 next = at + 2 + u64(t.U16(at)) * kTiffEntry;
    if (next + 4 > t.N) return false;
    for (u64 e = at + 2; e < next; e += kTiffEntry) {
        u64* field = nullptr;
        switch (t.U16(e)) {
        case kTiffImageWidth: field = &d.Width; break;
        case kTiffImageLength: field = &d.Height; break;
        case kTiffBitsPerSample: field = &d.Bits; break;
        case kTiffSamplesPerPixel: field = &d.Samples; break;
        case kTiffRowsPerStrip: field = &d.RowsPerStrip; break;
        case kTiffPlanarConfig: field = &d.Planar; break;
        case kTiffTileWidth: field = &d.TileWidth; break;
        case kTiffTileLength: field = &d.TileLength; break;
        case kTiffImageDepth: field = &d.Depth; break;
        case kTiffTileDepth: field = &d.TileDepth; break;
        default: continue;
        }
        u64 v = 0;
        if (!TiffEntryValue(t, e, v)) return false;
        if (v > *field) *field = v;
    }
    d.Next = t.U32(next);
    return true;
}

// Whether the buffers the decoder makes for a directory stay within the
// byte limit: the picture's rows, one strip or tile of samples, and the
// tables of strip or tile offsets and byte counts.
bool TiffDirWithin(const TiffDir& d, u32 maxSide, u64 maxBytes)
{
    if (!SizeWithin(d.Width, d.Height, maxSide, maxBytes)) return false;
    const u64 cap = ByteCap(maxBytes);
    auto atLeast1 = [](u64 v) { return v ? v : 1; };
    auto howMany = [](u64 whole, u64 part) { return whole / part + (whole % part != 0); };
    u64 samples = d.Samples > kTiffBufferSamples ? d.Samples : kTiffBufferSamples;
    u64 planes = d.Planar == kTiffPlanarSeparate ? atLeast1(d.Samples) : 1;
    auto rowBytes = [&](u64 width) {
        return MulCapped((MulCapped(width, atLeast1(d.Bits), cap * 8) + 7) / 8, samples, cap);
    };
    u64 piece = 0, pieces = 0;
    if (d.TileWidth || d.TileLength) {
        u64 tw = atLeast1(d.TileWidth), tl = atLeast1(d.TileLength), td = atLeast1(d.TileDepth);
        piece = MulCapped(MulCapped(rowBytes(tw), tl, cap), td, cap);
        pieces = MulCapped(MulCapped(howMany(d.Width, tw), howMany(d.Height, tl), cap),
                           howMany(atLeast1(d.Depth), td), cap);
    } else {
        // A strip holds at most the picture's rows.
        u64 rows = d.RowsPerStrip && d.RowsPerStrip < d.Height ? d.RowsPerStrip : d.Height;
        piece = MulCapped(rowBytes(d.Width), rows, cap);
        pieces = rows ? howMany(d.Height, rows) : 0;
    }
    return piece <= maxBytes && MulCapped(MulCapped(pieces, planes, cap), kTiffTableBytesPerPiece, cap) <= maxBytes;
}

// The size of the first directory's picture, once every directory of the
// chain was read and found within the limits. The decoder reads only the
// first, but a damaged chain (running past the end, looping, longer than
// kMaxTiffDirectories) or a directory over the limits refuses the stream.
bool TiffSize(const u8* d, size_t n, u32 maxSide, u64 maxBytes, u32& w, u32& h)
{
    if (n < kTiffHeader) return false;
    TiffData t{d, n, d[0] == 'I'};
    u64 seen[kMaxTiffDirectories];
    u64 at = t.U32(4);
    if (at == 0) return false;
    for (u32 k = 0; at != 0; ++k) {
        if (k == kMaxTiffDirectories) return false;
        for (u32 i = 0; i < k; ++i)
            if (seen[i] == at) return false;
        seen[k] = at;
        TiffDir dir;
        if (!ReadTiffDir(t, at, dir) || !TiffDirWithin(dir, maxSide, maxBytes)) return false;
        if (k == 0) {
            if (dir.Width == 0 || dir.Height == 0) return false;
            w = u32(dir.Width);
            h = u32(dir.Height);
        }
        at = dir.Next;
    }
    return true;
}

// The decoder makes its surface from the first image's own size, which may
// exceed the logical screen: both are taken, the larger of each. The blocks
// up to the end of the first image's data are walked first, and a stream
// whose blocks run past its end, or whose code size no LZW stream can have,
// is refused before the decoder reads it.
bool GifSize(const u8* d, size_t n, u32& w, u32& h)
{
    if (n < 13) return false;
    w = Le16(d + 6);
    h = Le16(d + 8);
    size_t i = 13;
    if (d[10] & 0x80) i += 3u << ((d[10] & 7) + 1);
    // A chain of sub-blocks ends with an empty one; false when it runs off the data.
    auto skipSubBlocks = [&](size_t& at) {
        while (at < n && d[at]) at += 1 + size_t(d[at]);
        if (at >= n) return false;
        ++at;
        return true;
    };
    while (i < n) {
        if (d[i] == 0x21) { // an extension: label, then sub-blocks
            i += 2;
            if (!skipSubBlocks(i)) return false;
            continue;
        }
        if (d[i] != 0x2C || i + 10 > n) return false;
        u32 iw = Le16(d + i + 5), ih = Le16(d + i + 7);
        u8 flags = d[i + 9];
        i += 10;
        if (flags & 0x80) i += 3u << ((flags & 7) + 1);
        // The LZW minimum code size: codes start one bit wider and grow to 12.
        if (i >= n || d[i] < 1 || d[i] > 11) return false;
        ++i;
        if (!skipSubBlocks(i)) return false;
        if (iw > w) w = iw;
        if (ih > h) h = ih;
        return true;
    }
    return false;
}

bool WebpSize(const u8* d, size_t n, u32& w, u32& h)
{
    if (n < 30) return false;
    if (std::memcmp(d + 12, "VP8 ", 4) == 0) {
        w = Le16(d + 26) & 0x3FFF;
        h = Le16(d + 28) & 0x3FFF;
        return true;
    }
    if (std::memcmp(d + 12, "VP8L", 4) == 0) {
        u32 b = Le32(d + 21);
        w = (b & 0x3FFF) + 1;
        h = ((b >> 14) & 0x3FFF) + 1;
        return true;
    }
    if (std::memcmp(d + 12, "VP8X", 4) == 0) {
        w = (Le32(d + 24) & 0xFFFFFF) + 1;
        h = (Le32(d + 27) & 0xFFFFFF) + 1;
        return true;
    }
    return false;
}

bool DeclaredSize(Kind k, const u8* d, size_t n, u32 maxSide, u64 maxBytes, u32& w, u32& h)
{
    switch (k) {
    case Kind::Png:
        if (n < 24) return false;
        w = Be32(d + 16);
        h = Be32(d + 20);
        return true;
    case Kind::Jpeg: return JpegSize(d, n, w, h);
    case Kind::Bmp: {
        if (n < 26) return false;
        i32 bw = i32(Le32(d + 18)), bh = i32(Le32(d + 22));
        if (Le32(d + 14) == 12) bw = i32(Le16(d + 18)), bh = i32(i16(Le16(d + 20)));
        w = u32(bw < 0 ? -i64(bw) : bw);
        h = u32(bh < 0 ? -i64(bh) : bh);
        return true;
    }
    case Kind::Gif: return GifSize(d, n, w, h);
    case Kind::Tiff: return TiffSize(d, n, maxSide, maxBytes, w, h);
    case Kind::Webp: return WebpSize(d, n, w, h);
    case Kind::None: break;
    }
    return false;
}

SDL_Surface* Decode(Kind k, SDL_RWops* rw)
{
    switch (k) {
    case Kind::Png: break; // read by DecodePngSurface
    case Kind::Jpeg: return IMG_LoadJPG_RW(rw);
    case Kind::Bmp: return IMG_LoadBMP_RW(rw);
    case Kind::Gif: return IMG_LoadGIF_RW(rw);
    case Kind::Tiff: return IMG_LoadTIF_RW(rw);
    case Kind::Webp: return IMG_LoadWEBP_RW(rw);
    case Kind::None: break;
    }
    return nullptr;
}

// Rows of a surface in the engine's order and layout.
bool ToEngineRows(SDL_Surface* s, PlatImage& out, bool withAlpha)
{
    u32 fmt = withAlpha ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_BGR24;
    // A colour key would leave its pixels out of the conversion: the colour
    // bytes are kept.
    SDL_SetColorKey(s, SDL_FALSE, 0);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, fmt, 0);
    if (!c) return false;
    out.Width = u32(c->w);
    out.Height = u32(c->h);
    out.Stride = (3 * out.Width + 3) & ~3u;
    out.Bgr.assign(size_t(out.Stride) * out.Height, 0);
    if (withAlpha) out.Alpha.assign(size_t(out.Width) * out.Height, 0);
    int bpp = withAlpha ? 4 : 3;
    bool locked = SDL_MUSTLOCK(c) ? SDL_LockSurface(c) == 0 : true;
    if (locked) {
        for (u32 y = 0; y < out.Height; ++y) {
            const u8* src = static_cast<const u8*>(c->pixels) + size_t(y) * c->pitch;
            u8* dst = out.Bgr.data() + size_t(out.Height - 1 - y) * out.Stride;
            if (!withAlpha) {
                std::memcpy(dst, src, size_t(out.Width) * 3);
                continue;
            }
            u8* a = out.Alpha.data() + size_t(out.Height - 1 - y) * out.Width;
            for (u32 x = 0; x < out.Width; ++x) {
                std::memcpy(dst + 3 * x, src + bpp * x, 3);
                a[x] = src[bpp * x + 3];
            }
        }
        if (SDL_MUSTLOCK(c)) SDL_UnlockSurface(c);
    }
    SDL_FreeSurface(c);
    return locked;
}

// A surface over engine rows, flipped to top-down.
SDL_Surface* FromEngineRows(u32 w, u32 h, const u8* bgr, u32 stride, const u8* alpha)
{
    u32 fmt = alpha ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_BGR24;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), alpha ? 32 : 24, fmt);
    if (!s) return nullptr;
    for (u32 y = 0; y < h; ++y) {
        const u8* src = bgr + size_t(h - 1 - y) * stride;
        u8* dst = static_cast<u8*>(s->pixels) + size_t(y) * s->pitch;
        if (!alpha) {
            std::memcpy(dst, src, size_t(w) * 3);
            continue;
        }
        const u8* a = alpha + size_t(h - 1 - y) * w;
        for (u32 x = 0; x < w; ++x) {
            std::memcpy(dst + 4 * x, src + 3 * x, 3);
            dst[4 * x + 3] = a[x];
        }
    }
    return s;
}

// Collects what an encoder writes.
struct GrowBuffer {
    std::vector<u8>* Out;
};

size_t GrowWrite(SDL_RWops* rw, const void* p, size_t size, size_t num)
{
    auto* g = static_cast<GrowBuffer*>(rw->hidden.unknown.data1);
    const u8* b = static_cast<const u8*>(p);
    g->Out->insert(g->Out->end(), b, b + size * num);
    return num;
}
Sint64 GrowSize(SDL_RWops* rw) { return Sint64(static_cast<GrowBuffer*>(rw->hidden.unknown.data1)->Out->size()); }
Sint64 GrowSeek(SDL_RWops* rw, Sint64, int) { return GrowSize(rw); }
size_t GrowRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int GrowClose(SDL_RWops* rw)
{
    SDL_FreeRW(rw);
    return 0;
}

SDL_RWops* GrowRw(GrowBuffer& g)
{
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->size = GrowSize;
    rw->seek = GrowSeek;
    rw->read = GrowRead;
    rw->write = GrowWrite;
    rw->close = GrowClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &g;
    return rw;
}

} // namespace

bool PlatImageInit()
{
    // SDL keeps the error text of a failed decode in a buffer of the calling
    // thread that it frees only at the end of threads it started itself: the
    // engine's threads free theirs as they end.
    PlatSetThreadEndHook(SDL_TLSCleanup);
    int want = IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_TIF | IMG_INIT_WEBP;
    return (IMG_Init(want) & (IMG_INIT_JPG | IMG_INIT_PNG)) == (IMG_INIT_JPG | IMG_INIT_PNG);
}

void PlatImageShutdown() { IMG_Quit(); }

bool PlatDecodeImage(const u8* data, size_t size, PlatImage& out, bool withAlpha, u32 maxSide, u64 maxBytes)
{
    out = PlatImage();
    if (!data || size == 0 || size > 0x7FFFFFFF) return false;
    Kind k = Sniff(data, size);
    if (k == Kind::None) return false;
    u32 w = 0, h = 0;
    if (!DeclaredSize(k, data, size, maxSide, maxBytes, w, h)) return false;
    if (w == 0 || h == 0 || !SizeWithin(w, h, maxSide, maxBytes)) return false;
    SDL_Surface* s = nullptr;
    if (k == Kind::Png) {
        s = DecodePngSurface(data, size);
    } else if (SDL_RWops* rw = SDL_RWFromConstMem(data, int(size))) {
        s = Decode(k, rw);
        SDL_RWclose(rw);
    }
    bool ok = s && s->w > 0 && s->h > 0 && u32(s->w) <= maxSide && u32(s->h) <= maxSide && ToEngineRows(s, out, withAlpha);
    if (s) SDL_FreeSurface(s);
    if (!ok) out = PlatImage();
    return ok;
}

bool PlatDecodeCursor(const u8* data, size_t size, PlatImage& out, Point* hot)
{
    out = PlatImage();
    *hot = Point{};
    // The directory: reserved 0, type 2 (cursor), at least one 16-byte entry
    // whose planes and bit-count words hold the hot spot.
    constexpr size_t kDirSize = 6, kEntrySize = 16;
    constexpr u32 kMaxCursorSide = 256;
    if (!data || size < kDirSize + kEntrySize || size > 0x7FFFFFFF) return false;
    if (Le16(data) != 0 || Le16(data + 2) != 2 || Le16(data + 4) == 0) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (!rw) return false;
    SDL_Surface* s = IMG_LoadCUR_RW(rw);
    SDL_RWclose(rw);
    if (!s) return false;
    bool ok = s->w > 0 && s->h > 0 && u32(s->w) <= kMaxCursorSide && u32(s->h) <= kMaxCursorSide &&
              ToEngineRows(s, out, true);
    SDL_FreeSurface(s);
    if (!ok) {
        out = PlatImage();
        return false;
    }
    hot->x = i32(Le16(data + kDirSize + 4));
    hot->y = i32(Le16(data + kDirSize + 6));
    return true;
}

namespace {

template <class Save> bool Encode(SDL_Surface* s, std::vector<u8>& out, Save save)
{
    out.clear();
    if (!s) return false;
    GrowBuffer g{&out};
    SDL_RWops* rw = GrowRw(g);
    bool ok = rw && save(s, rw) == 0;
    SDL_FreeSurface(s);
    return ok && !out.empty();
}

} // namespace

bool PlatEncodePng(u32 width, u32 height, const u8* bgr, u32 stride, const u8* alpha, std::vector<u8>& out)
{
    return Encode(FromEngineRows(width, height, bgr, stride, alpha), out,
                  [](SDL_Surface* s, SDL_RWops* rw) { return IMG_SavePNG_RW(s, rw, 1); });
}

bool PlatEncodeJpeg(u32 width, u32 height, const u8* bgr, u32 stride, int quality, std::vector<u8>& out)
{
    return Encode(FromEngineRows(width, height, bgr, stride, nullptr), out,
                  [quality](SDL_Surface* s, SDL_RWops* rw) { return IMG_SaveJPG_RW(s, rw, 1, quality); });
}

bool PlatWritePng(const std::string& path, u32 width, u32 height, const u8* bgr, u32 stride)
{
    std::vector<u8> png;
    return PlatEncodePng(width, height, bgr, stride, nullptr, png) && PlatWriteFileSafe(path, png.data(), png.size());
}
